// The web build played in Debian's headless chromium as a phone would: a 390x844 viewport at
// device pixel ratio 3 with touch. The page and a catalog of ten short songs (made with lame here)
// come from songserver on 127.0.0.1; the browser profile is kept across page loads so that the
// data folder (IndexedDB) carries over like a phone's.
//   node tests/web/browser_test.js --site build-web/site --server build/tools/songserver/songserver --out build
// Steps: the song list shows; a tap on song 1's play goes through loading into the run; a tap
// starts it; touch drags tilt the car both ways (the game's state and a screenshot); hiding the
// tab pauses; the session bot plays two runs to the result; a reload keeps the grades and starts
// the cached song without a download; Chinese chosen in the settings draws its labels; the
// loading bar counts the wasm's download with the data file's.
// Screenshots go to OUT/web_*.png, figures to OUT/web_figures.json.
'use strict';
const assert = require('node:assert/strict');
const {spawn, execFileSync} = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const puppeteer = require('puppeteer-core');

const args = {};
for (let i = 2; i < process.argv.length; i += 2) args[process.argv[i].replace(/^--/, '')] = process.argv[i + 1];
const site = path.resolve(args.site || 'build-web/site');
const server = path.resolve(args.server || 'build/tools/songserver/songserver');
const out = path.resolve(args.out || 'build');
const chromium = args.chromium || '/usr/bin/chromium';
const W = 390, H = 844, DPR = 3;
const SONGS = ['NeonDrift', 'SunlitAvenue', 'MidnightCircuit', 'HarborLights', 'ClockworkHeart', 'CopperSky',
  'GlassHorizon', 'EmberRun', 'TidalEcho', 'StarlingFlight'];
const SONG_SECONDS = 34;
// The first obstacle comes this late, so that the drags and the pause are tried on a clear road: the
// run keeps the music's time however slowly a loaded machine draws the page.
const FIRST_NOTE = 24.0;

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
let step = 0;
function say(text) { console.log(`web: ${++step}. ${text}`); }

// ---- a catalog of the shipped song names: a tone with a note every 0.9 s from FIRST_NOTE --------------------------
function midiFile(seconds) {
  const vlq = (n) => {
    const bytes = [n & 0x7f];
    while ((n >>= 7)) bytes.unshift((n & 0x7f) | 0x80);
    return bytes;
  };
  const ticksPerBeat = 480, beat = 0.5;  // 120 bpm
  const events = [0x00, 0xff, 0x03, 6, ...Buffer.from('melody')];
  let last = 0;
  for (let t = FIRST_NOTE; t < seconds - 1.5; t += 0.9) {
    const tick = Math.round((t / beat) * ticksPerBeat);
    events.push(...vlq(tick - last), 0x90, 72, 100, ...vlq(120), 0x80, 72, 0);
    last = tick + 120;
  }
  events.push(0x00, 0xff, 0x2f, 0x00);
  const track = Buffer.from(events);
  const head = Buffer.from([0x4d, 0x54, 0x68, 0x64, 0, 0, 0, 6, 0, 0, 0, 1, ticksPerBeat >> 8, ticksPerBeat & 0xff]);
  const len = Buffer.alloc(4);
  len.writeUInt32BE(track.length);
  return Buffer.concat([head, Buffer.from('MTrk'), len, track]);
}

