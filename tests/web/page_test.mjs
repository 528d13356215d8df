// The demo's page in headless chromium, served by our own server as a compressing server sends it:
// the files and their encodings; started with a key, the picture, the sound, the hold on P, full
// screen, pacing to the display and nothing drawn in the background, the end on Escape in full
// screen, the accessibility tree; the failure texts, keys and touch on the card, the picture's
// layout at large sizes; the picture on the heard sound after stalls and a hidden page; then the
// figures: frame times, the card on a slow link, throttled frames.
//   NODE_PATH=.../node_modules node page_test.mjs DIST_DIR OUT_DIR
// DIST_DIR is dist/web; screenshots go to OUT_DIR. Exit code 0 when every check holds, else 1;
// each check prints a line.
import { execFileSync, spawn } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { get } from 'node:http';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { brotliDecompressSync, gunzipSync, inflateSync } from 'node:zlib';

import { serveFolder } from '../../tools/web/serve.mjs';

// The driver is installed outside the checkout and named by NODE_PATH, which only require follows.
const { chromium } = createRequire(import.meta.url)('playwright-core');

const [distDir, outDir] = process.argv.slice(2);
if (!distDir || !outDir) {
  console.error('usage: node page_test.mjs DIST_DIR OUT_DIR');
  process.exit(2);
}
mkdirSync(outDir, { recursive: true });

const failures = [];
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures.push(what);
}
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
async function block(name, body) {
  try {
    await body();
  } catch (error) {
    check(false, `${name}: ${error.message}`);
  }
}

const server = await serveFolder(distDir);
const url = `http://127.0.0.1:${server.address().port}/`;

// The machine's chromium, found on the PATH; the sandbox needs an unprivileged user.
const executablePath =
  execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
// Playwright keeps background pages painting; without those switches a page behind another stops
// getting animation frames, as in a desktop browser.
const browser = await chromium.launch({
  executablePath, args, headless: true,
  ignoreDefaultArgs: ['--disable-background-timer-throttling',
                      '--disable-backgrounding-occluded-windows', '--disable-renderer-backgrounding'],
});

// A page in a context of its own, with its console errors collected.
async function openPage(options = {}, initScript = null) {
  const context = await browser.newContext({ viewport: { width: 640, height: 480 }, ...options });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  page.errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') page.errors.push(message.text());
  });
  page.on('pageerror', (error) => page.errors.push(String(error)));
  return page;
}
// 'none' while a page loads anew.
const state = (page) => page.evaluate(() => document.body.dataset.state).catch(() => 'none');
async function waitForState(page, wanted, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end && (await state(page)) !== wanted) await sleep(100);
  return state(page);
}
const audio = (page) => page.evaluate(() => velmoraPage.audioStatus());
const noticeShown = (page) => page.evaluate(() => ({
  text: document.getElementById('notice-text').textContent,
  visible: getComputedStyle(document.getElementById('notice')).display !== 'none',
  retry: getComputedStyle(document.getElementById('retry')).display !== 'none',
  again: getComputedStyle(document.getElementById('again')).display !== 'none',
}));

// The canvas: a hash of its pixels and how many of its rows have a pixel that is not black.
const readCanvas = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let lit = 0;
  let hash = 2166136261;
  for (let y = 0; y < canvas.height; ++y) {
    let any = false;
    for (let i = y * canvas.width * 4; i < (y + 1) * canvas.width * 4; i += 4) {
      if (data[i] | data[i + 1] | data[i + 2]) any = true;
      hash = Math.imul(hash ^ data[i] ^ (data[i + 1] << 8) ^ (data[i + 2] << 16), 16777619);
    }
    if (any) ++lit;
  }
  return { width: canvas.width, height: canvas.height, lit, hash: hash >>> 0,
           pixels: Array.from(data) };
});

