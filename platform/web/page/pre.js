// Runs first inside the game's script. A browser the page found lacking stops here.
if (Module['unsupported']) throw new Error('Pictolink: ' + Module['unsupported']);
// A step of the start, marked on the page's clock (page.js).
function pictolinkMark(name) {
  if (Module['pictolinkMark']) Module['pictolinkMark'](name);
}
pictolinkMark('script');

// The save lives in /save, a folder kept in the browser's IndexedDB. Before the
// game starts, the folder is filled from it; right after every committed write
// the game asks for a sync, and holds its next frame until the sync is done.
Module['pictolinkSave'] = (function () {
  var save = { persistent: false, busy: false, again: false };
  var REFUSED = 'This browser does not let the game keep your progress: ' +
                'you can play, but it will be lost when you close the page.';

  function refused(why) {
    save.persistent = false;
    if (why) console.warn('save storage: ' + why);
    if (Module['noteOnce']) Module['noteOnce']('storage', REFUSED);
  }

  save.mount = function () {
    FS.mkdir('/save');
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      refused('IndexedDB is not available');
      return;
    }
    try {
      FS.mount(IDBFS, {}, '/save');
    } catch (e) {
      refused(e);
      return;
    }
    addRunDependency('pictolink-save');
    var finished = false;
    pictolinkMark('save-read-start');
    function done(err) {
      if (finished) return;
      finished = true;
      pictolinkMark('save-read');
      if (err) refused(err && err.message ? err.message : String(err));
      else save.persistent = true;
      removeRunDependency('pictolink-save');
    }
    // A storage that never answers (blocked or refused without a word) must not hold the game.
    var timer = setTimeout(function () { done('the storage did not answer'); }, 8000);
    try {
      FS.syncfs(true, function (err) { clearTimeout(timer); done(err); });
    } catch (e) {
      clearTimeout(timer);
      done(e);
    }
  };

  save.sync = function () {
    if (!save.persistent) return;
    if (save.busy) {
      save.again = true;
      return;
    }
    save.busy = true;
    FS.syncfs(false, function (err) {
      save.busy = false;
      if (err) {
        refused(err && err.message ? err.message : String(err));
        save.again = false;
        return;
      }
      if (save.again) {
        save.again = false;
        save.sync();
        return;
      }
      // Everything the game wrote so far is in the browser's storage now.
      if (Module['onSaveDurable']) Module['onSaveDurable']();
    });
  };

  save.pending = function () { return save.busy || save.again; };
  save.refused = refused;
  return save;
})();

// The save's read from IndexedDB and the bold font's download start while the
// WebAssembly compiles (preInit runs then), not after it: the game's start waits
// only for whichever ends last.
Module['preInit'] = Module['preInit'] || [];
Module['preInit'].push(function () { Module['pictolinkSave'].mount(); });

// The game's bold font is the page's own, which its loading screen has already
// asked for: fetched under the same name (the browser's cache answers the second
// ask), so a first visit downloads it once, and written where the game reads it.
Module['pictolinkFont'] = (function () {
  var name = Module['locateFile'] ? Module['locateFile']('Comfortaa-Bold.ttf', '') : 'Comfortaa-Bold.ttf';
  return fetch(name).then(function (r) {
    if (!r.ok) throw new Error('HTTP ' + r.status);
    return r.arrayBuffer();
  }).then(function (bytes) { return { bytes: bytes }; }, function (e) { return { error: e }; });
})();
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function () {
  addRunDependency('pictolink-font');
  Module['pictolinkFont'].then(function (font) {
    if (font.error) {
      var why = font.error && font.error.message ? font.error.message : String(font.error);
      if (Module['gameFailed']) Module['gameFailed']('the game\'s font could not be downloaded (' + why + ')');
      return;
    }
    FS.mkdirTree('/game/assets/fonts');
    FS.writeFile('/game/assets/fonts/Comfortaa-Bold.ttf', new Uint8Array(font.bytes));
    pictolinkMark('font');
    removeRunDependency('pictolink-font');
  });
});

// A file of the parts the page streams after the first frame (page.js): written
// where the game reads it, then the game hears it arrived.
Module['pictolinkWriteLate'] = function (file, bytes) {
  var path = '/game/assets/' + file;
  FS.mkdirTree(path.substring(0, path.lastIndexOf('/')));
  FS.writeFile(path, bytes);
  var sp = stackSave();
  var size = lengthBytesUTF8(file) + 1;
  var p = stackAlloc(size);
  stringToUTF8(file, p, size);
  Module['_pictolink_asset_arrived'](p);
  stackRestore(sp);
};

// What the screen shows (pictures and texts with their boxes in canvas pixels).
Module['pictolinkScreen'] = function () {
  return JSON.parse(UTF8ToString(Module['_pictolink_screen']()));
};

// A value of the game's store as the game last wrote it, for scripts that drive
// the page (the browser test tells a kept win by it).
Module['pictolinkStoreInt'] = function (key) {
  var sp = stackSave();
  var p = stackAlloc(256);
  stringToUTF8(String(key), p, 256);
  var v = Module['_pictolink_store_int'](p);
  stackRestore(sp);
  return v;
};

// A hidden page gets no more frames: what waits to be uploaded goes now.
if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', function() {
        if (document.visibilityState === 'hidden' && Module['_pictolink_web_hidden']) Module['_pictolink_web_hidden']();
    });
}
