#!/usr/bin/env node
'use strict';
// Keys on the web page: the row of on-screen keys on a touch device (chromium
// with touch emulation, which only chromium has), which a desktop page does
// not show; keys without a
// character and Ctrl combinations, which the game passes over; the browser's
// own shortcuts, which the page keeps from leaving or reloading it.
//
// Usage: node keys_test.js SITE-DIR NPM-DIR

const assert = require('node:assert/strict');
const { test } = require('node:test');
const web = require('./browser.js');

const { site } = web.setUp();
const rig = web.servedInABrowser(site);

async function tap(page, ...labels) {
  for (const label of labels) {
    const [key] =
      await page.$$(`xpath/.//div[@id="touch-keys"]/button[normalize-space()="${label}"]`);
    assert.ok(key, `no on-screen key ${label}`);
    await key.tap();
  }
}

const TOUCH = web.onlyOn(['chromium'], 'touch emulation is chromium\'s');

test('on a touch device a row of on-screen keys plays a whole session', TOUCH, async () => {
  const page = await rig.browser.newPage();
  await page.emulate(web.puppeteer.KnownDevices['Pixel 5']);
  await page.goto(rig.server.url(`?clock=${web.MIDNIGHT}`));
  await page.waitForSelector('#touch-keys:not([hidden])', { timeout: web.SCREEN_TIMEOUT_MS });
  const labels = await page.$$eval('#touch-keys button', (keys) => keys.map((k) => k.textContent));
  assert.deepEqual(labels, ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '⌫', 'Enter', 'Y',
    'N', 'R', 'Q', 'Any key']);

  // The widget fits the narrow screen, with its 80 x 25 cells.
  const [width, screenWidth] = await page.evaluate(() => [window.innerWidth,
    document.querySelector('#terminal .xterm-screen').getBoundingClientRect().right]);
  assert.ok(screenWidth <= width, `the widget reaches ${screenWidth} of ${width}`);

  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  await tap(page, 'Y');
  await web.waitText(page, 'Hit any key to begin', 'the instructions');
  await tap(page, 'Any key');
  const player = new web.Player(page);
  await player.atLevelPrompt('1');
  await tap(page, '4', '⌫', '1', 'Enter');
  let board = await web.waitFor(page, (b) => b.at(web.GUESS_PROMPT) && b.level === '1',
    'the guess prompt at level 1');
  await tap(page, '2', '5', 'Enter');
  board = await web.waitFor(page, (b) => b.lastGuess === '25', 'the answer to 25');
  await tap(page, 'Q');
  await web.waitFor(page, (b) => b.row(21).startsWith(web.PLAY_AGAIN), 'the question');
  await tap(page, 'N');
  board = await web.waitForEnd(page, (b) => b.row(21).trimEnd() === web.FAREWELL, 'the farewell');
  await tap(page, 'Enter');
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen again');
  await page.close();
});

test('a page with a keyboard and a mouse shows no on-screen keys; the widget follows the ' +
  'window\'s size with its 80 x 25 cells', async () => {
  const page = await web.openGame(rig.browser, rig.server);
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  assert.equal(await page.$eval('#touch-keys', (e) => e.hidden), true);
  const size = () => page.evaluate(() => {
    const box = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
    const rows = window.tavrin.screen();
    return { width: box.width, height: box.height, rows: rows.length,
      columns: [...new Set(rows.map((row) => [...row].length))] };
  });
  for (const [width, height] of [[640, 400], [1600, 1000]]) {
    await page.setViewport({ width, height });
    await page.waitForFunction((w) => {
      const box = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
      return box.width <= w && box.width > w * 0.6;
    }, { timeout: web.SCREEN_TIMEOUT_MS, polling: 20 }, width);
    const shown = await size();
    assert.ok(shown.height <= height, `${JSON.stringify(shown)} in ${width} x ${height}`);
    assert.deepEqual([shown.rows, shown.columns], [25, [80]]);
  }
  await page.close();
});