// An 8-bit RGB or RGBA PNG, as chromium's screenshots are, to { width, height, rgb(x, y) }.
function decodePng(png) {
  let at = 8;
  let width = 0, height = 0, channels = 0;
  const data = [];
  while (at < png.length) {
    const length = png.readUInt32BE(at);
    const type = png.toString('latin1', at + 4, at + 8);
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || (body[9] !== 2 && body[9] !== 6) || body[12] !== 0) {
        throw new Error('the screenshot is not an 8-bit RGB(A) PNG');
      }
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? pixels[y * stride + i - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + i] : 0;
      const c = y > 0 && i >= channels ? pixels[(y - 1) * stride + i - channels] : 0;
      let predictor = 0;
      if (filter === 1) predictor = a;
      else if (filter === 2) predictor = b;
      else if (filter === 3) predictor = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + i] = (line[i] + predictor) & 255;
    }
  }
  const rgb = (x, y) => {
    const i = y * stride + x * channels;
    return (pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2];
  };
  return { width, height, rgb };
}

// Counts, over ms, the page's animation frames and those on which a new picture was handed over.
const countFrames = (page, ms) => page.evaluate((duration) => new Promise((resolve) => {
  let frames = 0;
  let fresh = 0;
  let last = velmoraPage.frames;
  const end = performance.now() + duration;
  const tick = () => {
    ++frames;
    if (velmoraPage.frames !== last) ++fresh;
    last = velmoraPage.frames;
    if (performance.now() < end) requestAnimationFrame(tick);
    else resolve({ frames, fresh, seconds: duration / 1000 });
  };
  requestAnimationFrame(tick);
}), ms);

// What a compressing server sends: each file as brotli to a browser that takes it, as gzip to one
// that takes only gzip, as it is to one that takes neither; the same bytes once decoded.
await block('the files as served', async () => {
  const fetchRaw = (name, encoding) => new Promise((resolve, reject) => {
    const headers = encoding ? { 'Accept-Encoding': encoding } : {};
    get(`${url}${name}`, { headers }, (response) => {
      const chunks = [];
      response.on('data', (chunk) => chunks.push(chunk));
      response.on('end', () => resolve({ status: response.statusCode, headers: response.headers,
                                         body: Buffer.concat(chunks) }));
    }).on('error', reject);
  });
  const files = readdirSync(distDir).filter((name) => !/\.(br|gz)$/.test(name)).sort();
  const sent = {};
  let allSame = true;
  for (const name of files) {
    const raw = readFileSync(join(distDir, name));
    const br = await fetchRaw(name, 'gzip, deflate, br');
    const gz = await fetchRaw(name, 'gzip');
    const plain = await fetchRaw(name, '');
    sent[name] = br.body.length;
    const same = br.headers['content-encoding'] === 'br' && gz.headers['content-encoding'] === 'gzip' &&
                 !plain.headers['content-encoding'] && brotliDecompressSync(br.body).equals(raw) &&
                 gunzipSync(gz.body).equals(raw) && plain.body.equals(raw) &&
                 Number(br.headers['content-length']) === br.body.length;
    if (!same) allSame = false;
    console.log(`     ${name}: ${raw.length} bytes, ${gz.body.length} gzip, ${br.body.length} brotli`);
  }
  check(allSame, 'each file is sent as brotli, gzip or as it is, as the browser asks, and decodes to the file');
  const total = (build) => sent['index.html'] + sent[`${build}.js`] + sent[`${build}.wasm`];
  check(Math.max(total('velmora'), total('velmora-scalar')) < 1.5e6,
        `a browser is sent under 1.5 MB (SIMD build ${total('velmora')}, scalar ${total('velmora-scalar')} bytes)`);
  const missing = await fetchRaw('../build.sh', '');
  const folder = await fetchRaw('.br', '');
  check(missing.status === 404 && folder.status === 404, 'nothing outside the folder is served');
});

const figures = {};

