#!/usr/bin/env node
'use strict';
// The high-score file in the browser's storage: a browser that refuses
// IndexedDB still plays, with the file in memory and a note on the page; the
// lock that tabs take keeps one tab out while another holds it, a read sees
// what another tab has just stored, and a game in one tab never lowers the
// score another tab saved, with the lock or, where the browser gives none,
// without.
//
// Usage: node storage_test.js SITE-DIR NPM-DIR

const assert = require('node:assert/strict');
const { test } = require('node:test');
const web = require('./browser.js');

const { site } = web.setUp();
const rig = web.servedInABrowser(site);

// How browsers refuse: an open that fails (private windows of some), or one
// that throws (storage blocked for the site).
const REFUSALS = {
  'the open fails': () => {
    IDBFactory.prototype.open = function refused() {
      const request = {};
      setTimeout(() => {
        request.error = new DOMException('refused', 'InvalidStateError');
        if (request.onerror) request.onerror(new Event('error'));
      });
      return request;
    };
  },
  'the open throws': () => {
    IDBFactory.prototype.open = () => {
      throw new DOMException('refused', 'SecurityError');
    };
  },
  'every write fails': () => {
    IDBObjectStore.prototype.put = () => {
      throw new DOMException('refused', 'QuotaExceededError');
    };
  },
};

for (const [refusal, refuse] of Object.entries(REFUSALS)) {
  test(`with storage refused (${refusal}) the game plays and the page says the score is not kept`,
    async () => {
      const page = await web.openGame(rig.browser, rig.server, `?clock=${web.MIDNIGHT}`,
        refuse);
      const player = new web.Player(page);
      await player.titleToBoard();
      assert.equal(await page.$eval('#note', (e) => e.hidden), false);
      assert.match(await page.$eval('#note', (e) => e.textContent),
        /high score is lost\s+when the page is reloaded or closed/);
      // The note stands outside the terminal.
      assert.equal(await page.$eval('#note', (e) => e.closest('#terminal')), null);

      // A round won and Q: a new high score, kept in memory for the tab.
      const [, points] = await player.winRound(10);
      await player.enterLevel(1);
      await player.quitGame();
      await web.waitFor(page, (b) => b.row(19).includes(`new high score of ${points}`),
        'the record');
      await web.keys(page, 'y');
      const board = await player.atLevelPrompt('1');
      assert.equal(board.hiScore, String(points));

      // As the note says, a reload loses it.
      await page.reload();
      assert.equal((await new web.Player(page).titleToBoard()).hiScore, '0');
      await page.close();
    });
}

test('a store that fails ends the game with the failure\'s message, and the page offers another',
  async () => {
    // Storage that fills up at the first visit's file.
    const page = await web.openGame(rig.browser, rig.server, `?clock=${web.MIDNIGHT}`, () => {
      const put = IDBObjectStore.prototype.put;
      IDBObjectStore.prototype.put = function full(value, key) {
        if (key === 'HISCORE.DAT') throw new DOMException('full', 'QuotaExceededError');
        return put.call(this, value, key);
      };
    });
    const board =
      await web.waitText(page, 'Hit any key to return to system', 'the failure report');
    assert.ok(board.shows('Disk full'), board.rows.join('\n'));
    await web.keys(page, 'x');
    await web.waitForEnd(page);
    assert.equal(await page.$eval('#fault', (e) => e.hidden), true);
    await page.close();
  });

// The page's store, as the game uses it, in two tabs of the same origin.
async function storeTab() {
  const page = await web.openGame(rig.browser, rig.server);
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  await page.evaluate(async () => { window.store = await TavrinScoreStore.open(); });
  return page;
}

