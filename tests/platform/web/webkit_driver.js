'use strict';
// WebKitGTK for the browser tests: MiniBrowser under Xvfb, driven through
// WebKitWebDriver (classic WebDriver, which puppeteer does not speak) by
// selenium-webdriver, behind the part of puppeteer's browser and page that
// the tests use. A browser context is a session of its own, whose MiniBrowser
// keeps nothing of another's; a page is one of its windows.

const { spawn } = require('node:child_process');
const net = require('node:net');

const DRIVER = '/usr/bin/WebKitWebDriver';
const MINIBROWSER = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const STARTUP_MS = 20000;

const freePort = () => new Promise((resolve, reject) => {
  const probe = net.createServer();
  probe.on('error', reject);
  probe.listen(0, '127.0.0.1', () => {
    const { port } = probe.address();
    probe.close(() => resolve(port));
  });
});

async function untilListening(port) {
  const deadline = Date.now() + STARTUP_MS;
  for (;;) {
    const up = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => {
        socket.end();
        resolve(true);
      });
      socket.on('error', () => resolve(false));
    });
    if (up) return;
    if (Date.now() >= deadline) throw new Error(`${DRIVER} did not listen on ${port}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// Keys as puppeteer names them, as WebDriver codes them.
function keyCode(Key, name) {
  if (name.length === 1) return name;
  const named = { Backspace: Key.BACK_SPACE, Control: Key.CONTROL, Alt: Key.ALT, Shift: Key.SHIFT,
    Escape: Key.ESCAPE,
    ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN, PageDown: Key.PAGE_DOWN,
    PageUp: Key.PAGE_UP };
  const code = named[name] || Key[name.toUpperCase()];
  if (!code) throw new Error(`no WebDriver key for ${name}`);
  return code;
}

// Runs `fn` (a function or its source) with `args` in the page, awaiting what
// it gives back.
const CALL = 'const done = arguments[arguments.length - 1];' +
  'const [source, args] = [arguments[0], arguments[1]];' +
  'Promise.resolve().then(() => (0, eval)(`(${source})`)(...args))' +
  '.then((value) => done({ value: value === undefined ? null : value }),' +
  ' (error) => done({ error: String(error && error.stack || error) }));';

class Page {
  constructor(session, handle) {
    this.session = session;
    this.handle = handle;
    const keys = (codes, down) => this.act((a) => codes.reduce((chain, code) =>
      (down === undefined ? chain.keyDown(code).keyUp(code) : down ? chain.keyDown(code)
        : chain.keyUp(code)), a));
    const code = (name) => keyCode(session.Key, name);
    this.keyboard = {
      type: (text) => keys([...text]),
      press: (name) => keys([code(name)]),
      down: (name) => keys([code(name)], true),
      up: (name) => keys([code(name)], false),
    };
    this.mouse = {
      click: (x, y) => this.act((a) => a.move({ x, y, origin: 'viewport' }).click()),
    };
  }

  // One command at a time for the session, each in this page's window.
  run(command) {
    return this.session.run(async (driver) => {
      if (this.session.current !== this.handle) {
        await driver.switchTo().window(this.handle);
        this.session.current = this.handle;
      }
      return command(driver);
    });
  }

  act(build) {
    return this.run((driver) => build(driver.actions({ async: true })).perform());
  }

  on() {
    // The page's errors are not reported over classic WebDriver.
  }

  goto(url) { return this.run((driver) => driver.get(url)); }
  reload() { return this.run((driver) => driver.navigate().refresh()); }

  async evaluate(fn, ...args) {
    const result = await this.run((driver) =>
      driver.executeAsyncScript(CALL, String(fn), args));
    if (result.error) throw new Error(`in the page: ${result.error}`);
    return result.value;
  }

  $eval(selector, fn) {
    return this.evaluate(`(selector) => (${fn})(document.querySelector(selector))`, selector);
  }

  screenshot() { return this.run((driver) => driver.takeScreenshot()); }

  click(selector) {
    return this.run(async (driver) => {
      const { By } = this.session;
      await (await driver.findElement(By.css(selector))).click();
    });
  }

  async waitForFunction(fn, options = {}, ...args) {
    const deadline = Date.now() + (options.timeout || 30000);
    for (;;) {
      if (await this.evaluate(fn, ...args)) return;
      if (Date.now() >= deadline) throw new Error(`timed out waiting for ${fn}`);
      await new Promise((resolve) => setTimeout(resolve, options.polling || 20));
    }
  }

  // The window made so large that its viewport is `width` x `height`.
  setViewport({ width, height }) {
    return this.run(async (driver) => {
      const window = driver.manage().window();
      const outer = await window.getRect();
      const [innerWidth, innerHeight] =
        await driver.executeScript('return [innerWidth, innerHeight]');
      await window.setRect({ width: width + outer.width - innerWidth,
        height: height + outer.height - innerHeight });
    });
  }

  // The session's last window stays open, blank, for its next page: a session
  // ends with its last window.
  close() {
    return this.run(async (driver) => {
      const { session } = this;
      session.pages = session.pages.filter((page) => page !== this);
      if (session.pages.length > 0) {
        await driver.close();
        session.current = null;
      } else {
        await driver.get('about:blank');
        session.unused = this.handle;
      }
    });
  }
}

// One WebDriver session: a WebKitWebDriver of its own (each gives only one)
// with its MiniBrowser and that one's first window.
class Session {
  constructor(selenium, driver, driverProcess) {
    this.Key = selenium.Key;
    this.By = selenium.By;
    this.driver = driver;
    this.driverProcess = driverProcess;
    this.queue = Promise.resolve();
    this.current = null;
    this.pages = [];
    this.unused = null;
  }

  static async start(selenium, env) {
    const port = await freePort();
    const driverProcess = spawn(DRIVER, [`--port=${port}`], { stdio: 'ignore', env });
    const exited = new Promise((resolve) => driverProcess.on('exit', resolve));
    driverProcess.exited = exited;
    try {
      await untilListening(port);
      const driver = await new selenium.Builder().usingServer(`http://127.0.0.1:${port}`)
        .withCapabilities({
          browserName: 'MiniBrowser',
          'webkitgtk:browserOptions': { binary: MINIBROWSER, args: ['--automation'] },
        }).build();
      const session = new Session(selenium, driver, driverProcess);
      session.unused = await driver.getWindowHandle();
      return session;
    } catch (error) {
      driverProcess.kill();
      await exited;
      throw error;
    }
  }

  run(command) {
    const next = this.queue.then(() => command(this.driver));
    this.queue = next.catch(() => {});
    return next;
  }

  async newPage() {
    // The session's first window serves the first page.
    let handle = this.unused;
    this.unused = null;
    if (!handle) {
      handle = await this.run(async (driver) => {
        await driver.switchTo().newWindow('window');
        return driver.getWindowHandle();
      });
    }
    this.current = handle;
    const page = new Page(this, handle);
    this.pages.push(page);
    return page;
  }

  async close() {
    await this.run((driver) => driver.quit()).catch(() => {});
    this.driverProcess.kill();
    await this.driverProcess.exited;
  }
}

// A browser like puppeteer's: its pages share one session's storage, and
// each browser context is another session, which keeps nothing of another's.
// `env`, the browser's environment.
async function launchWebKit(modules, env) {
  const selenium = require(`${modules}/selenium-webdriver`);
  const sessions = [await Session.start(selenium, env)];
  const version = await sessions[0].driver.getCapabilities();
  return {
    version: () => `MiniBrowser (WebKitGTK ${version.get('browserVersion')})`,
    newPage: () => sessions[0].newPage(),
    async createBrowserContext() {
      const session = await Session.start(selenium, env);
      sessions.push(session);
      return session;
    },
    close: () => Promise.all(sessions.map((session) => session.close())),
  };
}

module.exports = { DRIVER, MINIBROWSER, launchWebKit };
