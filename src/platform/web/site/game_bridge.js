'use strict';
// Tavrin. Copyright (c) 2026 the Tavrin developers; MIT License, in LICENSE.txt.
// The game's side of the page: Module.page, through which the game (page.cpp)
// shows its screens, waits for keys and takes them, reads the clock and the
// high-score file and reports a failure; and the sessions, each played to its
// end or stopped by a fault, and played again. What the game shows goes to the
// view that the page attaches once the widget is open, and waits for it until
// then.
window.TavrinGameBridge = (() => {
  // Keys typed while the game does not read are kept up to this many bytes.
  const INPUT_LIMIT = 65536;
  const element = (id) => document.getElementById(id);
  const encoder = new TextEncoder();
  const decoder = new TextDecoder('latin1');

  // Hundredths of a second since midnight. A test may fix the time with
  // ?clock=HH:MM:SS.hh, so that the game draws the same secrets every time.
  function clock() {
    const fixed = /^(\d\d):(\d\d):(\d\d)\.(\d\d)$/.exec(
      new URLSearchParams(location.search).get('clock') || '');
    if (fixed) {
      const [hours, minutes, seconds, hundredths] = fixed.slice(1).map(Number);
      return ((hours * 60 + minutes) * 60 + seconds) * 100 + hundredths;
    }
    const now = new Date();
    return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 100 +
      Math.floor(now.getMilliseconds() / 10);
  }

  // Starts loading the game and the stored file at once, and the game as soon
  // as its code is there.
  function start() {
    // What the widget shows, once attached: write(bytes, done), fit(), focus(),
    // settled() when the game waits for a key with all it wrote shown,
    // taking(bytes) when the game takes a key, after all it wrote before it,
    // ended(note) when a session has ended, forget() before another starts.
    let view = null;
    let unshown = [];
    let unparsed = 0;
    // The keys typed and not yet taken, each as its bytes. The game takes one
    // at a time, so that the page sees each screen it passes through.
    let input = [];
    let inputBytes = 0;
    let wake = null;
    let awaitingKey = false;
    let running = false;
    let ended = false;
    let broken = false;
    let game = null;
    // Settles once the game first waits for a key or stops: its first screen
    // is then complete.
    let firstScreenDone;
    const firstScreen = new Promise((resolve) => { firstScreenDone = resolve; });

    const drawn = () => view !== null && unparsed === 0;
    const settleIfDrawn = () => {
      if (awaitingKey && drawn()) view.settled();
    };

    function write(bytes) {
      view.write(bytes, () => {
        --unparsed;
        settleIfDrawn();
      });
    }

    function show(bytes) {
      ++unparsed;
      if (view) write(bytes);
      else unshown.push(bytes);
    }

    function type(bytes) {
      const kept = bytes.subarray(0, INPUT_LIMIT - inputBytes);
      if (kept.length > 0) {
        input.push(kept);
        inputBytes += kept.length;
      }
      if (wake) wake();
    }

    function takeKey() {
      const key = input.shift();
      inputBytes -= key.length;
      view?.taking(key);
      return key;
    }

    function waitForInput(timeoutMs) {
      if (input.length > 0) return Promise.resolve();
      return new Promise((resolve) => {
        let timer = 0;
        awaitingKey = true;
        firstScreenDone();
        settleIfDrawn();
        wake = () => {
          wake = null;
          awaitingKey = false;
          clearTimeout(timer);
          resolve();
        };
        if (timeoutMs >= 0) timer = setTimeout(wake, timeoutMs);
      });
    }

    function fault(reason) {
      if (broken) return;
      firstScreenDone();
      broken = true;
      running = false;
      ended = false;
      element('ended').hidden = true;
      const text = reason && reason.message ? reason.message : String(reason);
      element('fault').textContent =
        `The game stopped because of an internal fault (${text}). Reload the page to play again.`;
      element('fault').hidden = false;
      view?.fit();
    }
    window.addEventListener('error', (event) => running && fault(event.error || event.message));
    window.addEventListener('unhandledrejection', (event) => running && fault(event.reason));

    // The stored file, once open. The game starts as soon as its code is
    // there, and waits for the file at its first use of it: what it does
    // before (most of its start) is done meanwhile.
    let store = null;
    const storeOpen = TavrinScoreStore.open().then((opened) => {
      store = opened;
      if (!store.kept) {
        element('note').hidden = false;
        view?.fit();
      }
    });
    const whenOpen = (use) => async (...args) => {
      await storeOpen;
      return use(...args);
    };

    const page = {
      show,
      waitForInput,
      inputSize: () => (input.length > 0 ? input[0].length : 0),
      takeInput: takeKey,
      sleep: (milliseconds) => new Promise((done) => setTimeout(done, milliseconds)),
      clock,
      // taken() comes after a read and unlock() after a lock, with the file open.
      store: {
        read: whenOpen(() => store.read()),
        taken: () => store.taken(),
        lock: whenOpen(() => store.lock()),
        unlock: () => store.unlock(),
        write: whenOpen((bytes, onlyIfUnchanged) => store.write(bytes, onlyIfUnchanged)),
      },
      failed: (bytes) => {
        element('fault').textContent = `The game stopped: ${decoder.decode(bytes)}`;
        element('fault').hidden = false;
        view?.fit();
      },
    };

    function play() {
      running = true;
      ended = false;
      element('ended').hidden = true;
      element('fault').hidden = true;
      view?.fit();
      game.ccall('tavrin_play', 'number', [], [], { async: true }).then(() => {
        firstScreenDone();
        running = false;
        ended = true;
        element('ended').hidden = false;
        view?.fit();
        view?.ended(element('ended').textContent.replace(/\s+/g, ' ').trim());
      }, fault);
    }

    function playAgain() {
      input = [];
      inputBytes = 0;
      view?.forget();
      // A full reset, in order after what the last session wrote.
      show(encoder.encode('\x1bc'));
      play();
      view?.focus();
    }
    element('again').addEventListener('click', playAgain);

    createTavrin({ page, onAbort: fault }).then((module) => {
      game = module;
      play();
    }, fault);

    return {
      firstScreen,
      // What the game wrote before a view was attached, handed over once: the
      // widget shows it from its first frame.
      takeUnshown() {
        const bytes = unshown;
        unshown = [];
        unparsed -= bytes.length;
        return bytes;
      },
      // Shows what the game wrote so far and was not taken on `shown`, and all
      // it writes later.
      attach(shown) {
        view = shown;
        for (const bytes of unshown) write(bytes);
        unshown = [];
        settleIfDrawn();
      },
      // A key typed: the game takes it while it plays; Enter after the end
      // plays again.
      press(text) {
        if (running) type(encoder.encode(text));
        else if (text === '\r' && ended) playAgain();
      },
      // True while the game waits for a key with all it wrote in the widget.
      waiting: () => running && awaitingKey && drawn(),
      // True when all the game wrote is in the widget.
      drawn,
    };
  }

  return { start };
})();
