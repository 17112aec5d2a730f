'use strict';
// What the browser tests share: the site served on 127.0.0.1, a browser of
// the engine that TAVRIN_BROWSER_ENGINE names (chromium, the default, and
// firefox driven by puppeteer-core, firefox over WebDriver BiDi; webkit by
// webkit_driver.js), and a player that reads the board through window.tavrin.
//
// Every test script takes the site folder as its first argument and the npm
// folder that holds the drivers as its second; some take more. A script
// exits with 77 (ctest: skipped) when something it needs is missing, unless
// TAVRIN_REQUIRE_BROWSER is set, as in CI, where that is a failure.

const fs = require('node:fs');
const path = require('node:path');
const { serve } = require('./site_server.js');
const { launchWebKit, DRIVER, MINIBROWSER } = require('./webkit_driver.js');

const SKIPPED = 77;
const ENGINE = process.env.TAVRIN_BROWSER_ENGINE || 'chromium';
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const FIREFOX = process.env.FIREFOX || '/usr/bin/firefox-esr';
// What each engine needs besides its driver's npm package.
const ENGINES = {
  chromium: { files: [CHROMIUM], driver: 'puppeteer-core' },
  firefox: { files: [FIREFOX], driver: 'puppeteer-core' },
  webkit: { files: [DRIVER, MINIBROWSER], driver: 'selenium-webdriver' },
};
// WebGL drawn in software, as on a machine without a graphics processor,
// whatever this one has (headless chromium draws in software anyway).
const SOFTWARE_GL = { ...process.env, LIBGL_ALWAYS_SOFTWARE: '1' };
// Generous: under ctest -j on a loaded machine a screen may take a while.
const SCREEN_TIMEOUT_MS = 20000;

const LEVEL_PROMPT = { row: 17, col: 21, visible: true };
const GUESS_PROMPT = { row: 13, col: 26, visible: true };
const PLAY_AGAIN = '       Want to play again? <y/N>';
const FAREWELL = '       Thank-you for playing Tavrin  v2.20';
const MIDNIGHT = '00:00:00.00';

function skip(reason) {
  if (process.env.TAVRIN_REQUIRE_BROWSER) {
    console.error(`cannot run: ${reason}`);
    process.exit(1);
  }
  console.log(`skipped: ${reason}`);
  process.exit(SKIPPED);
}

// The arguments after the two common ones; skips when the site or the tools
// are missing.
function setUp() {
  const [site, npm, ...rest] = process.argv.slice(2);
  if (!site || !npm) {
    console.error('usage: node SCRIPT SITE-DIR NPM-DIR [more]');
    process.exit(2);
  }
  if (site.startsWith('missing:')) skip(site.slice('missing:'.length));
  if (!fs.existsSync(path.join(site, 'index.html'))) skip(`no web site built in ${site}`);
  const engine = ENGINES[ENGINE];
  if (!engine) skip(`no browser engine ${ENGINE}`);
  for (const file of engine.files) if (!fs.existsSync(file)) skip(`${file} not installed`);
  if (ENGINE === 'webkit' && !process.env.DISPLAY) skip('no X display (run under xvfb-run)');
  const modules = path.resolve(npm, 'node_modules');
  if (!fs.existsSync(path.join(modules, engine.driver))) skip(`${engine.driver} not in ${modules}`);
  module.exports.modules = modules;
  module.exports.puppeteer = require(path.join(modules, 'puppeteer-core'));
  return { site: path.resolve(site), rest };
}

async function launch() {
  if (ENGINE === 'webkit') return launchWebKit(module.exports.modules, SOFTWARE_GL);
  if (ENGINE === 'firefox') {
    return module.exports.puppeteer.launch({ browser: 'firefox', executablePath: FIREFOX,
      headless: true, env: SOFTWARE_GL });
  }
  // The sandbox cannot start as root; elsewhere it stays on.
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  return module.exports.puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args,
  });
}

// A test's options where only `engines` can do what it checks: on the others
// it is reported skipped with `reason`.
const onlyOn = (engines, reason) =>
  (engines.includes(ENGINE) ? {} : { skip: `${ENGINE}: ${reason}` });

// The site served and a browser launched for the calling file's tests: both
// start before its first test and stop after its last, and are found as
// `rig.server` and `rig.browser` meanwhile.
function servedInABrowser(site) {
  const { before, after } = require('node:test');
  const rig = {};
  before(async () => {
    rig.server = await serve(site);
    rig.browser = await launch();
  });
  after(async () => {
    await rig.browser.close();
    await rig.server.close();
  });
  return rig;
}

// The game's page in a new tab of `browser` (or of a browser context), open
// and showing something; `query` such as "?clock=..."; `prelude`, a function
// run before the page's scripts.
async function openGame(browser, server, query = `?clock=${MIDNIGHT}`, prelude = null) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.goto(prelude ? server.withPrelude(prelude, query) : server.url(query));
  return page;
}

class Board {
  constructor(rows, cursor, waiting, ended) {
    this.rows = rows;
    this.cursor = cursor;
    this.waiting = waiting;
    this.ended = ended;
  }

  field(row, col, width) {
    return this.rows[row - 1].slice(col - 1, col - 1 + width).trim();
  }

  get hiScore() { return this.field(3, 18, 6); }
  get score() { return this.field(5, 20, 6); }
  get lastGuess() { return this.field(7, 20, 4); }
  get gameNo() { return this.field(3, 57, 2); }
  get tryNo() { return this.field(5, 56, 3); }
  get level() { return this.field(7, 66, 3); }
  get message() { return this.field(8, 8, 19); }

