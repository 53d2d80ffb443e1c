// The page's side of the game: its command line from the address, the data folder on
// the browser's storage (IndexedDB), and the game's exit reported on the console.

(function() {
  // Options the address may carry (?autoplay=1&seed=3); values go as --name=value, so
  // none can turn into another option. Anything else in the address is ignored.
  var valued = ['autoplay', 'seed', 'level', 'difficulty', 'lang', 'frames', 'scene', 'log', 'ads',
                'fps-cap', 'service'];
  var flags = ['human', 'stats', 'dev-tools'];
  var args = ['--data-dir=/data', '--content-dir=/content'];
  var params = new URLSearchParams(typeof location !== 'undefined' ? location.search : '');
  valued.forEach(function(k) { if (params.has(k)) args.push('--' + k + '=' + params.get(k)); });
  flags.forEach(function(k) {
    if (params.has(k) && params.get(k) !== '0') args.push('--' + k);
  });
  var w = Math.max(320, Math.round(window.innerWidth || 1280));
  var h = Math.max(200, Math.round(window.innerHeight || 720));
  args.push('--size=' + w + 'x' + h);
  Module['arguments'] = args;
})();

Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  FS.mkdir('/data');
  FS.mount(IDBFS, {}, '/data');
  addRunDependency('kv-data');
  FS.syncfs(true, function(err) {
    if (err) console.error('kelvora: the saved data could not be read from the browser: ' + err);
    removeRunDependency('kv-data');
  });
});

// Copies the data folder to IndexedDB. One copy at a time; a change during a copy asks
// for one more, so the last state always lands.
(function() {
  var busy = false, again = false;
  function flush() {
    if (typeof FS === 'undefined' || !FS.syncfs) return;
    if (busy) { again = true; return; }
    busy = true;
    FS.syncfs(false, function(err) {
      busy = false;
      if (err) console.error('kelvora: the data could not be kept in the browser: ' + err);
      else Module['kvSyncs'] = (Module['kvSyncs'] || 0) + 1;
      if (again) { again = false; flush(); }
    });
  }
  Module['kvDataChanged'] = flush;
  Module['kvSyncPending'] = function() { return busy || again; };
  if (typeof document !== 'undefined') {
    document.addEventListener('visibilitychange', function() { if (document.hidden) flush(); });
    window.addEventListener('pagehide', flush);
  }
})();

Module['onExit'] = function(code) {
  console.log('kelvora exited with status ' + code);
  Module['kvExitStatus'] = code;
};
Module['monitorRunDependencies'] = function(left) {
  if (Module.setStatus) Module.setStatus(left ? 'Kelvora…' : '');
};
