'use strict';
// Tavrin. Copyright (c) 2026 the Tavrin developers; MIT License, in LICENSE.txt.
// The page around the game: the terminal widget, the keys (the keyboard's and
// the on-screen row's), the clock and the high-score file that the game
// reaches through Module.page (page.cpp), the end of a session, the copy for
// screen readers, the offline copy of the site, and window.tavrin for tests
// and tools.
(() => {
  const COLUMNS = 80;
  const ROWS = 25;
  // Keys typed while the game does not read are kept up to this many bytes.
  const INPUT_LIMIT = 65536;
  const element = (id) => document.getElementById(id);

  // A short list: each family the system lacks costs a lookup at the start,
  // and the frames' lines are the page's own whatever the font.
  const FONT_FAMILY = '"DejaVu Sans Mono", Menlo, Consolas, monospace';

  // The game and the stored file begin to load at once, and the game starts as
  // soon as both are there, while the widget's script (deferred, so run after
  // this one) may still be read; what the game shows meanwhile waits for the
  // widget.
  const page = {};
  let fault = () => {};
  const loading = Promise.all([
    TavrinScoreStore.open(),
    createTavrin({ page, onAbort: (what) => fault(what) }),
  ]);

  // The parts that need the widget, set once it is open.
  let terminal = null;
  let reader = null;
  let fit = () => {};
  let focusTerminal = () => {};
  let settled = () => {};

  // --- what the game writes ----------------------------------------------------

  let unshown = [];
  let unparsed = 0;
  function write(bytes) {
    terminal.write(bytes, () => {
      if (--unparsed === 0 && awaitingKey) settled();
    });
  }

  function show(bytes) {
    ++unparsed;
    if (terminal) write(bytes);
    else unshown.push(bytes);
  }

  // --- keys ----------------------------------------------------------------------

  let input = [];
  let wake = null;
  let awaitingKey = false;
  let running = false;
  const encoder = new TextEncoder();

  function type(bytes) {
    for (const byte of bytes) if (input.length < INPUT_LIMIT) input.push(byte);
    if (wake) wake();
  }

  function waitForInput(timeoutMs) {
    if (input.length > 0) return Promise.resolve();
    return new Promise((resolve) => {
      let timer = 0;
      awaitingKey = true;
      if (unparsed === 0) settled();
      wake = () => {
        wake = null;
        awaitingKey = false;
        clearTimeout(timer);
        resolve();
      };
      if (timeoutMs >= 0) timer = setTimeout(wake, timeoutMs);
    });
  }

  // --- the clock --------------------------------------------------------------------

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

  // --- sessions -----------------------------------------------------------------------

  const decoder = new TextDecoder('latin1');
  let ended = false;
  let broken = false;

  fault = (reason) => {
    if (broken) return;
    broken = true;
    running = false;
    ended = false;
    element('ended').hidden = true;
    const text = reason && reason.message ? reason.message : String(reason);
    element('fault').textContent =
      `The game stopped because of an internal fault (${text}). Reload the page to play again.`;
    element('fault').hidden = false;
    fit();
  };
  window.addEventListener('error', (event) => running && fault(event.error || event.message));
  window.addEventListener('unhandledrejection', (event) => running && fault(event.reason));

  Object.assign(page, {
    show,
    waitForInput,
    inputSize: () => input.length,
    takeInput: (size) => Uint8Array.from(input.splice(0, size)),
    sleep: (milliseconds) => new Promise((done) => setTimeout(done, milliseconds)),
    clock,
    store: null,
    failed: (bytes) => {
      element('fault').textContent = `The game stopped: ${decoder.decode(bytes)}`;
      element('fault').hidden = false;
      fit();
    },
  });

  let game = null;
  function play() {
    running = true;
    ended = false;
    element('ended').hidden = true;
    element('fault').hidden = true;
    fit();
    game.ccall('tavrin_play', 'number', [], [], { async: true }).then(() => {
      running = false;
      ended = true;
      element('ended').hidden = false;
      fit();
      // Said once the widget holds the last screen.
      terminal?.write('', () => reader.update(window.tavrin.screen(),
        [element('ended').textContent.replace(/\s+/g, ' ').trim()]));
    }, fault);
  }

  function playAgain() {
    input = [];
    reader.forget();
    // A full reset, in order after what the last session wrote.
    show(encoder.encode('\x1bc'));
    play();
    focusTerminal();
  }
  element('again').addEventListener('click', playAgain);

  loading.then(([store, module]) => {
    page.store = store;
    if (!store.kept) {
      element('note').hidden = false;
      fit();
    }
    game = module;
    play();
  }, fault);

  // --- the widget ------------------------------------------------------------------------

  // Once the next frame is drawn and the page is idle, or `patienceMs` later.
  const whenIdle = window.requestIdleCallback || ((then) => setTimeout(then, 50));
  const afterFrame = (then, patienceMs) =>
    requestAnimationFrame(() => whenIdle(then, { timeout: patienceMs }));

  document.addEventListener('DOMContentLoaded', () => {
    // Grey on black, as the game was drawn; white where more contrast is asked.
    const moreContrast = matchMedia('(prefers-contrast: more), (forced-colors: active)');
    const colours = () => {
      const foreground = moreContrast.matches ? '#ffffff' : '#aaaaaa';
      return { foreground, background: '#000000' };
    };
    const theme = () => {
      const { foreground, background } = colours();
      return {
        background, foreground, cursor: foreground, cursorAccent: background, black: background,
        white: foreground,
      };
    };

    // The on-screen keys are part of the layout, so they are settled first.
    const touchKeys = element('touch-keys');
    touchKeys.hidden = !(matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0);

    // The first frame that shows the board shows it at its fitted size.
    const main = element('game');
    const side = element('beside-board');
    const widget = new Terminal({
      cols: COLUMNS,
      rows: ROWS,
      scrollback: 0,
      fontFamily: FONT_FAMILY,
      fontSize: TavrinLayout.arrange(main, side, FONT_FAMILY),
      customGlyphs: true,
      cursorStyle: 'underline',
      cursorInactiveStyle: 'underline',
      cursorBlink: true,
      theme: theme(),
    });
    widget.open(element('terminal'));
    // The box lines join from a frame after the first: drawn over it, they
    // would make the first one wait.
    const boxLines = new TavrinBoxLines.BoxLines(widget, colours);
    afterFrame(() => {
      boxLines.enable(true);
      boxLines.draw(0, ROWS - 1);
    }, 100);
    moreContrast.addEventListener('change', () => {
      widget.options.theme = theme();
      boxLines.draw(0, ROWS - 1);
    });

    // Again whenever the visual viewport changes: a resize, a rotation, an
    // on-screen keyboard, and whenever a note comes or goes beside the board.
    fit = () => {
      const size = TavrinLayout.arrange(main, side, FONT_FAMILY);
      if (size !== widget.options.fontSize) widget.options.fontSize = size;
    };
    window.addEventListener('resize', fit);
    window.visualViewport?.addEventListener('resize', fit);

    // On a graphics processor WebGL draws the box characters as lines that join.
    // Drawn in software it is slower than the DOM renderer, which draws them with
    // the font, so that one stays then, and the WebGL addon is not even loaded.
    function drawWithWebgl() {
      const probe = document.createElement('canvas').getContext('webgl2',
        { failIfMajorPerformanceCaveat: true });
      if (!probe) return;
      const names = probe.getExtension('WEBGL_debug_renderer_info');
      const renderer =
        String(probe.getParameter(names ? names.UNMASKED_RENDERER_WEBGL : probe.RENDERER));
      probe.getExtension('WEBGL_lose_context')?.loseContext();
      if (/SwiftShader|llvmpipe|softpipe|Software/i.test(renderer)) return;
      const script = document.createElement('script');
      script.src = 'addon-webgl.js';
      script.onload = () => {
        try {
          const webgl = new WebglAddon.WebglAddon();
          webgl.onContextLoss(() => {
            webgl.dispose();
            boxLines.enable(true, true);
          });
          widget.loadAddon(webgl);
          boxLines.enable(false);
        } catch {
          // The DOM renderer stays.
        }
      };
      document.head.append(script);
    }

    // The widget tells no one whether its cursor is shown, so the page follows
    // the sequences that show and hide it.
    const cursorMode = (visible) => (params) => {
      if (params.includes(25)) cursorVisible = visible;
      return false;
    };
    widget.parser.registerCsiHandler({ prefix: '?', final: 'h' }, cursorMode(true));
    widget.parser.registerCsiHandler({ prefix: '?', final: 'l' }, cursorMode(false));
    widget.parser.registerEscHandler({ final: 'c' }, () => {
      cursorVisible = true;
      return false;
    });

    let audio = null;
    widget.onBell(() => {
      try {
        audio = audio || new AudioContext();
        const tone = audio.createOscillator();
        const volume = audio.createGain();
        tone.frequency.value = 800;
        volume.gain.value = 0.1;
        tone.connect(volume).connect(audio.destination);
        tone.start();
        tone.stop(audio.currentTime + 0.12);
      } catch {
        // A page without sound still plays.
      }
    });

    // The game waits for a key with all it wrote shown. The renderer that
    // suits the machine and the offline copy wait for the first time, so that
    // they do not slow the start. The copy for screen readers follows once the
    // frame is drawn and the page is idle, so that it delays nothing drawn.
    reader = new TavrinReader.Reader(element('screen-text'), element('announcements'), ROWS);
    let started = false;
    settled = () => {
      // Only a screen the game still waits on: a key typed meanwhile makes another.
      afterFrame(() => window.tavrin.waiting() && reader.update(window.tavrin.screen()), 100);
      if (started) return;
      started = true;
      // Both take the page's thread for a while.
      afterFrame(() => {
        drawWithWebgl();
        keepOffline();
      }, 1000);
    };

    // --- keys --------------------------------------------------------------------

    widget.onData((data) => {
      if (running) type(encoder.encode(data));
      else if (data === '\r' && ended) playAgain();
    });

    // The widget sends the keys it takes as a terminal would, and cancels them, so
    // F5, Ctrl+R or Backspace reach the game instead of the browser. The page keeps
    // the keyboard on the widget from the start; its input field asks for no
    // on-screen keyboard, as the page has keys of its own.
    widget.textarea.setAttribute('inputmode', 'none');
    focusTerminal = () => widget.focus();
    window.addEventListener('focus', focusTerminal);
    document.addEventListener('pointerup', (event) => {
      if (!element('terminal').contains(event.target)) focusTerminal();
    });
    // A key that finds the keyboard elsewhere (the focus moved off the page and
    // back, say) is taken as the widget would take it, and the widget gets the
    // keyboard back. Enter and Space stay with a button that has it.
    const KEY_BYTES = { Enter: '\r', Backspace: '\x7f', Escape: '\x1b', Tab: '\t' };
    document.addEventListener('keydown', (event) => {
      if (event.target === widget.textarea || event.defaultPrevented || event.isComposing) return;
      const pressing = event.key === 'Enter' || event.key === ' ';
      if (event.target instanceof HTMLButtonElement && pressing) return;
      focusTerminal();
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      const bytes = event.key.length === 1 ? event.key : KEY_BYTES[event.key];
      if (bytes === undefined) return;
      event.preventDefault();
      widget.input(bytes);
    });

    // --- the on-screen keys ---------------------------------------------------------

    window.addEventListener('touchstart', () => {
      if (!touchKeys.hidden) return;
      touchKeys.hidden = false;
      fit();
    }, { passive: true });
    touchKeys.addEventListener('click', (event) => {
      const key = event.target.closest('button');
      if (!key) return;
      if (running) type(encoder.encode(key.dataset.key));
      else if (ended && key.dataset.key === '\r') playAgain();
    });

    focusTerminal();
    terminal = widget;
    for (const bytes of unshown) write(bytes);
    unshown = [];
  });

  // --- the offline copy ----------------------------------------------------------------

  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js').catch(() => {
      // The page plays online all the same.
    });
  }

  // --- for tests and tools -------------------------------------------------------------

  let cursorVisible = true;
  window.tavrin = Object.freeze({
    // The 25 rows as shown, 80 characters each.
    screen() {
      const rows = [];
      const buffer = terminal?.buffer.active;
      for (let row = 0; row < ROWS; ++row) {
        const line = buffer?.getLine(buffer.viewportY + row);
        rows.push((line ? line.translateToString(false, 0, COLUMNS) : '').padEnd(COLUMNS));
      }
      return rows;
    },
    // 1-based; a cursor past the end of a row stands in column 80.
    cursor() {
      const buffer = terminal?.buffer.active;
      return {
        row: (buffer?.cursorY ?? 0) + 1,
        col: Math.min(buffer?.cursorX ?? 0, COLUMNS - 1) + 1,
        visible: cursorVisible,
      };
    },
    // True while the game waits for a key with all it wrote in the widget.
    waiting() {
      return running && awaitingKey && window.tavrin.drawn();
    },
    // True when all the game wrote is in the widget.
    drawn() {
      return terminal !== null && unparsed === 0;
    },
  });
})();
