// The demo's page in headless chromium: served on 127.0.0.1, started with a key, the letterboxed
// picture, the sound, the hold on P, the end on Escape, the picture on the sound after stalls and a
// hidden page, a clean console; prints the frame times.
//   NODE_PATH=.../node_modules node page_test.mjs DIST_DIR OUT_DIR
// DIST_DIR holds index.html, velmora.js and velmora.wasm; screenshots of the card and of the
// running page go to OUT_DIR. Exit code 0 when every check holds, else 1; each check prints a line.
import { execFileSync, spawn } from 'node:child_process';
import { createReadStream, existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import { extname, join, normalize } from 'node:path';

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

// A static server for the three files; nothing outside the folder is served.
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = createServer((request, response) => {
  const name = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
  const path = join(distDir, name === '/' ? 'index.html' : name);
  if (name.includes('..') || !existsSync(path) || !types[extname(path)]) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[extname(path)] });
  createReadStream(path).pipe(response);
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const url = `http://127.0.0.1:${server.address().port}/`;

// The machine's chromium, found on the PATH; the sandbox needs an unprivileged user.
const executablePath =
  execFileSync('sh', ['-c', 'command -v chromium'], { encoding: 'utf8' }).trim();
const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
const browser = await chromium.launch({ executablePath, args, headless: true });
const page = await browser.newPage({ viewport: { width: 640, height: 480 } });
const consoleErrors = [];
page.on('console', (message) => {
  if (message.type() === 'error') consoleErrors.push(message.text());
});
page.on('pageerror', (error) => consoleErrors.push(String(error)));

// The canvas as rows: for each of the 480, whether any pixel in it is not black, and a hash of all.
const readCanvas = () => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  const lit = [];
  let hash = 2166136261;
  for (let y = 0; y < canvas.height; ++y) {
    let any = false;
    for (let i = y * canvas.width * 4; i < (y + 1) * canvas.width * 4; i += 4) {
      if (data[i] | data[i + 1] | data[i + 2]) any = true;
      hash = Math.imul(hash ^ data[i] ^ (data[i + 1] << 8) ^ (data[i + 2] << 16), 16777619);
    }
    lit.push(any);
  }
  return { lit, hash: hash >>> 0 };
});
const litRows = (lit, from, to) => lit.slice(from, to).filter(Boolean).length;
const state = () => page.evaluate(() => document.body.dataset.state);
const audio = () => page.evaluate(() => velmoraPage.audioStatus());
async function waitForState(wanted, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end && (await state()) !== wanted) await sleep(100);
  return state();
}

try {
  await page.goto(url);
  check((await waitForState('card', 20000)) === 'card', 'the page shows its start card');
  const card = await readCanvas();
  await page.screenshot({ path: join(outDir, 'page-card.png') });
  check(litRows(card.lit, 0, 480) > 100, 'the card shows the logo and the title');
  check((await audio()).state === 'none', 'no sound before the gesture');

  await page.keyboard.press('Space');
  check((await waitForState('running', 5000)) === 'running', 'a key press starts the demo');
  await sleep(6000);  // the two-second lead-in, then four seconds of the song
  const running = await readCanvas();
  await page.screenshot({ path: join(outDir, 'page-running.png') });
  check(litRows(running.lit, 0, 80) === 0 && litRows(running.lit, 400, 480) === 0,
        'the bars above and below the picture are black');
  check(litRows(running.lit, 80, 400) > 160, 'the picture fills rows 80-399');

  // The heard row moves on with the audio clock: over a second, several rows, one after another.
  let peak = 0;
  const rows = [];
  for (let i = 0; i < 10; ++i) {
    const status = await audio();
    peak = Math.max(peak, status.peak);
    rows.push(status.row);
    await sleep(100);
  }
  const steps = rows.slice(1).map((row, i) => (row - rows[i] + 64) % 64);
  check(new Set(rows).size >= 3 && steps.every((step) => step <= 4),
        `the heard row follows the song (${rows.join(' ')})`);
  const sound = await audio();
  check(sound.state === 'running', 'the AudioContext is running');
  check(sound.time > 4 && sound.queuedFrames > 4 * 44100,
        `the song has played ${sound.queuedFrames} frames`);
  check(peak > 0.01, `the song is heard (peak ${peak.toFixed(3)})`);

  await page.keyboard.down('KeyP');
  await sleep(300);
  const held = await readCanvas();
  const soundHeld = await audio();
  await sleep(1000);
  const heldLater = await readCanvas();
  const soundLater = await audio();
  check(held.hash === heldLater.hash, 'P held holds the picture');
  check(soundLater.time - soundHeld.time > 0.8 && soundLater.queuedFrames > soundHeld.queuedFrames,
        'the song plays on while the picture is held');
  await page.keyboard.up('KeyP');
  await sleep(500);
  check((await readCanvas()).hash !== heldLater.hash, 'the picture moves again once P is released');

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
  check((await state()) === 'running', 'going full screen does not stop the demo');

  // The render times cover the first 30 s of song time; the song has played for about 8 s.
  await sleep(23000);
  const times = await page.evaluate(() => velmoraPage.frameTimes());
  console.log(`frame render time over the first 30 s: median ${times.median.toFixed(2)} ms, ` +
              `worst ${times.worst.toFixed(2)} ms (${times.count} frames)`);
  check(times.count > 30 * 20, 'the page draws over 20 frames a second');

  await page.keyboard.press('Escape');
  check((await waitForState('ended', 5000)) === 'ended', 'Escape ends the demo');
  check(await page.isVisible('#again'), 'the ended page offers to play again');
  check((await audio()).state === 'closed', 'the sound is closed after the end');
} catch (error) {
  check(false, `the page run: ${error.message}`);
}
// The picture keeps to the sound that is heard, whatever keeps the page from its turns: the song
// time of the frame drawn last against the song time being heard, a second after each disturbance.
async function startOnOwnPage(context) {
  const own = await context.newPage();
  own.on('console', (message) => {
    if (message.type() === 'error') consoleErrors.push(message.text());
  });
  own.on('pageerror', (error) => consoleErrors.push(String(error)));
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
        consoleErrors.push(message.params.args.map((a) => a.value).join(' '));
      } else if (message.method === 'Runtime.exceptionThrown') {
        consoleErrors.push(message.params.exceptionDetails.text);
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

check(consoleErrors.length === 0,
      `no errors in the console${consoleErrors.length ? ': ' + consoleErrors.join(' | ') : ''}`);
await browser.close();
server.close();
process.exit(failures.length === 0 ? 0 : 1);