// The demo as a viewer plays it, start to Escape.
await block('the page run', async () => {
  const page = await openPage();
  await page.goto(url);
  check((await waitForState(page, 'card', 20000)) === 'card', 'the page shows its start card');
  const card = await readCanvas(page);
  await page.screenshot({ path: join(outDir, 'page-card.png') });
  check(card.width === 640 && card.height === 320 && card.lit > 100,
        'the card shows the logo and the title on the 640 x 320 canvas');
  check((await audio(page)).state === 'none', 'no sound before the gesture');
  const tree = await page.accessibility.snapshot();
  const names = JSON.stringify(tree);
  check(/start card: \[velmora-trax00\]/.test(names) && /Click or press a key to start/.test(names),
        'the accessibility tree holds the card\'s title and prompt');
  figures.build = await page.evaluate(() => velmoraPage.build);

  await page.keyboard.press('Space');
  check((await waitForState(page, 'running', 5000)) === 'running', 'a key press starts the demo');
  await sleep(6000);  // the two-second lead-in, then four seconds of the song
  const shot = decodePng(await page.screenshot({ path: join(outDir, 'page-running.png') }));
  let barsLit = 0;
  let pictureRowsLit = 0;
  for (let y = 0; y < 480; ++y) {
    let any = false;
    for (let x = 0; x < 640; ++x) if (shot.rgb(x, y) !== 0) any = true;
    if (any && (y < 80 || y >= 400)) ++barsLit;
    if (any && y >= 80 && y < 400) ++pictureRowsLit;
  }
  // The button sits on the lower bar; the rows above the picture are page, and black.
  check(barsLit <= 40, `outside the picture the page is black but for the button (${barsLit} rows lit)`);
  check(pictureRowsLit > 160, 'the picture fills rows 80-399');

  // The heard row moves on with the audio clock: over a second, several rows, one after another.
  let peak = 0;
  const rows = [];
  for (let i = 0; i < 10; ++i) {
    const status = await audio(page);
    peak = Math.max(peak, status.peak);
    rows.push(status.row);
    await sleep(100);
  }
  const steps = rows.slice(1).map((row, i) => (row - rows[i] + 64) % 64);
  check(new Set(rows).size >= 3 && steps.every((step) => step <= 4),
        `the heard row follows the song (${rows.join(' ')})`);
  const sound = await audio(page);
  check(sound.state === 'running', 'the AudioContext is running');
  check(sound.time > 4 && sound.queuedFrames > 4 * 44100,
        `the song has played ${sound.queuedFrames} frames`);
  check(peak > 0.01, `the song is heard (peak ${peak.toFixed(3)})`);

  // One picture per display frame.
  const pacing = await countFrames(page, 3000);
  const drawn = await page.evaluate(() => velmoraPage.frames);
  await sleep(1000);
  const drawnRate = (await page.evaluate(() => velmoraPage.frames)) - drawn;
  const displayRate = pacing.frames / pacing.seconds;
  figures.pacing = { displayRate, drawnRate, fresh: pacing.fresh / pacing.frames };
  check(Math.abs(drawnRate - displayRate) <= 0.1 * displayRate,
        `it draws ${drawnRate} pictures a second, for ${displayRate.toFixed(1)} display frames`);

  await page.keyboard.down('KeyP');
  await sleep(300);
  const held = await readCanvas(page);
  const soundHeld = await audio(page);
  await sleep(1000);
  const heldLater = await readCanvas(page);
  const soundLater = await audio(page);
  check(held.hash === heldLater.hash, 'P held holds the picture');
  check(soundLater.time - soundHeld.time > 0.8 && soundLater.queuedFrames > soundHeld.queuedFrames,
        'the song plays on while the picture is held');
  await page.keyboard.up('KeyP');
  await sleep(500);
  check((await readCanvas(page)).hash !== heldLater.hash, 'the picture moves again once P is released');

  // A page behind another gets no animation frames: it draws nothing, and the song plays on.
  const other = await page.context().newPage();
  await other.bringToFront();
  await sleep(500);
  const behind = await page.evaluate(() => velmoraPage.frames);
  const soundBehind = await audio(page);
  await sleep(2000);
  const behindLater = await page.evaluate(() => velmoraPage.frames);
  const soundBehindLater = await audio(page);
  check(behindLater - behind <= 2, `nothing is drawn behind another tab (${behindLater - behind} pictures in 2 s)`);
  check(soundBehindLater.queuedFrames - soundBehind.queuedFrames > 1.5 * 44100,
        'the song plays on behind another tab');
  await page.bringToFront();
  await other.close();
  await sleep(500);
  const shown = await page.evaluate(() => velmoraPage.frames);
  await sleep(500);
  check((await page.evaluate(() => velmoraPage.frames)) - shown > 15, 'it draws again once in front');

  // A hidden page draws nothing either; here the page is told it is hidden, as on a tab switch.
  await page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(300);
  const hidden = await page.evaluate(() => velmoraPage.frames);
  await sleep(1500);
  const hiddenLater = await page.evaluate(() => velmoraPage.frames);
  await page.evaluate(() => {
    delete document.hidden;
    document.dispatchEvent(new Event('visibilitychange'));
  });
  await sleep(500);
  const unhidden = await page.evaluate(() => velmoraPage.frames);
  check(hiddenLater === hidden && unhidden > hiddenLater,
        `nothing is drawn while hidden (${hiddenLater - hidden} in 1.5 s), and it draws once shown`);

  const fullscreen = () => page.evaluate(() => document.fullscreenElement?.id || 'none');
  await page.click('#fullscreen');
  await sleep(300);
  const byButton = await fullscreen();
  await page.keyboard.press('KeyF');
  await sleep(300);
  const afterF = await fullscreen();
  await page.keyboard.press('KeyF');
  await sleep(300);
  check(byButton === 'stage' && afterF === 'none' && (await fullscreen()) === 'stage',
        'the button and F go full screen, F leaves it');
  check((await state(page)) === 'running', 'going full screen does not stop the demo');
  check(/Playing/.test(JSON.stringify(await page.accessibility.snapshot())),
        'the accessibility tree says it is playing');

  // The render times cover the first 30 s of song time; the song has played for about 21 s.
  await sleep(20000);
  figures.times = await page.evaluate(() => velmoraPage.frameTimes());
  check(figures.times.count > 30 * 20, 'the page draws over 20 frames a second');
  const told = await page.evaluate(() => velmoraPage.announcements);
  check(told.includes('[velmora-trax00]') && told.some((t) => t.split('. ').length === 3),
        `the live region reads the title and the poem as they appear (${told.length} texts)`);

  // Ended in full screen: the notice and its button are in the full-screen element and shown.
  await page.keyboard.press('Escape');
  check((await waitForState(page, 'ended', 5000)) === 'ended', 'Escape ends the demo');
  if ((await fullscreen()) === 'none') await page.keyboard.press('KeyF');
  await sleep(300);
  const ended = await page.evaluate(() => {
    const inside = (id) => document.fullscreenElement?.contains(document.getElementById(id)) ?? false;
    const box = document.getElementById('again').getBoundingClientRect();
    return { notice: inside('notice'), again: inside('again'), width: box.width };
  });
  const notice = await noticeShown(page);
  check((await fullscreen()) === 'stage' && ended.notice && ended.again && notice.visible &&
        notice.again && ended.width > 0, 'in full screen the ended notice and its button show');
  check((await audio(page)).state === 'closed', 'the sound is closed after the end');
  check(/The demo has ended/.test(JSON.stringify(await page.accessibility.snapshot())),
        'the accessibility tree says it has ended');
  // Enter on the focused button plays again: the page loads anew.
  await page.focus('#again');
  await page.keyboard.press('Enter');
  check((await waitForState(page, 'card', 20000)) === 'card', 'Enter on "Play again" plays again');
  check(page.errors.length === 0,
        `no errors in the console${page.errors.length ? ': ' + page.errors.join(' | ') : ''}`);
  await page.context().close();
});

