#!/usr/bin/env node
'use strict';
// The site as an installed app: every file that a page, a script or the
// manifest names is shipped; chromium finds nothing in the way of installing
// it; after one visit the page starts and plays with the network off (the
// server answering nothing, on every engine); and a new build's worker
// replaces the old one's copy whole.
//
// Usage: node offline_test.js SITE-DIR NPM-DIR

const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const web = require('./browser.js');

const { site } = web.setUp();
const rig = web.servedInABrowser(site);

const read = (name) => fs.readFileSync(path.join(site, name), 'utf8');
// The files the service worker keeps, as it lists them.
const kept = () =>
  JSON.parse(/const FILES = (\[[^\]]*\]);/.exec(read('sw.js'))[1].replace(/'/g, '"'));

test('every file that the page, its scripts and its manifest name is shipped, and kept offline',
  () => {
    const shipped = fs.readdirSync(site);
    const named = [
      ...[...read('index.html').matchAll(/(?:src|href)="([^":]+)"/g)].map((m) => m[1]),
      ...JSON.parse(read('manifest.webmanifest')).icons.map((icon) => icon.src),
      ...shipped.filter((name) => name.endsWith('.js'))
        .flatMap((name) => [...read(name).matchAll(/sourceMappingURL=(\S+)/g)].map((m) => m[1])),
      'sw.js',
    ];
    for (const name of named) assert.ok(shipped.includes(name), `${name} is named but not shipped`);
    const expected = ['./', ...shipped.filter((name) => name !== 'sw.js')];
    assert.deepEqual([...kept()].sort(), expected.sort());
  });

async function untilControlled(page) {
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null,
    { timeout: web.SCREEN_TIMEOUT_MS, polling: 20 });
}

const CDP = web.onlyOn(['chromium'], 'installability is asked over CDP, chromium\'s');

test('chromium finds the page installable', CDP, async () => {
  // Not in a browser context of its own: those are private windows, which
  // install nothing.
  const page = await web.openGame(rig.browser, rig.server);
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  await untilControlled(page);
  const client = await page.createCDPSession();
  const { installabilityErrors } = await client.send('Page.getInstallabilityErrors');
  assert.deepEqual(installabilityErrors, []);
  const manifest = await client.send('Page.getAppManifest');
  assert.deepEqual(manifest.errors, []);
  await page.close();
});

// What the page asked the network for while it was off, beside the browser's
// own look for a newer worker (sw.js, which no copy holds), which a browser
// may make after any navigation, sooner or later.
const askedOffline = (server) => server.unanswered().filter((name) => name !== '/sw.js');

async function playAGuess(page) {
  const player = new web.Player(page);
  const board = await player.titleToBoard();
  const guessing = await player.enterLevel(2);
  const answered = await player.guess(50, guessing);
  assert.match(answered.message, /Too low|Too High|Right on/);
  return board;
}

test('after one visit the page starts and plays with the network off', async () => {
  const context = await rig.browser.createBrowserContext();
  const page = await web.openGame(context, rig.server);
  await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
  await untilControlled(page);
  rig.server.setOffline(true);
  try {
    await page.reload();
    await playAGuess(page);
    assert.deepEqual(askedOffline(rig.server), []);
  } finally {
    rig.server.setOffline(false);
  }
  await context.close();
});

test("a new build's worker replaces the old copy and the page plays from the new one", async () => {
  // The next build, as far as the worker can tell: the same files under a new name.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'tavrin-sw-'));
  const worker = path.join(folder, 'sw.js');
  fs.copyFileSync(path.join(site, 'sw.js'), worker);
  const server = await web.serve(site, { '/sw.js': worker });
  const context = await rig.browser.createBrowserContext();
  try {
    const page = await web.openGame(context, server);
    await web.waitText(page, 'Do you want instructions? <r/y/N>', 'the title screen');
    await untilControlled(page);
    const caches = () => page.evaluate(() => caches.keys());
    const [old] = await caches();
    assert.match(old, /^tavrin-[0-9.]+-[0-9a-f]+$/);

    fs.writeFileSync(worker, fs.readFileSync(worker, 'utf8').replace(old, `${old}next`));
    await page.reload();
    await page.waitForFunction((name) => caches.keys().then((names) => names.join() === name),
      { timeout: web.SCREEN_TIMEOUT_MS, polling: 50 }, `${old}next`);
    server.setOffline(true);
    await page.reload();
    await playAGuess(page);
    assert.deepEqual(askedOffline(server), []);
  } finally {
    await context.close();
    await server.close();
    fs.rmSync(folder, { recursive: true, force: true });
  }
});
