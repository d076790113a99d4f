// The page's audio thread: renders the synth (synth-worklet.wasm, built from
// shell/WorkletMain.cpp) for each of Web Audio's render quanta. A worklet
// cannot fetch, so the page posts the module's bytes; until it is running
// the output is silence and the instrument's journal waits here, in order.
//
// Messages from the page (page.js):
//   { wasm: ArrayBuffer }   the module, once
//   { words: Int32Array, setsState }
//                           the journal of the page's instrument: repeated
//                           before the next quantum is rendered; setsState
//                           when it sets some of what a program file holds
//   { record: true }        the 16-bit output posted back from the next
//                           quantum on, in blocks: { samples, frame,
//                           rendered } with the audio frame of the block's
//                           first sample and the instrument's count of
//                           samples rendered before it
//   { state, stateJournals } (every 8 quanta, and after the first quantum
//                           that follows a knob or a program) the synth's
//                           state as a program file holds it, after that
//                           many journals that set some of it
//   { mark: n }             answered with { marked: n, frame } at once, the
//                           frame the next quantum begins at
// and to the page: { failed: reason } when the module cannot run.
'use strict';

const BLOCK = 2048;  // samples a recording block holds
const PROGRAM_BYTES = 208;  // a program file
const STATE_QUANTA = 8;  // the synth's state is posted every 8 quanta (23 ms)

class SynthProcessor extends AudioWorkletProcessor {
  constructor() {
    super();
    this.exports = null;
    this.waiting = [];  // journals that came before the module ran
    this.recording = null;
    this.recorded = 0;
    this.recordFrame = 0;
    this.stateJournals = 0;  // journals repeated that set some of the state
    this.quanta = 0;
    this.stateSoon = false;  // a knob or a program came: the state after the next quantum
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.wasm) this.load(message.wasm);
    else if (message.words) {
      if (this.exports) this.replay(message);
      else this.waiting.push(message);
    } else if (message.record) {
      this.recording = new Int16Array(BLOCK);
      this.recorded = 0;
    } else if (message.mark !== undefined) {
      this.port.postMessage({ marked: message.mark, frame: currentFrame });
    }
  }

  load(bytes) {
    // The module asks for a few system calls of the C library that nothing
    // here reaches (files: the slots stay on the page); each throws.
    WebAssembly.compile(bytes).then((module) => {
      const imports = {};
      for (const { module: from, name, kind } of WebAssembly.Module.imports(module)) {
        if (kind !== 'function') continue;
        imports[from] = imports[from] || {};
        imports[from][name] = () => { throw new Error('synth-worklet.wasm called ' + from + '.' + name); };
      }
      return WebAssembly.instantiate(module, imports);
    }).then((instance) => {
      const e = instance.exports;
      if (e._initialize) e._initialize();
      this.exports = e;
      for (const message of this.waiting) this.replay(message);
      this.waiting = [];
    }, (error) => this.port.postMessage({ failed: String(error && error.message ? error.message : error) }));
  }

  replay({ words, setsState }) {
    const e = this.exports;
    const at = e.synthWorkletWords(words.length);
    new Int32Array(e.memory.buffer, at, words.length).set(words);
    if (setsState) {
      ++this.stateJournals;
      this.stateSoon = true;
    }
    if (!e.synthWorkletReplay(words.length)) this.port.postMessage({ failed: 'a journal it does not understand' });
  }

  process(inputs, outputs) {
    const out = outputs[0][0];
    const e = this.exports;
    if (!e || !out) return true;
    const count = out.length;
    const rendered = e.synthWorkletRender(count);
    if (!rendered) return true;
    out.set(new Float32Array(e.memory.buffer, rendered, count));
    for (let c = 1; c < outputs[0].length; ++c) outputs[0][c].set(out);
    if (this.recording) {
      this.record(new Int16Array(e.memory.buffer, e.synthWorkletPcm(), count), e.synthWorkletRendered() - count);
    }
    if (++this.quanta % STATE_QUANTA === 0 || this.stateSoon) {
      this.stateSoon = false;
      // For the page's SAVE: the running values only rendering gives.
      const state = new Uint8Array(e.memory.buffer, e.synthWorkletState(), PROGRAM_BYTES).slice();
      this.port.postMessage({ state, stateJournals: this.stateJournals }, [state.buffer]);
    }
    return true;
  }

  record(samples, rendered) {
    if (this.recorded === 0) {
      this.recordFrame = currentFrame;
      this.recordRendered = rendered;
    }
    this.recording.set(samples, this.recorded);
    this.recorded += samples.length;
    if (this.recorded + samples.length > BLOCK) {
      const block = this.recording.slice(0, this.recorded);
      this.port.postMessage({ samples: block, frame: this.recordFrame, rendered: this.recordRendered },
        [block.buffer]);
      this.recorded = 0;
    }
  }
}

registerProcessor('synth', SynthProcessor);