// On the card only a click, a tap or a key that types something starts; focused buttons take
// Enter and Space.
await block('keys on the card', async () => {
  const page = await openPage();
  await page.goto(url);
  await waitForState(page, 'card', 20000);
  for (const key of ['Tab', 'Escape', 'ArrowDown', 'Shift', 'F2']) await page.keyboard.press(key);
  await sleep(500);
  check((await state(page)) === 'card', 'Tab, Escape, arrows, Shift and F2 do not start the demo');
  await page.focus('#fullscreen');
  await page.keyboard.press('Enter');
  await sleep(300);
  const byEnter = await page.evaluate(() => document.fullscreenElement?.id || 'none');
  await page.keyboard.press(' ');
  await sleep(300);
  const bySpace = await page.evaluate(() => document.fullscreenElement?.id || 'none');
  check(byEnter === 'stage' && bySpace === 'none' && (await state(page)) === 'card',
        'Enter and Space on the focused "Full screen" button toggle full screen, and do not start');
  await page.evaluate(() => document.activeElement.blur());
  await page.keyboard.press('x');
  check((await waitForState(page, 'running', 5000)) === 'running', 'a letter starts it');
  await page.context().close();
});

// On a touch screen the card says to tap, and a tap starts the demo.
await block('touch', async () => {
  const page = await openPage({ hasTouch: true, isMobile: true });
  await page.goto(url);
  await waitForState(page, 'card', 20000);
  const told = await page.evaluate(() => velmoraPage.told);
  check(told.length === 1 && /Tap to start/.test(told[0]), `the card says to tap (${told[0]})`);
  await page.tap('#frame');
  check((await waitForState(page, 'running', 5000)) === 'running', 'a tap starts the demo');
  await page.context().close();
});

