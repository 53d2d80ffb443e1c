// The browser build played in Debian's headless Chromium through the DevTools protocol:
// the first-run panels passed by touch on a phone-sized page, one autopilot round
// (?autoplay=1&seed=3) whose summary line must match the desktop's, a reload that finds
// the profile and the answers kept in IndexedDB, and screenshots of the menu, a round and
// the map at 844x390 and 1280x720.
//
//   node tests/web/web_test.mjs [--page build/web] [--out build/web-test]
//                               [--desktop build/release/kelvora]
//                               [--service build/release/kelvora-service] [--frames]
//
// With --desktop the summary line is compared with the desktop's for the same seed. With
// --service the page also plays online: the service runs behind the page's own origin (the
// test's server forwards /health and /v1/ to it, as a site's reverse proxy would) and the
// page's fetch must reach it with the stored sign-in. Exits non-zero with the reason on the
// first failed check.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {execFileSync, spawn} from 'node:child_process';
import puppeteer from 'puppeteer-core';

const here = path.dirname(new URL(import.meta.url).pathname);
const repo = path.resolve(here, '../..');
const arg = (name, dflt) => {
  const i = process.argv.indexOf(name);
  return i > 0 && process.argv[i + 1] ? process.argv[i + 1] : dflt;
};
const pageDir = path.resolve(arg('--page', path.join(repo, 'build/web')));
const outDir = path.resolve(arg('--out', path.join(repo, 'build/web-test')));
const desktop = arg('--desktop', '');
const serviceBin = arg('--service', '');
// --frames: the desktop's window plays the same round too, for frame times side by side.
const compareFrames = process.argv.includes('--frames');
const figures = [];
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
fs.mkdirSync(outDir, {recursive: true});

const started = Date.now();
const log = (...a) => console.log(`[${((Date.now() - started) / 1000).toFixed(1)}s]`, ...a);
const sleep = ms => new Promise(r => setTimeout(r, ms));
function fail(why) {
  console.error(`web test FAILED: ${why}`);
  process.exitCode = 1;
  throw new Error(why);
}
function check(ok, why) { if (!ok) fail(why); }

// The page's files, served on the loopback only; nothing outside the page's folder.
const types = {'.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.data': 'application/octet-stream'};
let servicePort = 0;
function forward(req, res) {
  const up = http.request({host: '127.0.0.1', port: servicePort, path: req.url, method: req.method,
    headers: req.headers}, r => { res.writeHead(r.statusCode, r.headers); r.pipe(res); });
  up.on('error', () => { res.writeHead(502); res.end(); });
  req.pipe(up);
}
const server = http.createServer((req, res) => {
  const u = new URL(req.url, 'http://127.0.0.1');
  if (servicePort && (u.pathname === '/health' || u.pathname.startsWith('/v1/'))) return forward(req, res);
  const rel = u.pathname === '/' ? 'index.html' : decodeURIComponent(u.pathname).replace(/^\/+/, '');
  const file = path.resolve(pageDir, rel);
  if (!file.startsWith(pageDir + path.sep)) { res.writeHead(403); res.end(); return; }
  fs.readFile(file, (err, data) => {
    if (err) { res.writeHead(404); res.end(); return; }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': 'no-store'});
    res.end(data);
  });
});
await new Promise(r => server.listen(0, '127.0.0.1', r));
const base = `http://127.0.0.1:${server.address().port}/`;
check(fs.existsSync(path.join(pageDir, 'index.wasm')), `no page in ${pageDir} (run scripts/web)`);

const profileDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvora-web-test-'));
const browser = await puppeteer.launch({
  executablePath: chromium,
  headless: 'new',
  userDataDir: profileDir,
  args: ['--no-sandbox', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    '--autoplay-policy=no-user-gesture-required', '--disable-background-timer-throttling',
    '--disable-renderer-backgrounding'],
});

