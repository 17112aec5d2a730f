#!/usr/bin/env node
'use strict';
// The web page in a browser (headless chromium, or the engine that
// TAVRIN_BROWSER_ENGINE names, as for the browser tests): the time from
// navigation start to the complete title, on a first visit against an anchor
// page that only loads the same xterm.js and writes the same title (the two
// interleaved), and on a visit after the first, from the service worker's copy;
// the gzipped size of what the page loads; and the time from a key's keydown
// to the changed cells on the screen. It reports; a missed bound shows as
// MISSED and does not change the exit status.
//
// Usage: node bench/web_bench.js [SITE-DIR [NPM-DIR]], by default the page and
// the drivers that the test preset's build holds; for WebKit,
// TAVRIN_BROWSER_ENGINE=webkit xvfb-run -a -s '-screen 0 2560x1600x24' node bench/web_bench.js

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');

const build = path.resolve(__dirname, '..', 'build', 'test', 'tests', 'platform', 'web');
const site = path.resolve(process.argv[2] || path.join(build, 'site_build', 'site'));
const npm = path.resolve(process.argv[3] || path.join(build, 'npm'));
process.argv = [process.argv[0], process.argv[1], site, npm];
const web = require('../tests/platform/web/browser.js');
web.setUp();

const LOADS = 40;
const TITLE_BOUND_MS = 300;
// The page's start against the anchor's.
const ANCHOR_BOUND = 1.10;
const GAME_BOUND_BYTES = 100 * 1024;
const KEY_BOUND_MS = 16;

// The game's own files, as the page loads them (the page holds its scripts and
// style sheet), and the terminal widget's.
const GAME_FILES = ['index.html', 'tavrin.js', 'tavrin.wasm'];
const WIDGET_FILES = ['xterm.js', 'xterm.css', 'addon-webgl.js'];

const gzipped = (name) =>
  zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;
const percentile = (values, share) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * share))];
const median = (values) => percentile(values, 0.5);
const mean = (values) => values.reduce((sum, value) => sum + value, 0) / values.length;
const verdict = (ok) => (ok ? '' : '  MISSED');

