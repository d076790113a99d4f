// The page's first moments: the program's download with a progress bar,
// compiled while it arrives; then the panel drawn at once, before the start
// button is clicked; and the offline copy (sw.js) registered once the page
// has loaded. Runs after page.js, which made Module, and before the
// program's own script.
'use strict';

(() => {
  const WASM = 'synth-float.wasm';
  const bar = document.getElementById('loading');
  const sizes = self.synthFileSizes || {};

  function showProgress(received, total) {
    if (!bar) return;
    if (total > 0) {
      bar.max = total;
      bar.value = Math.min(received, total);
    }
    bar.title = Math.round(received / 1024) + ' kB of the program';
  }

  // The download counted as it arrives. The body a browser hands over is
  // decompressed, so the total is the size before compression (sizes.js);
  // without it, an uncompressed answer's Content-Length.
  function counted(response) {
    const encoded = response.headers.get('Content-Encoding');
    const total = sizes[WASM] || (encoded ? 0 : Number(response.headers.get('Content-Length')) || 0);
    if (!response.body) return response;
    let received = 0;
    const reader = response.body.getReader();
    const body = new ReadableStream({
      async pull(controller) {
        const { done, value } = await reader.read();
        if (done) {
          controller.close();
          return;
        }
        received += value.length;
        showProgress(received, total);
        controller.enqueue(value);
      },
      cancel(reason) { return reader.cancel(reason); },
    });
    return new Response(body, { status: response.status, headers: { 'Content-Type': 'application/wasm' } });
  }

  Module.instantiateWasm = (imports, receive) => {
    showProgress(0, sizes[WASM] || 0);
    fetch(WASM, { credentials: 'same-origin' }).then((response) => {
      if (!response.ok) throw new Error(WASM + ': HTTP ' + response.status);
      const arriving = counted(response);
      if (WebAssembly.instantiateStreaming) return WebAssembly.instantiateStreaming(arriving, imports);
      return arriving.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
    }).then((result) => {
      receive(result.instance, result.module);
    }, (error) => {
      showStatus('The program could not be loaded (' + error.message + '). Reload the page to try again.', true);
      if (bar) bar.hidden = true;
    });
    return {};  // the exports come later, through receive
  };

  // The panel as soon as the program is there, then the page's own start
  // (its button, the slot controls) and a program from a share link.
  const pageReady = Module.onRuntimeInitialized;
  Module.onRuntimeInitialized = () => {
    if (bar) bar.hidden = true;
    const shown = Module._synthShowPanel() === 0;
    window.synthTest.panelShown = () => shown;
    pageReady();
    if (shown && self.synthShare) self.synthShare.openLink();
  };

  // For the tests: the program's memory in bytes.
  window.synthTest.heapBytes = () => (Module.HEAP8 ? Module.HEAP8.length : 0);
  window.synthTest.panelShown = () => false;

  // Service workers need a secure context: https, or this machine itself.
  if ('serviceWorker' in navigator) {
    window.addEventListener('load', () => {
      navigator.serviceWorker.register('sw.js').catch((error) =>
        console.warn('The page cannot be kept for offline use: ' + error.message));
    });
  }
})();