function makeCatalog(dir) {
  fs.mkdirSync(dir, {recursive: true});
  const rate = 44100, frames = rate * SONG_SECONDS;
  SONGS.forEach((name, i) => {
    const wav = Buffer.alloc(44 + frames * 4);
    wav.write('RIFF', 0, 'latin1');
    wav.writeUInt32LE(36 + frames * 4, 4);
    wav.write('WAVEfmt ', 8, 'latin1');
    wav.writeUInt32LE(16, 16);
    wav.writeUInt16LE(1, 20);
    wav.writeUInt16LE(2, 22);
    wav.writeUInt32LE(rate, 24);
    wav.writeUInt32LE(rate * 4, 28);
    wav.writeUInt16LE(4, 32);
    wav.writeUInt16LE(16, 34);
    wav.write('data', 36, 'latin1');
    wav.writeUInt32LE(frames * 4, 40);
    for (let f = 0; f < frames; f++) {
      const v = Math.round(6000 * Math.sin((2 * Math.PI * (220 + 20 * i) * f) / rate));
      wav.writeInt16LE(v, 44 + f * 4);
      wav.writeInt16LE(v, 44 + f * 4 + 2);
    }
    const wavFile = path.join(dir, name + '.wav');
    fs.writeFileSync(wavFile, wav);
    execFileSync('lame', ['--quiet', '-b', '128', wavFile, path.join(dir, name + '.mp3')]);
    fs.unlinkSync(wavFile);
    fs.writeFileSync(path.join(dir, name + '.bin'), midiFile(SONG_SECONDS));
  });
  fs.writeFileSync(path.join(dir, 'remote_config.json'), '{}\n');
}

// ---- the song server --------------------------------------------------------------------------------
async function startServer(root) {
  const child = spawn(server, ['--root', root, '--site', site, '--port', '0'], {stdio: ['ignore', 'pipe', 'inherit']});
  const requests = [];
  let base = null, buffered = '';
  child.stdout.on('data', (chunk) => {
    buffered += chunk;
    let nl;
    while ((nl = buffered.indexOf('\n')) >= 0) {
      const line = buffered.slice(0, nl);
      buffered = buffered.slice(nl + 1);
      const m = /serving .* on (http:\/\/127\.0\.0\.1:\d+)\//.exec(line);
      if (m) base = m[1];
      else if (/^(GET|HEAD) /.test(line)) requests.push(line);
    }
  });
  for (let i = 0; i < 200 && !base; i++) await sleep(25);
  assert.ok(base, 'the song server did not say where it listens');
  return {child, base, requests};
}

// ---- a PNG screenshot read back: where the car's orange body is ---------------------------------
function decodePng(buf) {
  let at = 8, width = 0, height = 0, depth = 0, type = 0;
  const idat = [];
  while (at < buf.length) {
    const len = buf.readUInt32BE(at), kind = buf.toString('latin1', at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + len);
    if (kind === 'IHDR') [width, height, depth, type] = [data.readUInt32BE(0), data.readUInt32BE(4), data[8], data[9]];
    if (kind === 'IDAT') idat.push(data);
    at += 12 + len;
  }
  assert.equal(depth, 8);
  const bpp = type === 6 ? 4 : 3, stride = width * bpp;
  const raw = zlib.inflateSync(Buffer.concat(idat)), px = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const f = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= bpp ? px[y * stride + x - bpp] : 0, b = y > 0 ? px[(y - 1) * stride + x] : 0;
      const c = x >= bpp && y > 0 ? px[(y - 1) * stride + x - bpp] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][f];
      px[y * stride + x] = (line[x] + pred) & 0xff;
    }
  }
  return {width, height, bpp, px};
}

// The mean x (0..1) and the count of the car's cherry-red pixels in the lower half of the picture.
function carCentre(png) {
  const img = decodePng(png);
  let sum = 0, n = 0;
  for (let y = Math.floor(img.height / 2); y < img.height; y++)
    for (let x = 0; x < img.width; x++) {
      const i = (y * img.width + x) * img.bpp, r = img.px[i], g = img.px[i + 1], b = img.px[i + 2];
      if (r > 150 && g < 90 && r > 2.2 * g && r > 1.6 * b) sum += x, n++;
    }
  return {x: n ? sum / n / img.width : NaN, pixels: n};
}

