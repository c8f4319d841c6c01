// Saved data in the browser: the game's data folder (Application::DefaultDataDir, "/dashderby")
// lives in memory while the page runs and is kept in IndexedDB as one record holding every file
// of it. The record is restored before the game starts and replaced after each frame whose flush
// wrote to the save file (engine/app/BrowserLoop.cpp). A copy is read in one go between two
// frames, after the frame's transaction was committed, and written by one put in one
// transaction: what is kept is the state after some frame, old or new, never torn.
// Refused storage (private mode, blocked, full): the game plays from memory and the page says
// so once (Module.ddOnStorageRefused).
Module.ddStorage = (function () {
  var DIR = '/dashderby';
  var DB = 'dashderby', STORE = 'saves', KEY = 'data';
  var OPEN_TIMEOUT_MS = 4000;  // a browser that never answers must not hold the game back
  var db = null, refused = null, busy = false, again = false;

  function refuse(why) {
    db = null;
    if (refused) return;
    refused = String(why || 'refused');
    err('storage: saving is off (' + refused + '); the game plays without saving');
    if (Module.ddOnStorageRefused) Module.ddOnStorageRefused(refused);
  }

  // Logs (the game's, the analytics stand-in's) are for this visit only and only grow;
  // everything else in the folder is the player's data.
  function snapshot() {
    var files = {};
    FS.readdir(DIR).forEach(function (name) {
      if (name === '.' || name === '..' || /\.log(\.|$)/.test(name)) return;
      var path = DIR + '/' + name;
      if (FS.isFile(FS.stat(path).mode)) files[name] = FS.readFile(path);
    });
    return files;
  }

  function save() {
    if (!db) return;
    if (busy) { again = true; return; }
    var files;
    try { files = snapshot(); } catch (e) { err('storage: cannot read ' + DIR + ': ' + e); return; }
    busy = true;
    var tx;
    try {
      tx = db.transaction(STORE, 'readwrite');
      tx.objectStore(STORE).put(files, KEY);
    } catch (e) {
      busy = false;
      refuse(e && e.name ? e.name : e);
      return;
    }
    tx.oncomplete = function () {
      busy = false;
      Module.ddStoredCount = (Module.ddStoredCount || 0) + 1;  // for tests and the curious
      if (again) { again = false; save(); }
    };
    tx.onabort = function () {
      busy = false;
      again = false;
      var e = tx.error;
      refuse(e && e.name === 'QuotaExceededError' ? 'the browser\'s storage is full' : (e && e.name) || 'write aborted');
    };
  }

  function restore(done) {
    var settled = false;
    function finish(why) {
      if (settled) return;
      settled = true;
      if (why) refuse(why);
      done();
    }
    try { FS.mkdir(DIR); } catch (e) { /* there already */ }
    var timer = setTimeout(function () { finish('the browser\'s storage does not answer'); }, OPEN_TIMEOUT_MS);
    var req;
    try {
      if (typeof indexedDB === 'undefined' || !indexedDB) { clearTimeout(timer); return finish('no IndexedDB'); }
      req = indexedDB.open(DB, 1);
    } catch (e) {
      clearTimeout(timer);
      return finish(e && e.name ? e.name : e);
    }
    req.onupgradeneeded = function () { req.result.createObjectStore(STORE); };
    req.onerror = function (ev) {
      clearTimeout(timer);
      if (ev && ev.preventDefault) ev.preventDefault();
      finish((req.error && req.error.name) || 'blocked');
    };
    req.onsuccess = function () {
      if (settled) { req.result.close(); return; }
      var opened = req.result;
      try {
        var get = opened.transaction(STORE, 'readonly').objectStore(STORE).get(KEY);
        get.onsuccess = function () {
          clearTimeout(timer);
          var files = get.result || {};
          try {
            Object.keys(files).forEach(function (name) { FS.writeFile(DIR + '/' + name, files[name]); });
          } catch (e) {
            return finish('cannot restore ' + DIR + ': ' + e);
          }
          db = opened;
          finish(null);
        };
        get.onerror = function () { clearTimeout(timer); finish((get.error && get.error.name) || 'read failed'); };
      } catch (e) {
        clearTimeout(timer);
        finish(e && e.name ? e.name : e);
      }
    };
  }

  Module.preRun = [].concat(Module.preRun || []);
  Module.preRun.push(function () {
    addRunDependency('dd-storage');
    restore(function () { removeRunDependency('dd-storage'); });
  });
  return { save: save, refused: function () { return refused; } };
})();
