// Drives the browser build in headless chromium as a player would, by touch: the menu, a race
// held through to its end, a reload that must find the saved coins again, and the pages for a
// browser without WebGL2, with storage refused and with a failed download.
//   node --experimental-websocket tests/web/drive.mjs URL SCREENSHOT_DIR
// Prints one "web: ..." line per step and the figures as JSON on the last line; exit 1 on failure.
import { mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { Cdp, Page, launchChromium, sleep } from './cdp.mjs';

const [url, shotDir] = process.argv.slice(2);
if (!url || !shotDir) {
  console.error('usage: drive.mjs URL SCREENSHOT_DIR');
  process.exit(2);
}
mkdirSync(shotDir, { recursive: true });

// A phone in portrait: its screen in CSS pixels and its pixel ratio.
const PHONE = { width: 360, height: 640, deviceScaleFactor: 2, mobile: true };
const MENU_TIMEOUT_MS = 90000;
const RACE_TIMEOUT_MS = 240000;
const figures = {};
const step = (text) => console.log(`web: ${text}`);
const CARDS = ['DailyClaimButton', 'ReviewCloseButton', 'AdCloseButton'];

class GamePage {
  static async open(cdp, { blockStorage = false } = {}) {
    const page = await Page.open(cdp);
    const g = new GamePage(page);
    GamePage.last = g;
    page.on((m) => {
      if (m.method === 'Runtime.consoleAPICalled')
        g.log.push(m.params.args.map((a) => a.value ?? a.description).join(' '));
      if (m.method === 'Runtime.exceptionThrown')
        g.log.push('exception: ' + (m.params.exceptionDetails.exception?.description || m.params.exceptionDetails.text));
    });
    await page.send('Emulation.setDeviceMetricsOverride', PHONE);
    await page.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
    if (blockStorage) {
      // As a private window or a locked-down browser does: IndexedDB refuses to open.
      await page.send('Page.addScriptToEvaluateOnNewDocument', {
        source: `Object.defineProperty(window, 'indexedDB', { configurable: true, get() {
                   return { open() { throw new DOMException('The user denied permission to access the database.', 'SecurityError'); } };
                 } });`,
      });
    }
    return g;
  }
  constructor(page) { this.page = page; this.log = []; }
  eval(e) { return this.page.eval(e); }
  waitFor(e, ms, what) { return this.page.waitFor(e, ms, what); }
  async navigate(to) {
    this.log = [];
    await this.page.send('Page.navigate', { url: to });
  }
  async reload() {
    this.log = [];
    await this.page.send('Page.reload', { ignoreCache: false });
  }
  // Animation frames, so the game has run that many frames since.
  frames(n) {
    return this.eval(`new Promise((r) => { let left = ${n}; const f = () => (--left > 0 ? requestAnimationFrame(f) : r(true)); requestAnimationFrame(f); })`);
  }
  // The named UI object's middle in CSS pixels if a finger there reaches it now, else null.
  tappable(name) {
    return this.eval(`(() => {
      if (window.ddState !== 'running') return null;
      const at = Module.ccall('dd_tappable', 'string', ['string'], [${JSON.stringify(name)}]);
      if (!at) return null;
      const [x, y] = at.split(' ').map(Number);
      const c = document.getElementById('canvas'), r = c.getBoundingClientRect();
      return { x: r.left + x * r.width / c.width, y: r.top + y * r.height / c.height };
    })()`);
  }
  savedInt(key) { return this.eval(`Module.ccall('dd_saved_int', 'number', ['string', 'number'], [${JSON.stringify(key)}, -1])`); }
  async touch(type, at) {
    await this.page.send('Input.dispatchTouchEvent', { type, touchPoints: type === 'touchEnd' ? [] : [{ x: at.x, y: at.y, id: 1 }] });
  }
  // Down in one frame, up in a later one, as a finger's tap.
  async tap(at) {
    await this.touch('touchStart', at);
    await this.frames(3);
    await this.touch('touchEnd', at);
    await this.frames(3);
  }
  // Waits until one of the named objects is tappable; cards that come over the game on their
  // own (a rating question, an advertisement, the daily reward) are closed on the way.
  async waitTappable(names, ms, what) {
    const until = Date.now() + ms;
    for (;;) {
      for (const n of names) {
        const at = await this.tappable(n);
        if (at) return { name: n, at };
      }
      for (const n of CARDS) {
        const at = await this.tappable(n);
        if (!at) continue;
        step(`closing a card by ${n}`);
        await this.tap(at);
        await this.frames(10);
      }
      if (Date.now() > until) throw new Error(`timed out after ${ms / 1000} s waiting for ${what}`);
      await sleep(150);
    }
  }
  async screenshot(file) {
    const shot = await this.page.send('Page.captureScreenshot', { format: 'png' });
    writeFileSync(file, Buffer.from(shot.data, 'base64'));
    step(`wrote ${file}`);
    return shot.data;
  }
  // What a picture shows, roughly: its colours (in 4-bit steps per channel) and the share of
  // the page's own background (the loading card's), read back through a 2D canvas.
  drawn(png) {
    return this.eval(`(async () => {
      const img = new Image();
      img.src = 'data:image/png;base64,${png}';
      await img.decode();
      const c = document.createElement('canvas');
      c.width = img.width; c.height = img.height;
      const x = c.getContext('2d');
      x.drawImage(img, 0, 0);
      const d = x.getImageData(0, 0, c.width, c.height).data;
      const seen = new Set();
      let page = 0, n = 0;
      for (let i = 0; i < d.length; i += 4 * 7, ++n) {
        seen.add((d[i] >> 4) << 8 | (d[i + 1] >> 4) << 4 | (d[i + 2] >> 4));
        if (Math.abs(d[i] - 0x1d) < 8 && Math.abs(d[i + 1] - 0x27) < 8 && Math.abs(d[i + 2] - 0x33) < 8) ++page;
      }
      return { colours: seen.size, pageShare: page / n };
    })()`);
  }
  async expectDrawn(png, what) {
    const d = await this.drawn(png);
    // A blank or black canvas, or the loading card still up, fails this; a 3D scene with its UI passes.
    if (d.colours < 150 || d.pageShare > 0.25)
      throw new Error(`${what}: the picture shows ${d.colours} colours and ${Math.round(d.pageShare * 100)}% page background, not the game`);
    return d;
  }
  // Mean frame interval of the page (the game draws once per animation frame).
  frameMs(seconds) {
    return this.eval(`new Promise((r) => { let n = 0; const t0 = performance.now();
      const f = () => { ++n; if (performance.now() - t0 < ${seconds * 1000}) requestAnimationFrame(f); else r((performance.now() - t0) / n); };
      requestAnimationFrame(f); })`);
  }
}

// The menu's tap area, past the cards; returns its middle.
async function toMenu(g) {
  return (await g.waitTappable(['TapToStart'], MENU_TIMEOUT_MS, 'the main menu')).at;
}

async function mainRun(cdp) {
  const g = await GamePage.open(cdp);
  const t0 = Date.now();
  await g.navigate(url);
  await g.waitFor("window.ddState === 'running' || window.ddState === 'failed' || window.ddState === 'no-webgl'", MENU_TIMEOUT_MS, 'the game to start');
  const state = await g.eval('window.ddState');
  if (state !== 'running') throw new Error(`the page shows '${state}' instead of the game`);
  const firstCard = await g.waitTappable(['TapToStart', 'DailyClaimButton'], MENU_TIMEOUT_MS, 'the main menu');
  const coinsAtStart = await g.savedInt('GoldCount');
  figures.loadToMenuSeconds = (Date.now() - t0) / 1000;
  step(`menu up ${figures.loadToMenuSeconds.toFixed(1)} s after the page was opened (${firstCard.name} tappable)`);
  // Served with the wrong type, the code loads the slow way and the browser says so.
  const mime = g.log.find((l) => /streaming compile failed|MIME type/i.test(l));
  if (mime) throw new Error(`the page's files came with the wrong type: ${mime}`);

  // The canvas follows the screen and its pixel ratio.
  const size = await g.eval(`(() => { const c = document.getElementById('canvas'); return { w: c.width, h: c.height, cw: c.clientWidth, ch: c.clientHeight, dpr: devicePixelRatio }; })()`);
  if (size.cw !== PHONE.width || size.ch !== PHONE.height || size.w !== PHONE.width * PHONE.deviceScaleFactor || size.h !== PHONE.height * PHONE.deviceScaleFactor)
    throw new Error(`canvas ${size.cw}x${size.ch} CSS px drawn at ${size.w}x${size.h}; wanted the screen, ${PHONE.width}x${PHONE.height} at ratio ${PHONE.deviceScaleFactor}`);
  step(`canvas ${size.cw}x${size.ch} CSS px at ${size.w}x${size.h} pixels`);

  // The browser holds sound back until the player touches the page.
  const audioState = "(Module.SDL2 && Module.SDL2.audioContext ? Module.SDL2.audioContext.state : 'none')";
  const soundBefore = await g.eval(audioState);
  if (soundBefore !== 'suspended') throw new Error(`before any touch the sound is '${soundBefore}', not 'suspended'`);
  const start = await toMenu(g);
  await g.frames(20);  // the card's fade
  const menuShot = await g.screenshot(join(shotDir, 'web-menu.png'));
  const menuDrawn = await g.expectDrawn(menuShot, 'the menu');
  step(`the menu's picture: ${menuDrawn.colours} colours`);
  const coinsBefore = await g.savedInt('GoldCount');
  step(`coins on the menu: ${coinsBefore}`);

  // A tap starts the search; then the finger stays down through the race.
  await g.tap(start);
  await g.waitFor("Module.ccall('dd_tappable', 'string', ['string'], ['TapToStart']) === ''", 10000, 'the tap to leave the menu');
  const soundAfter = await g.eval(audioState);
  if (soundAfter !== 'running') throw new Error(`after the first touches the sound is '${soundAfter}', not 'running'`);
  step('tapped to start (the sound runs since the first touch); holding the screen down through the race');
  const middle = { x: PHONE.width / 2, y: PHONE.height * 0.6 };
  await sleep(2500);
  await g.touch('touchStart', middle);
  const raceStart = Date.now();
  const storesBefore = await g.eval('Module.ddStoredCount || 0');
  await sleep(12000);  // past the start line, among the course's first obstacles
  const raceShot = await g.screenshot(join(shotDir, 'web-race.png'));
  const raceDrawn = await g.expectDrawn(raceShot, 'the race');
  step(`the race's picture: ${raceDrawn.colours} colours`);
  await g.eval("Module.ccall('dd_step_ms', 'number', [], [])");
  figures.frameMs = Math.round((await g.frameMs(3)) * 10) / 10;
  figures.gameFrameMs = Math.round((await g.eval("Module.ccall('dd_step_ms', 'number', [], [])")) * 10) / 10;
  step(`frame time in the race: ${figures.frameMs} ms, of which the game's own ${figures.gameFrameMs} ms`);
  // The tab goes to the background: the game stands still until it comes back. The browser
  // says so to the page as it does when the player switches tabs or apps.
  const setHidden = (hidden) => g.eval(`(() => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => ${hidden} });
    Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => '${hidden ? 'hidden' : 'visible'}' });
    document.dispatchEvent(new Event('visibilitychange'));
    return true; })()`);
  const framesNow = () => g.eval("Module.ccall('dd_frames', 'number', [], [])");
  await setHidden(true);
  const hiddenAt = await framesNow();
  await sleep(1500);
  const hiddenAfter = await framesNow();
  await setHidden(false);
  await sleep(1500);
  const shownAfter = await framesNow();
  if (hiddenAfter !== hiddenAt || !(shownAfter > hiddenAfter)) throw new Error(`frames ran while hidden (${hiddenAt} -> ${hiddenAfter}) or not after (${shownAfter})`);
  step(`a hidden tab pauses the game (frame ${hiddenAt} held for 1.5 s) and it resumes when shown`);
  // The finger the background let go of presses again.
  await g.touch('touchEnd', middle);
  await g.frames(3);
  await g.touch('touchStart', middle);
  const finishButtons = ['NextLevelButton', 'TryAgainButton', 'CompleteSeasonButton', 'ExitButton'];
  const finish = await g.waitTappable(finishButtons, RACE_TIMEOUT_MS, 'the race to end (its finish screen)');
  await g.touch('touchEnd', middle);
  figures.storesInRace = (await g.eval('Module.ddStoredCount || 0')) - storesBefore;
  step(`the race ended after ${((Date.now() - raceStart) / 1000).toFixed(0)} s: the finish screen offers ${finish.name}`);
  // Back to the menu by the exit (the ways on start the next race at once).
  const next = await g.waitTappable(['ExitButton'], 30000, 'the finish screen\'s exit');
  step(`leaving the finish screen by ${next.name}`);
  await g.tap(next.at);
  await toMenu(g);
  const coins = await g.savedInt('GoldCount');
  step(`coins back on the menu: ${coins} (${coins - coinsBefore} from the race)`);
  // The daily reward and a won race pay; nothing takes coins on this way.
  if (coins < coinsBefore || !(coins > coinsAtStart)) throw new Error(`coins went from ${coinsAtStart} to ${coinsBefore} and ${coins}: nothing was earned to keep`);
  // The copy in the page's storage catches up with the last write.
  const stored = await g.eval('Module.ddStoredCount || 0');
  await g.waitFor(`(Module.ddStoredCount || 0) > ${stored} || !Module.ddStorage.save`, 3000, 'the saved data to be stored').catch(() => {});
  await g.frames(10);

  await g.reload();
  await g.waitFor("window.ddState === 'running'", MENU_TIMEOUT_MS, 'the game to start again after the reload');
  await g.waitTappable(['TapToStart', 'DailyClaimButton'], MENU_TIMEOUT_MS, 'the main menu after the reload');
  const kept = await g.savedInt('GoldCount');
  if (kept !== coins) throw new Error(`after a reload the saved coins read ${kept}, not ${coins}`);
  if (await g.eval('window.ddStorageRefused || null')) throw new Error('storage was refused in a normal profile');
  step(`after a reload the saved coins are still ${kept}`);
  await g.page.close();
}

async function storageRefused(cdp) {
  const g = await GamePage.open(cdp, { blockStorage: true });
  await g.navigate(url);
  await g.waitFor("window.ddState === 'running'", MENU_TIMEOUT_MS, 'the game to start without storage');
  await g.waitTappable(['TapToStart', 'DailyClaimButton'], MENU_TIMEOUT_MS, 'the main menu without storage');
  const notice = await g.eval(`(() => { const n = document.getElementById('notice'); return n.classList.contains('shown') ? n.textContent : ''; })()`);
  if (!/does not let the game save/.test(notice)) throw new Error(`no notice that saving is off (shown: '${notice}')`);
  const said = g.log.filter((l) => l.includes('storage: saving is off')).length;
  if (said !== 1) throw new Error(`the refusal was logged ${said} times, not once`);
  step('storage refused: the game plays and says once that it cannot save');

  // Sideways the game asks for the phone to be turned; upright again, the card goes.
  const turnShown = () => g.eval("getComputedStyle(document.getElementById('turn')).display !== 'none'");
  await g.page.send('Emulation.setDeviceMetricsOverride', { ...PHONE, width: PHONE.height, height: PHONE.width, screenOrientation: { type: 'landscapePrimary', angle: 90 } });
  await g.frames(3);
  const sideways = await turnShown();
  const framesNow = () => g.eval("Module.ccall('dd_frames', 'number', [], [])");
  const coveredAt = await framesNow();
  await sleep(1000);
  const coveredAfter = await framesNow();
  await g.page.send('Emulation.setDeviceMetricsOverride', { ...PHONE, screenOrientation: { type: 'portraitPrimary', angle: 0 } });
  await g.frames(3);
  const upright = await turnShown();
  const canvasSize = await g.eval("(() => { const c = document.getElementById('canvas'); return c.width + 'x' + c.height; })()");
  const wanted = `${PHONE.width * PHONE.deviceScaleFactor}x${PHONE.height * PHONE.deviceScaleFactor}`;
  if (canvasSize !== wanted) throw new Error(`upright again the canvas is ${canvasSize}, not ${wanted}`);
  if (!sideways || upright) throw new Error(`the "turn your phone" card is ${sideways ? '' : 'not '}shown sideways and ${upright ? '' : 'not '}shown upright`);
  await sleep(1000);
  const uprightAfter = await framesNow();
  if (coveredAfter !== coveredAt || !(uprightAfter > coveredAfter))
    throw new Error(`under the card the game ran frames ${coveredAt} to ${coveredAfter}, upright again to ${uprightAfter}`);
  step('a phone held sideways is asked to turn upright, and the game waits under the card');
  await g.page.close();
}

// The remote configuration comes over the page's fetch; its answer reaches the game.
async function remoteConfig(cdp) {
  const g = await GamePage.open(cdp);
  const origin = new URL(url).origin;
  await g.page.send('Fetch.enable', { patterns: [{ urlPattern: `${origin}/dd-test-remote-config.json` }] });
  let asked = 0;
  g.page.on((m) => {
    if (m.method !== 'Fetch.requestPaused') return;
    ++asked;
    g.page.send('Fetch.fulfillRequest', {
      requestId: m.params.requestId, responseCode: 200,
      responseHeaders: [{ name: 'Content-Type', value: 'application/json' }],
      body: Buffer.from('{"NoSuchSetting": 1}').toString('base64'),
    });
  });
  const page = new URL(url);
  page.searchParams.append('arg', '--remote-config');
  page.searchParams.append('arg', `${origin}/dd-test-remote-config.json`);
  await g.navigate(page.href);
  await g.waitFor("window.ddState === 'running'", MENU_TIMEOUT_MS, 'the game with a remote configuration');
  const until = Date.now() + 30000;
  while (!g.log.some((l) => l.includes('remote configuration: 1 unknown key(s) ignored'))) {
    if (Date.now() > until) throw new Error(`the remote configuration's answer did not reach the game (${asked} requests)`);
    await sleep(200);
  }
  step('the remote configuration is fetched through the browser and read by the game');
  await g.page.close();
}

async function failedDownload(cdp) {
  const g = await GamePage.open(cdp);
  // The data file's request fails the first time, as on a dropped connection.
  await g.page.send('Fetch.enable', { patterns: [{ urlPattern: '*dashderby.data*' }] });
  let failNext = true;
  g.page.on((m) => {
    if (m.method !== 'Fetch.requestPaused') return;
    if (failNext) g.page.send('Fetch.failRequest', { requestId: m.params.requestId, errorReason: 'ConnectionReset' });
    else g.page.send('Fetch.continueRequest', { requestId: m.params.requestId });
  });
  await g.navigate(url);
  await g.waitFor("window.ddState === 'failed'", 60000, 'the failed-download card');
  const shown = await g.eval(`document.getElementById('failed').classList.contains('shown') && getComputedStyle(document.getElementById('retry')).display !== 'none'`);
  if (!shown) throw new Error('the failed-download card or its retry button is not shown');
  step('a failed download shows its card with a retry button');
  failNext = false;
  const box = await g.eval(`(() => { const r = document.getElementById('retry').getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; })()`);
  await g.touch('touchStart', box);
  await g.touch('touchEnd', box);
  await g.waitFor("window.ddState === 'running'", MENU_TIMEOUT_MS, 'the game after a retry');
  step('the retry button loads the game');
  await g.page.close();
}

async function noWebgl() {
  const browser = await launchChromium({ extraArgs: ['--disable-3d-apis'] });
  try {
    const cdp = await Cdp.connect(browser.wsUrl);
    const g = await GamePage.open(cdp);
    await g.navigate(url);
    await g.waitFor("window.ddState === 'no-webgl' || window.ddState === 'running'", 30000, 'the page without WebGL');
    const text = await g.eval(`(() => { const c = document.getElementById('no-webgl'); return c.classList.contains('shown') ? c.innerText : ''; })()`);
    if (!/needs WebGL 2/.test(text)) throw new Error(`without WebGL the page shows '${await g.eval('window.ddState')}' and no message`);
    // The picture check tells this card from the game.
    const card = await g.page.send('Page.captureScreenshot', { format: 'png' });
    if (await g.expectDrawn(card.data, 'the no-WebGL card').then(() => true, () => false))
      throw new Error('the picture check takes the no-WebGL card for the game');
    step('without WebGL2 the page says so');
    cdp.close();
  } finally {
    await browser.close();
  }
}

let browser;
try {
  browser = await launchChromium();
  const cdp = await Cdp.connect(browser.wsUrl);
  await mainRun(cdp);
  await storageRefused(cdp);
  await remoteConfig(cdp);
  await failedDownload(cdp);
  cdp.close();
  await browser.close();
  browser = null;
  await noWebgl();
  console.log(JSON.stringify(figures));
} catch (e) {
  console.error(`web: FAILED: ${e.message}`);
  if (GamePage.last) {
    const file = join(tmpdir(), 'dashderby-web-failure.png');
    await GamePage.last.screenshot(file).catch(() => {});
  }
  const log = GamePage.last ? GamePage.last.log : [];
  if (log.length) console.error('the page\'s last lines:\n' + log.slice(-40).join('\n'));
  process.exitCode = 1;
} finally {
  if (browser) await browser.close();
}