test('two tabs: the lock keeps the second out until the first lets go, which then reads the ' +
  'first one\'s line', async () => {
  const first = await storeTab();
  const second = await storeTab();
  assert.equal(await first.evaluate(() => window.store.lock()), true);

  // Held throughout: the second gives up after a short wait.
  const [refused, waited] = await second.evaluate(async () => {
    const start = performance.now();
    const got = await window.store.lock();
    return [got, performance.now() - start];
  });
  assert.equal(refused, false);
  assert.ok(waited >= 1500, `gave up after ${waited} ms`);

  // Let go while the second waits: it gets the lock only then, and its read
  // finds what the first stored under it.
  await second.evaluate(() => {
    window.locked = window.store.lock().then((got) => [got, performance.now()]);
  });
  const stored = await first.evaluate(async () => {
    const outcome = await window.store.write(new TextEncoder().encode(' 321 \r\n'));
    // Let go only once the second tab's request is queued behind this one;
    // the second gives up after its own wait, so the poll is bounded too.
    const queued = async () => (await navigator.locks.query()).pending.length > 0;
    const deadline = performance.now() + 5000;
    while (!(await queued()) && performance.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    window.store.unlock();
    return [outcome, performance.now() + performance.timeOrigin];
  });
  assert.equal(stored[0], 0);
  const [got, at, text] = await second.evaluate(async () => {
    const [locked, when] = await window.locked;
    const size = await window.store.read();
    const bytes = new TextDecoder().decode(window.store.taken().slice(0, size));
    window.store.unlock();
    return [locked, when + performance.timeOrigin, bytes];
  });
  assert.equal(got, true);
  assert.ok(at >= stored[1] - 5, 'the lock was had before the first let go');
  assert.equal(text, ' 321 \r\n');

  // And the game in a fresh tab reads it.
  const page = await web.openGame(rig.browser, rig.server);
  const board = await new web.Player(page).titleToBoard();
  assert.equal(board.hiScore, '321');
  await Promise.all([first.close(), second.close(), page.close()]);
});

test('two tabs: a lower score saved after a higher one in another tab leaves the higher',
  async () => {
    // Both start while the file holds 0, in a profile of their own.
    const context = await rig.browser.createBrowserContext();
    const high = await web.openGame(context, rig.server);
    const low = await web.openGame(context, rig.server);
    const [highPlayer, lowPlayer] = [new web.Player(high), new web.Player(low)];
    await highPlayer.titleToBoard();
    await lowPlayer.titleToBoard();

    const [, highPoints] = await highPlayer.winRound(10);
    await highPlayer.enterLevel(1);
    await highPlayer.quitGame();
    await web.waitFor(high, (b) => b.row(19).includes(`new high score of ${highPoints}`),
      'a record');

    // The other tab still shows 0 and scores less than the first one stored.
    const [, lowPoints] = await lowPlayer.winRound(1);
    assert.ok(lowPoints < highPoints);
    await lowPlayer.enterLevel(1);
    await lowPlayer.quitGame();
    const board =
      await web.waitFor(low, (b) => b.row(21).startsWith(web.PLAY_AGAIN), 'the question');
    assert.equal(board.row(19).trimEnd(),
      `       Sorry, you missed the high score by ${highPoints - lowPoints} points.`);

    const page = await web.openGame(context, rig.server);
    assert.equal((await new web.Player(page).titleToBoard()).hiScore, String(highPoints));
    await context.close();
  });

// A browser without Web Locks (a page on plain http from another address), and
// a store of the page's that waits, once told to, until it is let go.
function withoutLocks() {
  Object.defineProperty(Navigator.prototype, 'locks', { get: () => undefined });
  let store;
  Object.defineProperty(window, 'TavrinScoreStore', {
    get: () => store,
    set(made) {
      store = { open: async () => {
        const opened = await made.open();
        const write = opened.write.bind(opened);
        opened.write = async (...args) => {
          if (window.heldWrites) {
            window.writeHeld = true;
            await window.heldWrites;
          }
          return write(...args);
        };
        return opened;
      } };
    },
  });
}

test('without locks, a lower score saved after a higher one in another tab leaves the higher',
  async () => {
    const context = await rig.browser.createBrowserContext();
    const open = () => web.openGame(context, rig.server, `?clock=${web.MIDNIGHT}`,
      withoutLocks);
    const [high, low] = [await open(), await open()];
    const [highPlayer, lowPlayer] = [new web.Player(high), new web.Player(low)];
    await highPlayer.titleToBoard();
    await lowPlayer.titleToBoard();
    assert.equal(await low.evaluate(() => navigator.locks === undefined), true);

    // The lower game reads 0 and means to store its score, but the higher one
    // stores first.
    const [, lowPoints] = await lowPlayer.winRound(1);
    await lowPlayer.enterLevel(1);
    await low.evaluate(() => {
      window.heldWrites = new Promise((resolve) => { window.letGo = resolve; });
    });
    await web.keys(low, 'q');
    await low.waitForFunction(() => window.writeHeld, { timeout: web.SCREEN_TIMEOUT_MS });
    const [, highPoints] = await highPlayer.winRound(10);
    await highPlayer.enterLevel(1);
    await highPlayer.quitGame();
    await web.waitFor(high, (b) => b.row(21).startsWith(web.PLAY_AGAIN), 'the question');
    await low.evaluate(() => window.letGo());
    const board = await web.waitFor(low, (b) => b.row(21).startsWith(web.PLAY_AGAIN),
      'the question');
    assert.ok(board.row(19).includes(`new high score of ${lowPoints}`), board.row(19));

    const page = await web.openGame(context, rig.server);
    assert.equal((await new web.Player(page).titleToBoard()).hiScore, String(highPoints));

    // A reset is a store of its own, read or no read: it makes the file 0.
    const reset = await open();
    await web.waitText(reset, 'Do you want instructions? <r/y/N>', 'the title screen');
    await web.keys(reset, 'r');
    await web.waitText(reset, 'Are you sure you want to reset high-score? <y/N>', 'the question');
    await web.keys(reset, 'y');
    await web.waitFor(reset, (b) => !b.shows('Are you sure'), 'the reset');
    const after = await web.openGame(context, rig.server);
    assert.equal((await new web.Player(after).titleToBoard()).hiScore, '0');
    await context.close();
  });

test('a stored file far longer than a line is read to its first item', async () => {
  const tab = await storeTab();
  assert.equal(await tab.evaluate(() => window.store.write(
    new TextEncoder().encode(`${' '.repeat(1 << 20)}777 \r\n${'x'.repeat(1 << 20)}`))), 0);
  const page = await web.openGame(rig.browser, rig.server);
  const board = await new web.Player(page).titleToBoard();
  assert.equal(board.hiScore, '777');
  await Promise.all([tab.close(), page.close()]);
});