// ---- the page -----------------------------------------------------------------------------------------
async function openPage(browser, url, log) {
  const page = await browser.newPage();
  await page.setViewport({width: W, height: H, deviceScaleFactor: DPR, isMobile: true, hasTouch: true});
  page.on('console', (m) => log.push(m.text()));
  page.on('pageerror', (e) => log.push('pageerror: ' + e.message));
  await page.goto(url);
  return page;
}
const state = (page) => page.evaluate(() => tiltrunState());
async function until(page, what, test, seconds, read = state) {
  const end = Date.now() + seconds * 1000;
  let s = null;
  while (Date.now() < end) {
    s = await read(page).catch(() => null);
    if (s && test(s)) return s;
    await sleep(100);
  }
  throw new Error(`timed out after ${seconds} s waiting for ${what}; last state ${JSON.stringify(s)}`);
}
async function tapAt(page, fx, fy) { await page.touchscreen.tap(fx * W, fy * H); }
async function drag(page, fromX, dx, y) {
  await page.touchscreen.touchStart(fromX, y);
  // Each move waits for the page's next frame, which takes a while with software GL.
  for (let i = 1; i <= 6; i++) {
    await page.touchscreen.touchMove(fromX + (dx * i) / 6, y);
    await sleep(16);
  }
}
const HAN = /[\u4e00-\u9fff]/;
// The open windows' buttons (by "Window/path") and labels, as the game reports them.
const screenOf = (page) => page.evaluate(() => JSON.parse(UTF8ToString(Module._tiltrun_screen())));
async function tapButton(page, name) {
  const s = await until(page, name + ' to tap', (x) => x.buttons[name], 10, screenOf);
  await tapAt(page, ...s.buttons[name]);
}
async function shot(page, name) {
  const file = path.join(out, `web_${name}.png`);
  const png = await page.screenshot({path: file, optimizeForSpeed: true});
  return png;
}
async function flushData(page) {
  await page.evaluate(() => Module.tiltrunFlush());
  await page.waitForFunction(() => !Module.tiltrunSync.dirty && !Module.tiltrunSync.busy, {timeout: 20000});
}
const pct = (xs, p) => xs.slice().sort((a, b) => a - b)[Math.min(xs.length - 1, Math.floor((p / 100) * xs.length))];

