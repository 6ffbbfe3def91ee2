// The live tuner's engine side, run in a worker that the page starts from a blob: URL, after the engine module's
// own script (lunavelEngine). It loads the page's capture once, replays it whole for every tuning the page
// sends, and posts back each call's result, the figures and the tuning as a file holds it.
(function () {
  'use strict';
  // The module's arrays, in the order of tuner_array.
  var ARRAYS = [
    ['frameIndex', Float64Array], ['ret', Int32Array], ['isResultValid', Uint8Array],
    ['cropCenterX', Float32Array], ['cropCenterY', Float32Array],
    ['cropWindowWidth', Int32Array], ['cropWindowHeight', Int32Array],
    ['trackedX', Float32Array], ['trackedY', Float32Array],
    ['resultTrackedX', Float32Array], ['resultTrackedY', Float32Array],
    ['resultCall', Int32Array], ['state', Uint8Array]
  ];
  // Events replayed between two progress reports.
  var STEP = 20000;
  var engine = null;
  var keys = [];
  var events = 0;

  function text(pointer) { return engine.UTF8ToString(pointer); }

  function load(message, post) {
    lunavelEngine().then(function (module) {
      engine = module;
      var capture = new Uint8Array(message.capture);
      var at = engine._tuner_capture_buffer(capture.length);
      engine.HEAPU8.set(capture, at);
      events = engine._tuner_capture_check();
      if (events < 0) {
        post({type: 'damaged', message: 'the embedded capture is damaged (its events do not read)'});
        return;
      }
      keys = JSON.parse(text(engine._tuner_keys()));
      post({type: 'loaded', events: events, keys: keys, columns: text(engine._tuner_results_header()).split(',')});
    }, function (error) {
      post({type: 'damaged', message: 'the embedded engine does not load: ' + error});
    });
  }

  // Hands the tuning to the module: every key, a null buffer length left to its default for the delayNum.
  function setTuning(values, delayNum) {
    engine._tuner_reset_tuning();
    for (var i = 0; i < keys.length; ++i) {
      var value = values[keys[i].name];
      var ok;
      if (keys[i].type === 'text') {
        ok = engine.ccall('tuner_set_text', 'number', ['number', 'string'], [i, String(value)]);
      } else if (value === null || value === undefined) {
        ok = engine._tuner_set_default(i);
      } else {
        ok = engine._tuner_set_number(i, Number(value));
      }
      if (!ok) {
        return keys[i].name + ' does not take ' + JSON.stringify(value);
      }
    }
    engine._tuner_set_delay(delayNum === null || delayNum === undefined ? -1 : delayNum);
    return '';
  }

  function run(message, post) {
    var started = performance.now();
    var refused = setTuning(message.values, message.delayNum);
    if (refused) {
      post({type: 'failed', id: message.id, message: refused});
      return;
    }
    engine._tuner_start();
    var status;
    while ((status = engine._tuner_step(STEP)) === 1) {
      post({type: 'progress', id: message.id, done: engine._tuner_events_read(), events: events});
    }
    if (status < 0) {
      post({type: 'failed', id: message.id, message: text(engine._tuner_error())});
      return;
    }
    var calls = engine._tuner_calls();
    var result = {type: 'result', id: message.id, calls: calls, arrays: {}};
    var transfer = [];
    ARRAYS.forEach(function (entry, which) {
      var Type = entry[1];
      var view = new Type(engine.HEAPU8.buffer, engine._tuner_array(which), calls);
      var copy = new Type(view);
      result.arrays[entry[0]] = copy;
      transfer.push(copy.buffer);
    });
    var summary = JSON.parse(text(engine._tuner_figures()));
    result.figures = summary.figures;
    result.notes = summary.notes;
    result.engines = summary.engines;
    var delayNum = summary.engines.length ? summary.engines[0].delayNum : (message.delayNum || 0);
    result.delayNum = delayNum;
    // A buffer length left to its default stays out of the file, which then gives the default for any delayNum.
    result.fileValues = keys.map(function (key, i) {
      var value = message.values[key.name];
      return value === null || value === undefined ? null : text(engine._tuner_key_text(i, delayNum));
    });
    result.milliseconds = performance.now() - started;
    post(result, transfer);
  }

  function handle(message, post) {
    try {
      if (message.type === 'load') {
        load(message, post);
      } else if (message.type === 'run') {
        run(message, post);
      }
    } catch (error) {
      post({type: 'failed', id: message.id, message: String(error && error.message || error)});
    }
  }

  self.onmessage = function (event) {
    handle(event.data, function (reply, transfer) { self.postMessage(reply, transfer || []); });
  };
})();