// One page per screen size; its console lines are kept for the checks.
async function openPage(width, height, touch) {
  const page = await browser.newPage();
  await page.setViewport({width, height, hasTouch: touch, isMobile: touch, isLandscape: touch, deviceScaleFactor: 1});
  page.lines = [];
  page.on('console', m => {
    const t = m.text();
    if (t.includes('Failed to load resource')) return;  // the browser asking for a favicon
    page.lines.push(t);
    if (/^(summary|stats|pace|round \d|kelvora)|error|\[error\]/i.test(t)) log(`page ${width}x${height}:`, t);
  });
  page.on('pageerror', e => {
    if (e.message === 'ExitStatus') return;  // the runtime ending after main, as asked
    page.lines.push('pageerror: ' + e.message);
    log('page error:', e.message);
  });
  return page;
}
async function waitLine(page, re, timeoutMs, what) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const hit = page.lines.find(l => re.test(l));
    if (hit) return hit;
    const broken = page.lines.find(l => /^pageerror|Aborted|RuntimeError/.test(l));
    if (broken) fail(`${what}: the page failed: ${broken}`);
    if (Date.now() > end) fail(`${what}: no line matching ${re} within ${timeoutMs / 1000} s`);
    await sleep(200);
  }
}
async function load(page, query) {
  await page.bringToFront();  // a page in the background gets no frame callbacks
  page.lines.length = 0;
  await page.goto(base + query, {waitUntil: 'load'});
}
// Waits until the data folder's copy to IndexedDB has landed.
async function synced(page) {
  await page.waitForFunction(() => typeof Module !== 'undefined' && !(Module.kvSyncPending && Module.kvSyncPending()),
    {timeout: 20000});
}
const readData = (page, name) => page.evaluate(n => {
  try { return Array.from(FS.readFile('/data/' + n)); } catch (e) { return null; }
}, name);
const readText = async (page, name) => {
  const b = await readData(page, name);
  return b ? Buffer.from(b).toString('utf8') : null;
};
async function shot(page, name) {
  const file = path.join(outDir, name);
  await page.screenshot({path: file});
  log('screenshot', path.relative(repo, file));
}
// A tap as a finger makes it, at a fraction of the page (the UI scales with the page).
async function tap(page, fx, fy, what, waitMs = 1500) {
  const vp = page.viewport();
  await page.touchscreen.tap(Math.round(fx * vp.width), Math.round(fy * vp.height));
  log('tapped', what);
  await sleep(waitMs);
}
// Fingers moved together in 12 steps, each from its start to its end (fractions of the
// page), then lifted.
async function touchGesture(page, fingers) {
  const vp = page.viewport();
  const cdp = await page.target().createCDPSession();
  const at = t => fingers.map(([a, b], id) => ({id, x: Math.round((a[0] + (b[0] - a[0]) * t) * vp.width),
    y: Math.round((a[1] + (b[1] - a[1]) * t) * vp.height)}));
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: at(0)});
  for (let k = 1; k <= 12; ++k) {
    await sleep(40);
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchMove', touchPoints: at(k / 12)});
  }
  await sleep(40);
  await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
  await cdp.detach();
}
// The course's tiles seen from above in a screenshot (8-bit RGB or RGBA PNG, as Chromium
// writes them): light, bluish pixels in the middle of the view, away from the UI.
function coursePixels(png) {
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < png.length) {
    const len = png.readUInt32BE(pos), type = png.toString('latin1', pos + 4, pos + 8);
    const body = png.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = {2: 3, 6: 4}[body[9]];
      if (body[8] !== 8 || !channels || body[12] !== 0) fail('a screenshot in an unexpected PNG format');
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels, img = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? img[y * stride + x - channels] : 0, b = y > 0 ? img[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? img[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      img[y * stride + x] = (line[x] + pred) & 255;
    }
  }
  let n = 0;
  for (let y = Math.floor(height * 0.2); y < height * 0.7; ++y)
    for (let x = Math.floor(width * 0.25); x < width * 0.75; ++x) {
      const i = y * stride + x * channels, r = img[i], g = img[i + 1], b = img[i + 2];
      if (Math.min(r, g, b) > 90 && b >= r && b - r < 80) ++n;
    }
  return n;
}
function percentile(sorted, p) {
  return sorted.length ? sorted[Math.min(sorted.length - 1, Math.floor(p / 100 * sorted.length))] : NaN;
}