async function main() {
  assert.ok(fs.existsSync(path.join(site, 'tiltrun.wasm')), `no web build in ${site}`);
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tiltrun-web-'));
  const figures = {};
  makeCatalog(path.join(work, 'catalog'));
  const srv = await startServer(path.join(work, 'catalog'));
  const browser = await puppeteer.launch({
    executablePath: chromium, headless: 'new', userDataDir: path.join(work, 'profile'),
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--enable-unsafe-swiftshader'],
  });
  const log = [];
  try {
    // 1. The song list.
    let page = await openPage(browser, srv.base + '/', log);
    await page.waitForFunction(() => window.tiltrunFirstList, {timeout: 60000});
    figures.firstListMs = Math.round(await page.evaluate(() => window.tiltrunFirstList));
    let s = await until(page, 'the songs on the list', (x) => x.songs.length >= 2 && x.songs[0].play, 20);
    assert.equal(s.songs[0].song, 'Neon Drift');  // the list shows its title
    assert.equal(s.songs[0].locked, false);
    await sleep(800);
    await shot(page, 'list');
    say(`the song list shows (${s.songs.length} songs), drawn ${figures.firstListMs} ms after navigation`);

    // 2. Song 1's play button: loading, then the run waiting for a tap.
    await tapAt(page, ...s.songs[0].play);
    // On a quick loopback the loading window may come and go between two looks: seeing it, or the
    // run already waiting for its tap, both mean the tap went through loading.
    await until(page, 'the loading window', (x) => x.windows.includes('UILoading') || x.phase === 1, 10);
    s = await until(page, 'the run ready', (x) => x.phase === 1 && !x.windows.includes('UILoading'), 60);
    assert.ok(srv.requests.some((r) => r.startsWith('GET /NeonDrift.mp3 200')), 'the song was not downloaded');
    await shot(page, 'ready');
    say('a tap on song 1 went through loading into the run');

    // 3. A tap starts it; the car moves on.
    await tapAt(page, 0.5, 0.6);
    const tapped = Date.now();
    // The steps up to the pause need the road clear: a crash opens the revive window.
    const stillClear = async (what) => {
      const now = await state(page);
      const seconds = ((Date.now() - tapped) / 1000).toFixed(1);
      assert.ok(!now.windows.includes('UIRevive'), `the car crashed ${seconds} s into the run, before ${what}; the road is clear for the first ${FIRST_NOTE} s only`);
    };
    s = await until(page, 'the run going', (x) => x.phase === 2 && x.distance !== null, 10);
    const d0 = s.distance;
    s = await until(page, 'the car moving', (x) => x.distance > d0 + 1, 10);
    say('a tap started the run');

    // 4. Drags tilt the car: left, then right, as on the desktop (a quarter of the width is full tilt).
    await drag(page, W / 2, -W / 4, H * 0.7);
    await sleep(250);
    const left = await state(page);
    const leftShot = carCentre(await shot(page, 'tilt_left'));
    await page.touchscreen.touchEnd();
    // The tilt follows the finger from where it went down: from full left, half the width is full right.
    await drag(page, W / 4, W / 2, H * 0.7);
    await sleep(250);
    const right = await state(page);
    const rightShot = carCentre(await shot(page, 'tilt_right'));
    await page.touchscreen.touchEnd();
    await stillClear('the pictures of the tilts were taken');
    assert.ok(left.tilt > 30, `a drag to the left tilted the car by ${left.tilt}`);
    assert.ok(right.tilt < -30, `a drag to the right tilted the car by ${right.tilt}`);
    assert.ok(leftShot.pixels > 1000 && rightShot.pixels > 1000, 'the car is not in the screenshots');
    assert.ok(leftShot.x < rightShot.x - 0.03, `the car leans the same way in both pictures (${leftShot.x}, ${rightShot.x})`);
    say(`touch drags tilt the car: ${left.tilt.toFixed(0)} and ${right.tilt.toFixed(0)} degrees; in the pictures its body at x ${leftShot.x.toFixed(2)} and ${rightShot.x.toFixed(2)} (${((Date.now() - tapped) / 1000).toFixed(1)} s into the run)`);

    // 5. Leaving the tab pauses the game.
    const other = await browser.newPage();
    await other.bringToFront();
    await sleep(500);
    await stillClear('the tab was left');
    const hidden = await page.evaluate(() => document.hidden);
    await page.bringToFront();
    s = await until(page, 'the pause window', (x) => x.windows.includes('UIPause'), 5);
    await other.close();
    say(`leaving the tab paused the game (page hidden: ${hidden})`);

    // 6. The session bot plays two runs through the screens to the result.
    await page.close();
    const sessionLog = [];
    page = await openPage(browser, srv.base + '/?autoplay=session&runs=2', sessionLog);
    const runCosts = [], runIntervals = [];
    await page.evaluate(() => {
      window.__intervals = [];
      let last = performance.now();
      const tick = (now) => { window.__intervals.push(now - last); last = now; requestAnimationFrame(tick); };
      requestAnimationFrame(tick);
    });
    const end = Date.now() + 240000;
    let summary = null;
    while (!summary && Date.now() < end) {
      await sleep(500);
      const costs = JSON.parse(await page.evaluate(() => UTF8ToString(Module._tiltrun_frame_costs())));
      const intervals = await page.evaluate(() => window.__intervals.splice(0));
      const now = await state(page).catch(() => null);
      if (now && now.phase === 2) runCosts.push(...costs), runIntervals.push(...intervals);
      const line = sessionLog.find((l) => l.startsWith('{"summary"'));
      if (line) summary = JSON.parse(line);
    }
    assert.ok(summary, 'the session bot gave no summary in 240 s: ' + sessionLog.slice(-5).join(' | '));
    const runs = sessionLog.filter((l) => l.startsWith('{"run"')).map((l) => JSON.parse(l));
    assert.equal(summary.runs, 2, JSON.stringify(summary) + '\n  ' + sessionLog.slice(-25).join('\n  '));
    assert.equal(runs.length, 2);
    assert.ok(!summary.error, summary.error);
    await sleep(500);
    s = await state(page);
    await shot(page, 'session_result');
    // The game's own work a frame (CPU; WebGL's drawing may land in the browser's next frame),
    // and the time between the browser's animation frames, which includes the drawing.
    figures.runFrameMs = {p50: +pct(runCosts, 50).toFixed(2), p99: +pct(runCosts, 99).toFixed(2), frames: runCosts.length};
    figures.runFrameIntervalMs = {p50: +pct(runIntervals, 50).toFixed(2), p99: +pct(runIntervals, 99).toFixed(2)};
    say(`the session bot played ${runs.map((r) => `${r.song} (${r.stars} stars)`).join(' and ')}; it ends on ${s.windows.join(',')}`);
    await flushData(page);
    await page.close();

    // 7. A reload keeps the grades and plays the cached song without a download.
    page = await openPage(browser, srv.base + '/', log);
    const list = await until(page, 'the song list again', (x) => x.songs.length >= 2 && x.songs[0].play, 60);
    for (const r of runs) {
      const item = list.songs.find((x) => x.song === r.song);
      assert.ok(item && item.stars >= r.stars, `${r.song}: ${r.stars} stars earned, ${item && item.stars} shown after reload`);
    }
    s = list;
    await sleep(800);
    await shot(page, 'reload_list');
    const before = srv.requests.length;
    await tapAt(page, ...s.songs[0].play);
    s = await until(page, 'the cached song ready', (x) => x.phase === 1 && !x.windows.includes('UILoading'), 60);
    const fetched = srv.requests.slice(before).filter((r) => /\.(mp3|bin) /.test(r));
    assert.deepEqual(fetched, [], 'the cached song was downloaded again');
    await tapAt(page, 0.5, 0.6);
    await until(page, 'the cached song playing', (x) => x.phase === 2, 10);
    await shot(page, 'reload_run');
    say(`after a reload the grades are kept (${list.songs.filter((x) => x.stars > 0).map((x) => x.song + ' ' + x.stars).join(', ') || 'none earned'}) and song 1 plays from the cache`);
    await page.close();

    // 8. Chinese, chosen by taps in the settings: every label of the settings window and of the
    // song list is drawn by one of the page's faces (the cut-down CJK one), and the pictures change.
    page = await openPage(browser, srv.base + '/', log);
    await until(page, 'the song list once more', (x) => x.songs.length >= 2 && x.songs[0].play, 60);
    await tapButton(page, 'UIMain/song/setting');
    await until(page, 'the settings window', (x) => x.windows.includes('UISetting'), 10);
    await sleep(800);
    const english = decodePng(await shot(page, 'settings_en'));
    await tapButton(page, 'UISetting/setting/layout/lang');
    const zhSettings = await until(page, 'Chinese labels in the settings', (x) => x.labels.some((l) => HAN.test(l.text)), 10, screenOf);
    await sleep(800);
    const chinese = decodePng(await shot(page, 'settings_zh'));
    await tapButton(page, 'UISetting/setting/close');
    await until(page, 'the song list in Chinese', (x) => x.windows.includes('UIMain') && x.songs.length >= 2, 10);
    const zhList = await until(page, 'Chinese labels on the song list', (x) => x.labels.some((l) => HAN.test(l.text)), 10, screenOf);
    await sleep(800);
    await shot(page, 'list_zh');
    for (const label of zhSettings.labels.concat(zhList.labels))
      assert.deepEqual(label.missing, [], `"${label.text}" has characters no face draws: ${label.missing.map((c) => String.fromCodePoint(c))}`);
    let changed = 0;
    for (let i = 0; i < english.px.length; i += english.bpp)
      if (Math.abs(english.px[i] - chinese.px[i]) + Math.abs(english.px[i + 1] - chinese.px[i + 1]) > 60) changed++;
    assert.ok(changed > 2000, `the settings look the same in both languages (${changed} pixels differ)`);
    const han = zhSettings.labels.concat(zhList.labels).filter((l) => HAN.test(l.text)).map((l) => l.text);
    say(`Chinese chosen in the settings: ${han.length} labels drawn with every glyph (${han.slice(0, 4).join(', ')}…), ${changed} pixels of the settings changed`);
    await page.close();

    // 9. The loading bar counts the wasm as well as the data file: on a slow line, with nothing
    // cached, it rises while the wasm alone is still coming in.
    page = await browser.newPage();
    await page.setViewport({width: W, height: H, deviceScaleFactor: DPR, isMobile: true, hasTouch: true});
    page.on('pageerror', (e) => log.push('pageerror: ' + e.message));
    await page.setCacheEnabled(false);
    const cdp = await page.target().createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 20, downloadThroughput: 1000000, uploadThroughput: 1000000});
    await page.evaluateOnNewDocument(() => {
      window.__bar = [];
      const timer = setInterval(() => {
        const fill = document.getElementById('fill'), l = window.tiltrunLoading;
        if (!fill || !l) return;
        window.__bar.push({bar: parseFloat(fill.style.width) || 0, wasm: l.wasm.done, wasmBytes: l.wasm.loaded, data: l.data.done});
        if (window.tiltrunFirstList) clearInterval(timer);
      }, 20);
    });
    await page.goto(srv.base + '/');
    await page.waitForFunction(() => window.tiltrunFirstList, {timeout: 60000});
    const bar = await page.evaluate(() => window.__bar);
    const wasmBytes = fs.statSync(path.join(site, 'tiltrun.wasm')).size;
    assert.ok(bar.length > 10, `the loading bar was seen ${bar.length} times`);
    const last = bar[bar.length - 1];
    assert.equal(last.wasmBytes, wasmBytes, 'the wasm bytes counted are not the whole file');
    assert.equal(last.wasm, 1);
    assert.equal(last.data, 1);
    bar.forEach((b, i) => assert.ok(i === 0 || b.bar >= bar[i - 1].bar, `the bar went back: ${JSON.stringify(bar.slice(i - 1, i + 1))}`));
    // Two moments with the data file where it was and the wasm further on: the bar is further on too.
    const partial = bar.filter((b) => b.wasm > 0 && b.wasm < 1);
    const span = (g) => (g.length ? g[g.length - 1].wasm - g[0].wasm : -1);
    let wasmOnly = [];
    for (const d of new Set(partial.map((b) => b.data))) {
      const group = partial.filter((b) => b.data === d);
      if (span(group) > span(wasmOnly)) wasmOnly = group;
    }
    assert.ok(wasmOnly.length >= 2 && wasmOnly[wasmOnly.length - 1].wasm > wasmOnly[0].wasm + 0.1,
      'no stretch of the wasm downloading alone was seen: ' + JSON.stringify(bar.filter((b, i) => i % 5 === 0)));
    assert.ok(wasmOnly[wasmOnly.length - 1].bar > wasmOnly[0].bar, `the bar stood still while the wasm came in: ${JSON.stringify(wasmOnly)}`);
    say(`the loading bar counts both files: ${bar.length} looks, ${wasmOnly[0].bar}% to ${wasmOnly[wasmOnly.length - 1].bar}% while the wasm alone went from ${(100 * wasmOnly[0].wasm).toFixed(0)}% to ${(100 * wasmOnly[wasmOnly.length - 1].wasm).toFixed(0)}%`);
    await page.close();

    const errors = log.concat(sessionLog).filter((l) => l.startsWith('pageerror'));
    assert.deepEqual(errors, [], 'the page reported errors');
    for (const f of ['tiltrun.wasm', 'tiltrun.js', 'tiltrun.data']) {
      figures[f] = {bytes: fs.statSync(path.join(site, f)).size, gzip: fs.statSync(path.join(site, f + '.gz')).size};
    }
    fs.writeFileSync(path.join(out, 'web_figures.json'), JSON.stringify(figures, null, 1) + '\n');
    console.log('web: figures ' + JSON.stringify(figures));
    console.log(`web: screenshots in ${out}/web_*.png`);
  } catch (e) {
    console.log('web: page log (last 30 lines):\n  ' + log.concat().slice(-30).join('\n  '));
    throw e;
  } finally {
    await browser.close();
    srv.child.kill();
    fs.rmSync(work, {recursive: true, force: true});
  }
}

main().then(() => console.log('1 passed, 0 failed'), (e) => {
  console.error('web: FAILED: ' + (e && e.stack || e));
  console.log('0 passed, 1 failed');
  process.exit(1);
});
