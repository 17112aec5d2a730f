'use strict';
// Tavrin. Copyright (c) 2026 the Tavrin developers; MIT License, in LICENSE.txt.
// The board's size and place: the font size at which the widget's 80 x 25
// cells fill what the visual viewport leaves, with whatever stands beside the
// board (the on-screen keys, the notes) below it or to its right, whichever
// gives the larger cells. The widget sizes its cells from the font as
// measured on a canvas, so the page measures the same way and can choose the
// size before the widget is first drawn.
window.TavrinLayout = (() => {
  const COLUMNS = 80;
  const ROWS = 25;
  // main's padding and gap in tavrin.css.
  const PADDING = 8;
  const GAP = 8;
  // Font sizes are tried in these steps; below the smallest nothing is legible.
  const STEP = 0.25;
  const SMALLEST = 3;
  // Turning the phone is suggested only where it makes the cells this much wider.
  const TURNED_GAIN = 1.5;
  // The width of what stands beside the board (tavrin.css).
  const SIDE_WIDTH = 216;

  const measuring = (() => {
    try {
      return new OffscreenCanvas(1, 1).getContext('2d');
    } catch {
      return document.createElement('canvas').getContext('2d');
    }
  })();

  // The widget's own arithmetic (its DOM renderer): a cell as wide as the
  // font's "W" and as tall as its font box, rounded up to whole device pixels.
  // Measured once for each size, as a fit tries the same few again and again.
  const measured = new Map();
  function gridSize(fontSize, fontFamily) {
    const key = `${fontSize} ${fontFamily} ${window.devicePixelRatio}`;
    if (!measured.has(key)) measured.set(key, measure(fontSize, fontFamily));
    return measured.get(key);
  }

  function measure(fontSize, fontFamily) {
    measuring.font = `${fontSize}px ${fontFamily}`;
    const metrics = measuring.measureText('W');
    const dpr = window.devicePixelRatio || 1;
    const fontHeight = metrics.fontBoundingBoxAscent + metrics.fontBoundingBoxDescent;
    const cellHeight = Math.ceil(fontHeight * dpr);
    return {
      width: Math.round(metrics.width * dpr * COLUMNS / dpr),
      height: Math.round(cellHeight * ROWS / dpr),
    };
  }

  // The largest font size whose grid fits `width` x `height`.
  function fontSizeFor(width, height, fontFamily) {
    const unit = gridSize(100, fontFamily);
    let size = Math.floor(Math.min(width / unit.width, height / unit.height) * 100 / STEP) * STEP;
    for (; size > SMALLEST; size -= STEP) {
      const grid = gridSize(size, fontFamily);
      if (grid.width <= width && grid.height <= height) break;
    }
    return Math.max(SMALLEST, size);
  }

  function viewport() {
    const view = window.visualViewport;
    // Zoomed in by a pinch, the visual viewport is a part of the page; the
    // board keeps the size of the whole.
    if (view) return { width: view.width * view.scale, height: view.height * view.scale };
    return { width: document.documentElement.clientWidth, height: window.innerHeight };
  }

  // Lays the page out and gives the font size for the board; `main` holds
  // the widget's element and `side`, what goes beside the board.
  function arrange(main, side, fontFamily) {
    const view = viewport();
    const width = view.width - 2 * PADDING;
    const height = view.height - 2 * PADDING;
    const hint = document.getElementById('turn-hint');
    const keysShown = !document.getElementById('touch-keys').hidden;
    const upright = keysShown && view.height > view.width;
    // Turned, the keys would stand beside the board.
    const cell = (across, down) =>
      gridSize(fontSizeFor(across, down, fontFamily), fontFamily).width;
    hint.hidden = !(upright &&
      cell(height - SIDE_WIDTH - GAP, width) >= TURNED_GAIN * cell(width, height));
    // Beside the board only where there is something to put there and the
    // screen is wider than tall; each arrangement tried costs a layout.
    const used = [...side.children].some((child) => !child.hidden);
    const layouts = used && view.width > view.height ? ['below', 'beside'] : ['below'];
    let best = null;
    for (const layout of layouts) {
      main.dataset.layout = layout;
      const across = layout === 'beside' && used ? side.offsetWidth + GAP : 0;
      const down = layout === 'below' && used ? side.offsetHeight + GAP : 0;
      if (layout === 'beside' && side.offsetHeight > height) continue;
      const size = fontSizeFor(width - across, height - down, fontFamily);
      if (!best || size > best.size) best = { layout, size };
    }
    main.dataset.layout = best.layout;
    return best.size;
  }

  return { arrange, viewport, COLUMNS, ROWS };
})();