test('keys without a character and Ctrl combinations are passed over; the browser\'s ' +
  'shortcuts and the keyboard stay with the game', async () => {
  const page = await web.openGame(rig.browser, rig.server);
  // Every keydown as the page got it, to see afterwards whether it was cancelled.
  await page.evaluate(() => {
    window.keydowns = [];
    window.addEventListener('keydown', (event) => window.keydowns.push(event), true);
  });
  const player = new web.Player(page);
  await player.titleToBoard();
  const before = await player.atLevelPrompt('1');
  const chords = [['F5'], ['Backspace'], ['Control', 'r'], ['Control', 'w'], ['Control', 'c'],
    ['F1'], ['ArrowUp'], ['PageDown'], ['Home'], ['Escape'], ['Alt', 'q']];
  for (const chord of chords) {
    for (const key of chord) await page.keyboard.down(key);
    for (const key of [...chord].reverse()) await page.keyboard.up(key);
  }
  // A click beside the widget leaves the keyboard with it.
  await page.mouse.click(2, 2);
  await web.keys(page, '3', 'Enter');
  const board = await web.waitFor(page, (b) => b.at(web.GUESS_PROMPT), 'the guess prompt');
  assert.equal(board.level, '3');
  // No digit of a key's sequence (F5 sends "ESC [ 1 5 ~") reached the field.
  assert.deepEqual(board.rows.slice(0, 6), before.rows.slice(0, 6));
  const kept = await page.evaluate(() => window.keydowns
    .filter((e) => ['F5', 'Backspace', 'r', 'w'].includes(e.key))
    .map((e) => [e.key, e.defaultPrevented]));
  assert.deepEqual(kept, [['F5', true], ['Backspace', true], ['r', true], ['w', true]]);
  assert.equal(await page.evaluate(() => performance.getEntriesByType('navigation').length), 1);
  await page.close();
});

// Zoomed, a window keeps its size in device pixels and changes its size in CSS
// pixels and its device pixel ratio; the last case changes only the ratio, as
// a window moved to another screen does.
const WINDOW_SIZES = [[800, 600, 1], [1280, 720, 1], [640, 480, 1], [640, 360, 2], [427, 240, 3],
  [1280, 720, 1.5]];

test('after the window narrows or zooms the page does not scroll sideways, on every engine ' +
  '(WebKit\'s driver cannot zoom: there only the narrower windows)', async () => {
  const page = await rig.browser.newPage();
  await page.setViewport({ width: 1920, height: 1080 });
  await page.goto(rig.server.url(`?clock=${web.MIDNIGHT}`));
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  const sizes = web.ENGINE === 'webkit' ? WINDOW_SIZES.filter(([, , ratio]) => ratio === 1)
    : WINDOW_SIZES;
  for (const [width, height, deviceScaleFactor] of sizes) {
    await page.setViewport({ width, height, deviceScaleFactor });
    await page.waitForFunction((w) => innerWidth === w &&
      document.querySelector('#terminal .xterm-screen').getBoundingClientRect().right <= w,
    { timeout: web.SCREEN_TIMEOUT_MS, polling: 20 }, width);
    await web.settled(page, () => true, 'the board at its new size');
    const shown = await page.evaluate(() => {
      scrollTo(200, 0);
      const grid = document.querySelector('#terminal .xterm-screen').getBoundingClientRect();
      const field = document.querySelector('#terminal .xterm-helper-textarea')
        .getBoundingClientRect();
      return { scrollX, pageWidth: document.documentElement.scrollWidth, innerWidth,
        fieldInGrid: field.left >= grid.left && field.left <= grid.right &&
          field.top >= grid.top && field.top <= grid.bottom };
    });
    // The input field, where an input method shows what is typed, follows
    // the cursor's cell at the new size.
    assert.deepEqual([shown.scrollX, shown.pageWidth <= shown.innerWidth, shown.fieldInGrid],
      [0, true, true], `${width} x ${height} at ${deviceScaleFactor}: ${JSON.stringify(shown)}`);
  }
  await page.close();
});
