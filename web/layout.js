// Where the page puts the synth's screen, its buttons and its keyboard on
// any screen, and how large the screen is drawn. The panel is scaled by the
// largest whole factor that fits; below 2 (a phone) by the largest factor
// that gives every panel pixel a whole number of device pixels, so that it
// stays crisp (1 on most phones), and only on a screen too small for that
// by the factor that fits, still unsmoothed (scaleFor). Nothing
// of the panel, its buttons or the keyboard is left off the screen:
// - stacked (portrait, and desktops): the panel, the buttons below it, the
//   keyboard below them; on a wide window the key table beside;
// - side (a landscape phone): the panel on the left, the status line and
//   the buttons beside it, the keyboard below both.
'use strict';

window.synthLayout = (() => {
  const SCREEN_WIDTH = 320, SCREEN_HEIGHT = 240;
  const KEY_TABLE_WIDTH = 480;  // beside the instrument on a wide window
  const SIDE_WIDTH = 150;       // the side column of a landscape phone
  const BUTTONS_HEIGHT = 64;    // the row of buttons below the panel
  const GAP = 8;                // between the parts, and around them
  // The keyboard's height: at least this (stacked, and beside), at most
  // this (below 2, where it is the whole width, and from 2 up).
  const LEAST_KEYS = 110, LEAST_KEYS_SIDE = 96, MOST_KEYS = 240, MOST_KEYS_DESKTOP = 180;
  const root = document.documentElement;
  const header = document.querySelector('header');
  const status = document.getElementById('status');
  const side = document.getElementById('play-side');
  const screen = document.getElementById('screen');
  const canvas = document.getElementById('canvas');
  const layout = { scale: 2, mode: 'stacked' };

  // The largest scale at most fit: whole from 2 up; below, whole device
  // pixels per panel pixel (1 on a phone of ratio 2 or 3, 8/7 on one of
  // 2.625). Only a screen too small for the panel at one CSS pixel a panel
  // pixel, where those whole device pixels would leave it far smaller than
  // what fits (under three quarters), gets the fit itself.
  function scaleFor(fit) {
    if (fit >= 2) return Math.floor(fit);
    const ratio = window.devicePixelRatio || 1;
    const crisp = Math.floor(fit * ratio + 1e-9) / ratio;
    return fit >= 1 || crisp >= 0.75 * fit ? crisp : fit;
  }

  function apply() {
    const width = root.clientWidth, height = window.innerHeight;
    // A landscape screen too low for the stack: the side layout.
    const mode = width > height && height < 600 ? 'side' : 'stacked';
    document.body.dataset.layout = mode;
    // The status line is the page's one line of what to do: beside the
    // panel where the header would take its height away.
    const home = mode === 'side' ? side : header;
    if (status.parentNode !== home) home.appendChild(status);

    // The panel is scaled to fit beside a keyboard of the least height;
    // the keyboard then takes what the panel leaves, up to a hand's size
    // (larger keys are easier to hit).
    const top = mode === 'side' ? 0 : header.offsetHeight;
    const below = mode === 'side' ? 3 * GAP : top + BUTTONS_HEIGHT + 4 * GAP;
    const leastKeys = mode === 'side' ? LEAST_KEYS_SIDE : LEAST_KEYS;
    const room = mode === 'side' ? width - SIDE_WIDTH - 3 * GAP
      : width - (width >= 2 * SCREEN_WIDTH + KEY_TABLE_WIDTH ? KEY_TABLE_WIDTH : 2 * GAP);
    const fit = Math.min(room / SCREEN_WIDTH, (height - below - leastKeys) / SCREEN_HEIGHT);
    const scale = scaleFor(Math.max(fit, 0.1));
    const keys = Math.max(leastKeys,
      Math.min(Math.floor(height - below - SCREEN_HEIGHT * scale), scale >= 2 ? MOST_KEYS_DESKTOP : MOST_KEYS));
    layout.scale = scale;
    layout.mode = mode;
    // A style sheet's variable, not the canvas's own style, which emscripten's
    // SDL clears when it sets the video mode.
    root.style.setProperty('--scale', String(scale));
    root.style.setProperty('--keyboard-height', keys + 'px');
    // Below 2 the keyboard takes the whole width, as wide as a finger needs.
    root.style.setProperty('--stage-width',
      scale >= 2 && mode === 'stacked' ? SCREEN_WIDTH * scale + 'px' : width - 2 * GAP + 'px');
    alignToDevicePixels();
  }

  // The panel's pixels stay crisp only when the canvas also begins on a
  // device pixel: the screen is moved right and down by less than one
  // (it is positioned relatively, so nothing else moves).
  function alignToDevicePixels() {
    const ratio = window.devicePixelRatio || 1;
    screen.style.left = screen.style.top = '0px';
    const box = canvas.getBoundingClientRect();
    const offset = (v) => (Math.ceil(v * ratio - 1e-3) - v * ratio) / ratio;
    screen.style.left = offset(box.left + window.scrollX) + 'px';
    screen.style.top = offset(box.top + window.scrollY) + 'px';
  }

  window.addEventListener('resize', apply);
  window.addEventListener('orientationchange', apply);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', apply);
  // A status line that wraps to another line takes height from the rest.
  let headerHeight = -1;
  if (window.ResizeObserver) {
    new ResizeObserver(() => {
      if (header.offsetHeight !== headerHeight) {
        headerHeight = header.offsetHeight;
        apply();
      }
    }).observe(header);
  }
  apply();
  layout.apply = apply;
  return layout;
})();