// What a viewer reads when the demo cannot play, in the page.
await block('failures', async () => {
  const failing = async (initScript, what, gesture) => {
    const page = await openPage({}, initScript);
    await page.goto(url);
    if (gesture) {
      await waitForState(page, 'card', 20000);
      await page.keyboard.press('Space');
    }
    await waitForState(page, 'failed', 5000);
    const notice = await noticeShown(page);
    const tree = JSON.stringify(await page.accessibility.snapshot());
    check(notice.visible && what.test(notice.text) && !notice.again && what.test(tree),
          `${notice.text || 'nothing'} (shown and read out, no "Play again")`);
    await page.context().close();
  };
  await failing(() => { delete window.WebAssembly; }, /cannot run WebAssembly/, false);
  await failing(() => { delete window.AudioContext; delete window.webkitAudioContext; },
                /no Web Audio/, true);
  await failing(() => {
    const realFetch = window.fetch;
    window.fetch = (what, ...rest) => String(what).endsWith('.wasm')
      ? Promise.resolve(new Response('', { status: 404 })) : realFetch(what, ...rest);
  }, /could not be loaded \(velmora\.wasm: HTTP 404\)/, false);
  await failing(() => {
    const validate = WebAssembly.validate;
    WebAssembly.validate = (bytes) => bytes.length > 40 && validate(bytes);
    const realFetch = window.fetch;
    window.fetch = (what, ...rest) => String(what).endsWith('-scalar.wasm')
      ? Promise.resolve(new Response('', { status: 404 })) : realFetch(what, ...rest);
  }, /has no WebAssembly SIMD/, false);

  // The browser keeps the first resume from starting the sound: the page says so and offers a
  // button, whose press starts it.
  const page = await openPage({}, () => {
    const Real = window.AudioContext;
    window.AudioContext = class extends Real {
      constructor(...rest) {
        super(...rest);
        this.refused = 1;
        super.suspend();
      }
      resume() {
        return this.refused-- > 0 ? Promise.resolve() : super.resume();
      }
    };
  });
  await page.goto(url);
  await waitForState(page, 'card', 20000);
  await page.keyboard.press('Space');
  check((await waitForState(page, 'blocked', 5000)) === 'blocked', 'a blocked sound is noticed');
  const blocked = await noticeShown(page);
  check(blocked.visible && blocked.retry && /kept the sound from starting/.test(blocked.text),
        `the page says so, with a button: "${blocked.text}"`);
  await page.click('#retry');
  check((await waitForState(page, 'running', 5000)) === 'running' &&
        (await audio(page)).state === 'running', 'the button starts the sound and the demo');
  await page.context().close();
});

// A browser without WebAssembly SIMD gets the scalar build, whose card is the same bytes.
await block('the build without SIMD', async () => {
  const page = await openPage({}, () => {
    const validate = WebAssembly.validate;
    WebAssembly.validate = (bytes) => bytes.length > 40 && validate(bytes);
  });
  const simd = await openPage();
  await page.goto(url);
  await simd.goto(url);
  check((await waitForState(page, 'card', 20000)) === 'card' &&
        (await page.evaluate(() => velmoraPage.build)) === 'scalar', 'it loads the scalar build');
  await waitForState(simd, 'card', 20000);
  check((await readCanvas(page)).hash === (await readCanvas(simd)).hash &&
        (await simd.evaluate(() => velmoraPage.build)) === 'simd',
        'the scalar page\'s card equals the SIMD page\'s');
  await page.keyboard.press('Space');
  check((await waitForState(page, 'running', 5000)) === 'running', 'the scalar build runs');
  await page.context().close();
  await simd.context().close();
});