  row(number) { return this.rows[number - 1]; }
  shows(text) { return this.rows.some((row) => row.includes(text)); }
  at(prompt) {
    return this.cursor.row === prompt.row && this.cursor.col === prompt.col &&
      this.cursor.visible === prompt.visible;
  }
}

// A board that holds still: two readings a frame apart that agree, each with
// whether the game waits for a key and whether the page has ended its session
// with all the game wrote in the widget; nothing while it still changes. Where
// the page draws no frames (a tab out of sight), a tenth of a second stands in
// for one.
async function settledBoard(page) {
  const readings = await page.evaluate(() => new Promise((resolve) => {
    const read = () => JSON.stringify([window.tavrin.screen(), window.tavrin.cursor(),
      window.tavrin.waiting(),
      !document.getElementById('ended').hidden && window.tavrin.drawn()]);
    const first = read();
    let done = false;
    const again = () => {
      if (done) return;
      done = true;
      resolve([first, read()]);
    };
    requestAnimationFrame(() => requestAnimationFrame(again));
    setTimeout(again, 100);
  }));
  if (readings[0] !== readings[1]) return null;
  const [rows, cursor, waiting, ended] = JSON.parse(readings[0]);
  return new Board(rows, cursor, waiting, ended);
}

// The one way the browser tests read the screen: the settled board once
// `ready` holds for it, within the tests' bound; the last board seen in the
// error otherwise.
async function settled(page, ready, what) {
  const deadline = Date.now() + SCREEN_TIMEOUT_MS;
  let last = null;
  for (;;) {
    const open = await page.evaluate(() => window.tavrin !== undefined).catch(() => false);
    const reading = open ? await settledBoard(page).catch(() => null) : null;
    last = reading || last;
    if (reading && ready(reading)) return reading;
    if (Date.now() >= deadline) {
      const shown = last ? last.rows.join('\n') : '(nothing)';
      throw new Error(`timed out waiting for ${what}; the screen:\n${shown}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// The board once the game waits for a key and `ready` holds for it.
const waitFor = (page, ready, what) => settled(page, (b) => b.waiting && ready(b), what);

const waitText = (page, text, what) => waitFor(page, (b) => b.shows(text), what);

// Keys as puppeteer names them ("Enter", "Backspace") or characters.
// The tab typed in comes to the front first, as a player's would: firefox
// draws no frames in a tab out of sight and runs its timers seldom.
async function keys(page, ...names) {
  if (page.bringToFront) await page.bringToFront();
  for (const name of names) {
    if (name.length === 1) await page.keyboard.type(name);
    else await page.keyboard.press(name);
  }
}

class Player {
  constructor(page) {
    this.page = page;
  }

  async titleToBoard(key = 'n') {
    await waitText(this.page, 'Do you want instructions? <r/y/N>', 'the title screen');
    await keys(this.page, key);
    return this.atLevelPrompt();
  }

  atLevelPrompt(gameNo = null) {
    return waitFor(this.page, (b) => b.at(LEVEL_PROMPT) && (gameNo === null || b.gameNo === gameNo),
      `the level prompt of round ${gameNo || '?'}`);
  }

  async enterLevel(level) {
    const before = await this.atLevelPrompt();
    await keys(this.page, ...String(level), 'Enter');
    return waitFor(this.page, (b) => b.at(GUESS_PROMPT) && b.level === String(level) &&
      b.gameNo === before.gameNo, `the guess prompt at level ${level}`);
  }

  async guess(value, before) {
    await keys(this.page, ...String(value), 'Enter');
    const gameNo = Number(before.gameNo);
    const tryNo = Number(before.tryNo);
    return waitFor(this.page, (b) => {
      if (b.at(GUESS_PROMPT)) return b.tryNo === String(tryNo + 1) && b.lastGuess === String(value);
      if (b.at(LEVEL_PROMPT)) return b.gameNo === String(gameNo + 1);
      return b.row(17).startsWith('       Final score:');
    }, `the answer to guess ${value}`);
  }

  // Halves the range until the number is found: [tries, points, board].
  async winRound(level = 10) {
    let b = await this.enterLevel(level);
    const maxTry = Math.floor(level / 2) + 6;
    let low = 1;
    let high = 50 * level;
    for (let tries = 1; tries <= maxTry; ++tries) {
      const value = Math.floor((low + high) / 2);
      b = await this.guess(value, b);
      if (b.message === 'Right on ===') return [tries, (maxTry - tries + 1) * level, b];
      if (b.message === 'Too low <<<') low = value + 1;
      else if (b.message === 'Too High >>>') high = value - 1;
      else throw new Error(`unexpected message ${JSON.stringify(b.message)}`);
    }
    throw new Error(`not found by halving in ${maxTry} tries`);
  }

  async quitGame() {
    await keys(this.page, 'q');
    return waitFor(this.page, (b) => b.row(17).startsWith('       Final score:'),
      'the end of the game');
  }
}

// The board once the page has ended its session and offers another, all the
// game wrote shown, and `ready` holds for it.
const waitForEnd = (page, ready = () => true, what = 'the end of the session') =>
  settled(page, (b) => b.ended && ready(b), what);

module.exports = {
  ENGINE, FAREWELL, GUESS_PROMPT, LEVEL_PROMPT, MIDNIGHT, PLAY_AGAIN, SCREEN_TIMEOUT_MS,
  Player, keys, launch, onlyOn, openGame, serve, servedInABrowser, settled, setUp, skip, waitFor,
  waitForEnd, waitText,
};
