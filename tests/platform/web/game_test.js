#!/usr/bin/env node
'use strict';
// Whole games on the web page, played by reading the board: ten rounds won by
// halving, a new high score, the play-again question, Q in mid-round, the
// farewell and a new session without a reload; then a reload finds the high
// score kept.
//
// Usage: node game_test.js SITE-DIR NPM-DIR

const assert = require('node:assert/strict');
const { test } = require('node:test');
const web = require('./browser.js');

const { site } = web.setUp();
const rig = web.servedInABrowser(site);

const endLines = (board) => [board.row(17), board.row(19), board.row(21)];

test('a player who halves wins every round, sets the high score and finds it after a reload',
  async () => {
    const page = await web.openGame(rig.browser, rig.server);
    const player = new web.Player(page);
    let board = await player.titleToBoard();
    assert.equal(board.hiScore, '0');

    let total = 0;
    for (let round = 1; round <= 10; ++round) {
      board = await player.atLevelPrompt(String(round));
      assert.deepEqual([board.score, board.tryNo], [String(total), '1']);
      const [, points, after] = await player.winRound(10);
      total += points;
      assert.deepEqual([after.message, after.score], ['Right on ===', String(total)]);
    }
    board = await web.waitFor(page, (b) => b.row(21).startsWith(web.PLAY_AGAIN), 'the question');
    assert.deepEqual(endLines(board).map((line) => line.trimEnd()), [
      `       Final score:  ${total}`,
      `       You set a new high score of ${total}`,
      web.PLAY_AGAIN,
    ]);
    assert.equal(board.cursor.visible, false);

    // The next game shows the new high score; Q in mid-round ends it.
    await web.keys(page, 'y');
    board = await player.atLevelPrompt('1');
    assert.equal(board.hiScore, String(total));
    board = await player.enterLevel(2);
    board = await player.guess(1, board);
    board = await player.quitGame();
    board = await web.waitFor(page, (b) => b.row(21).startsWith(web.PLAY_AGAIN), 'the question');
    assert.deepEqual(endLines(board).map((line) => line.trimEnd()), [
      '       Final score:  0',
      `       Sorry, you missed the high score by ${total} points.`,
      web.PLAY_AGAIN,
    ]);

    // The farewell ends the session; the page keeps the screen and offers another.
    await web.keys(page, 'n');
    board =
      await web.waitForEnd(page, (b) => b.row(21).trimEnd() === web.FAREWELL, 'the farewell');
    assert.deepEqual(board.cursor, { row: 22, col: 1, visible: true });
    assert.equal(await page.evaluate(() => window.tavrin.waiting()), false);
    assert.match(await page.$eval('#ended', (e) => e.textContent), /Play again/);

    // Enter starts again without a reload, from the title screen.
    await web.keys(page, 'Enter');
    board = await player.titleToBoard();
    assert.equal(board.hiScore, String(total));
    assert.equal(await page.$eval('#ended', (e) => e.hidden), true);

    // A reload (and a new tab) finds the high score kept.
    await page.reload();
    board = await new web.Player(page).titleToBoard();
    assert.equal(board.hiScore, String(total));
    const other = await web.openGame(rig.browser, rig.server);
    board = await new web.Player(other).titleToBoard();
    assert.equal(board.hiScore, String(total));
    assert.equal(await page.$eval('#note', (e) => e.hidden), true);
    await other.close();
    await page.close();
  });

test('the play-again button starts a new session after the farewell', async () => {
  const page = await web.openGame(rig.browser, rig.server);
  const player = new web.Player(page);
  await player.titleToBoard();
  await player.enterLevel(1);
  await player.quitGame();
  await web.waitFor(page, (b) => b.row(21).startsWith(web.PLAY_AGAIN), 'the question');
  await web.keys(page, 'Enter');
  await web.waitForEnd(page);
  await page.click('#again');
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  await web.keys(page, 'y');
  await web.waitText(page, 'Hit any key to begin', 'the instructions');
  await web.keys(page, ' ');
  await player.atLevelPrompt('1');
  await page.close();
});

test('a fault in the game shows a message on the page', async () => {
  // Every import the game calls throws once the test says so: the fault
  // surfaces inside the game's code, as a trap would.
  const page = await web.openGame(rig.browser, rig.server, `?clock=${web.MIDNIGHT}`, () => {
    const breakable = (imports) => {
      for (const functions of Object.values(imports)) {
        for (const [name, call] of Object.entries(functions)) {
          if (typeof call !== 'function') continue;
          functions[name] = (...args) => {
            if (window.breakTheGame) throw new Error('injected fault');
            return call(...args);
          };
        }
      }
      return imports;
    };
    const instantiate = WebAssembly.instantiate;
    const instantiateStreaming = WebAssembly.instantiateStreaming;
    WebAssembly.instantiate = (source, imports) => instantiate(source, breakable(imports));
    WebAssembly.instantiateStreaming = (source, imports) =>
      instantiateStreaming(source, breakable(imports));
  });
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  await page.evaluate(() => { window.breakTheGame = true; });
  await web.keys(page, 'y');
  await page.waitForFunction(() => !document.getElementById('fault').hidden, { timeout: 10000 });
  assert.match(await page.$eval('#fault', (e) => e.textContent),
    /internal fault \(.*injected fault.*\)\. Reload the page/);
  assert.equal(await page.evaluate(() => window.tavrin.waiting()), false);
  await page.close();
});
