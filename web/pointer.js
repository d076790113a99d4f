// The page's pointers on the synth's screen: mouse, fingers and pens through
// the browser's pointer events, each with its id, handed to the program
// (synthPointer in shell/WebMain.cpp) in the screen's own pixels, whatever
// the canvas's scale. The program lets the first pointer down work the
// panel until it goes up, so one finger can hold a key of the page's
// keyboard while another turns a knob. emscripten's SDL would press a
// finger where the mouse last was; its own mouse and touch listeners on the
// canvas are kept from seeing these events.
'use strict';

(() => {
  const canvas = document.getElementById('canvas');
  const screen = document.getElementById('screen');
  const padPointer = document.getElementById('pad-pointer');
  const DOWN = 0, MOVE = 1, UP = 2, CANCEL = 3;

  function running() {
    return window.synthPage && window.synthPage.running() && typeof Module._synthPointer === 'function';
  }

  // The screen pixel under a page position; outside the canvas it is kept
  // on the screen by the program.
  function send(kind, event) {
    if (!running()) return;
    const box = canvas.getBoundingClientRect();
    if (box.width <= 0 || box.height <= 0) return;
    const x = Math.floor(((event.clientX - box.left) * canvas.width) / box.width);
    const y = Math.floor(((event.clientY - box.top) * canvas.height) / box.height);
    Module._synthPointer(kind, event.pointerId, x, y);
  }

  canvas.addEventListener('pointerdown', (event) => {
    // The left button, a finger's or a pen's contact; other buttons do nothing.
    if (event.button !== 0) return;
    // The moves and the release come here even off the canvas.
    canvas.setPointerCapture(event.pointerId);
    if (event.pointerType !== 'mouse') event.preventDefault();  // no mouse events made up after it
    canvas.focus({ preventScroll: true });
    send(DOWN, event);
  });
  canvas.addEventListener('pointermove', (event) => {
    // The mouse's own pointer takes over from the pad's as soon as it moves.
    padPointer.style.display = 'none';
    send(MOVE, event);
  });
  canvas.addEventListener('pointerup', (event) => {
    if (event.button === 0) send(UP, event);
  });
  canvas.addEventListener('pointercancel', (event) => send(CANCEL, event));

  // SDL listens on the canvas itself; stopped on its way there, its mouse
  // and touch events never reach it.
  for (const type of ['mousedown', 'mouseup', 'mousemove', 'mouseout', 'touchstart', 'touchmove', 'touchend',
    'touchcancel']) {
    screen.addEventListener(type, (event) => {
      if (event.target !== canvas) return;
      event.stopPropagation();
      if (type.startsWith('touch')) event.preventDefault();
    }, { capture: true, passive: false });
  }
})();
