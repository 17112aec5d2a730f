'use strict';
// Tavrin. Copyright (c) 2026 the Tavrin developers; MIT License, in LICENSE.txt.
// The board for screen readers: the screen's rows as lines of text that can be
// read at any time, and, whenever the game waits for a key, what changed since
// it last waited, in reading order, through a polite live region; screens the
// game passed through without waiting (keys typed ahead) are taken too, and
// what changed on them said with the rest. The widget's own screen-reader mode
// keeps a second copy of every line and reads out each write; the game redraws
// fields in place, so what it wrote is not what changed.
window.TavrinReader = (() => {
  // The frames' lines separate fields, as runs of blanks do.
  const SEPARATORS = /[\u2500-\u257f]+| {2,}/;

  // The row's fields, each with the column where it begins.
  function fields(row) {
    const found = [];
    let col = 0;
    for (const piece of row.split(new RegExp(`(${SEPARATORS.source})`))) {
      const text = piece.trim();
      if (text && !SEPARATORS.test(piece)) found.push({ col: col + piece.indexOf(text), text });
      col += piece.length;
    }
    return found;
  }

  class Reader {
    constructor(lines, announcements, rows) {
      this.lines = [];
      for (let row = 0; row < rows; ++row) {
        const line = document.createElement('div');
        lines.append(line);
        this.lines.push(line);
      }
      this.announcements = announcements;
      this.shown = Array(rows).fill('');
      this.pending = [];
    }

    // Takes a screen the game showed: updates the lines and keeps the fields
    // that are new for the next announcement. `again`, the index of a row,
    // has that row said too when anything else changed, though it did not:
    // the same answer to another guess is news.
    take(rows, again = -1) {
      const start = this.pending.length;
      const unchanged = again >= 0 && rows[again] === this.shown[again];
      let changed = false;
      rows.forEach((row, index) => {
        if (row === this.shown[index]) return;
        changed = true;
        const before = new Set(fields(this.shown[index]).map(({ col, text }) => `${col} ${text}`));
        const now = fields(row);
        const fresh = now.filter(({ col, text }) => !before.has(`${col} ${text}`));
        this.pending.push(...fresh.map((f) => ({ index, text: f.text })));
        this.lines[index].textContent = now.map((f) => f.text).join('  ');
        this.shown[index] = row;
      });
      if (changed && unchanged) {
        const said = fields(rows[again]).map((f) => ({ index: again, text: f.text }));
        const after = this.pending.slice(start).findIndex((item) => item.index > again);
        this.pending.splice(after < 0 ? this.pending.length : start + after, 0, ...said);
      }
    }

    // Takes the screen as it is now and announces all that is new since the
    // last announcement, with `more` (a note of the page's) after it.
    update(rows, more = [], again = -1) {
      this.take(rows, again);
      const news = [...this.pending.map((item) => item.text), ...more];
      this.pending = [];
      if (news.length === 0) return;
      // New nodes each time, so that a repeated answer is read again.
      this.announcements.replaceChildren(...news.map((text) => {
        const item = document.createElement('p');
        item.textContent = text;
        return item;
      }));
    }

    // A new session starts from a cleared screen.
    forget() {
      this.shown.fill('');
      this.pending = [];
      for (const line of this.lines) line.textContent = '';
    }
  }

  return { Reader, fields };
})();
