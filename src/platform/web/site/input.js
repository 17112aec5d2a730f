'use strict';
// Tavrin. Copyright (c) 2026 the Tavrin developers; MIT License, in LICENSE.txt.
// The keys: the keyboard, which the widget keeps from the start, and the row
// of on-screen keys, shown where the screen is touched. Each key typed is
// handed on as the text a terminal would send for it.
window.TavrinInput = (() => {
  const element = (id) => document.getElementById(id);
  const KEY_BYTES = { Enter: '\r', Backspace: '\x7f', Escape: '\x1b', Tab: '\t' };

  // The on-screen keys are part of the layout, so they are settled before the
  // board is fitted.
  function placeTouchKeys() {
    element('touch-keys').hidden =
      !(matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0);
  }

  // Hands each key typed on `widget` (xterm.js's Terminal) or on the
  // on-screen keys to `press`; calls `fit` when the on-screen keys appear.
  function attach(widget, press, fit) {
    widget.onData(press);

    // The widget sends the keys it takes as a terminal would, and cancels them, so
    // F5, Ctrl+R or Backspace reach the game instead of the browser. The page keeps
    // the keyboard on the widget from the start; its input field asks for no
    // on-screen keyboard, as the page has keys of its own.
    widget.textarea.setAttribute('inputmode', 'none');
    const focus = () => widget.focus();
    window.addEventListener('focus', focus);
    document.addEventListener('pointerup', (event) => {
      if (!element('terminal').contains(event.target)) focus();
    });
    // A key that finds the keyboard elsewhere (the focus moved off the page and
    // back, say) is taken as the widget would take it, and the widget gets the
    // keyboard back. Enter and Space stay with a button that has it.
    document.addEventListener('keydown', (event) => {
      if (event.target === widget.textarea || event.defaultPrevented || event.isComposing) return;
      const pressing = event.key === 'Enter' || event.key === ' ';
      if (event.target instanceof HTMLButtonElement && pressing) return;
      focus();
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      const bytes = event.key.length === 1 ? event.key : KEY_BYTES[event.key];
      if (bytes === undefined) return;
      event.preventDefault();
      widget.input(bytes);
    });

    const touchKeys = element('touch-keys');
    window.addEventListener('touchstart', () => {
      if (!touchKeys.hidden) return;
      touchKeys.hidden = false;
      fit();
    }, { passive: true });
    touchKeys.addEventListener('click', (event) => {
      const key = event.target.closest('button');
      if (key) press(key.dataset.key);
    });
  }

  return { placeTouchKeys, attach };
})();