// The picture's rectangle by the desktop's rule, and on a large display in device pixels: the
// canvas covers it and each of its pixels is a sharp 3 x 3 or 6 x 6 block.
await block('layout', async () => {
  // The desktop's table, rectangle for rectangle.
  const table = [
    [1920, 1080, 0, 60, 1920, 960], [2560, 1440, 0, 80, 2560, 1280],
    [3840, 2160, 0, 120, 3840, 1920], [1366, 768, 43, 64, 1280, 640],
    [1280, 720, 0, 40, 1280, 640], [1920, 1200, 0, 120, 1920, 960],
    [640, 480, 0, 80, 640, 320], [800, 600, 0, 100, 800, 400], [1024, 768, 0, 128, 1024, 512],
    [1400, 1050, 60, 205, 1280, 640], [2048, 1536, 64, 288, 1920, 960],
    [3440, 1440, 280, 0, 2880, 1440], [768, 1024, 0, 320, 768, 384], [320, 200, 0, 20, 320, 160],
    [711, 400, 35, 40, 640, 320], [712, 400, 0, 22, 712, 356], [1201, 1000, 0, 200, 1200, 600],
  ];
  const page = await openPage();
  await page.goto(url);
  const wrong = [];
  for (const [w, h, x, y, width, height] of table) {
    const r = await page.evaluate(([a, b]) => velmoraPage.pictureRect(a, b), [w, h]);
    if (r.x !== x || r.y !== y || r.width !== width || r.height !== height) {
      wrong.push(`${w} x ${h}: ${r.width} x ${r.height} at ${r.x}, ${r.y}`);
    }
  }
  check(wrong.length === 0, `the picture's rectangle at ${table.length} display sizes${wrong.length ? ': ' + wrong.join('; ') : ''}`);
  await page.context().close();

  for (const scale of [1, 2]) {
    const big = await openPage({ viewport: { width: 1920, height: 1080 }, deviceScaleFactor: scale });
    await big.goto(url);
    await waitForState(big, 'card', 20000);
    const n = 3 * scale;
    const box = await big.evaluate(() => {
      const r = document.getElementById('screen').getBoundingClientRect();
      return { x: r.x * devicePixelRatio, y: r.y * devicePixelRatio,
               width: r.width * devicePixelRatio, height: r.height * devicePixelRatio };
    });
    const shot = decodePng(await big.screenshot({ path: join(outDir, `page-1920x1080-at-${scale}.png`) }));
    const card = await readCanvas(big);
    let differ = 0;
    // Every picture pixel against its block, skipping the button's corner.
    for (let y = 0; y < 320; ++y) {
      for (let x = 0; x < 640; ++x) {
        const i = 4 * (y * 640 + x);
        const want = (card.pixels[i] << 16) | (card.pixels[i + 1] << 8) | card.pixels[i + 2];
        for (let dy = 0; dy < n; dy += n - 1) {
          for (let dx = 0; dx < n; dx += n - 1) {
            if (shot.rgb(box.x + n * x + dx, box.y + n * y + dy) !== want) ++differ;
          }
        }
      }
    }
    check(box.x === 0 && box.y === 60 * scale && box.width === 1920 * scale &&
          box.height === 960 * scale && differ === 0,
          `at 1920 x 1080 and device scale ${scale} the picture is ${box.width} x ${box.height} at ` +
          `row ${box.y}, each pixel a sharp ${n} x ${n} block (${differ} corners differ)`);
    await big.context().close();
  }
});

