// The live tuner of report.html: a control for every key of the tuning model (the table comes from the engine
// module), and on every change the whole capture replayed by the exact engine in a worker, then the figures, the
// plot and the preview redrawn together. window.tuner serves tests and users' own scripts.
(function () {
  'use strict';
  var SVG = 'http://www.w3.org/2000/svg';
  var DELAY_RANGE = [0, 100];
  // The preview's and the plot's colours come with the data (the tool's own); the pinned tuning and the hold
  // radius are the page's.
  var COLOURS = {pinned: '#8e44ad', radius: '#ffd166'};
  var PLOT = {pinned: '#8e44ad'};

  var data = null;
  var keys = [];
  var columnsOfResults = [];  // results.csv's, as the engine module names them
  var worker = null;
  var events = 0;
  var nextId = 1;
  var waiting = {};
  var baselines = [];   // the results of the tool's own runs, one per run of the report
  var current = null;   // {values, delayNum, result}: the tuning last replayed and drawn
  var latest = null;    // the tuning last asked for, replayed or not yet
  var pinned = null;    // {label, values, delayNum, result}
  var busy = false;
  var queued = null;    // the latest state asked for while a replay ran: {state, resolvers}
  var ui = {};
  var readyResolve;
  var readyPromise = new Promise(function (resolve) { readyResolve = resolve; });

  function el(tag, attributes, parent, text) {
    var node = document.createElement(tag);
    Object.keys(attributes || {}).forEach(function (name) { node.setAttribute(name, attributes[name]); });
    if (text !== undefined) { node.textContent = text; }
    if (parent) { parent.appendChild(node); }
    return node;
  }

  function svg(tag, attributes, parent) {
    var node = document.createElementNS(SVG, tag);
    Object.keys(attributes || {}).forEach(function (name) { node.setAttribute(name, attributes[name]); });
    if (parent) { parent.appendChild(node); }
    return node;
  }

  function setState(text, failed) {
    var state = document.getElementById('tuner-state');
    state.textContent = text;
    state.className = failed ? 'tuner-failed' : '';
  }

  function fail(text) {
    setState(text, true);
    var box = document.getElementById('tuner');
    box.textContent = '';
    el('p', {'class': 'warning', id: 'tuner-damaged'}, box, 'The live tuner cannot start: ' + text + '.');
    tuner.state = 'damaged';
    readyResolve(false);
  }

  function decode(id) {
    var text = document.getElementById(id).textContent.replace(/\s+/g, '');
    var bytes = atob(text);
    var out = new Uint8Array(bytes.length);
    for (var i = 0; i < bytes.length; ++i) { out[i] = bytes.charCodeAt(i); }
    return out;
  }

  // --- the worker -------------------------------------------------------------------------------------------

  function ask(message) {
    message.id = nextId++;
    return new Promise(function (resolve, reject) {
      waiting[message.id] = {resolve: resolve, reject: reject};
      worker.postMessage(message);
    });
  }

  function onMessage(event) {
    var reply = event.data;
    if (reply.type === 'loaded') { started(reply); return; }
    if (reply.type === 'damaged') { fail(reply.message); return; }
    if (reply.type === 'progress') { progress(reply.done, reply.events); return; }
    var pending = waiting[reply.id];
    delete waiting[reply.id];
    if (!pending) { return; }
    if (reply.type === 'result') { pending.resolve(reply); } else { pending.reject(new Error(reply.message)); }
  }

  function progress(done, total) {
    if (!ui.progress) { return; }
    ui.progress.hidden = false;
    ui.progress.max = total;
    ui.progress.value = done;
    ui.timing.textContent = 'replaying: ' + done + ' of ' + total + ' events';
  }

  // --- state ------------------------------------------------------------------------------------------------

  function keyNamed(name) {
    for (var i = 0; i < keys.length; ++i) { if (keys[i].name === name) { return keys[i]; } }
    return null;
  }

  // Why VALUE is not one KEY takes, or '' when it is.
  function refusal(key, value) {
    if (key.type === 'text') { return typeof value === 'string' ? '' : 'text wanted'; }
    if (value === null && key.followsDelay) { return ''; }
    if (typeof value !== 'number' || !isFinite(value)) { return 'a number wanted, from ' + key.low + ' to ' + key.high; }
    if (key.type === 'int32' && Math.floor(value) !== value) { return 'a whole number wanted, from ' + key.low + ' to ' + key.high; }
    if (value < key.low || value > key.high) { return 'out of range: from ' + key.low + ' to ' + key.high; }
    return '';
  }

  function delayRefusal(value) {
    if (typeof value !== 'number' || Math.floor(value) !== value || value < DELAY_RANGE[0] || value > DELAY_RANGE[1]) {
      return 'delayNum: a whole number wanted, from ' + DELAY_RANGE[0] + ' to ' + DELAY_RANGE[1];
    }
    return '';
  }

  function copyState(state) {
    return {values: Object.assign({}, state.values), delayNum: state.delayNum, delayGiven: state.delayGiven};
  }

  function runState(state) {
    return ask({type: 'run', values: state.values, delayNum: state.delayGiven ? state.delayNum : null});
  }

  // Replays STATE as the current tuning; resolves once everything is redrawn. Asks made while a replay runs
  // are folded into one replay of the latest.
  function replay(state) {
    latest = state;
    return new Promise(function (resolve, reject) {
      if (busy) {
        if (queued) { queued.state = state; queued.resolvers.push([resolve, reject]); }
        else { queued = {state: state, resolvers: [[resolve, reject]]}; }
        return;
      }
      busy = true;
      var resolvers = [[resolve, reject]];
      var go = function (next) {
        runState(next).then(function (result) {
          current = {values: next.values, delayNum: result.delayNum, delayGiven: next.delayGiven, result: result};
          redraw();
          settle(null);
        }, function (error) {
          setState('the engine refused the tuning: ' + error.message, true);
          settle(error);
        });
      };
      var settle = function (error) {
        resolvers.forEach(function (r) { if (error) { r[1](error); } else { r[0](); } });
        if (queued) {
          var q = queued;
          queued = null;
          resolvers = q.resolvers;
          go(q.state);
        } else {
          busy = false;
          ui.progress.hidden = true;
        }
      };
      go(state);
    });
  }

  // --- start ------------------------------------------------------------------------------------------------

  function start() {
    try {
      data = JSON.parse(document.getElementById('tuner-data').textContent);
      if (!data || !Array.isArray(data.runs) || !Array.isArray(data.arguments)) {
        throw new Error('no runs');
      }
    } catch (error) {
      fail('the embedded data is damaged (' + error.message + ')');
      return;
    }
    var colours = data.colours || {};
    COLOURS.tracker = colours.tracker;
    COLOURS.window = colours.window;
    COLOURS.away = colours.away;
    PLOT.tracked = colours.tracked;
    PLOT.window = colours.smoothed;
    PLOT.held = colours.held;
    PLOT.away = colours.heldAway;
    if (!data.runs.length) {
      setState('nothing to replay');
      el('p', {'class': 'tuner-note'}, document.getElementById('tuner'), 'The input holds no frame: nothing to tune.');
      tuner.state = 'empty';
      readyResolve(false);
      return;
    }
    var capture, engine;
    try {
      capture = decode('tuner-capture');
      engine = new TextDecoder().decode(decode('tuner-engine'));
    } catch (error) {
      fail('the embedded capture or engine is damaged (' + error.message + ')');
      return;
    }
    try {
      worker = new Worker(URL.createObjectURL(new Blob([engine], {type: 'text/javascript'})));
    } catch (error) {
      fail('this browser starts no worker for the engine (' + error.message + ')');
      return;
    }
    worker.onmessage = onMessage;
    worker.onerror = function (event) {
      event.preventDefault();
      fail('the engine stopped (' + (event.message || 'worker error') + ')');
    };
    worker.postMessage({type: 'load', capture: capture.buffer}, [capture.buffer]);
  }

  function started(reply) {
    keys = reply.keys;
    columnsOfResults = reply.columns;
    events = reply.events;
    build();
    var states = data.runs.map(function (run) {
      return {values: Object.assign({}, run.tuning), delayNum: run.delayNum, delayGiven: !!data.delayGiven};
    });
    var all = states.map(function (state, i) {
      return runState(state).then(function (result) { baselines[i] = result; });
    });
    Promise.all(all).then(function () {
      if (states.length > 1) {
        pinned = {label: data.runs[1].label, values: states[1].values, delayNum: baselines[1].delayNum,
          delayGiven: states[1].delayGiven, result: baselines[1]};
      }
      current = {values: states[0].values, delayNum: baselines[0].delayNum, delayGiven: states[0].delayGiven,
        result: baselines[0]};
      latest = copyState(current);
      redraw();
      ui.progress.hidden = true;
      tuner.state = 'ready';
      readyResolve(true);
    }, function (error) { fail('the engine refused the run\'s tuning (' + error.message + ')'); });
  }

  // --- controls ---------------------------------------------------------------------------------------------

  function build() {
    var box = document.getElementById('tuner');
    box.textContent = '';
    var bar = el('div', {'class': 'tuner-bar'}, box);
    ui.pin = el('button', {type: 'button', id: 'tuner-pin'}, bar, 'Pin this tuning beside');
    ui.pin.addEventListener('click', togglePin);
    ui.reset = el('button', {type: 'button', id: 'tuner-reset'}, bar, 'Back to the run\'s tuning');
    ui.reset.addEventListener('click', function () {
      var run = data.runs[0];
      fromControl({values: Object.assign({}, run.tuning), delayNum: run.delayNum, delayGiven: !!data.delayGiven});
    });
    ui.download = el('button', {type: 'button', id: 'tuner-download'}, bar, 'Download pq_smooth.xml');
    ui.download.addEventListener('click', download);
    ui.progress = el('progress', {id: 'tuner-progress'}, bar);
    ui.progress.hidden = true;
    ui.timing = el('span', {id: 'tuner-timing', 'class': 'tuner-timing'}, bar);
    var command = el('p', {'class': 'tuner-command'}, box, 'Replays this tuning: ');
    ui.command = el('code', {id: 'tuner-command'}, command);

    var columns = el('div', {'class': 'tuner-columns'}, box);
    var left = el('div', {'class': 'tuner-controls'}, columns);
    var table = el('table', {id: 'tuner-controls'}, left);
    var head = el('tr', {}, table);
    ['key', '', 'value', 'range'].forEach(function (text) { el('th', {}, head, text); });
    ui.controls = {};
    addControl(table, {name: 'delayNum', type: 'int32', low: DELAY_RANGE[0], high: DELAY_RANGE[1],
      meaning: 'look-ahead in frames: results come this many frames late (the host\'s AlgoInfo)'});
    keys.forEach(function (key) { addControl(table, key); });

    var right = el('div', {'class': 'tuner-results'}, columns);
    ui.figures = el('table', {id: 'tuner-figures', 'class': 'figures'}, right);
    ui.notes = el('div', {id: 'tuner-notes'}, right);
    ui.preview = el('div', {id: 'tuner-preview'}, box);
    ui.plot = el('div', {id: 'tuner-plot', 'class': 'wide'}, box);
    buildPreview(ui.preview);
  }

  function addControl(table, key) {
    var row = el('tr', {'data-key': key.name, title: key.meaning}, table);
    el('td', {}, row, key.name);
    var slider = null;
    var sliderCell = el('td', {}, row);
    var step = key.type === 'int32' ? 1 : (key.high - key.low) / 1000;
    if (key.type !== 'text') {
      slider = el('input', {type: 'range', min: key.low, max: key.high, step: step, 'aria-label': key.name},
        sliderCell);
    }
    var valueCell = el('td', {}, row);
    var input = el('input', key.type === 'text' ? {type: 'text', name: key.name}
      : {type: 'number', name: key.name, min: key.low, max: key.high, step: key.type === 'int32' ? 1 : 'any'},
      valueCell);
    if (key.followsDelay) { input.placeholder = 'default'; }
    var message = el('span', {'class': 'tuner-refused'}, valueCell);
    el('td', {'class': 'tuner-range'}, row, key.type === 'text' ? 'text' : key.low + ' to ' + key.high);
    var control = {key: key, slider: slider, input: input, message: message};
    ui.controls[key.name] = control;
    var commit = function (fromSlider) {
      var value;
      if (key.type === 'text') {
        value = input.value;
      } else {
        var text = fromSlider ? slider.value : input.value.trim();
        value = text === '' ? null : Number(text);
        if (fromSlider) { input.value = text; }
      }
      var why = key.name === 'delayNum' ? delayRefusal(value) : refusal(key, value);
      if (why) {
        input.setCustomValidity(why);
        message.textContent = why;
        row.classList.add('refused');
        return;
      }
      input.setCustomValidity('');
      message.textContent = '';
      row.classList.remove('refused');
      var state = copyState(latest);
      if (key.name === 'delayNum') { state.delayNum = value; state.delayGiven = true; }
      else { state.values[key.name] = value; }
      fromControl(state);
    };
    input.addEventListener('change', function () { commit(false); });
    if (slider) { slider.addEventListener('input', function () { commit(true); }); }
  }

  function showControls() {
    Object.keys(ui.controls).forEach(function (name) {
      var control = ui.controls[name];
      var value = name === 'delayNum' ? current.delayNum : current.values[name];
      if (document.activeElement !== control.input) {
        control.input.value = value === null || value === undefined ? '' : String(value);
      }
      if (control.slider && value !== null && value !== undefined) { control.slider.value = String(value); }
      control.input.setCustomValidity('');
      control.message.textContent = '';
      control.input.closest('tr').classList.remove('refused');
      var baseline = name === 'delayNum' ? data.runs[0].delayNum : data.runs[0].tuning[name];
      control.input.closest('tr').classList.toggle('changed', value !== baseline);
    });
  }

  // A replay asked for by a control: a refusal is already shown beside the controls.
  function fromControl(state) { replay(state).catch(function () {}); }

  function togglePin() {
    if (pinned && pinned.fromPage) {
      pinned = null;
    } else {
      pinned = copyState(current);
      pinned.result = current.result;
      pinned.label = 'pinned';
      pinned.fromPage = true;
    }
    redraw();
  }

  // --- the tuning as a file and a command ---------------------------------------------------------------------

  function escaped(text) {
    return String(text).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;');
  }

  // The tuning file of the current tuning: every key, as the engine's reader takes it, but a buffer length left
  // to its default.
  function tuningFile(state) {
    var values = state.result.fileValues;
    // Written in two parts: the page itself holds no XML declaration.
    var out = '<' + '?xml version="1.0" encoding="UTF-8"?>\n<Smooth>\n';
    var open = null;
    keys.forEach(function (key, i) {
      if (open && open !== key.element) { out += '    </' + open + '>\n'; open = null; }
      if (values[i] === null) { return; }
      if (key.child) {
        if (!open) { out += '    <' + key.element + '>\n'; open = key.element; }
        out += '        <' + key.child + '>' + escaped(values[i]) + '</' + key.child + '>\n';
      } else {
        out += '    <' + key.element + '>' + escaped(values[i]) + '</' + key.element + '>\n';
      }
    });
    if (open) { out += '    </' + open + '>\n'; }
    return out + '</Smooth>\n';
  }

  function shellWord(word) {
    return /^[A-Za-z0-9_\/.,:=@+-]+$/.test(word) ? word : '\'' + word.replace(/'/g, '\'\\\'\'') + '\'';
  }

  function commandLine(state) {
    var words = ['lunavel-replay'].concat(data.arguments, ['--tuning', 'pq_smooth.xml']);
    if (state.delayGiven) { words.push('--delay', String(state.delayNum)); }
    return words.map(shellWord).join(' ');
  }

  function download() {
    var blob = new Blob([tuningFile(current)], {type: 'application/xml'});
    var link = el('a', {href: URL.createObjectURL(blob), download: 'pq_smooth.xml'}, document.body);
    link.click();
    setTimeout(function () { URL.revokeObjectURL(link.href); link.remove(); }, 1000);
  }

  // --- figures and plot -------------------------------------------------------------------------------------

  function columns() {
    var out = [{label: 'this tuning', result: current.result}];
    if (pinned) { out.push({label: pinned.label, result: pinned.result}); }
    data.runs.forEach(function (run, i) { out.push({label: 'run: ' + run.label, result: baselines[i]}); });
    return out;
  }

  function drawFigures() {
    var table = ui.figures;
    table.textContent = '';
    var cols = columns();
    var head = el('tr', {}, table);
    el('th', {}, head, 'figure');
    cols.forEach(function (c) { el('th', {}, head, c.label); });
    current.result.figures.forEach(function (row, r) {
      var tr = el('tr', {}, table);
      el('td', {}, tr, row[0]);
      cols.forEach(function (c, i) {
        var cell = el('td', {}, tr, c.result.figures[r][1]);
        if (i === 0 && c.result.figures[r][1] !== baselines[0].figures[r][1]) { cell.className = 'changed'; }
      });
    });
    ui.notes.textContent = '';
    cols.slice(0, pinned ? 2 : 1).forEach(function (c) {
      c.result.notes.forEach(function (note) { el('p', {'class': 'warning'}, ui.notes, c.label + ': ' + note); });
    });
  }

  // One series of the plot, at most two points per pixel column (the lowest and the highest).
  function points(values, n, x0, dx, y) {
    var columns = Math.max(1, Math.round(n * dx));
    var out = [];
    if (n <= columns * 2) {
      for (var i = 0; i < n; ++i) {
        if (isFinite(values[i])) { out.push((x0 + i * dx).toFixed(1) + ',' + y(values[i]).toFixed(1)); }
      }
      return out.join(' ');
    }
    var per = n / columns;
    for (var c = 0; c < columns; ++c) {
      var lo = Infinity, hi = -Infinity;
      for (var j = Math.floor(c * per); j < Math.floor((c + 1) * per); ++j) {
        var v = values[j];
        if (isFinite(v)) { lo = Math.min(lo, v); hi = Math.max(hi, v); }
      }
      if (lo <= hi) {
        var x = (x0 + c * per * dx).toFixed(1);
        out.push(x + ',' + y(lo).toFixed(1), x + ',' + y(hi).toFixed(1));
      }
    }
    return out.join(' ');
  }

  function drawPlot() {
    var result = current.result;
    var n = result.calls;
    var width = 1100, panel = 170, left = 60, top = 24;
    var plot = svg('svg', {id: 'tuner-plot-svg', viewBox: '0 0 ' + width + ' ' + (2 * panel + 70),
      width: width, height: 2 * panel + 70, 'data-calls': n});
    svg('rect', {width: '100%', height: '100%', fill: '#ffffff'}, plot);
    var dx = n > 1 ? (width - left - 20) / (n - 1) : 0;
    var series = [['x', 'cropCenterX', 'trackedX'], ['y', 'cropCenterY', 'trackedY']];
    series.forEach(function (s, p) {
      var y0 = top + p * (panel + 30);
      var all = [result.arrays[s[1]], result.arrays[s[2]]];
      if (pinned) { all.push(pinned.result.arrays[s[1]]); }
      var lo = Infinity, hi = -Infinity;
      all.forEach(function (values) {
        for (var i = 0; i < values.length; ++i) {
          if (isFinite(values[i])) { lo = Math.min(lo, values[i]); hi = Math.max(hi, values[i]); }
        }
      });
      if (!(lo <= hi)) { lo = 0; hi = 1; }
      if (hi - lo < 1) { hi = lo + 1; }
      var y = function (v) { return y0 + panel - (v - lo) / (hi - lo) * panel; };
      // Held results shaded, red where the subject is outside the central half.
      var state = result.arrays.state;
      for (var i = 0; i < n; ++i) {
        if (state[i] >= 3) {
          var j = i;
          while (j + 1 < n && state[j + 1] === state[i]) { ++j; }
          svg('rect', {x: left + i * dx, y: y0, width: Math.max(1, (j - i + 1) * dx), height: panel,
            fill: state[i] === 4 ? PLOT.away : PLOT.held, 'data-held': state[i] === 4 ? 'away' : 'held'}, plot);
          i = j;
        }
      }
      svg('rect', {x: left, y: y0, width: width - left - 20, height: panel, fill: 'none', stroke: '#333'}, plot);
      var label = svg('text', {x: 8, y: y0 + 14, 'font-size': 12}, plot);
      label.textContent = s[0] + ' (px)';
      [lo, hi].forEach(function (v) {
        var t = svg('text', {x: left - 6, y: y(v) + 4, 'font-size': 10, 'text-anchor': 'end'}, plot);
        t.textContent = v.toFixed(0);
      });
      svg('polyline', {'data-series': 'tracked-' + s[0], fill: 'none', stroke: PLOT.tracked, 'stroke-width': 1,
        points: points(result.arrays[s[2]], n, left, dx, y)}, plot);
      if (pinned) {
        svg('polyline', {'data-series': 'pinned-' + s[0], fill: 'none', stroke: PLOT.pinned, 'stroke-width': 1.5,
          'stroke-dasharray': '6 3', points: points(pinned.result.arrays[s[1]], pinned.result.calls, left, dx, y)},
          plot);
      }
      svg('polyline', {'data-series': 'window-' + s[0], fill: 'none', stroke: PLOT.window, 'stroke-width': 1.5,
        points: points(result.arrays[s[1]], n, left, dx, y)}, plot);
    });
    var legend = svg('text', {x: left, y: 2 * panel + 64, 'font-size': 12}, plot);
    legend.textContent = 'blue: tracked centre; orange: window centre (this tuning)' +
      (pinned ? '; purple, dashed: pinned' : '') + '; shaded blue: held (red: the subject outside the central half); ' +
      n + ' calls';
    ui.plot.textContent = '';
    ui.plot.appendChild(plot);
  }

  function redraw() {
    showControls();
    drawFigures();
    drawPlot();
    ui.command.textContent = commandLine(current);
    ui.pin.textContent = pinned && pinned.fromPage ? 'Unpin' : 'Pin this tuning beside';
    ui.timing.textContent = 'replayed ' + events + ' events in ' + current.result.milliseconds.toFixed(1) + ' ms';
    setState('live: every change replays the whole capture with the engine');
    drawPreview();
  }

  // --- preview ----------------------------------------------------------------------------------------------

  // The video as the engine saw it, the tracker's box and the window of each tuning drawn over it in a canvas,
  // and beside it the viewer's crop of each tuning, cut from the video element: nothing is encoded again.
  var view = null;

  function buildPreview(box) {
    if (!data.video) {
      el('p', {'class': 'tuner-note'}, box, 'This capture has no video: the figures and the plot show each tuning.');
      return;
    }
    var embedded = document.getElementById('tuner-video-data');
    var video = el('video', {id: 'tuner-video', controls: '', loop: '', preload: 'auto', playsinline: ''});
    video.muted = true;
    var source = el('figure', {}, box);
    source.appendChild(video);
    el('figcaption', {}, source, 'the video: play or seek here');
    var whole = el('figure', {}, box);
    var frame = el('canvas', {id: 'tuner-frame', width: data.video.width, height: data.video.height}, whole);
    view = {video: video, frame: frame, caption: el('figcaption', {}, whole), crops: []};
    ['this tuning', 'pinned'].forEach(function (label, i) {
      var figure = el('figure', {'class': 'tuner-crop'}, box);
      var height = Math.min(data.video.height, 360);
      var width = Math.round(height * data.video.eisOutputWidth / Math.max(1, data.video.eisOutputHeight));
      var canvas = el('canvas', {id: i === 0 ? 'tuner-crop' : 'tuner-crop-pinned', width: width, height: height}, figure);
      var caption = el('figcaption', {}, figure, 'the viewer\'s crop: ' + label);
      view.crops.push({figure: figure, canvas: canvas, caption: caption});
    });
    try {
      video.src = embedded ? URL.createObjectURL(new Blob([decode('tuner-video-data')],
        {type: embedded.getAttribute('data-type')})) : data.video.file;
    } catch (error) {
      view.caption.textContent = 'the embedded video is damaged (' + error.message + ')';
      return;
    }
    ['loadeddata', 'seeked', 'timeupdate', 'pause'].forEach(function (name) {
      video.addEventListener(name, drawPreview);
    });
    var tick = function () {
      drawPreview();
      if (video.requestVideoFrameCallback) { video.requestVideoFrameCallback(tick); }
    };
    if (video.requestVideoFrameCallback) { video.requestVideoFrameCallback(tick); }
  }

  // The calls whose result is each frame's window.
  function byFrame(result) {
    if (!result.byFrame) {
      var out = new Int32Array(result.calls).fill(-1);
      var rc = result.arrays.resultCall;
      for (var i = 0; i < result.calls; ++i) { if (rc[i] >= 0 && rc[i] < out.length) { out[rc[i]] = i; } }
      result.byFrame = out;
    }
    return result.byFrame;
  }

  // Canvas pixels per pixel of the grid the engine returns its windows in (EIS input pixels for coordinate 1).
  function gridScale(result, scale) {
    return result.engines.length && result.engines[0].coordinate === 1 ?
      scale * data.video.eisOutputWidth / Math.max(1, data.video.eisInputWidth) : scale;
  }

  // Frame K's window under a tuning, in canvas pixels, with its state and hold radius.
  function windowAt(state, k, scale) {
    var result = state.result;
    var at = k < result.calls ? byFrame(result)[k] : -1;
    if (at < 0) { return null; }
    var a = result.arrays;
    var grid = gridScale(result, scale);
    var w = a.cropWindowWidth[at] * grid, h = a.cropWindowHeight[at] * grid;
    return {x: a.cropCenterX[at] * grid - w / 2, y: a.cropCenterY[at] * grid - h / 2, width: w, height: h,
      cx: a.cropCenterX[at] * grid, cy: a.cropCenterY[at] * grid, state: a.state[at],
      radius: (result.engines.length ? result.engines[0].holdRadius : 0) * grid};
  }

  function strokeWindow(g, w, colour, dashed) {
    g.save();
    g.strokeStyle = w.state === 4 ? COLOURS.away : colour;
    g.lineWidth = w.state >= 3 ? 3 : 2;
    g.setLineDash(w.state >= 3 || dashed ? [10, 8] : []);
    g.strokeRect(w.x, w.y, w.width, w.height);
    if (w.state >= 3 && w.radius > 0) {
      g.strokeStyle = COLOURS.radius;
      g.lineWidth = 1.5;
      g.setLineDash([4, 4]);
      g.beginPath();
      g.arc(w.cx, w.cy, w.radius, 0, 2 * Math.PI);
      g.stroke();
    }
    g.restore();
  }

  function drawCrop(crop, video, w, scale) {
    var g = crop.canvas.getContext('2d');
    g.fillStyle = '#282828';
    g.fillRect(0, 0, crop.canvas.width, crop.canvas.height);
    if (!w || w.width <= 0 || w.height <= 0) { return; }
    var fit = Math.min(crop.canvas.width / w.width, crop.canvas.height / w.height);
    var dw = w.width * fit, dh = w.height * fit;
    var dx = (crop.canvas.width - dw) / 2, dy = (crop.canvas.height - dh) / 2;
    g.fillStyle = '#000';
    g.fillRect(dx, dy, dw, dh);
    // From the video element at its own size; the part of the window outside the video stays black.
    var k = video.videoWidth / data.video.width;
    var sx = Math.max(0, w.x), sy = Math.max(0, w.y);
    var ex = Math.min(data.video.width, w.x + w.width), ey = Math.min(data.video.height, w.y + w.height);
    if (ex > sx && ey > sy) {
      g.drawImage(video, sx * k, sy * k, (ex - sx) * k, (ey - sy) * k,
        dx + (sx - w.x) * fit, dy + (sy - w.y) * fit, (ex - sx) * fit, (ey - sy) * fit);
    }
  }

  var STATES = ['no subject', 'no result', 'following', 'held', 'held, subject outside the central half'];

  function drawPreview() {
    if (!view || !current) { return; }
    var video = view.video;
    var canvas = view.frame;
    var g = canvas.getContext('2d');
    var k = Math.min(Math.floor(video.currentTime * data.video.fps + 1e-3), data.video.frames - 1);
    var scale = canvas.width / Math.max(1, data.video.eisOutputWidth);
    if (video.readyState >= 2) {
      g.drawImage(video, 0, 0, canvas.width, canvas.height);
    } else {
      g.fillStyle = '#000';
      g.fillRect(0, 0, canvas.width, canvas.height);
    }
    var box = data.boxes && data.boxes[k];
    if (box) {
      var s = canvas.width / Math.max(1, data.video.sourceWidth);
      g.strokeStyle = COLOURS.tracker;
      g.lineWidth = 2;
      g.setLineDash([]);
      g.strokeRect(box[0] * s, box[1] * s, box[2] * s, box[3] * s);
    }
    var a = current.result.arrays;
    if (k < current.result.calls && isFinite(a.trackedX[k])) {
      var grid = gridScale(current.result, scale);
      var tx = a.trackedX[k] * grid, ty = a.trackedY[k] * grid;
      g.strokeStyle = COLOURS.tracker;
      g.lineWidth = 2;
      g.beginPath();
      g.moveTo(tx - 8, ty); g.lineTo(tx + 8, ty); g.moveTo(tx, ty - 8); g.lineTo(tx, ty + 8);
      g.stroke();
    }
    var mine = windowAt(current, k, scale);
    var theirs = pinned ? windowAt(pinned, k, scale) : null;
    if (theirs) { strokeWindow(g, theirs, COLOURS.pinned, false); }
    if (mine) { strokeWindow(g, mine, COLOURS.window, false); }
    var state = k < current.result.calls ? a.state[k] : 1;
    view.caption.textContent = 'frame ' + k + ': ' + (mine ? STATES[mine.state] : STATES[state]) +
      ' (orange: this tuning' + (pinned ? ', purple: pinned' : '') + '; dashed: held, red: held with the subject ' +
      'outside the central half; yellow circle: hold radius)';
    drawCrop(view.crops[0], video, mine, scale);
    view.crops[1].figure.hidden = !pinned;
    if (pinned) {
      drawCrop(view.crops[1], video, theirs, scale);
      view.crops[1].caption.textContent = 'the viewer\'s crop: ' + pinned.label;
    }
  }

  // --- window.tuner -------------------------------------------------------------------------------------------

  function results() {
    if (!current) { return []; }
    // The worker's arrays carry results.csv's column names; a row without a result leaves all but the first
    // three empty, as the file does.
    var a = current.result.arrays;
    var out = new Array(current.result.calls);
    for (var i = 0; i < out.length; ++i) {
      var valid = a.isResultValid[i] === 1;
      var row = {};
      for (var c = 0; c < columnsOfResults.length; ++c) {
        var name = columnsOfResults[c];
        row[name] = c < 3 || valid ? a[name][i] : null;
      }
      out[i] = row;
    }
    return out;
  }

  function tuning() {
    if (!current) { return null; }
    var out = {};
    keys.forEach(function (key, i) {
      var text = current.result.fileValues[i];
      out[key.name] = text === null || key.type === 'text' ? text : Number(text);
    });
    out.delayNum = current.delayNum;
    return out;
  }

  function setTuning(values) {
    return readyPromise.then(function (ok) {
      if (!ok) { throw new Error('the live tuner did not start'); }
      var state = copyState(latest);
      Object.keys(values || {}).forEach(function (name) {
        var value = values[name];
        if (name === 'delayNum') {
          var whyDelay = delayRefusal(value);
          if (whyDelay) { throw new RangeError(whyDelay); }
          state.delayNum = value;
          state.delayGiven = true;
          return;
        }
        var key = keyNamed(name);
        if (!key) { throw new RangeError(name + ' is not a tuning key'); }
        var why = refusal(key, value);
        if (why) { throw new RangeError(name + ': ' + why); }
        state.values[name] = value;
      });
      return replay(state);
    });
  }

  var tuner = {
    state: 'loading',
    ready: readyPromise,
    tuning: tuning,
    setTuning: setTuning,
    results: results,
    resultColumns: function () { return columnsOfResults.slice(); },
    keys: function () { return keys.map(function (key) { return Object.assign({}, key); }); },
    pin: function () { if (!(pinned && pinned.fromPage)) { togglePin(); } },
    unpin: function () { pinned = null; if (current) { redraw(); } },
    pinnedTuning: function () { return pinned ? Object.assign({delayNum: pinned.delayNum}, pinned.values) : null; },
    tuningFile: function () { return current ? tuningFile(current) : ''; },
    commandLine: function () { return current ? commandLine(current) : ''; },
    figures: function () { return current ? current.result.figures.map(function (row) { return row.slice(); }) : []; },
    lastReplayMilliseconds: function () { return current ? current.result.milliseconds : NaN; }
  };
  window.tuner = tuner;

  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', start);
  } else {
    start();
  }
})();