// Notes in the page when the title is complete: in the widget's buffer, and
// once the frame after it has been drawn. Polls between the page's own tasks.
function watchTitle() {
  const channel = new MessageChannel();
  channel.port1.onmessage = () => {
    const tavrin = window.tavrin;
    if (tavrin && tavrin.waiting() && tavrin.screen()[9].includes('Do you want instructions')) {
      window.titleInWidget = performance.now();
      requestAnimationFrame(() => setTimeout(() => { window.titlePainted = performance.now(); }));
      return;
    }
    channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
}

// Notes, for the last keydown, when the widget had parsed what the game wrote
// back and when it had drawn that.
function watchKeys() {
  let widget;
  Object.defineProperty(window, 'Terminal', {
    configurable: true,
    get: () => widget,
    set(terminal) {
      widget = terminal;
      const { write, open } = terminal.prototype;
      terminal.prototype.write = function timedWrite(data, done) {
        return write.call(this, data, () => {
          if (window.keyAt !== undefined && window.parsedAt === undefined) {
            window.parsedAt = performance.now();
          }
          if (done) done();
        });
      };
      terminal.prototype.open = function timedOpen(...args) {
        const opened = open.apply(this, args);
        this.onRender(() => {
          if (window.parsedAt !== undefined && window.renderedAt === undefined) {
            window.renderedAt = performance.now();
          }
        });
        return opened;
      };
    },
  });
  window.addEventListener('keydown', (event) => {
    window.keyAt = event.timeStamp;
    window.parsedAt = undefined;
    window.renderedAt = undefined;
  }, true);
}

// The bytes the game writes to the widget up to its title.
function recordWrites() {
  window.written = [];
  let widget;
  Object.defineProperty(window, 'Terminal', {
    configurable: true,
    get: () => widget,
    set(terminal) {
      widget = terminal;
      const { write } = terminal.prototype;
      terminal.prototype.write = function recorded(data, done) {
        window.written.push(...(typeof data === 'string' ? new TextEncoder().encode(data) : data));
        return write.call(this, data, done);
      };
    },
  });
}

// The anchor: xterm.js as the page loads it, with the page's options, writing
// the game's title in one piece; window.tavrin as watchTitle reads it.
function anchorPage(title) {
  return `<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1"><title>Anchor</title>
<link rel="stylesheet" href="xterm.css"><script src="xterm.js" defer></script>
<style>html, body { margin: 0; height: 100%; background: #000; }</style>
<script>
document.addEventListener('DOMContentLoaded', () => {
  const terminal = new Terminal({ cols: 80, rows: 25, scrollback: 0, fontSize: 16,
    fontFamily: '"DejaVu Sans Mono", monospace', cursorStyle: 'underline',
    theme: { background: '#000000', foreground: '#aaaaaa' } });
  terminal.open(document.getElementById('terminal'));
  let written = false;
  terminal.write(new Uint8Array(${JSON.stringify(title)}), () => { written = true; });
  const buffer = terminal.buffer.active;
  window.tavrin = {
    waiting: () => written,
    screen: () => Array.from({ length: 25 }, (_, row) => buffer.getLine(row).translateToString()),
  };
});
</script></head><body><div id="terminal"></div></body></html>
`;
}

// Opens `query` on `server` with `script` run before the page's own: through
// puppeteer where it can, through the server for WebKit's driver, which cannot.
async function openWith(page, server, script, query = '') {
  if (!page.evaluateOnNewDocument) return page.goto(server.withPrelude(script, query));
  await page.evaluateOnNewDocument(script);
  return page.goto(server.url(query));
}

async function gameTitle(browser, server) {
  const page = await browser.newPage();
  await openWith(page, server, recordWrites);
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  const bytes = await page.evaluate(() => window.written);
  await page.close();
  return bytes;
}

// Navigation start to the title in the widget and drawn, on `page`.
async function timedVisit(page, server, query = '') {
  await openWith(page, server, watchTitle, query);
  await page.waitForFunction(() => window.titlePainted !== undefined, { timeout: 20000 });
  return page.evaluate(() => [window.titleInWidget, window.titlePainted]);
}

// First visits to the game's page and to the anchor, taken in turns, after one
// of each that is not counted: the browser's own first start (its processes,
// its fonts) would weigh on whichever page came first.
async function titleTimes(browser, server, anchorServer) {
  const times = { game: { inWidget: [], painted: [] }, anchor: { inWidget: [], painted: [] } };
  for (let load = -1; load < LOADS; ++load) {
    const order = load % 2 === 0 ? ['game', 'anchor'] : ['anchor', 'game'];
    for (const which of order) {
      // A first visit each time: nothing cached, nothing stored.
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const [widget, frame] = which === 'game' ? await timedVisit(page, server)
        : await timedVisit(page, anchorServer, 'anchor.html');
      if (load >= 0) {
        times[which].inWidget.push(widget);
        times[which].painted.push(frame);
      }
      await context.close();
    }
  }
  return times;
}

// Visits after the first, once the service worker keeps the site.
async function repeatTimes(browser, server) {
  const context = await browser.createBrowserContext();
  const first = await context.newPage();
  await first.goto(server.url());
  await first.waitForFunction(() => navigator.serviceWorker.controller !== null,
    { timeout: 20000 });
  await first.close();
  const painted = [];
  for (let load = 0; load < LOADS; ++load) {
    const page = await context.newPage();
    painted.push((await timedVisit(page, server))[1]);
    await page.close();
  }
  await context.close();
  return painted;
}

async function keyTimes(browser, server) {
  const page = await browser.newPage();
  await openWith(page, server, watchKeys, `?clock=${web.MIDNIGHT}`);
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  const parsed = [];
  const rendered = [];
  const press = async (key) => {
    await web.keys(page, key);
    await page.waitForFunction(() => window.renderedAt !== undefined && window.tavrin.waiting(),
      { timeout: 20000, polling: 5 });
    const [key_, parse, render] =
      await page.evaluate(() => [window.keyAt, window.parsedAt, window.renderedAt]);
    parsed.push(parse - key_);
    rendered.push(render - key_);
  };
  // Three rounds found by halving at level 10: digits, Enter, the answers.
  await press('n');
  for (let round = 0; round < 3; ++round) {
    for (const key of ['1', '0', 'Enter']) await press(key);
    let low = 1;
    let high = 500;
    for (;;) {
      const value = Math.floor((low + high) / 2);
      for (const key of [...String(value), 'Enter']) await press(key);
      const board = await web.waitFor(page, () => true, 'the answer to a guess');
      if (board.message === 'Right on ===') break;
      if (board.message === 'Too low <<<') low = value + 1;
      else high = value - 1;
    }
  }
  await page.close();
  return { parsed, rendered };
}

(async () => {
  const server = await web.serve(site);
  const browser = await web.launch();
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrin-anchor-'));
  // On a server of its own, so that it shares no origin with the game.
  let anchorServer = null;
  try {
    const version = await browser.version();
    const written = await gameTitle(browser, server);
    fs.writeFileSync(path.join(folder, 'anchor.html'), anchorPage(written));
    anchorServer = await web.serve(site, { '/anchor.html': path.join(folder, 'anchor.html') });
    const times = await titleTimes(browser, server, anchorServer);
    const title = times.game;
    // Through WebKit's driver the script that times a visit comes with the
    // page, at an address the worker keeps no copy of.
    const repeat = web.ENGINE === 'webkit' ? null : await repeatTimes(browser, server);
    const keys = await keyTimes(browser, server);
    const game = GAME_FILES.map((name) => [name, gzipped(name)]);
    const widget = WIDGET_FILES.map((name) => [name, gzipped(name)]);
    const gameTotal = game.reduce((sum, [, size]) => sum + size, 0);
    const widgetTotal = widget.reduce((sum, [, size]) => sum + size, 0);
    const ms = (value) => `${value.toFixed(1)} ms`;
    const kb = (value) => `${(value / 1024).toFixed(1)} KB`;

    console.log(`web page in ${version}, ${LOADS} first visits, ${keys.rendered.length} keys`);
    const titleMedian = median(title.painted);
    console.log(`navigation start to the complete title, median: ${ms(median(title.inWidget))} ` +
      `in the widget, ${ms(titleMedian)} drawn (bound ${TITLE_BOUND_MS} ms; slowest ` +
      `${ms(Math.max(...title.painted))})${verdict(titleMedian < TITLE_BOUND_MS)}`);
    const anchorMedian = median(times.anchor.painted);
    const ratio = titleMedian / anchorMedian;
    console.log(`the anchor (xterm.js writing the same title), median: ` +
      `${ms(median(times.anchor.inWidget))} in the widget, ${ms(anchorMedian)} drawn; the page ` +
      `takes ${ratio.toFixed(2)} x its time (bound ${ANCHOR_BOUND} x)` +
      verdict(ratio <= ANCHOR_BOUND));
    if (repeat) {
      const repeatMedian = median(repeat);
      console.log(`a visit after the first, from the service worker's copy, median: ` +
        `${ms(repeatMedian)} drawn (slowest ${ms(Math.max(...repeat))})` +
        `${verdict(repeatMedian < titleMedian)}`);
    } else {
      console.log('a visit after the first: not timed through WebKit\'s driver');
    }
    console.log(`the game's files, gzipped: ${kb(gameTotal)} (bound ${kb(GAME_BOUND_BYTES)})` +
      `${verdict(gameTotal < GAME_BOUND_BYTES)}`);
    for (const [name, size] of game) console.log(`  ${name.padEnd(16)} ${kb(size)}`);
    console.log(`the terminal widget's files, gzipped: ${kb(widgetTotal)}`);
    for (const [name, size] of widget) console.log(`  ${name.padEnd(16)} ${kb(size)}`);
    // The bound is on the mean: a busy machine stretches single keys.
    const spread = (values) => `mean ${ms(mean(values))}, 95th percentile ` +
      `${ms(percentile(values, 0.95))}, slowest ${ms(Math.max(...values))}`;
    const keyMean = mean(keys.rendered);
    console.log(`keydown to the changed cells drawn: ${spread(keys.rendered)} (bound ` +
      `${KEY_BOUND_MS} ms on the mean)${verdict(keyMean < KEY_BOUND_MS)}`);
    console.log(`keydown to the changed cells in the widget's buffer: ${spread(keys.parsed)}`);
  } finally {
    await browser.close();
    await server.close();
    if (anchorServer) await anchorServer.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