// The figures: frame times in the page, the card on a slow link, new pictures under throttling.
await block('figures', async () => {
  const link = await openPage();
  const cdp = await link.context().newCDPSession(link);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {
    offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 1.6e6 / 8,
  });
  const started = Date.now();
  await link.goto(url);
  const loadingAt = await link.evaluate(() => performance.now());
  await waitForState(link, 'card', 30000);
  const cardAt = await link.evaluate(() => velmoraPage.cardShownAt);
  check(cardAt > 0, 'the card comes on a 1.6 Mbit/s link with 150 ms round trips');
  console.log(`     the loading card by ${(loadingAt / 1000).toFixed(2)} s, the start card at ` +
              `${(cardAt / 1000).toFixed(2)} s on a 1.6 Mbit/s, 150 ms link (${Date.now() - started} ms by the test's clock)`);
  await link.context().close();

  for (const rate of [4, 6]) {
    const page = await openPage();
    const session = await page.context().newCDPSession(page);
    await page.goto(url);
    await waitForState(page, 'card', 20000);
    await page.keyboard.press('Space');
    await waitForState(page, 'running', 5000);
    await sleep(2500);  // past the lead-in
    await session.send('Emulation.setCPUThrottlingRate', { rate });
    const counted = await countFrames(page, 40000);
    await session.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    console.log(`     at ${rate}x CPU throttling: a new picture on ${(100 * counted.fresh / counted.frames).toFixed(1)} % ` +
                `of ${counted.frames} display frames over 40 s`);
    await page.context().close();
  }
  const t = figures.times;
  console.log(`     frame render time over the first 30 s (${figures.build} build): median ` +
              `${t.median.toFixed(2)} ms, worst ${t.worst.toFixed(2)} ms (${t.count} frames)`);
  const p = figures.pacing;
  console.log(`     pacing: ${p.drawnRate} pictures a second for ${p.displayRate.toFixed(1)} display frames, ` +
              `a new one on ${(100 * p.fresh).toFixed(1)} % of them`);
});

// The picture keeps to the sound that is heard, whatever keeps the page from its turns: the song
// time of the frame drawn last against the song time being heard, a second after each disturbance.
const clockErrors = [];
async function startOnOwnPage(context) {
  const own = await context.newPage();
  own.on('console', (message) => {
    if (message.type() === 'error') clockErrors.push(message.text());
  });
  own.on('pageerror', (error) => clockErrors.push(String(error)));
  await own.goto(url);
  await own.waitForFunction(() => document.body.dataset.state === 'card', null, { timeout: 20000 });
  await own.keyboard.press('Space');
  await own.waitForFunction(() => document.body.dataset.state === 'running', null, { timeout: 5000 });
  return own;
}
const pictureAndSound = (own) => own.evaluate(() => ({
  picture: Module._webSongTime(), sound: Module._webAudioHeardSeconds() }));
function checkInStep(clock, what) {
  check(clock.sound >= 0 && Math.abs(clock.picture - clock.sound) < 0.1,
        `${what}: picture at ${clock.picture.toFixed(3)} s, sound at ${clock.sound.toFixed(3)} s ` +
        `(${(clock.picture - clock.sound).toFixed(3)} s apart)`);
}

try {
  const own = await startOnOwnPage(await browser.newContext({ viewport: { width: 640, height: 480 } }));
  await sleep(4000);  // the lead-in, then two seconds of the song
  for (let stall = 1; stall <= 3; ++stall) {
    await own.evaluate(() => {
      const end = performance.now() + 600;
      while (performance.now() < end) { /* the page's thread kept busy */ }
    });
    await sleep(1000);
    checkInStep(await pictureAndSound(own), `a second after stall ${stall} of the page's thread (600 ms)`);
  }
  // P down, then the page loses the focus: the hold ends there, and P's late release changes nothing.
  await own.keyboard.down('KeyP');
  await sleep(300);
  const heldAt = (await pictureAndSound(own)).picture;
  await own.evaluate(() => window.dispatchEvent(new Event('blur')));
  await sleep(500);
  const afterBlur = (await pictureAndSound(own)).picture;
  await own.keyboard.up('KeyP');
  await sleep(500);
  const afterRelease = (await pictureAndSound(own)).picture;
  check(afterBlur > heldAt + 0.2 && afterRelease > afterBlur + 0.2,
        `losing the focus with P down lets the picture go on (${heldAt.toFixed(2)}, ` +
        `${afterBlur.toFixed(2)}, ${afterRelease.toFixed(2)} s)`);
  await own.close();
} catch (error) {
  check(false, `the stalled page run: ${error.message}`);
}

