"""Headless Chromium driven over the DevTools protocol through a pipe (no network port, standard library only)."""
import json
import os
import selectors
import subprocess
import tempfile
import time


class PageError(Exception):
    pass


class Browser:
    """One headless Chromium with one page. Records every URL the page and its workers ask for, every console
    error and every uncaught exception."""

    def __init__(self, chromium, download_dir=None):
        self.profile = tempfile.mkdtemp(prefix="lunavel-chromium-")
        to_browser_r, self._to_browser = os.pipe()
        self._from_browser, from_browser_w = os.pipe()
        flags = ["--headless=new", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
                 "--disable-sync", "--no-first-run", "--mute-audio", "--remote-debugging-pipe",
                 "--user-data-dir=" + self.profile]
        if os.geteuid() == 0:
            flags.append("--no-sandbox")

        def pipes():
            # The browser reads commands on fd 3 and answers on fd 4.
            high_r, high_w = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(high_r, 3)
            os.dup2(high_w, 4)

        self.process = subprocess.Popen([chromium] + flags + ["about:blank"], preexec_fn=pipes, close_fds=False,
                                        stdout=subprocess.DEVNULL, stderr=None if os.environ.get("LUNAVEL_CDP_DEBUG") else subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self._buffer = b""
        self._next = 1
        self._events = []
        self._replies = {}
        self._attaching = []
        self.requests = []
        self.errors = []
        self.sessions = set()
        if download_dir:
            self.call("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": download_dir,
                                                      "eventsEnabled": True})
        target = self.call("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.call("Target.attachToTarget", {"targetId": target, "flatten": True})["sessionId"]
        self._watch(self.session)
        self.call("Page.enable", session=self.session)

    def _watch(self, session):
        self.sessions.add(session)
        for method in ("Runtime.enable", "Network.enable", "Log.enable"):
            self.call(method, session=session, check=False)
        self.call("Target.setAutoAttach", {"autoAttach": True, "waitForDebuggerOnStart": False, "flatten": True},
                  session=session, check=False)

    def close(self):
        try:
            self.process.kill()
            self.process.wait(10)
        finally:
            os.close(self._to_browser)
            os.close(self._from_browser)
            subprocess.run(["rm", "-rf", self.profile], check=False)

    def _send(self, message):
        data = json.dumps(message).encode() + b"\0"
        while data:
            data = data[os.write(self._to_browser, data):]

    def _receive(self, deadline):
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise PageError("Chromium did not answer in time")
            with selectors.DefaultSelector() as selector:
                selector.register(self._from_browser, selectors.EVENT_READ)
                if not selector.select(min(left, 1.0)):
                    continue
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise PageError("Chromium closed its pipe")
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        message = json.loads(message)
        if "method" in message:
            self._note(message)
        else:
            self._replies[message.get("id")] = message

    def _note(self, event):
        method, params = event["method"], event.get("params", {})
        if method == "Network.requestWillBeSent":
            self.requests.append(params["request"]["url"])
        elif method == "Runtime.consoleAPICalled" and params.get("type") in ("error", "assert"):
            self.errors.append("console: " + " ".join(str(a.get("value", a.get("description", "")))
                                                      for a in params.get("args", [])))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.errors.append("exception: " + details.get("exception", {}).get("description", details.get("text", "")))
        elif method == "Log.entryAdded" and params.get("entry", {}).get("level") == "error":
            entry = params["entry"]
            self.errors.append("log: " + entry.get("text", "") + " " + entry.get("url", ""))
        elif method == "Target.attachedToTarget" and params["targetInfo"].get("type") != "page":
            # A worker: its requests and errors count too.
            self._attaching.append(params["sessionId"])
        self._events.append(event)

    def call(self, method, params=None, session=None, check=True, timeout=120):
        ident = self._next
        self._next += 1
        message = {"id": ident, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = session
        self._send(message)
        deadline = time.monotonic() + timeout
        while ident not in self._replies:
            self._receive(deadline)
            self._attach_pending()
        reply = self._replies.pop(ident)
        if "error" in reply and check:
            raise PageError(method + ": " + reply["error"].get("message", ""))
        return reply.get("result", {})

    def _attach_pending(self):
        while self._attaching:
            self._watch(self._attaching.pop())

    def wait_for(self, method, timeout=120):
        deadline = time.monotonic() + timeout
        while True:
            for i, event in enumerate(self._events):
                if event["method"] == method:
                    del self._events[i]
                    return event.get("params", {})
            self._receive(deadline)
            self._attach_pending()

    def open(self, url):
        self._events = [e for e in self._events if e["method"] != "Page.loadEventFired"]
        self.call("Page.navigate", {"url": url}, session=self.session)
        self.wait_for("Page.loadEventFired")

    def evaluate(self, expression, timeout=120):
        """The value of EXPRESSION (awaited when it is a promise), as JSON carries it."""
        result = self.call("Runtime.evaluate", {"expression": expression, "awaitPromise": True,
                                                "returnByValue": True}, session=self.session, timeout=timeout)
        if "exceptionDetails" in result:
            details = result["exceptionDetails"]
            raise PageError(details.get("exception", {}).get("description", details.get("text", "error")))
        return result["result"].get("value")

    def pump(self, seconds):
        """Lets events arrive for SECONDS."""
        deadline = time.monotonic() + seconds
        try:
            while True:
                self._receive(deadline)
                self._attach_pending()
        except PageError:
            pass