try {
  // 1. A phone: the first run's panels, answered by touch.
  const phone = await openPage(844, 390, true);
  await load(phone, '');
  await waitLine(phone, /scene 'MainMenu' loaded/, 120000, 'first start');
  await sleep(3000);  // the menu's doors open
  await shot(phone, 'first-run-language-844x390.png');
  // The local game service asks for an account whenever the game signs in (at start or
  // once the privacy terms are taken, as it happens): each time it is declined.
  const count = re => phone.lines.filter(l => re.test(l)).length;
  async function declineAccount() {
    await sleep(500);
    if (count(/the account chooser is open/) > count(/Authentication failed: canceled/)) {
      await shot(phone, 'first-run-account-844x390.png');
      await tap(phone, 0.495, 0.823, 'new account: Cancel');
    }
  }
  await declineAccount();
  await tap(phone, 0.5, 0.71, 'language: OK');
  await declineAccount();
  // Tilt, as a phone reports it: synthetic orientation events (the phone's top edge, on
  // the left in landscape, raised 30 degrees and its right edge, on top, lowered 10)
  // while the calibration panel is open. Calibrating stores that rest position; the round
  // then goes back to the stick, which the autopilot plays with.
  await tap(phone, 0.603, 0.49, 'controls: Tilt', 800);
  await tap(phone, 0.41, 0.7125, 'controls: Calibrate', 800);
  check(await phone.evaluate(() => screen.orientation.angle) === 90, 'the phone page is not in landscape');
  await phone.evaluate(() => {
    window.kvTilt = setInterval(() => window.dispatchEvent(
      new DeviceOrientationEvent('deviceorientation', {alpha: 0, beta: 30, gamma: 10})), 50);
  });
  await sleep(800);
  await shot(phone, 'first-run-calibration-844x390.png');
  await tap(phone, 0.418, 0.758, 'calibration: Calibrate', 800);
  await tap(phone, 0.581, 0.758, 'calibration: Close', 800);
  await phone.evaluate(() => clearInterval(window.kvTilt));
  await synced(phone);
  const tilt = JSON.parse((await readText(phone, 'prefs.json')) || '{}');
  check(tilt.float && Math.abs(tilt.float.CalX - 0.5) < 0.011 && Math.abs(tilt.float.CalY - 0.15) < 0.011,
    `the calibration did not store the sensor's tilt (x 0.50, y 0.15): ${JSON.stringify(tilt.float)}`);
  log(`tilt calibrated from orientation events: CalX=${tilt.float.CalX} CalY=${tilt.float.CalY}`);
  await tap(phone, 0.397, 0.49, 'controls: Joystick', 800);
  await tap(phone, 0.59, 0.71, 'controls: OK');
  await declineAccount();
  await shot(phone, 'first-run-privacy-844x390.png');
  await tap(phone, 0.3815, 0.582, 'privacy: I have read and accept');
  await tap(phone, 0.585, 0.713, 'privacy: Accept');
  await sleep(1000);
  await declineAccount();
  check(count(/the account chooser is open/) >= 1, 'the account chooser never opened');
  check(count(/Authentication failed: canceled/) === count(/the account chooser is open/),
    'an account chooser was left open');
  await synced(phone);
  const prefs = JSON.parse((await readText(phone, 'prefs.json')) || '{}');
  check(prefs.int && prefs.int.privacy === 1, `the privacy answer is not stored: ${JSON.stringify(prefs)}`);
  check(prefs.text && prefs.text.Language, `the language answer is not stored: ${JSON.stringify(prefs)}`);
  await shot(phone, 'menu-844x390.png');

  // 2. One round by the autopilot, on the same data; its lines as the desktop prints them.
  await load(phone, '?autoplay=1&seed=3&stats=1');
  await waitLine(phone, /Loading scene MiniGame|scene 'MiniGame'/, 120000, 'autopilot: the round');
  await sleep(9000);
  await shot(phone, 'round-autopilot-844x390.png');
  const summary = await waitLine(phone, /^summary /, 300000, 'autopilot: summary');
  const exit = await waitLine(phone, /^kelvora exited with status/, 30000, 'autopilot: exit');
  check(/rounds=1 success=1 /.test(summary), `the autopilot's round did not succeed: ${summary}`);
  check(/status 0$/.test(exit), `the autopilot ended with ${exit}`);
  const round = phone.lines.find(l => /^round 1 /.test(l));
  const stats = phone.lines.find(l => /^stats /.test(l));
  const pace = phone.lines.find(l => /^pace /.test(l));
  const frames = await phone.evaluate(() => (Module.kvFrameMs || []).slice());
  const sorted = frames.slice(1).sort((a, b) => a - b);
  const frameLine = `page frame interval ms: p50=${percentile(sorted, 50).toFixed(2)} ` +
    `p99=${percentile(sorted, 99).toFixed(2)} frames=${sorted.length}`;
  log(frameLine);
  figures.push(`page ${summary}`, `page ${round}`, `page ${stats}`, `page ${pace}`, frameLine);
  if (desktop && compareFrames) {
    // The same round in a desktop window of the same size, on the same machine (run the
    // test under taskset to pin both to the same cores).
    const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvora-web-desktop-'));
    const out = execFileSync(desktop, ['--autoplay', '1', '--seed', '3', '--stats', '--size', '844x390',
      '--data-dir', dataDir], {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'],
      env: {...process.env, SDL_VIDEODRIVER: process.env.SDL_VIDEODRIVER || 'offscreen', SDL_AUDIODRIVER: 'dummy'}});
    fs.rmSync(dataDir, {recursive: true, force: true});
    for (const l of out.split('\n').filter(l => /^(round 1|stats|pace) /.test(l))) {
      figures.push(`desktop window ${l}`);
      log(`desktop window: ${l}`);
    }
  }
  if (desktop) {
    const dataDir = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvora-web-desktop-'));
    const out = execFileSync(desktop, ['--headless', '--autoplay', '1', '--seed', '3', '--data-dir', dataDir],
      {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'],
        env: {...process.env, SDL_VIDEODRIVER: 'offscreen', SDL_AUDIODRIVER: 'dummy'}});
    fs.rmSync(dataDir, {recursive: true, force: true});
    const want = out.split('\n').find(l => l.startsWith('summary '));
    check(want === summary, `the page's summary differs from the desktop's:\n  page:    ${summary}\n  desktop: ${want}`);
    log('summary line as on the desktop');
  }
  await synced(phone);
  const saved = await readData(phone, 'player.sav');
  check(saved && saved.length > 0, 'no save file after the round');

  // 3. A reload: the profile and the answers come back from IndexedDB.
  await load(phone, '');
  await waitLine(phone, /scene 'MainMenu' loaded/, 120000, 'reload');
  const reloaded = await readData(phone, 'player.sav');
  check(reloaded && reloaded.length > 0, 'no save file after the reload');
  if (desktop) {
    // The menu may save again at start (new timestamps): the round's results must be there.
    const dump = bytes => {
      const f = path.join(outDir, 'player.sav');
      fs.writeFileSync(f, Buffer.from(bytes));
      return JSON.parse(execFileSync(desktop, ['save', 'dump', f], {encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore']}));
    };
    const before = dump(saved), after = dump(reloaded);
    for (const k of ['experience', 'level', 'stars', 'coins', 'roundsWining']) {
      check(before[k] === after[k], `the profile's ${k} is ${after[k]} after the reload, ${before[k]} before`);
    }
    check(before.roundsWining === 1, `the round's win is not in the profile: ${JSON.stringify(before.statItems)}`);
    log(`profile kept: experience=${after.experience} stars=${after.stars} roundsWining=${after.roundsWining}`);
  }
  check(!phone.lines.some(l => /damaged|cannot read/i.test(l)), 'the reloaded data was reported damaged');
  const prefsAfter = JSON.parse((await readText(phone, 'prefs.json')) || '{}');
  check(prefsAfter.int && prefsAfter.int.privacy === 1, `the answers are lost after the reload: ${JSON.stringify(prefsAfter)}`);
  await sleep(3000);
  await shot(phone, 'menu-after-reload-844x390.png');

  // 4. The desktop-sized page: sharing, a gamepad, and a browser that asks before it
  // gives the tilt sensor (as iOS does: here a stand-in that counts its calls).
  const desk = await openPage(1280, 720, false);
  const downloads = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvora-web-downloads-'));
  await (await desk.target().createCDPSession()).send('Page.setDownloadBehavior',
    {behavior: 'allow', downloadPath: downloads});
  await desk.evaluateOnNewDocument(() => {
    window.kvAsked = 0;
    DeviceOrientationEvent.requestPermission = () => { window.kvAsked++; return Promise.resolve('granted'); };
  });
  await load(desk, '');
  await waitLine(desk, /scene 'MainMenu' loaded/, 120000, 'desktop-sized menu');
  await sleep(3000);
  await shot(desk, 'menu-1280x720.png');
  const orient = (beta, gamma) => desk.evaluate((b, g) => window.dispatchEvent(
    new DeviceOrientationEvent('deviceorientation', {alpha: 0, beta: b, gamma: g})), beta, gamma);
  await orient(20, 0);
  check(!(await desk.evaluate(() => Module.kvMotion)), 'the tilt sensor was read before the permission');
  // Share: no share sheet for files in this browser, so the picture is downloaded.
  await desk.mouse.click(140, 493);
  let shared = [];
  for (let end = Date.now() + 15000; !shared.length && Date.now() < end; await sleep(250))
    shared = fs.readdirSync(downloads).filter(f => /\.png$/.test(f));
  check(shared.length === 1, `sharing downloaded no picture (${fs.readdirSync(downloads).join(', ')})`);
  const picture = fs.readFileSync(path.join(downloads, shared[0]));
  check(picture.subarray(1, 4).toString() === 'PNG' && picture.length > 10000, `the shared picture is no PNG: ${shared[0]}`);
  log(`share: downloaded ${shared[0]} (${picture.length} bytes)`);
  fs.rmSync(downloads, {recursive: true, force: true});
  // Where the browser has a share sheet for files (phones), the picture goes there.
  await desk.evaluate(() => {
    window.kvShared = [];
    navigator.canShare = d => Array.isArray(d.files) && d.files.length === 1;
    navigator.share = d => { window.kvShared.push({name: d.files[0].name, type: d.files[0].type, size: d.files[0].size}); return Promise.resolve(); };
  });
  await desk.mouse.click(140, 493);
  await desk.waitForFunction(() => window.kvShared.length > 0, {timeout: 15000}).catch(() => {});
  const sheet = await desk.evaluate(() => window.kvShared);
  check(sheet.length === 1 && sheet[0].type === 'image/png' && sheet[0].size > 10000,
    `the picture did not go to the share sheet as a PNG: ${JSON.stringify(sheet)}`);
  log(`share: the share sheet got ${sheet[0].name} (${sheet[0].type}, ${sheet[0].size} bytes)`);
  check(await desk.evaluate(() => window.kvAsked) === 1, 'the first click did not ask for the tilt sensor');
  await orient(20, 0);
  const motion = await desk.evaluate(() => Module.kvMotion);
  check(motion && Math.abs(motion.y + Math.sin(20 * Math.PI / 180)) < 1e-3, `granted, the tilt is not read: ${JSON.stringify(motion)}`);
  // A gamepad (the standard layout): its A button presses the menu's Play.
  await desk.evaluate(() => {
    const buttons = Array.from({length: 17}, () => ({pressed: false, touched: false, value: 0}));
    const pad = {id: 'Web test pad', index: 0, connected: true, mapping: 'standard', axes: [0, 0, 0, 0], buttons,
      timestamp: performance.now()};
    window.kvPad = pad;
    navigator.getGamepads = () => [pad, null, null, null];
    const e = new Event('gamepadconnected');
    Object.defineProperty(e, 'gamepad', {value: pad});
    window.dispatchEvent(e);
  });
  await sleep(500);
  const press = down => desk.evaluate(d => {
    window.kvPad.buttons[0] = {pressed: d, touched: d, value: d ? 1 : 0};
    window.kvPad.timestamp = performance.now();
  }, down);
  await press(true);
  await sleep(300);
  await press(false);
  await waitLine(desk, /Loading scene MiniGame/, 15000, 'gamepad A on the menu');
  log('gamepad: A pressed Play');

  // 5. A round and its map by hand, at both sizes: on the phone the map opens, zooms
  // (pinch), pans (drag) and comes back to the ball (double tap) by touch.
  for (const page of [phone, desk]) {
    const vp = page.viewport();
    const size = `${vp.width}x${vp.height}`;
    await load(page, '?scene=MiniGame');
    await waitLine(page, /TimeToFinishAft/, 120000, `round at ${size}`);
    await sleep(4000);
    if (page === phone) await tap(page, 0.5, 0.63, 'Go!');
    else await page.mouse.click(vp.width / 2, vp.height * 0.63);
    await sleep(2500);
    await shot(page, `round-${size}.png`);
    if (page !== phone) {
      await page.keyboard.press('m');
      await sleep(2500);
      await shot(page, `map-${size}.png`);
      continue;
    }
    await tap(page, 0.9, 0.082, 'map: M', 2500);
    const course = async name => {
      const n = coursePixels(await page.screenshot({path: path.join(outDir, name)}));
      log(`screenshot build/web-test/${name}: ${n} course pixels in the middle`);
      return n;
    };
    const opened = await course(`map-${size}.png`);
    await touchGesture(page, [[[0.45, 0.45], [0.10, 0.45]], [[0.55, 0.45], [0.90, 0.45]]]);
    await sleep(1500);
    const zoomed = await course(`map-pinched-${size}.png`);
    check(zoomed > opened * 1.4, `pinching out did not zoom the map in (${opened} -> ${zoomed} course pixels)`);
    for (let k = 0; k < 2; ++k) await touchGesture(page, [[[0.3, 0.6], [0.95, 0.1]]]);
    await sleep(2500);
    const panned = await course(`map-panned-${size}.png`);
    check(panned < zoomed * 0.6, `dragging did not move the map (${zoomed} -> ${panned} course pixels)`);
    await page.touchscreen.tap(Math.round(0.3 * vp.width), Math.round(0.45 * vp.height));
    await sleep(60);
    await page.touchscreen.tap(Math.round(0.3 * vp.width), Math.round(0.45 * vp.height));
    await sleep(2500);
    const back = await course(`map-back-${size}.png`);
    check(back > panned * 1.5, `a double tap did not bring the map back to the ball (${panned} -> ${back} course pixels)`);
  }

  // 6. Online: the network backend over the page's fetch, signed in with a stored token.
  if (serviceBin) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kelvora-web-service-'));
    const svc = spawn(serviceBin, ['--db', path.join(dir, 'service.db'), '--listen', '127.0.0.1:0',
      '--password-cost', 'min'], {stdio: ['ignore', 'pipe', 'pipe']});
    const svcLog = [];
    svc.stderr.on('data', d => svcLog.push(...d.toString().split('\n').filter(Boolean)));
    try {
      servicePort = await new Promise((resolve, reject) => {
        let out = '';
        svc.stdout.on('data', d => {
          out += d;
          const m = out.match(/:(\d+)/);
          if (m) resolve(Number(m[1]));
        });
        svc.on('exit', c => reject(new Error(`kelvora-service ended with ${c}`)));
        setTimeout(() => reject(new Error('kelvora-service printed no port')), 20000);
      });
      const api = async (p, body) => {
        const r = await fetch(`http://127.0.0.1:${servicePort}${p}`, {method: 'POST',
          headers: {'Content-Type': 'application/json'}, body: JSON.stringify(body)});
        return [r.status, await r.json().catch(() => ({}))];
      };
      const account = {name: 'Web Tester', email: 'web@example.org', password: 'a long test password'};
      const [made] = await api('/v1/accounts', account);
      check(made === 201, `the service did not make the test account (${made})`);
      const [signed, session] = await api('/v1/sessions', {email: account.email, password: account.password});
      check(signed === 200 && session.token, `the service did not sign the test account in (${signed})`);
      const url = base.replace(/\/$/, '');
      await desk.bringToFront();
      await desk.evaluate((text) => { FS.writeFile('/data/service-token.json', text); Module.kvDataChanged(); },
        JSON.stringify({url, token: session.token, user: session.user}));
      await synced(desk);
      await load(desk, '?service=' + encodeURIComponent(url));
      await waitLine(desk, /scene 'MainMenu' loaded/, 120000, 'online menu');
      const end = Date.now() + 30000;
      // The page's own requests: the test made only the account and the session.
      const seen = () => svcLog.filter(l => /"route":"\/v1\//.test(l) && !/"route":"\/v1\/(accounts|sessions)"/.test(l) &&
        /"account":"?\w/.test(l) && /"status":2/.test(l));
      while (!seen().length && Date.now() < end) await sleep(500);
      check(seen().length > 0, `the page's requests did not reach the service signed in:\n${svcLog.slice(-5).join('\n')}`);
      log(`online: the page reached the service signed in (${seen().length} requests, e.g. ${seen()[0]})`);
    } finally {
      svc.kill('SIGTERM');
      servicePort = 0;
      fs.rmSync(dir, {recursive: true, force: true});
    }
  }

  log(`web test passed; ${round}`);
  log(stats);
  log(pace);
  fs.writeFileSync(path.join(outDir, 'figures.txt'), figures.concat(['']).join('\n'));
} catch (e) {
  if (!process.exitCode) {
    console.error(`web test FAILED: ${e.stack || e}`);
    process.exitCode = 1;
  }
} finally {
  await browser.close().catch(() => {});
  server.close();
  fs.rmSync(profileDir, {recursive: true, force: true});
}
