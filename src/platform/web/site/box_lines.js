'use strict';
// Tavrin. Copyright (c) 2026 the Tavrin developers; MIT License, in LICENSE.txt.
// The box-drawing cells of the board, drawn on a canvas over the widget's DOM
// renderer. That renderer draws them with the font, whose lines end at the
// font's own box, not at the cell's: at most sizes a frame's sides show a gap
// at every row. Here each line runs to the cell's edges in whole device
// pixels, so neighbours join at any size.
window.TavrinBoxLines = (() => {
  // The strokes from the cell's middle: up, right, down, left.
  const STROKES = {
    '\u2502': [1, 0, 1, 0], // │
    '\u2500': [0, 1, 0, 1], // ─
    '\u250c': [0, 1, 1, 0], // ┌
    '\u2510': [0, 0, 1, 1], // ┐
    '\u2514': [1, 1, 0, 0], // └
    '\u2518': [1, 0, 0, 1], // ┘
    '\u251c': [1, 1, 1, 0], // ├
    '\u2524': [1, 0, 1, 1], // ┤
    '\u252c': [0, 1, 1, 1], // ┬
    '\u2534': [1, 1, 0, 1], // ┴
    '\u253c': [1, 1, 1, 1], // ┼
  };

  class BoxLines {
    constructor(terminal, colours) {
      this.terminal = terminal;
      this.colours = colours;
      this.canvas = document.createElement('canvas');
      this.canvas.className = 'tavrin-box-lines';
      this.canvas.setAttribute('aria-hidden', 'true');
      Object.assign(this.canvas.style, { position: 'absolute', left: '0', top: '0', zIndex: '1',
        pointerEvents: 'none' });
      this.context = this.canvas.getContext('2d');
      this.enabled = false;
      terminal.onRender(({ start, end }) => this.draw(start, end));
    }

    // Drawn while the DOM renderer draws; a renderer that joins the lines
    // itself (WebGL) needs none. The widget's next frame draws them: after
    // `redraw`, all its rows.
    enable(on, redraw = false) {
      this.enabled = on;
      if (!on) {
        this.canvas.remove();
        return;
      }
      this.terminal.element.querySelector('.xterm-screen').append(this.canvas);
      if (redraw) this.terminal.refresh(0, this.terminal.rows - 1);
    }

    // Draws rows `start` to `end` afresh, and all of them once the size changed.
    draw(start, end) {
      if (!this.enabled) return;
      const screen = this.canvas.parentElement;
      const dpr = window.devicePixelRatio || 1;
      const cssWidth = parseFloat(screen.style.width) || screen.offsetWidth;
      const cssHeight = parseFloat(screen.style.height) || screen.offsetHeight;
      const width = Math.round(cssWidth * dpr);
      const height = Math.round(cssHeight * dpr);
      if (this.canvas.width !== width || this.canvas.height !== height) {
        this.canvas.width = width;
        this.canvas.height = height;
        this.canvas.style.width = `${cssWidth}px`;
        this.canvas.style.height = `${cssHeight}px`;
        [start, end] = [0, this.terminal.rows - 1];
      }
      const { cols, rows } = this.terminal;
      const x = (col) => Math.round(col * width / cols);
      const y = (row) => Math.round(row * height / rows);
      const thickness = Math.max(1, Math.round(height / rows / 14));
      const { foreground, background } = this.colours();
      const context = this.context;
      const buffer = this.terminal.buffer.active;
      for (let row = start; row <= end; ++row) {
        const top = y(row);
        const bottom = y(row + 1);
        context.clearRect(0, top, width, bottom - top);
        const line = buffer.getLine(buffer.viewportY + row);
        if (!line) continue;
        const text = line.translateToString(false, 0, cols);
        const middleY = top + Math.floor((bottom - top - thickness) / 2);
        for (let col = 0; col < text.length; ++col) {
          const strokes = STROKES[text[col]];
          if (!strokes) continue;
          const left = x(col);
          const right = x(col + 1);
          const middleX = left + Math.floor((right - left - thickness) / 2);
          context.fillStyle = background;
          context.fillRect(left, top, right - left, bottom - top);
          context.fillStyle = foreground;
          const [up, across, down, back] = strokes;
          if (up) context.fillRect(middleX, top, thickness, middleY + thickness - top);
          if (down) context.fillRect(middleX, middleY, thickness, bottom - middleY);
          if (back) context.fillRect(left, middleY, middleX + thickness - left, thickness);
          if (across) context.fillRect(middleX, middleY, right - middleX, thickness);
        }
      }
    }
  }

  return { BoxLines };
})();
