#!/usr/bin/env node
'use strict';
// The page on the screens players bring, touch screens under chromium's
// device emulation (the other engines have none), a laptop's on every engine:
// the board inside the visual viewport from the first frame that shows it, with
// the title, and as large as the space allows, no sideways scroll, the
// on-screen keys on the screen and off the board, the frames' lines joined in a
// screenshot, and the keyboard with the game without a tap, also after a click
// beside the board. A turned phone lays the page out again.
//
// Usage: node devices_test.js SITE-DIR NPM-DIR

const assert = require('node:assert/strict');
const { test } = require('node:test');
const web = require('./browser.js');

const { site } = web.setUp();
const rig = web.servedInABrowser(site);

const PHONE_UPRIGHT = {
  width: 393, height: 851, deviceScaleFactor: 2.75, isMobile: true, hasTouch: true,
};
const PHONE_SIDEWAYS = { ...PHONE_UPRIGHT, width: 851, height: 393 };
// Where the on-screen keys go; null where none are shown.
const DEVICES = [
  ['a phone held upright', PHONE_UPRIGHT, 'below'],
  ['a phone held sideways', PHONE_SIDEWAYS, 'beside'],
  // Turned, its board would be hardly larger: no hint to turn it.
  ['a small phone held upright',
    { width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, 'below'],
  ['a tablet', { width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true },
    'below'],
  ['a touch laptop',
    { width: 1280, height: 800, deviceScaleFactor: 1, isMobile: false, hasTouch: true }, 'below'],
  ['a small laptop',
    { width: 1366, height: 768, deviceScaleFactor: 1, isMobile: false, hasTouch: false }, null],
];
// At least this share of the viewport's width or height, whichever binds.
const FILLED = 0.85;

// The page's geometry as the frame about to be drawn shows it, in CSS pixels.
function geometry() {
  const box = (element) => {
    if (!element || element.hidden || element.offsetWidth === 0) return null;
    const { left, top, right, bottom } = element.getBoundingClientRect();
    return { left, top, right, bottom };
  };
  const view = window.visualViewport;
  return {
    view: { width: view.width * view.scale, height: view.height * view.scale },
    grid: box(document.querySelector('#terminal .xterm-screen')),
    keys: box(document.getElementById('touch-keys')),
    hint: box(document.getElementById('turn-hint')),
    // Rows of on-screen keys that end short of the others: a gap in the grid.
    shortKeyRows: (() => {
      const ends = new Map();
      for (const key of document.querySelectorAll('#touch-keys button')) {
        const { top, right } = key.getBoundingClientRect();
        ends.set(Math.round(top), Math.max(ends.get(Math.round(top)) || 0, right));
      }
      const widest = Math.max(...ends.values());
      return [...ends.values()].filter((right) => right < widest - 2).length;
    })(),
    pageWidth: document.documentElement.scrollWidth,
  };
}

// Before the page's scripts: the geometry at the first frame that shows the
// board, and the text that frame drew (read once it is drawn).
function recordFirstFrame(measure) {
  const look = () => {
    if (!document.querySelector('#terminal .xterm-screen')) {
      requestAnimationFrame(look);
      return;
    }
    const geometry = measure();
    setTimeout(() => {
      const rows = document.querySelector('#terminal .xterm-rows');
      window.firstFrame = { ...geometry, text: rows.textContent.replace(/\u00a0/g, ' ') };
    });
  };
  requestAnimationFrame(look);
}

function assertFitted(shown, keysAt, what) {
  const { view, grid, keys } = shown;
  const where = `${what}: ${JSON.stringify(shown)}`;
  assert.ok(
    grid.left >= 0 && grid.top >= 0 && grid.right <= view.width && grid.bottom <= view.height,
    `the board leaves the viewport; ${where}`);
  const share = Math.max((grid.right - grid.left) / view.width,
    (grid.bottom - grid.top) / view.height);
  assert.ok(share >= FILLED, `the board fills ${share.toFixed(3)} of the viewport; ${where}`);
  assert.ok(shown.pageWidth <= view.width, `the page scrolls sideways; ${where}`);
  if (!keysAt) {
    assert.equal(keys, null, `on-screen keys shown; ${where}`);
    return;
  }
  assert.ok(keys, `no on-screen keys; ${where}`);
  assert.ok(
    keys.left >= 0 && keys.top >= 0 && keys.right <= view.width && keys.bottom <= view.height,
    `the keys leave the viewport; ${where}`);
  if (keysAt === 'below') assert.ok(keys.top >= grid.bottom,
    `the keys are not below the board; ${where}`);
  else {
    assert.ok(keys.left >= grid.right, `the keys are not beside the board; ${where}`);
    assert.equal(shown.shortKeyRows, 0, `a gap among the keys; ${where}`);
  }
}

// Device pixel rows along the left side of the board's left box (from the
// middle of its top corner to the middle of its bottom one) with no lit pixel
// in the side's column of cells.
async function gapsInLeftSide(page) {
  const board = await web.settled(page, () => true, 'the board');
  const topRow = board.rows.findIndex((row) => row.includes('┌'));
  const col = board.rows[topRow].indexOf('┌');
  const bottomRow = board.rows.findIndex((row, index) => index > topRow && row[col] === '└');
  assert.ok(topRow >= 0 && bottomRow > topRow, board.rows.join('\n'));
  const shot = await page.screenshot({ encoding: 'base64' });
  return page.evaluate(async (png, top, bottom, column) => {
    const response = await fetch(`data:image/png;base64,${png}`);
    const image = await createImageBitmap(await response.blob());
    const canvas = new OffscreenCanvas(image.width, image.height);
    const context = canvas.getContext('2d');
    context.drawImage(image, 0, 0);
    const screen = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
    const dpr = window.devicePixelRatio;
    const cellWidth = screen.width / 80 * dpr;
    const cellHeight = screen.height / 25 * dpr;
    const left = Math.floor(screen.left * dpr + column * cellWidth);
    const width = Math.ceil(cellWidth);
    const from = Math.round(screen.top * dpr + (top + 0.5) * cellHeight);
    const to = Math.round(screen.top * dpr + (bottom + 0.5) * cellHeight);
    const pixels = context.getImageData(left, from, width, to - from).data;
    let gaps = 0;
    for (let y = 0; y < to - from; ++y) {
      let lit = false;
      for (let x = 0; x < width && !lit; ++x) lit = pixels[(y * width + x) * 4 + 1] >= 0x60;
      if (!lit) ++gaps;
    }
    return gaps;
  }, shot, topRow, bottomRow, col);
}

const EMULATED = web.onlyOn(['chromium'], 'touch and device emulation are chromium\'s');

for (const [device, viewport, keysAt] of DEVICES) {
  test(`on ${device} the board fits from its first frame, its frames join and keys work at once`,
    viewport.hasTouch ? EMULATED : {}, async () => {
      const page = await rig.browser.newPage();
      await page.setViewport(viewport);
      await page.goto(rig.server.withPrelude(`() => (${recordFirstFrame})(${geometry})`,
        `?clock=${web.MIDNIGHT}`));
      await page.waitForFunction(() => window.firstFrame, { timeout: web.SCREEN_TIMEOUT_MS });
      const first = await page.evaluate(() => window.firstFrame);
      assertFitted(first, keysAt, 'the first frame');
      assert.ok(first.text.includes('Do you want instructions? <r/y/N>'),
        `the first frame that shows the board shows no title: ${first.text}`);

      // The keyboard is the game's without a tap.
      await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
      await page.keyboard.type('n');
      await new web.Player(page).atLevelPrompt('1');
      const shown = await page.evaluate(geometry);
      assertFitted(shown, keysAt, 'the board');
      assert.equal(shown.hint !== null, device === 'a phone held upright',
        'the hint to turn the phone');
      assert.equal(await gapsInLeftSide(page), 0, 'unlit pixel rows along the left box\'s side');

      // And again after a click beside the board, with no on-screen keyboard asked for.
      await page.mouse.click(2, 2);
      await web.keys(page, '3', 'Enter');
      const board = await web.waitFor(page, (b) => b.at(web.GUESS_PROMPT), 'the guess prompt');
      assert.equal(board.level, '3');
      assert.deepEqual(await page.evaluate(() => [document.activeElement.className,
        document.activeElement.getAttribute('inputmode')]), ['xterm-helper-textarea', 'none']);
      await page.close();
    });
}

test('a phone turned sideways and back lays the page out again', EMULATED, async () => {
  const page = await rig.browser.newPage();
  await page.setViewport(PHONE_UPRIGHT);
  await page.goto(rig.server.url(`?clock=${web.MIDNIGHT}`));
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  for (const [viewport, keysAt] of [[PHONE_SIDEWAYS, 'beside'], [PHONE_UPRIGHT, 'below']]) {
    await page.setViewport(viewport);
    await page.waitForFunction((width) => {
      const grid = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
      return visualViewport.width === width && grid.right <= width &&
        document.getElementById('game').dataset.layout === (width > 500 ? 'beside' : 'below');
    }, { timeout: web.SCREEN_TIMEOUT_MS, polling: 20 }, viewport.width);
    assertFitted(await page.evaluate(geometry), keysAt, `${viewport.width} x ${viewport.height}`);
  }
  await page.close();
});

test('with WebGL drawn in software the widget keeps its DOM renderer and the page\'s lines',
  async () => {
    const page = await web.openGame(rig.browser, rig.server);
    await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
    await page.waitForFunction(() => document.getElementById('terminal').dataset.renderer,
      { timeout: web.SCREEN_TIMEOUT_MS, polling: 20 });
    assert.deepEqual(await page.evaluate(() => [
      document.getElementById('terminal').dataset.renderer,
      document.querySelector('script[src="addon-webgl.js"]') === null,
      document.querySelector('#terminal canvas.tavrin-box-lines') !== null]), ['dom', true, true]);
    await page.close();
  });
