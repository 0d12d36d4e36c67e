// The page around the game: loading bar, messages, the service worker, and the
// page's life (hidden, shown, the back gesture, a phone turned sideways) told to
// the game. Loaded by index.html; it loads the game's script itself.
(function () {
  'use strict';
  // The start's steps on the page's clock (performance marks "pictolink:NAME"),
  // for the browser's own profiler and the phone benchmark.
  function mark(name) {
    try {
      performance.mark('pictolink:' + name);
    } catch (e) {}
  }
  mark('page');
  var me = document.currentScript;
  var files = JSON.parse(me.getAttribute('data-files') || '{}');
  var late = JSON.parse(me.getAttribute('data-late') || '{"parts":[]}');
  var fill = document.getElementById('fill');
  var status = document.getElementById('status');
  var detail = document.getElementById('detail');
  var loading = document.getElementById('loading');
  var note = document.getElementById('note');
  var canvas = document.getElementById('canvas');
  var noted = {};
  var started = false;
  var failedAlready = false;
  // A start that goes wrong says so within this long once everything is downloaded
  // (a failed download or an error says so at once).
  var START_LIMIT_MS = 10000;

  // What the game needs from the browser; without it a plain page says so.
  // A throwaway WebGL context costs a phone a quarter of a second, so a browser
  // where the game has started before is not asked again (a start that fails
  // asks once more, and forgets).
  var HAS_WEBGL = 'pictolink-webgl';
  function remembered(value) {
    try {
      if (value === undefined) return localStorage.getItem(HAS_WEBGL) === 'yes';
      if (value) localStorage.setItem(HAS_WEBGL, 'yes');
      else localStorage.removeItem(HAS_WEBGL);
    } catch (e) {}
    return false;
  }
  function missing(again) {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function')
      return 'This browser does not run WebAssembly.';
    if (!again && remembered()) return '';
    try {
      var c = document.createElement('canvas');
      if (!(c.getContext('webgl') || c.getContext('experimental-webgl')))
        return 'This browser has WebGL switched off or does not offer it.';
    } catch (e) {
      return 'This browser has WebGL switched off or does not offer it.';
    }
    return '';
  }

  // Once the game has started only the game's own word counts (evenStarted): an
  // error event then is no reason to hide a game that plays on.
  function failed(why, evenStarted) {
    if ((started && !evenStarted) || failedAlready) return;
    failedAlready = true;
    if (!started && remembered()) {
      remembered(false);
      var lacking = missing(true);
      if (lacking) {
        document.getElementById('why').textContent = lacking;
        document.body.classList.add('unsupported');
      }
    }
    status.textContent = 'Pictolink could not start. Check your connection and reload the page.';
    detail.textContent = 'What went wrong: ' + why;
    loading.classList.remove('done', 'gone');
    loading.classList.add('failed');
    window.pictolinkFailed = why;
  }
  document.getElementById('retry').addEventListener('click', function () { location.reload(); });

  window.addEventListener('error', function (e) {
    failed(e && e.message ? e.message.replace(/^Uncaught\s+/, '') : 'an error in the page');
  });
  window.addEventListener('unhandledrejection', function (e) {
    var r = e && e.reason;
    failed(r && r.message ? r.message : String(r || 'an error in the page'));
  });
  canvas.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  // The game's drawing buffer keeps its picture between frames, so a frame draws
  // and copies only what changed (the game asks the context whether it is kept).
  var getContext = canvas.getContext.bind(canvas);
  canvas.getContext = function (kind, attributes) {
    if (/webgl/.test(String(kind))) attributes = Object.assign({}, attributes, { preserveDrawingBuffer: true });
    return getContext(kind, attributes);
  };

  var startTimer = 0;
  window.Module = {
    canvas: canvas,
    pictolinkMark: mark,
    unsupported: missing(),
    // The content-hashed names of the game's files.
    locateFile: function (name, prefix) { return (prefix || '') + (files[name] || name); },
    // Called by the loader as the data downloads: "Downloading data... (done/total)".
    setStatus: function (text) {
      var m = /\((\d+(?:\.\d+)?)\/(\d+(?:\.\d+)?)\)/.exec(text || '');
      if (failedAlready) return;
      if (m) {
        var done = +m[1], total = +m[2];
        fill.style.width = (total > 0 ? Math.min(100, 100 * done / total) : 0) + '%';
        status.textContent = 'Loading… ' + Math.round(done / 1048576 * 10) / 10 + ' of ' +
                             Math.round(total / 1048576 * 10) / 10 + ' MB';
      } else if (text) {
        var running = text.indexOf('Running') === 0;
        if (running) mark('run');
        status.textContent = running ? 'Starting…' : text;
        // Everything downloaded and ready: the game has this long to show its first frame.
        if (running && !startTimer && !started)
          startTimer = setTimeout(function () { failed('it did not start in time'); }, START_LIMIT_MS);
      }
    },
    // A message the player sees once per visit, for a few seconds.
    noteOnce: function (key, text) {
      if (noted[key]) return;
      noted[key] = true;
      note.textContent = text;
      note.classList.add('shown');
      setTimeout(function () { note.classList.remove('shown'); }, 8000);
    },
    gameStarted: function () {
      if (failedAlready) return;
      started = true;
      mark('first-frame');
      remembered(true);
      clearTimeout(startTimer);
      fill.style.width = '100%';
      loading.classList.add('done');
      setTimeout(function () { if (!failedAlready) loading.classList.add('gone'); }, 400);
      window.pictolinkFirstFrameAt = performance.now();
      lifecycle();
      // The first frame has what it needs: the rest of the game comes now, and
      // the service worker copies the version once it is all here (so its copies
      // come from the browser's cache and the first bytes went to the first frame).
      setTimeout(function () { stream.start(); }, 0);
      stream.whenDone(registerWorker);
      // A worker that already serves the page shows the reminders from the start.
      if ('serviceWorker' in navigator && navigator.serviceWorker.controller)
        navigator.serviceWorker.ready.then(function (reg) { Module.workerRegistration = reg; });
    },
    gameFailed: function (why) { failed(why); },
    // The game could not go on after its first frame (its content is broken).
    gameStopped: function (why) { failed(why, true); },
    onAbort: function (what) {
      if (!started) return failed(String(what));
      status.textContent = 'The game stopped: ' + what + '. Reload the page to play again.';
      loading.classList.remove('done', 'gone');
      loading.classList.add('failed');
    },
    // A level won: the save is worth keeping for good, and reminders may be asked for.
    won: function () {
      if (navigator.storage && navigator.storage.persist) {
        navigator.storage.persisted().then(function (kept) {
          if (!kept) return navigator.storage.persist();
          return kept;
        }).then(function (kept) { window.pictolinkPersisted = !!kept; }, function () {});
      }
      // Browsers let a page ask for notifications only on a tap: the next one after the
      // win, not the release of the tap that made the last link.
      if (typeof Notification !== 'undefined' && Notification.permission === 'default' && !askArmed) {
        askArmed = true;
        document.addEventListener('pointerdown', armAsk, true);
      }
    },
    print: function (text) { console.log(text); },
    printErr: function (text) {
      window.Module.lastError = text;
      console.warn(text);
    }
  };
  note.addEventListener('click', function () { note.classList.remove('shown'); });

  // The parts of the game that come after the first frame (tools/web/split_assets.py
  // made them, in the order the game is likely to need them): two fetches at a time,
  // a part the game asks for goes first, each file is written where the game reads
  // it. A failed fetch tries again, later and later; offline it waits for the
  // connection and says so once, while the game shows its waiting state.
  var stream = (function () {
    var parts = late.parts || [];
    var partOf = {};
    var missing = {};
    var queue = parts.slice();
    var running = 0;
    var begun = false;
    var done = [];
    var saidOffline = false;
    var RUNNING_AT_ONCE = 2;
    parts.forEach(function (p) {
      p.tries = 0;
      p.state = 'queued';
      p.files.forEach(function (f) {
        partOf[f[0]] = p;
        missing[f[0]] = true;
      });
    });
    window.pictolinkLate = { missing: missing, parts: parts };

    function left() { return Object.keys(missing); }

    function finished() {
      if (left().length) return;
      var callbacks = done;
      done = [];
      callbacks.forEach(function (f) { f(); });
    }

    function arrived(p, bytes) {
      p.state = 'done';
      p.files.forEach(function (f) {
        if (!missing[f[0]]) return;
        delete missing[f[0]];
        try {
          Module.pictolinkWriteLate(f[0], bytes.subarray(f[1], f[1] + f[2]));
        } catch (e) {
          console.warn('Pictolink: ' + f[0] + ' could not be written: ' + e);
        }
      });
      finished();
    }

    function failed(p, why) {
      p.tries++;
      p.state = 'waiting';
      var offline = navigator.onLine === false;
      if (offline && !saidOffline) {
        saidOffline = true;
        console.warn('Pictolink: offline: ' + left().length + ' files of the game are not here yet (' +
                     p.files[0][0] + ' among them); they come when the connection is back');
      } else if (!offline) {
        console.warn('Pictolink: ' + p.url + ' did not download (' + why + '); trying again');
      }
      var again = function () {
        window.removeEventListener('online', again);
        clearTimeout(timer);
        if (p.state !== 'waiting') return;
        p.state = 'queued';
        queue.unshift(p);
        pump();
      };
      var timer = setTimeout(again, Math.min(30000, 1000 * Math.pow(2, p.tries - 1)));
      window.addEventListener('online', again);
    }

    function fetchPart(p) {
      p.state = 'fetching';
      running++;
      fetch(p.url).then(function (r) {
        if (!r.ok) throw new Error('HTTP ' + r.status);
        return r.arrayBuffer();
      }).then(function (buffer) {
        running--;
        arrived(p, new Uint8Array(buffer));
        pump();
      }, function (e) {
        running--;
        failed(p, e && e.message ? e.message : String(e));
        pump();
      });
    }

    function pump() {
      while (begun && running < RUNNING_AT_ONCE && queue.length) {
        var p = queue.shift();
        if (p.state === 'queued') fetchPart(p);
      }
    }

    return {
      start: function () {
        begun = true;
        pump();
        finished();
      },
      // The game needs this file now.
      want: function (file) {
        var p = partOf[file];
        if (!p || !missing[file]) return;
        if (p.state === 'queued') {
          var at = queue.indexOf(p);
          if (at > 0) {
            queue.splice(at, 1);
            queue.unshift(p);
          }
        }
        begun = true;
        pump();
      },
      left: left,
      whenDone: function (f) {
        done.push(f);
        if (begun) finished();
      }
    };
  })();
  Module.lateFiles = stream.left;
  Module.wantFile = stream.want;

  var askArmed = false;
  function armAsk() {
    document.removeEventListener('pointerdown', armAsk, true);
    document.addEventListener('pointerup', askForNotifications, true);
  }
  function askForNotifications() {
    document.removeEventListener('pointerup', askForNotifications, true);
    if (Notification.permission !== 'default') return;
    try {
      var asked = Notification.requestPermission();
      if (asked && asked.catch) asked.catch(function () {});
    } catch (e) {}
  }

  // The page's life, told to the game: hidden (another app, the home screen, the
  // screen off, a phone turned sideways) pauses it as the desktop's focus loss
  // does; shown again resumes it. The back gesture goes to the game's Back.
  var pageAway = false; // hidden or sideways: the sound stays suspended
  var SIDEWAYS = '(orientation: landscape) and (max-height: 540px) and (pointer: coarse)';
  function lifecycle() {
    var sideways = window.matchMedia ? window.matchMedia(SIDEWAYS) : null;
    var away = null;
    function update() {
      setAway(document.visibilityState === 'hidden' || !!(sideways && sideways.matches));
    }
    function setAway(now) {
      if (now === away) return;
      away = now;
      pageAway = now;
      var ctx = Module.SDL2 && Module.SDL2.audioContext;
      if (now) {
        if (Module._pictolink_page_away) Module._pictolink_page_away(1);
        if (ctx && ctx.state === 'running') ctx.suspend();
      } else {
        if (ctx && ctx.state === 'suspended') ctx.resume();
        if (Module._pictolink_page_away) Module._pictolink_page_away(0);
      }
    }
    document.addEventListener('visibilitychange', update);
    window.addEventListener('pagehide', function () {
      var t = performance.now();
      setAway(true);
      // How long leaving took, for the next start's own figures.
      try {
        sessionStorage.setItem('pictolink-hide-ms', String(Math.round(performance.now() - t)));
      } catch (e) {}
    });
    window.addEventListener('pageshow', update);
    if (sideways) {
      if (sideways.addEventListener) sideways.addEventListener('change', update);
      else if (sideways.addListener) sideways.addListener(update);
    }
    update();

    // One history entry of our own: the back gesture pops it, the game hears Back,
    // and the entry goes back so the next gesture does the same.
    if (!history.state || !history.state.pictolink) history.pushState({ pictolink: true }, '');
    window.addEventListener('popstate', function () {
      history.pushState({ pictolink: true }, '');
      if (Module._pictolink_back) Module._pictolink_back();
    });
  }

  // The game left through its own leave prompt: leave the page too (past our own entry).
  Module.leave = function () {
    if (history.length > 2) history.go(-2);
    else window.close();
  };

  // The service worker keeps this version for offline play. It is registered once
  // every part of the game is here, so its copies come from the browser's cache,
  // not a second download.
  function registerWorker() {
    if (!('serviceWorker' in navigator) || location.protocol === 'file:') return;
    navigator.serviceWorker.register('sw.js').then(function (reg) {
      Module.workerRegistration = reg;
      // Look for a new version in the background; the next start gets it.
      function look() { reg.update().catch(function () {}); }
      if (navigator.serviceWorker.controller) look();
      setInterval(look, 3600 * 1000); // an installed game may stay open for days
    }, function (e) { console.warn('service worker: ' + e); });
    navigator.serviceWorker.ready.then(function (reg) { Module.workerRegistration = reg; });
  }

  // The WebAssembly compiles as it downloads, from the page's own start rather
  // than once the game's script has arrived and run (the browser keeps the
  // compiled code of a streamed module for the next visit); the game's script
  // then only instantiates it.
  var compiled = null;
  function compileGame() {
    var url = files['index.wasm'] || 'index.wasm';
    compiled = fetch(url, { credentials: 'same-origin' }).then(function (r) {
      if (!r.ok) throw new Error('the game could not be downloaded (' + url + ': HTTP ' + r.status + ')');
      mark('wasm-response');
      if (typeof WebAssembly.compileStreaming === 'function' &&
          /^application\/wasm/.test(r.headers.get('Content-Type') || ''))
        return WebAssembly.compileStreaming(r);
      return r.arrayBuffer().then(function (bytes) { return WebAssembly.compile(bytes); });
    }).then(function (m) {
      mark('wasm-compiled');
      return m;
    });
    // Said at once, not only when the game's script asks for it.
    compiled.catch(function (e) { failed(e && e.message ? e.message : String(e)); });
  }
  Module.instantiateWasm = function (imports, receive) {
    compiled.then(function (m) {
      return WebAssembly.instantiate(m, imports).then(function (instance) {
        mark('wasm-instantiated');
        receive(instance, m);
      });
    }).catch(function (e) { failed(e && e.message ? e.message : String(e)); });
    return {};
  };

  // The game's sound goes through one AudioContext, which SDL takes from
  // Module.SDL2 when it is there. Made here, while the game downloads, it costs
  // the start nothing (made by SDL, it held the first frame by a tenth of a
  // second on a phone). Browsers start it suspended until the player touches the
  // page: the first touch, click or key resumes it, unless the page is away.
  function makeAudio() {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context || (Module.SDL2 && Module.SDL2.audioContext)) return;
    var ctx;
    try {
      ctx = new Context();
    } catch (e) {
      return; // SDL tries again, and plays silent if it cannot
    }
    Module.SDL2 = Module.SDL2 || {};
    Module.SDL2.audioContext = ctx;
    // A touch lets a page start sound only as it ends (pointerup, touchend): each kind is tried.
    var kinds = ['pointerdown', 'pointerup', 'touchstart', 'touchend', 'mousedown', 'keydown'];
    function gesture() {
      if (pageAway || document.visibilityState === 'hidden' || ctx.state !== 'suspended') return;
      var resumed = ctx.resume();
      if (resumed && resumed.then) {
        resumed.then(function () {
          if (ctx.state !== 'running') return;
          kinds.forEach(function (k) { document.removeEventListener(k, gesture, true); });
        }, function () {});
      }
    }
    kinds.forEach(function (k) { document.addEventListener(k, gesture, true); });
  }

  function loadGame() {
    compileGame();
    var s = document.createElement('script');
    s.src = files['index.js'] || 'index.js';
    s.onerror = function () { failed('the game could not be downloaded'); };
    document.body.appendChild(s);
    // After the downloads are asked for: they go first on the wire.
    setTimeout(makeAudio, 0);
  }

  if (Module.unsupported) {
    document.getElementById('why').textContent = Module.unsupported;
    document.body.classList.add('unsupported');
    return;
  }
  loadGame();
})();
