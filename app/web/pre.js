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

// Tilt: the device's motion sensor in the game's terms (g; landscape x right, y up along
// the screen, z out of the back; flat reads 0, 0, -1). Browsers that ask for permission
// (iOS) are asked at the first touch, as they require a gesture.
(function() {
  if (typeof window === 'undefined' || typeof DeviceMotionEvent === 'undefined') return;
  // iOS reports the opposite sign of the standard's accelerationIncludingGravity.
  var sign = /iPhone|iPad|iPod/.test(navigator.userAgent) ? 1 : -1;
  function onMotion(e) {
    var a = e.accelerationIncludingGravity;
    if (!a || a.x === null || a.y === null || a.z === null) return;
    var angle = (screen.orientation && typeof screen.orientation.angle === 'number') ? screen.orientation.angle
              : (typeof window.orientation === 'number' ? window.orientation : 0);
    var r = angle * Math.PI / 180, c = Math.cos(r), s = Math.sin(r);
    var x = sign * a.x / 9.81, y = sign * a.y / 9.81;
    Module['kvMotion'] = {x: x * c - y * s, y: x * s + y * c, z: sign * a.z / 9.81, t: performance.now()};
  }
  var asked = false;
  function ask() {
    if (asked) return;
    asked = true;
    if (typeof DeviceMotionEvent.requestPermission === 'function') {
      DeviceMotionEvent.requestPermission().then(function(state) {
        if (state === 'granted') window.addEventListener('devicemotion', onMotion);
      }).catch(function() {});
    }
  }
  if (typeof DeviceMotionEvent.requestPermission === 'function') {
    window.addEventListener('touchend', ask);
    window.addEventListener('click', ask);
  } else {
    window.addEventListener('devicemotion', onMotion);
  }
})();

// Sharing a picture: the share sheet where the browser has one for files, else a download.
Module['kvShareFile'] = function(path, title) {
  var bytes;
  try { bytes = FS.readFile(path); } catch (e) { return false; }
  var name = path.split('/').pop() || 'kelvora.png';
  var type = /\.png$/i.test(name) ? 'image/png' : 'application/octet-stream';
  try {
    if (typeof File === 'function' && navigator.canShare) {
      var file = new File([bytes], name, {type: type});
      if (navigator.canShare({files: [file]})) {
        navigator.share({files: [file], title: title}).catch(function(e) {
          if (e && e.name !== 'AbortError') console.warn('kelvora: the picture could not be shared: ' + e);
        });
        return true;
      }
    }
    var url = URL.createObjectURL(new Blob([bytes], {type: type}));
    var link = document.createElement('a');
    link.href = url;
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
    return true;
  } catch (e) {
    console.warn('kelvora: the picture could not be offered: ' + e);
    return false;
  }
};
