#!/usr/bin/env node
'use strict';
// The page for players who do not see it as others do, read through chromium's
// accessibility tree (the other engines' drivers give none): what a key
// changed announced in a polite live region, the screen's rows as text, the
// on-screen keys by name; and white on black where more contrast is asked or
// colours are forced (which only chromium emulates). The live region's
// announcements are read from the page on every engine.
//
// Usage: node reader_test.js SITE-DIR NPM-DIR

const assert = require('node:assert/strict');
const { test } = require('node:test');
const web = require('./browser.js');

const { site } = web.setUp();
const rig = web.servedInABrowser(site);

// The texts under a node of the accessibility tree, in reading order.
function texts(node) {
  if (!node.children || node.children.length === 0) return node.name ? [node.name] : [];
  return node.children.flatMap(texts);
}

function find(node, match) {
  if (match(node)) return node;
  for (const child of node.children || []) {
    const found = find(child, match);
    if (found) return found;
  }
  return null;
}

async function tree(page) {
  return page.accessibility.snapshot({ interestingOnly: false });
}

// The tree once the live region says `text`: the page writes it after the frame.
async function treeSaying(page, text) {
  await page.waitForFunction((wanted) => document.getElementById('announcements').innerText
    .split('\n').includes(wanted), { timeout: web.SCREEN_TIMEOUT_MS, polling: 20 }, text);
  return tree(page);
}

const TREE = web.onlyOn(['chromium'], 'the accessibility tree is read over CDP, chromium\'s');

test('after each key a polite live region says what changed, in reading order; the rows read ' +
  'as a document', TREE, async () => {
  const page = await web.openGame(rig.browser, rig.server);
  const player = new web.Player(page);
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  let root = await treeSaying(page, 'Do you want instructions? <r/y/N>');
  const status = () => find(root, (n) => n.role === 'status');
  assert.ok(texts(status()).includes('Do you want instructions? <r/y/N>'),
    JSON.stringify(status()));
  assert.equal(await page.$eval('#announcements', (e) => e.getAttribute('aria-live')), 'polite');

  await web.keys(page, 'n');
  let board = await player.enterLevel(1);
  // Each digit's echo is said before the next key, and then the answer.
  await web.keys(page, '2');
  await treeSaying(page, 'Enter your guess: 2');
  await web.keys(page, '5');
  await treeSaying(page, 'Enter your guess: 25');
  await web.keys(page, 'Enter');
  board = await web.waitFor(page, (b) => b.lastGuess === '25', 'the answer to 25');
  root = await treeSaying(page, 'Last guess: 25');
  const said = texts(status());
  // The answer, the try and the last guess, in the order of the rows; nothing
  // that stayed as it was.
  assert.deepEqual(said, ['Try #2', 'Last guess: 25', board.message, 'Enter your guess:']);

  // The document holds every row that shows something, its fields in order
  // without the frames' lines.
  const screen = find(root, (n) => n.name === 'Game screen');
  assert.ok(screen, 'no document named "Game screen"');
  const rows = board.rows
    .map((row) => row.replace(/[\u2500-\u257f]/g, ' ').trim().replace(/ +/g, ' '))
    .filter((row) => row !== '');
  assert.deepEqual(texts(screen), rows);
  // And only there: the widget keeps no second copy of the rows.
  const everywhere = texts(root).filter((text) => text.includes('Last guess: 25'));
  assert.equal(everywhere.length, 2, JSON.stringify(everywhere));
  await page.close();
});

test('the on-screen keys are named for what they type', TREE, async () => {
  const page = await rig.browser.newPage();
  await page.emulate(web.puppeteer.KnownDevices['Pixel 5']);
  await page.goto(rig.server.url(`?clock=${web.MIDNIGHT}`));
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  const group = find(await tree(page), (n) => n.role === 'group' && n.name === 'Game keys');
  assert.ok(group, 'no group of keys named "Game keys"');
  const names = [];
  (function collect(node) {
    if (node.role === 'button') names.push(node.name);
    else for (const child of node.children || []) collect(child);
  })(group);
  assert.deepEqual(names, ['1', '2', '3', '4', '5', '6', '7', '8', '9', '0', 'Backspace', 'Enter',
    'Y', 'N', 'R', 'Q', 'Any key']);
  await page.close();
});

