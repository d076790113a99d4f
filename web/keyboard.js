// The page's own instrument controls: an on-screen keyboard from C2 (one
// octave and its top C on a narrow screen, two on a wide one) that plays as
// a MIDI keyboard's keys do (the newest key held sounds, and letting it go
// returns to the one held before), the computer keys that play its first
// octave, and large buttons for B, hold and the arpeggiator's mode, which
// act as the console's buttons. Fingers, pens and the mouse alike, several
// at once: one may hold a key while another turns a knob on the panel.
'use strict';

(() => {
  const LOWEST_KEY = 36;  // MIDI key C2, which the synth plays as its note 24 (65.41 Hz)
  const BLACK = [false, true, false, true, false, false, true, false, true, false, true, false];
  const NAMES = ['C', 'C#', 'D', 'D#', 'E', 'F', 'F#', 'G', 'G#', 'A', 'A#', 'B'];
  // Computer keys by their place on the keyboard (KeyboardEvent.code), for
  // the first octave: the white keys on the home row from S to K, the black
  // ones on the digit row between them. None of them is one of the console's
  // keys (the arrows, the keypad, Return, Backspace, l, r, a, b, Space, x, y,
  // +, = and -), which the usual piano rows would take (x and b, r and y).
  const COMPUTER_KEYS = ['KeyS', 'Digit3', 'KeyD', 'Digit4', 'KeyF', 'KeyG', 'Digit6', 'KeyH', 'Digit7', 'KeyJ',
    'Digit8', 'KeyK'];
  const COMPUTER_LABELS = ['S', '3', 'D', '4', 'F', 'G', '6', 'H', '7', 'J', '8', 'K'];
  const TWO_OCTAVES_WIDTH = 15 * 30;  // 15 white keys of at least 30 px
  const BUTTON = { B: 13, X: 14, VOLUME_DOWN: 17 };

  const keyboard = document.getElementById('keyboard');
  const holdButton = document.getElementById('play-hold');
  const arpMode = document.getElementById('play-arp-mode');
  const labels = COMPUTER_LABELS.slice();

  function running() {
    return window.synthPage && window.synthPage.running() && typeof Module._synthKeyboardKey === 'function';
  }

  // --- the keys ---

  const holders = new Map();  // MIDI key -> how many pointers and computer keys hold it
  let keys = [];              // the key elements, by MIDI key - LOWEST_KEY
  let octaves = 0;

  function press(key) {
    const n = holders.get(key) || 0;
    holders.set(key, n + 1);
    if (n > 0) return;
    keys[key - LOWEST_KEY]?.classList.add('down');
    if (running()) Module._synthKeyboardKey(key, 1);
  }

  function release(key) {
    const n = holders.get(key) || 0;
    if (n === 0) return;
    if (n > 1) {
      holders.set(key, n - 1);
      return;
    }
    holders.delete(key);
    keys[key - LOWEST_KEY]?.classList.remove('down');
    if (running()) Module._synthKeyboardKey(key, 0);
  }

  function build(count) {
    if (count === octaves) return;
    octaves = count;
    releaseAll();
    keyboard.textContent = '';
    keys = [];
    const last = LOWEST_KEY + 12 * count;  // and its top C
    const whites = [];
    for (let key = LOWEST_KEY; key <= last; ++key) if (!BLACK[key % 12]) whites.push(key);
    let white = 0;
    for (let key = LOWEST_KEY; key <= last; ++key) {
      const pitch = key % 12, black = BLACK[pitch];
      const element = document.createElement('div');
      element.className = black ? 'key black' : 'key white';
      element.dataset.key = String(key);
      const octave = Math.floor(key / 12) - 1;
      element.setAttribute('aria-label', NAMES[pitch] + octave);
      const label = document.createElement('span');
      label.className = 'label';
      const computer = key - LOWEST_KEY < 12 ? labels[key - LOWEST_KEY] : '';
      if (pitch === 0) label.appendChild(document.createElement('b')).textContent = 'C' + octave;
      if (computer) label.appendChild(document.createElement('kbd')).textContent = computer;
      element.appendChild(label);
      if (black) {
        // Across the line between the white keys below and above it.
        element.style.left = 'calc(' + (100 * white) / whites.length + '% - var(--black-width) / 2)';
      } else {
        ++white;
      }
      keyboard.appendChild(element);
      keys.push(element);
    }
    keyboard.style.setProperty('--white-keys', String(whites.length));
  }

  function fit() {
    build(keyboard.clientWidth >= TWO_OCTAVES_WIDTH ? 2 : 1);
  }

  // Pointers on the keys: each holds the key under it, and sliding onto
  // another key moves to that one.
  const pointerKeys = new Map();  // pointerId -> MIDI key

  function keyAt(event) {
    const element = document.elementFromPoint(event.clientX, event.clientY);
    const key = element && element.closest('.key');
    return key && keyboard.contains(key) ? Number(key.dataset.key) : -1;
  }

  function pointerTo(event, key) {
    const held = pointerKeys.has(event.pointerId) ? pointerKeys.get(event.pointerId) : -1;
    if (key === held) return;
    if (held >= 0) release(held);
    if (key >= 0) {
      press(key);
      pointerKeys.set(event.pointerId, key);
    } else {
      pointerKeys.delete(event.pointerId);
    }
  }

  function pointerGone(event) {
    if (!pointerKeys.has(event.pointerId)) return;
    release(pointerKeys.get(event.pointerId));
    pointerKeys.delete(event.pointerId);
  }

  keyboard.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    keyboard.setPointerCapture(event.pointerId);
    pointerTo(event, keyAt(event));
  });
  keyboard.addEventListener('pointermove', (event) => {
    if (pointerKeys.has(event.pointerId)) pointerTo(event, keyAt(event));
  });
  for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) keyboard.addEventListener(type, pointerGone);

  // Computer keys.
  const computerKeys = new Set();  // codes held

  function typing(event) {
    const target = event.target;
    return target && (target.tagName === 'INPUT' || target.tagName === 'SELECT' || target.tagName === 'TEXTAREA');
  }

  document.addEventListener('keydown', (event) => {
    const index = COMPUTER_KEYS.indexOf(event.code);
    if (index < 0 || event.repeat || event.ctrlKey || event.metaKey || event.altKey || typing(event)) return;
    if (computerKeys.has(event.code)) return;
    computerKeys.add(event.code);
    press(LOWEST_KEY + index);
  });
  document.addEventListener('keyup', (event) => {
    if (!computerKeys.delete(event.code)) return;
    release(LOWEST_KEY + COMPUTER_KEYS.indexOf(event.code));
  });

  function releaseAll() {
    for (const key of Array.from(holders.keys())) {
      holders.set(key, 1);
      release(key);
    }
    pointerKeys.clear();
    computerKeys.clear();
  }
  // A key let go while the page had no focus never says so.
  window.addEventListener('blur', releaseAll);

  // Where the browser knows the keyboard's layout, the keys are labelled
  // with what they type.
  if (navigator.keyboard && navigator.keyboard.getLayoutMap) {
    navigator.keyboard.getLayoutMap().then((map) => {
      COMPUTER_KEYS.forEach((code, i) => {
        const typed = map.get(code);
        if (typed) labels[i] = typed.toUpperCase();
      });
      const count = octaves;
      octaves = 0;
      build(count);
    }, () => {});
  }

  // --- the buttons: B held plays both voices, hold and the arpeggiator's
  // mode step on their release, as the console's buttons do ---

  for (const element of document.querySelectorAll('#play-buttons [data-button]')) {
    const button = Number(element.dataset.button);
    const down = new Set();  // pointers holding it
    const send = (isDown) => { if (running()) Module._synthScreenButton(button, isDown ? 1 : 0); };
    element.addEventListener('pointerdown', (event) => {
      if (event.button !== 0) return;
      event.preventDefault();
      element.setPointerCapture(event.pointerId);
      if (down.size === 0) {
        element.classList.add('down');
        send(true);
      }
      down.add(event.pointerId);
    });
    const up = (event) => {
      if (!down.delete(event.pointerId) || down.size > 0) return;
      element.classList.remove('down');
      send(false);
    };
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) element.addEventListener(type, up);
    // The buttons work by pointer; a click would not say how long it held.
    element.addEventListener('click', (event) => event.preventDefault());
  }

  // The buttons show what the note player does (hold can also be switched
  // by its key, the mode by X): once a frame, while the synth runs.
  let shown = -2;
  function showState() {
    const state = running() ? Module._synthPlayerState() : -1;
    if (state !== shown) {
      shown = state;
      holdButton.setAttribute('aria-pressed', state >= 0 && (state & 1) ? 'true' : 'false');
      const mode = state >= 0 ? (state >> 4) & 15 : 0;
      arpMode.textContent = mode === 0 ? 'off' : String(mode);
    }
    requestAnimationFrame(showState);
  }
  requestAnimationFrame(showState);

  if (window.ResizeObserver) new ResizeObserver(fit).observe(keyboard);
  window.addEventListener('resize', fit);
  fit();
})();
