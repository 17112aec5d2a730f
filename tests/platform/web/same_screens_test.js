#!/usr/bin/env node
'use strict';
// The web page and the terminal build show the same screens for the same keys
// with the same frozen time of day: the terminal build runs in a private tmux
// pane of 80 x 25, and after every key the page's screen and cursor, once it
// waits again, must show in the pane too.
//
// Usage: node same_screens_test.js SITE-DIR NPM-DIR TAVRIN-WITH-CLOCK-AT-MIDNIGHT

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test, before, after } = require('node:test');
const web = require('./browser.js');

const { site, rest: [terminalGame] } = web.setUp();
if (!terminalGame || terminalGame.startsWith('missing:')) {
  web.skip((terminalGame || 'missing:no terminal build given').slice('missing:'.length));
}
try {
  execFileSync('tmux', ['-V'], { stdio: 'ignore' });
} catch {
  web.skip('tmux not installed');
}

// A tmux server of its own, with one pane running the terminal build.
class Pane {
  constructor(command, cwd) {
    this.socket = `tavrin-web-${process.pid}`;
    // A shell keeps the pane, and its cursor as the game left it, once the
    // game has ended; it goes with the server.
    this.tmux('-f', '/dev/null', 'start-server', ';',
      'set-option', '-g', 'status', 'off', ';',
      'new-session', '-d', '-x', '80', '-y', '25', '-c', cwd,
      `env LANG=C.UTF-8 LC_ALL=C.UTF-8 '${command}'; exec sleep 3600`);
  }

  tmux(...args) {
    return execFileSync('tmux', ['-L', this.socket, ...args], {
      encoding: 'utf8',
      env: { ...process.env, LANG: 'C.UTF-8', LC_ALL: 'C.UTF-8', TMUX: '' },
    });
  }

  keys(...names) {
    for (const name of names) {
      if (name.length === 1) this.tmux('send-keys', '-l', name);
      else this.tmux('send-keys', { Enter: 'Enter', Backspace: 'BSpace' }[name]);
    }
  }

  rows() {
    return this.tmux('capture-pane', '-p').split('\n').slice(0, 25).map((row) => row.trimEnd());
  }

  cursor() {
    const [col, row, visible] = this.tmux('display-message', '-p',
      '#{cursor_x} #{cursor_y} #{cursor_flag}').trim().split(' ');
    return { row: Number(row) + 1, col: Number(col) + 1, visible: visible === '1' };
  }

  close() {
    try {
      this.tmux('kill-server');
    } catch {
      // Already gone.
    }
  }
}

let server;
let browser;
let directory;
let pane;

before(async () => {
  server = await web.serve(site);
  browser = await web.launch();
  directory = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrin-web-'));
  pane = new Pane(path.resolve(terminalGame), directory);
});

after(async () => {
  pane.close();
  fs.rmSync(directory, { recursive: true, force: true });
  await browser.close();
  await server.close();
});

// The instructions, a few rounds with wrong guesses, Backspace, keys out of
// range, a round lost, a new high score, Q in mid-round, the farewell.
const SESSION = [
  'y', ' ',
  '1', '2', 'Enter', '1', '0', 'Enter',
  '2', '5', 'Enter', '3', '8', 'Enter', '4', '4', 'Backspace', '3', 'Enter', '9', '9', '9', 'Enter',
  '1', 'Enter', '7', 'Enter', '3', 'Enter', '5', 'Enter', '1', 'Enter', '2', 'Enter', '4', 'Enter',
  '6', 'Enter', '8', 'Enter', 'q', 'y',
  '2', 'Enter', '5', '0', 'Enter', 'q', 'n',
];

test('every screen of a session on the page shows in the terminal build too', async () => {
  const page = await web.openGame(browser, server);
  const expectSame = async (step) => {
    const webBoard = step === SESSION.length
      ? await web.waitForEnd(page)
      : await web.waitFor(page, () => true, `the screen after step ${step}`);
    const webRows = webBoard.rows.map((row) => row.trimEnd());
    const deadline = Date.now() + web.SCREEN_TIMEOUT_MS;
    let rows;
    let cursor;
    for (;;) {
      rows = pane.rows();
      cursor = pane.cursor();
      if (JSON.stringify(rows) === JSON.stringify(webRows) &&
          JSON.stringify(cursor) === JSON.stringify(webBoard.cursor)) return;
      if (Date.now() >= deadline) break;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.deepEqual({ rows, cursor }, { rows: webRows, cursor: webBoard.cursor },
      `after step ${step} (${JSON.stringify(SESSION[step - 1])})`);
  };
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  await expectSame(0);
  for (let step = 1; step <= SESSION.length; ++step) {
    const key = SESSION[step - 1];
    await web.keys(page, key);
    pane.keys(key);
    await expectSame(step);
  }
  await page.close();
});