// A page hidden while the song starts, behind another tab. Pages the driver attaches to always
// count as visible, so this one is driven over the DevTools protocol alone, in a browser of its own
// launched without the driver's switches that keep background pages unthrottled.
async function hiddenPageRun() {
  const { ws: WebSocket } = createRequire(import.meta.url)('playwright-core/lib/utilsBundle');
  const profile = mkdtempSync(join(tmpdir(), 'velmora-page-'));
  const chrome = spawn(executablePath, [...args, '--headless', '--remote-debugging-port=0',
    `--user-data-dir=${profile}`, '--no-first-run', '--no-default-browser-check', 'about:blank'],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  try {
    const endpoint = await new Promise((resolve, reject) => {
      let text = '';
      chrome.stderr.on('data', (data) => {
        text += data;
        const found = /DevTools listening on (ws:\S+)/.exec(text);
        if (found) resolve(found[1]);
      });
      chrome.on('exit', () => reject(new Error('chromium ended before it listened')));
      setTimeout(() => reject(new Error('chromium did not listen')), 20000);
    });
    const socket = new WebSocket(endpoint, { perMessageDeflate: false });
    await new Promise((resolve, reject) => { socket.on('open', resolve); socket.on('error', reject); });
    let nextId = 0;
    const waiting = new Map();
    socket.on('message', (data) => {
      const message = JSON.parse(data);
      if (waiting.has(message.id)) {
        waiting.get(message.id)(message);
        waiting.delete(message.id);
      } else if (message.method === 'Runtime.consoleAPICalled' && message.params.type === 'error') {
        clockErrors.push(message.params.args.map((a) => a.value).join(' '));
      } else if (message.method === 'Runtime.exceptionThrown') {
        clockErrors.push(message.params.exceptionDetails.text);
      }
    });
    const send = (method, params = {}, sessionId = undefined) => new Promise((resolve, reject) => {
      const id = ++nextId;
      waiting.set(id, (message) => message.error ? reject(new Error(`${method}: ${message.error.message}`))
                                                 : resolve(message.result));
      socket.send(JSON.stringify({ id, method, params, sessionId }));
    });
    const { targetInfos } = await send('Target.getTargets');
    const demoTarget = targetInfos.find((t) => t.type === 'page').targetId;
    const { sessionId } = await send('Target.attachToTarget', { targetId: demoTarget, flatten: true });
    const evaluate = async (expression) =>
      (await send('Runtime.evaluate', { expression, returnByValue: true }, sessionId)).result.value;
    const waitFor = async (expression, ms) => {
      const end = Date.now() + ms;
      while (Date.now() < end && !(await evaluate(expression))) await sleep(100);
      return evaluate(expression);
    };
    await send('Runtime.enable', {}, sessionId);
    await send('Page.navigate', { url }, sessionId);
    if (!(await waitFor("document.body?.dataset.state === 'card'", 20000))) throw new Error('no start card');
    for (const type of ['keyDown', 'keyUp']) {
      await send('Input.dispatchKeyEvent',
                 { type, key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' }, sessionId);
    }
    if (!(await waitFor("document.body.dataset.state === 'running'", 5000))) throw new Error('not started');
    await sleep(500);
    const { targetId: otherTab } = await send('Target.createTarget', { url: 'about:blank' });
    await send('Target.activateTarget', { targetId: otherTab });
    await sleep(300);
    const hidden = await evaluate('document.visibilityState');
    check(hidden === 'hidden', `the page is hidden behind another tab (${hidden})`);
    await sleep(3000);  // hidden through the rest of the lead-in and the song's start
    await send('Target.activateTarget', { targetId: demoTarget });
    await sleep(1000);
    checkInStep(await evaluate('({ picture: Module._webSongTime(), sound: Module._webAudioHeardSeconds() })'),
                'a second after the page hidden during the lead-in is shown again');
    // Closed from inside, the browser waits for its helper processes before it exits.
    socket.send(JSON.stringify({ id: ++nextId, method: 'Browser.close' }));
  } finally {
    const ended = new Promise((resolve) => (chrome.exitCode !== null ? resolve() : chrome.on('exit', resolve)));
    const forced = setTimeout(() => chrome.kill(), 10000);
    await ended;
    clearTimeout(forced);
    // A helper may still be finishing a write into the profile: a few tries, then it is left.
    try {
      rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    } catch (error) {
      console.log(`note: the browser profile ${profile} was left behind (${error.code})`);
    }
  }
}
try {
  await hiddenPageRun();
} catch (error) {
  check(false, `the hidden page run: ${error.message}`);
}

check(clockErrors.length === 0,
      `no errors in the console of the stalled and hidden pages${clockErrors.length ? ': ' + clockErrors.join(' | ') : ''}`);

await browser.close();
server.close();
process.exit(failures.length === 0 ? 0 : 1);
