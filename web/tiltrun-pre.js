// Runs inside the game's module before it starts: the command line from the page's address, the
// data folder kept in the browser's storage, and the loading bar's progress.

// ?autoplay=session&runs=2 -> --autoplay=session --runs 2. The songs come from the page's own
// server unless ?catalog-url= says otherwise.
Module.arguments = (function () {
  var args = [], params = new URLSearchParams(location.search), catalog = false;
  var known = ['autoplay', 'runs', 'revive', 'seed', 'lang', 'show-timing', 'catalog-url'];
  params.forEach(function (value, key) {
    if (known.indexOf(key) < 0) return;
    if (key === 'autoplay') args.push(value ? '--autoplay=' + value : '--autoplay');
    else if (key === 'show-timing') args.push('--show-timing');
    else args.push('--' + key, value);
    if (key === 'catalog-url') catalog = true;
  });
  if (!catalog) args.push('--catalog-url', location.origin);
  args.push('--window', Math.max(160, innerWidth) + 'x' + Math.max(160, innerHeight));
  return args;
})();

// The data folder (progress database, preferences, cached songs) lives in IndexedDB: read in before
// the game starts, written back 0.2 s after anything under it changes (writes close together go
// in one), and at once when the page is hidden or left.
Module.preRun = (Module.preRun || []).concat([function () {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('tiltrun-data');
  FS.syncfs(true, function (err) {
    if (err) console.warn('tiltrun: the saved data could not be read: ' + err);
    removeRunDependency('tiltrun-data');
  });
  var sync = Module.tiltrunSync = {dirty: false, busy: false, done: 0, timer: 0};
  function flush() {
    sync.timer = 0;
    if (!sync.dirty || sync.busy) return;
    sync.dirty = false;
    sync.busy = true;
    FS.syncfs(false, function (err) {
      sync.busy = false;
      sync.done++;
      if (err) console.warn('tiltrun: the data folder could not be saved: ' + err);
      if (sync.dirty) later(100);
    });
  }
  function later(ms) { if (!sync.timer) sync.timer = setTimeout(flush, ms); }
  function touched(path) {
    if (typeof path !== 'string' || path.indexOf('/data/') !== 0) return;
    sync.dirty = true;
    later(200);
  }
  // Every change to a file goes through these (the C library's calls end in them).
  function watch(name, pathOf) {
    var original = FS[name];
    FS[name] = function () {
      var result = original.apply(FS, arguments);
      touched(pathOf.apply(null, arguments));
      return result;
    };
  }
  watch('write', function (stream) { return stream && stream.path; });
  watch('rename', function (from, to) { return to; });
  watch('unlink', function (path) { return path; });
  watch('rmdir', function (path) { return path; });
  watch('mkdir', function (path) { return path; });
  watch('truncate', function (path) { return path; });
  watch('ftruncate', function (fd) { var s = FS.getStream(fd); return s && s.path; });
  Module.tiltrunFlush = function () { if (sync.timer) clearTimeout(sync.timer); sync.timer = 0; flush(); };
  document.addEventListener('visibilitychange', function () { if (document.hidden) Module.tiltrunFlush(); });
  addEventListener('pagehide', Module.tiltrunFlush);
}]);
