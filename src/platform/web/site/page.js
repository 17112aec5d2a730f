'use strict';
// Tavrin. Copyright (c) 2026 the Tavrin developers; MIT License, in LICENSE.txt.
// The page put together: the game (game_bridge.js) started at once, the widget
// (widget.js) and the keys (input.js) once the document is read and the game's
// first screen is complete, the copy for screen readers, the offline copy of
// the site, and window.tavrin for tests and tools.
(() => {
  const element = (id) => document.getElementById(id);
  // The board's line of answers, and the row where a guess is typed (from 1).
  const ANSWER_ROW = 8;
  const GUESS_ROW = 13;

  // The game and the stored file begin to load at once, and the game starts as
  // soon as its code is there, while the widget's script (deferred, so run
  // after this one) may still be read; what the game shows meanwhile waits for
  // the widget.
  const session = TavrinGameBridge.start();

  document.addEventListener('DOMContentLoaded', () => {
    TavrinInput.placeTouchKeys();
    // The board appears with the game's first screen on it (before it, it
    // would be as black as the page).
    TavrinWidget.make();
    session.firstScreen.then(() => TavrinWidget.open(session.takeUnshown(), attach));
  });

  // Everything that takes the open widget: the keys, the copy for screen
  // readers, and the game's view.
  function attach(widget) {
    // The game waits for a key with all it wrote shown. The renderer that
    // suits the machine and the offline copy wait for the first time, so that
    // they do not slow the start. The copy for screen readers follows once the
    // frame is drawn and the page is idle, so that it delays nothing drawn.
    const reader =
      new TavrinReader.Reader(element('screen-text'), element('announcements'), TavrinWidget.ROWS);
    // Enter on a guess answers it: the answer is said with what the guess
    // changed, even where it is the same answer as the last guess's.
    let answered = false;
    const again = () => (answered ? ANSWER_ROW - 1 : -1);
    const taking = (key) => TavrinWidget.afterWrites(() => {
      reader.take(TavrinWidget.screen(), again());
      answered = key.length === 1 && key[0] === 13 && TavrinWidget.cursor().row === GUESS_ROW;
    });
    let started = false;
    const settled = () => {
      // Only a screen the game still waits on: a key typed meanwhile makes another.
      TavrinWidget.afterFrame(
        () => session.waiting() && reader.update(TavrinWidget.screen(), [], again()), 100);
      if (started) return;
      started = true;
      // Both take the page's thread for a while.
      TavrinWidget.afterFrame(() => {
        TavrinWidget.drawWithWebgl();
        keepOffline();
      }, 1000);
    };

    TavrinInput.attach(widget, session.press, TavrinWidget.fit);
    // Giving the widget the keyboard lays the page out again, which would
    // delay the first frame; a key typed before reaches the game all the same.
    TavrinWidget.afterFrame(TavrinWidget.focus, 100);
    session.attach({
      write: (bytes, done) => widget.write(bytes, done),
      fit: TavrinWidget.fit,
      focus: TavrinWidget.focus,
      settled,
      taking,
      // Said once the widget holds the last screen.
      ended: (note) => TavrinWidget.afterWrites(() => reader.update(TavrinWidget.screen(), [note])),
      forget: () => {
        answered = false;
        reader.forget();
      },
    });
  }

  function keepOffline() {
    if (!('serviceWorker' in navigator)) return;
    navigator.serviceWorker.register('sw.js').catch(() => {
      // The page plays online all the same.
    });
  }

  window.tavrin = Object.freeze({
    screen: TavrinWidget.screen,
    cursor: TavrinWidget.cursor,
    waiting: session.waiting,
    drawn: session.drawn,
  });
})();