// The colour of the board's text and of its frames' lines, as rgb().
async function colours(page) {
  return page.evaluate(() => {
    const row = document.querySelector('#terminal .xterm-rows > div:nth-child(10) span');
    const lines = document.querySelector('#terminal canvas.tavrin-box-lines');
    const screen = window.tavrin.screen();
    const top = screen.findIndex((text) => text.includes('┌'));
    const col = screen[top].indexOf('─');
    // The middle of a horizontal line's cell holds the line.
    const context = lines.getContext('2d');
    const x = Math.floor((col + 0.5) * lines.width / 80);
    const cellHeight = lines.height / 25;
    const background =
      getComputedStyle(document.querySelector('#terminal .xterm-viewport')).backgroundColor;
    let line = null;
    for (let y = Math.floor(top * cellHeight); y < (top + 1) * cellHeight && !line; ++y) {
      const [r, g, b, a] = context.getImageData(x, y, 1, 1).data;
      const colour = `rgb(${r}, ${g}, ${b})`;
      if (a === 255 && colour !== background) line = colour;
    }
    return { text: getComputedStyle(row).color, background, line };
  });
}

const MEDIA = web.onlyOn(['chromium'], 'forced colours are emulated over CDP, chromium\'s');

test('more contrast: white on black; forced colours: the system\'s, all round', MEDIA, async () => {
  const page = await web.openGame(rig.browser, rig.server);
  await new web.Player(page).titleToBoard();
  const client = await page.createCDPSession();
  // Forced colours are the system's, on the board as on the page around it.
  const pageColours = () => page.evaluate(() => {
    const style = getComputedStyle(document.body);
    return [style.color, style.backgroundColor];
  });
  const cases = [
    [[], ['rgb(170, 170, 170)', 'rgb(0, 0, 0)']],
    [[{ name: 'prefers-contrast', value: 'more' }], ['rgb(255, 255, 255)', 'rgb(0, 0, 0)']],
    [[{ name: 'forced-colors', value: 'active' }], null],
  ];
  for (const [features, expected] of cases) {
    await client.send('Emulation.setEmulatedMedia', { features });
    const [foreground, background] = expected || await pageColours();
    await page.waitForFunction((wanted) => getComputedStyle(
      document.querySelector('#terminal .xterm-rows > div:nth-child(10) span')).color === wanted,
    { timeout: web.SCREEN_TIMEOUT_MS, polling: 20 }, foreground);
    assert.deepEqual(await colours(page), { text: foreground, background, line: foreground },
      JSON.stringify(features));
    if (!expected) assert.notEqual(foreground, background);
  }
  await page.close();
});

test('guesses typed ahead in one burst each have their answer said, a repeated one too, and ' +
  'nothing twice', async () => {
  const page = await web.openGame(rig.browser, rig.server);
  const player = new web.Player(page);
  await player.titleToBoard();
  await player.enterLevel(10);
  // Every announcement as it is made, and then the burst, all in one task:
  // the game takes the keys only after the last.
  await page.evaluate(() => {
    window.said = [];
    new MutationObserver(() => window.said.push(
      [...document.getElementById('announcements').children].map((item) => item.textContent)))
      .observe(document.getElementById('announcements'), { childList: true });
    for (const key of ['1', 'Enter', '2', 'Enter', '5', '0', '0', 'Enter']) {
      document.body.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
    }
  });
  await web.waitFor(page, (b) => b.lastGuess === '500' && b.tryNo === '4', 'the third answer');
  await page.waitForFunction(() => window.said.flat().includes('Try #4'),
    { timeout: web.SCREEN_TIMEOUT_MS, polling: 20 });
  const said = (await page.evaluate(() => window.said)).flat();
  const answers = said.filter((text) => /<<<|>>>|===/.test(text));
  assert.deepEqual(answers, ['Too low <<<', 'Too low <<<', 'Too High >>>'], JSON.stringify(said));
  for (const text of ['Try #2', 'Try #3', 'Try #4', 'Last guess: 1', 'Last guess: 500']) {
    assert.equal(said.filter((item) => item === text).length, 1, `${text} in ${said}`);
  }
  assert.ok(said.indexOf('Try #2') < said.indexOf('Try #3'), JSON.stringify(said));
  await page.close();
});
