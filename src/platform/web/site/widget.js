'use strict';
// Tavrin. Copyright (c) 2026 the Tavrin developers; MIT License, in LICENSE.txt.
// The terminal widget the game is drawn on: xterm.js at the size that fits the
// viewport, its colours, the frames' lines over it, the renderer that suits
// the machine, the bell, and the screen and cursor as shown. The page has one
// widget; before it is open the screen reads blank and fit and focus do
// nothing.
window.TavrinWidget = (() => {
  const COLUMNS = 80;
  const ROWS = 25;
  const element = (id) => document.getElementById(id);

  // A short list: each family the system lacks costs a lookup at the start,
  // and the frames' lines are the page's own whatever the font.
  const FONT_FAMILY = '"DejaVu Sans Mono", Menlo, Consolas, monospace';

  // Once the next frame is drawn and the page is idle, or `patienceMs` later.
  const whenIdle = window.requestIdleCallback || ((then) => setTimeout(then, 50));
  const afterFrame = (then, patienceMs) =>
    requestAnimationFrame(() => whenIdle(then, { timeout: patienceMs }));

  let terminal = null;
  let boxLines = null;
  let cursorVisible = true;

  // The font size for the board, with the page laid out around it.
  const fittedFontSize = () =>
    TavrinLayout.arrange(element('game'), element('beside-board'), FONT_FAMILY);

  // Again whenever the visual viewport changes: a resize, a rotation, an
  // on-screen keyboard, and whenever a note comes or goes beside the board.
  function fit() {
    if (!terminal) return;
    const size = fittedFontSize();
    if (size === terminal.options.fontSize) return;
    terminal.options.fontSize = size;
    const drawn = terminal.onRender(() => {
      drawn.dispose();
      placeInputField();
    });
  }

  // The widget moves its input field (where an input method shows what is
  // typed) only with the cursor; at a new size it is put on the cursor's cell
  // at once, as the widget itself would put it.
  function placeInputField() {
    const screen = terminal.element.querySelector('.xterm-screen').getBoundingClientRect();
    const buffer = terminal.buffer.active;
    const col = Math.min(buffer.cursorX, COLUMNS - 1);
    terminal.textarea.style.left = `${col * screen.width / COLUMNS}px`;
    terminal.textarea.style.top = `${buffer.cursorY * screen.height / ROWS}px`;
  }

  // Grey on black, as the game was drawn; white where more contrast is asked;
  // where colours are forced, the system's, as on the rest of the page.
  const moreContrast = matchMedia('(prefers-contrast: more)');
  const forced = matchMedia('(forced-colors: active)');
  function colours() {
    if (forced.matches) return systemColours();
    const foreground = moreContrast.matches ? '#ffffff' : '#aaaaaa';
    return { foreground, background: '#000000' };
  }
  function theme() {
    const { foreground, background } = colours();
    return {
      background, foreground, cursor: foreground, cursorAccent: background, black: background,
      white: foreground,
    };
  }

  // The widget made and not yet open: it is made as soon as its script has
  // run, while the game may still be on its way to its first screen.
  let unopened = null;
  function make() {
    unopened = new Terminal({
      cols: COLUMNS,
      rows: ROWS,
      scrollback: 0,
      fontFamily: FONT_FAMILY,
      customGlyphs: true,
      cursorStyle: 'underline',
      cursorInactiveStyle: 'underline',
      cursorBlink: true,
      theme: theme(),
    });
    followCursorMode(unopened);
    unopened.onBell(ring);
  }

  // Opens the widget in #terminal showing `initial` (the bytes written so far)
  // and gives it (xterm.js's Terminal) to `opened`. The font size fits what
  // stands beside the board, which is then in place.
  function open(initial, opened) {
    const widget = unopened;
    unopened = null;
    // The first frame that shows the board shows all that was written, at the
    // board's fitted size: the widget parses what it is given in a task of its
    // own, which would otherwise come after that frame.
    for (const bytes of initial) widget.write(bytes);
    widget.write('', () => {
      widget.options.fontSize = fittedFontSize();
      widget.open(element('terminal'));
      terminal = widget;
      decorate(widget);
      opened(widget);
    });
  }

  // What the open widget has around it: the frames' lines, the board's
  // background, the colours that follow the system's, the fit on a resize.
  function decorate(widget) {
    // The box lines join from a frame after the first: drawn over it, they
    // would make the first one wait.
    boxLines = new TavrinBoxLines.BoxLines(widget, colours);
    afterFrame(() => {
      boxLines.enable(true);
      boxLines.draw(0, ROWS - 1);
    }, 100);
    // The widget's style sheet paints the board's background black, which
    // its theme does not change.
    const paint = () => {
      widget.element.querySelector('.xterm-viewport').style.backgroundColor =
        colours().background;
    };
    paint();
    for (const query of [moreContrast, forced]) {
      query.addEventListener('change', () => {
        widget.options.theme = theme();
        paint();
        boxLines.draw(0, ROWS - 1);
      });
    }

    window.addEventListener('resize', fit);
    window.visualViewport?.addEventListener('resize', fit);
  }

  // The widget tells no one whether its cursor is shown, so the page follows
  // the sequences that show and hide it.
  function followCursorMode(widget) {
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
  }

  // The system's text and background colours, as #rrggbb.
  function systemColours() {
    const probe = document.createElement('span');
    probe.style.cssText = 'color: CanvasText; background-color: Canvas';
    document.body.append(probe);
    const style = getComputedStyle(probe);
    const hex = (colour) => `#${(colour.match(/\d+/g) || []).slice(0, 3)
      .map((part) => Number(part).toString(16).padStart(2, '0')).join('')}`;
    const found = { foreground: hex(style.color), background: hex(style.backgroundColor) };
    probe.remove();
    return found;
  }

  let audio = null;
  function ring() {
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
  }

  // On a graphics processor WebGL draws the box characters as lines that join.
  // Drawn in software it is slower than the DOM renderer, which draws them with
  // the font, so that one stays then, and the WebGL addon is not even loaded.
  // Not every engine says so (WebKit names a GPU and gives a context even when
  // a performance caveat is refused), so a few draws are timed too.
  function drawWithWebgl() {
    const probe = document.createElement('canvas').getContext('webgl2',
      { failIfMajorPerformanceCaveat: true });
    const software = !probe || namesSoftware(probe) || TavrinGlProbe.drawsSlowly(probe);
    probe?.getExtension('WEBGL_lose_context')?.loseContext();
    element('terminal').dataset.renderer = software ? 'dom' : 'webgl';
    if (software) return;
    const script = document.createElement('script');
    script.src = 'addon-webgl.js';
    script.onload = () => {
      try {
        const webgl = new WebglAddon.WebglAddon();
        webgl.onContextLoss(() => {
          webgl.dispose();
          element('terminal').dataset.renderer = 'dom';
          boxLines.enable(true, true);
        });
        terminal.loadAddon(webgl);
        boxLines.enable(false);
      } catch {
        // The DOM renderer stays.
        element('terminal').dataset.renderer = 'dom';
      }
    };
    document.head.append(script);
  }

  function namesSoftware(context) {
    const names = context.getExtension('WEBGL_debug_renderer_info');
    const renderer =
      String(context.getParameter(names ? names.UNMASKED_RENDERER_WEBGL : context.RENDERER));
    return /SwiftShader|llvmpipe|softpipe|Software/i.test(renderer);
  }

  return {
    ROWS,
    afterFrame,
    make,
    open,
    fit,
    focus: () => terminal?.focus(),
    drawWithWebgl,
    // Calls `then` once the widget has parsed all it was given.
    afterWrites: (then) => terminal.write('', then),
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
  };
})();
