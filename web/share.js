// Share links: the current sound as a link that carries its program file
// in the fragment (#program= and the 208 bytes in base64url, which never
// reach a server), and such a link opened: the program is checked and
// played as the current sound, the slots untouched until SAVE stores it in
// the current slot. A damaged link gets a message and changes nothing.
'use strict';

(() => {
  const PREFIX = '#program=';
  const button = document.getElementById('share');
  const link = document.getElementById('share-link');
  const message = document.getElementById('share-message');

  function say(text, isError) {
    message.textContent = text;
    message.classList.toggle('error', !!isError);
  }

  function toBase64Url(bytes) {
    let text = '';
    for (const b of bytes) text += String.fromCharCode(b);
    return btoa(text).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
  }

  // null when text is not base64url.
  function fromBase64Url(text) {
    if (!/^[A-Za-z0-9_-]*$/.test(text) || text.length % 4 === 1) return null;
    const padded = text.replace(/-/g, '+').replace(/_/g, '/') + '='.repeat((4 - (text.length % 4)) % 4);
    try {
      return Uint8Array.from(atob(padded), (c) => c.charCodeAt(0));
    } catch (e) {
      return null;
    }
  }

  function shareLink() {
    if (!state.runtimeReady) return;
    const path = Module._synthCurrentProgram();
    if (!path) {
      say('The current sound could not be written.', true);
      return;
    }
    const bytes = FS.readFile(UTF8ToString(path));
    const url = location.href.replace(/#.*$/, '') + PREFIX + toBase64Url(bytes);
    link.value = url;
    link.hidden = false;
    link.select();
    const copied = navigator.clipboard && window.isSecureContext
      ? navigator.clipboard.writeText(url).then(() => true, () => false) : Promise.resolve(false);
    copied.then((done) => say('A link to the current sound' + (done ? ', copied.' : ': copy it from the field.')));
  }

  // The fragment's program, if there is one, as the current sound.
  function openLink() {
    if (!location.hash.startsWith(PREFIX)) return;
    let text = null;
    try {
      text = decodeURIComponent(location.hash.slice(PREFIX.length));
    } catch (e) {
      // a stray %: not base64url either
    }
    const bytes = text === null ? null : fromBase64Url(text);
    const slot = Number(document.getElementById('slot').value) || 0;
    if (bytes === null) {
      say('The link\'s program is damaged (not base64url); the sound and the slots are as they were.', true);
      return;
    }
    // The program's own check refuses anything too long before it copies.
    if (bytes.length > Module._synthLargestProgramFile()) {
      say('The link\'s program is damaged (' + bytes.length + ' bytes, and a program file has at most ' +
          Module._synthLargestProgramFile() + '); the sound and the slots are as they were.', true);
      return;
    }
    const p = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, p);
    const failed = Module._synthPlayProgram(p, bytes.length);
    Module._free(p);
    if (failed) {
      say('The link\'s program is damaged (' + UTF8ToString(Module._synthMessage()) +
          '); the sound and the slots are as they were.', true);
    } else {
      say('The sound from the link plays; SAVE stores it in the current slot (' + slot + ').');
    }
  }

  button.addEventListener('click', shareLink);
  window.addEventListener('hashchange', () => { if (state.runtimeReady) openLink(); });
  self.synthShare = { openLink };
})();
