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

// Tilt: the device's orientation sensor in the game's terms (gravity in g; landscape x
// right, y up along the screen, z out of the back; flat reads 0, 0, -1). Where a device
// reports no orientation, its motion sensor's gravity stands in. Browsers that ask for
// permission (iOS) are asked at the first touch or click, as they require a gesture.
(function() {
  if (typeof window === 'undefined') return;
  var hasOrientation = typeof DeviceOrientationEvent !== 'undefined';
  var hasMotion = typeof DeviceMotionEvent !== 'undefined';
  if (!hasOrientation && !hasMotion) return;
  var lastOrientation = -1e9;
  // From the device's natural (portrait) axes to the screen's as it is turned.
  function publish(x, y, z) {
    var angle = (screen.orientation && typeof screen.orientation.angle === 'number') ? screen.orientation.angle
              : (typeof window.orientation === 'number' ? window.orientation : 0);
    var r = angle * Math.PI / 180, c = Math.cos(r), s = Math.sin(r);
    Module['kvMotion'] = {x: x * c - y * s, y: x * s + y * c, z: z};
  }
  // Gravity from the angles: beta turns about the device's x axis (top edge up is
  // positive), gamma about its y axis (right edge down is positive).
  function onOrientation(e) {
    if (e.beta === null || e.gamma === null || e.beta === undefined || e.gamma === undefined) return;
    var b = e.beta * Math.PI / 180, g = e.gamma * Math.PI / 180;
    lastOrientation = performance.now();
    publish(Math.cos(b) * Math.sin(g), -Math.sin(b), -Math.cos(b) * Math.cos(g));
  }
  // iOS reports the opposite sign of the standard's accelerationIncludingGravity.
  var sign = /iPhone|iPad|iPod/.test(navigator.userAgent) ? 1 : -1;
  function onMotion(e) {
    if (performance.now() - lastOrientation < 1000) return;
    var a = e.accelerationIncludingGravity;
    if (!a || a.x === null || a.y === null || a.z === null) return;
    publish(sign * a.x / 9.81, sign * a.y / 9.81, sign * a.z / 9.81);
  }
  function listen(granted) {
    if (granted !== 'granted') return;
    if (hasOrientation) window.addEventListener('deviceorientation', onOrientation);
    if (hasMotion) window.addEventListener('devicemotion', onMotion);
  }
  var asks = hasOrientation && typeof DeviceOrientationEvent.requestPermission === 'function';
  var asked = false;
  function ask() {
    if (asked) return;
    asked = true;
    // One answer covers both sensors; both are asked within the same gesture.
    var asking = [DeviceOrientationEvent.requestPermission()];
    if (hasMotion && typeof DeviceMotionEvent.requestPermission === 'function') asking.push(DeviceMotionEvent.requestPermission());
    Promise.all(asking.map(function(p) { return p.catch(function() { return 'denied'; }); })).then(function(states) {
      listen(states.indexOf('granted') >= 0 ? 'granted' : 'denied');
    });
  }
  if (asks) {
    window.addEventListener('touchend', ask);
    window.addEventListener('click', ask);
  } else {
    listen('granted');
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
