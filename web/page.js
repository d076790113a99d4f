// The page around synth-float (built from shell/WebMain.cpp): it loads the
// program slots from the browser's storage before the program starts,
// stores them again after each save, starts the program and its audio
// worklet (worklet.js) on the first click, connects Web MIDI and offers the hooks the browser
// tests use (window.synthTest).
'use strict';

const SCREEN_WIDTH = 320;
const SCREEN_HEIGHT = 240;
const SLOT_COUNT = 16;
const SLOT_DIRECTORY = '/slots';

const page = {
  canvas: document.getElementById('canvas'),
  start: document.getElementById('start'),
  status: document.getElementById('status'),
  slot: document.getElementById('slot'),
  download: document.getElementById('download'),
  load: document.getElementById('load'),
  slotMessage: document.getElementById('slot-message'),
  midi: document.getElementById('midi'),
  padPointer: document.getElementById('pad-pointer'),
};

const state = {
  runtimeReady: false,
  running: false,      // main has been called
  frameShown: false,   // ... and its first frame is on the canvas
  stopped: false,
  savesWritten: 0,     // saves the program made (in its file system)
  savesStored: 0,      // ... of which IndexedDB holds the result
  storing: false,
  storeAgain: false,
};

function showStatus(text, isError) {
  page.status.textContent = text;
  page.status.classList.toggle('error', !!isError);
}

function showSlotMessage(text, isError) {
  page.slotMessage.textContent = text;
  page.slotMessage.classList.toggle('error', !!isError);
}

function slotPath(n) {
  return SLOT_DIRECTORY + '/PRG' + String(n).padStart(2, '0') + '.QRB';
}

function slotFile(n) {
  if (!state.runtimeReady || !Number.isInteger(n) || n < 0 || n >= SLOT_COUNT) return null;
  try {
    return FS.readFile(slotPath(n));  // a copy of the file's bytes
  } catch (e) {
    return null;
  }
}

// The program's file system into IndexedDB. One store at a time; a write
// that comes during one is stored by the next, which starts when it ends.
function storeSlots() {
  if (state.storing) {
    state.storeAgain = true;
    return;
  }
  state.storing = true;
  const covered = state.savesWritten;
  FS.syncfs(false, (error) => {
    state.storing = false;
    if (error) {
      showStatus('The slots could not be stored in this browser (' + error + ').', true);
    } else {
      state.savesStored = covered;
    }
    if (state.storeAgain) {
      state.storeAgain = false;
      storeSlots();
    }
  });
}

// The sound: an AudioWorklet renders a second instrument (worklet.js,
// synth-worklet.wasm) on the browser's audio thread, kept in step with the
// program's by the journal of its calls, which the program hands over after
// each frame (Module.synthJournal). Journals that come before the worklet
// runs wait here, in order.
const SAMPLE_RATE = 44100;
const RECORDING_LIMIT = SAMPLE_RATE * 16;  // samples the tests' recording keeps
const audio = {
  context: null,
  node: null,
  waiting: [],
  recording: false,
  blocks: [],
  recorded: 0,
  recordingFrame: -1,  // the audio frame of the recording's first sample
  framesMissed: 0,     // frames between the recording's blocks that none holds
  recordingSample: -1, // the instrument's samples rendered before the recording
  marks: new Map(),    // mark number -> the frame the worklet was at
  marksSent: 0,
  failed: false,
  stateBuffer: 0,      // the program's memory the audio's state is copied to
};

// setsState: the journal sets some of what a program file holds (the
// worklet counts those, for synthAudioState).
function sendJournal(words, setsState) {
  const message = { words, setsState };
  if (audio.node) audio.node.port.postMessage(message, [words.buffer]);
  else audio.waiting.push(message);
}

function audioMessage(message) {
  if (message.samples) {
    if (!audio.recording || audio.recorded >= RECORDING_LIMIT) return;
    if (audio.recordingFrame < 0) {
      audio.recordingFrame = message.frame;
      audio.recordingSample = message.rendered;
    }
    // The audio thread renders every frame in turn; a block that does not
    // begin where the last one ended would be a hole in the sound.
    else audio.framesMissed += Math.abs(message.frame - (audio.recordingFrame + audio.recorded));
    const room = RECORDING_LIMIT - audio.recorded;
    const samples = message.samples.length > room ? message.samples.subarray(0, room) : message.samples;
    audio.blocks.push(samples);
    audio.recorded += samples.length;
  } else if (message.state) {
    if (!audio.stateBuffer) audio.stateBuffer = Module._malloc(message.state.length);
    Module.HEAPU8.set(message.state, audio.stateBuffer);
    Module._synthAudioState(message.stateJournals, audio.stateBuffer, message.state.length);
  } else if (message.marked !== undefined) {
    audio.marks.set(message.marked, message.frame);
  } else if (message.failed) {
    audioFailed('The sound could not start (' + message.failed + ').');
  }
}

// A failure of the sound stays on the status line: the first frame's hint
// does not replace it.
function audioFailed(text) {
  audio.failed = true;
  showStatus(text, true);
}

// On the start button's click, which a browser needs before it plays: the
// context at once, the rest when the worklet's script and module are there.
function startAudio() {
  let context;
  try {
    context = new AudioContext({ sampleRate: SAMPLE_RATE, latencyHint: 'interactive' });
  } catch (error) {
    audioFailed('This browser cannot play the sound (' + error.message + ').');
    return;
  }
  audio.context = context;
  // Browsers offer worklets only to a secure context: https, or this
  // machine itself (a phone reaching http://192.168.x.y is not one).
  if (!context.audioWorklet) {
    audioFailed('No sound: this browser runs the synth\'s audio only on a secure page (https, or ' +
                'http://localhost on this machine). The panel still works.');
    return;
  }
  const module = fetch('synth-worklet.wasm', { credentials: 'same-origin' }).then((response) => {
    if (!response.ok) throw new Error('synth-worklet.wasm: HTTP ' + response.status);
    return response.arrayBuffer();
  });
  Promise.all([module, context.audioWorklet.addModule('worklet.js')]).then(([bytes]) => {
    const node = new AudioWorkletNode(context, 'synth', { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] });
    node.port.onmessage = (event) => audioMessage(event.data);
    node.port.postMessage({ wasm: bytes }, [bytes]);
    for (const message of audio.waiting) node.port.postMessage(message, [message.words.buffer]);
    audio.waiting = [];
    if (audio.recording) node.port.postMessage({ record: true });
    audio.node = node;
    node.connect(context.destination);
    return context.resume();
  }).catch((error) => audioFailed('The sound could not start (' + error.message + ').'));
}

function stopAudio() {
  if (audio.context) audio.context.close();
  audio.node = null;
}

// Web MIDI: every input, and those connected later, through the program's
// MIDI layer (one parser for each input, so running status stays apart).
const midi = { inputs: new Map(), buffer: 0, bufferSize: 0 };

function midiBytes(index, data) {
  if (!state.running || state.stopped || data.length === 0) return;
  if (midi.bufferSize < data.length) {
    if (midi.buffer) Module._free(midi.buffer);
    midi.bufferSize = Math.max(256, data.length);
    midi.buffer = Module._malloc(midi.bufferSize);
  }
  Module.HEAPU8.set(data, midi.buffer);
  Module._synthMidiBytes(index, midi.buffer, data.length);
}

function showMidiInputs() {
  const names = [];
  for (const [input] of midi.inputs) if (input.state === 'connected') names.push(input.name || input.id);
  page.midi.textContent = names.length ? 'MIDI inputs: ' + names.join(', ') + '.' : 'MIDI: no input connected.';
}

function connectMidiInput(input) {
  if (!midi.inputs.has(input)) midi.inputs.set(input, midi.inputs.size);
  const index = midi.inputs.get(input);
  input.onmidimessage = (event) => midiBytes(index, event.data);
}

function startMidi() {
  if (!navigator.requestMIDIAccess) {
    page.midi.textContent = 'MIDI: this browser has no Web MIDI.';
    return;
  }
  navigator.requestMIDIAccess().then((access) => {
    access.inputs.forEach(connectMidiInput);
    access.onstatechange = (event) => {
      if (event.port.type === 'input' && event.port.state === 'connected') connectMidiInput(event.port);
      showMidiInputs();
    };
    showMidiInputs();
  }, (error) => {
    const why = String(error && error.message ? error.message : error).replace(/\.$/, '');
    page.midi.textContent = 'MIDI: not allowed (' + why + ').';
  });
}

function startProgram() {
  if (state.running || !state.runtimeReady) return;
  state.running = true;
  page.start.remove();
  page.canvas.focus();
  showStatus('Starting\u2026');
  startAudio();
  // main runs the browser's frame loop and returns at once.
  Module.callMain([]);
  startMidi();
}

function downloadSlot() {
  const n = Number(page.slot.value);
  const bytes = slotFile(n);
  if (!bytes) {
    showSlotMessage('Slot ' + n + ' has no program file yet.', true);
    return;
  }
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
  link.download = 'PRG' + String(n).padStart(2, '0') + '.QRB';
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  showSlotMessage('Slot ' + n + ': ' + link.download + ' (' + bytes.length + ' bytes).');
}

function loadSlot() {
  const file = page.load.files[0];
  if (!file) return;
  const n = Number(page.slot.value);
  // Anything longer than a program file can be is refused unread: a large
  // file would otherwise fill the page's memory before its check.
  const largest = Module._synthLargestProgramFile();
  if (file.size > largest) {
    showSlotMessage(file.name + ': ' + file.size + ' bytes, and a program file has at most ' + largest +
                    '; slot ' + n + ' is unchanged.', true);
    page.load.value = '';
    return;
  }
  file.arrayBuffer().then((buffer) => {
    const bytes = new Uint8Array(buffer);
    const p = Module._malloc(Math.max(1, bytes.length));
    Module.HEAPU8.set(bytes, p);
    const failed = Module._synthLoadSlot(n, p, bytes.length);
    Module._free(p);
    if (failed) {
      showSlotMessage(file.name + ': ' + UTF8ToString(Module._synthMessage()), true);
    } else {
      showSlotMessage(file.name + ' is now slot ' + n + (state.running ? ' and plays.' : '.'));
    }
  }, (error) => showSlotMessage(file.name + ' could not be read (' + error + ').', true))
    .finally(() => { page.load.value = ''; });
}

var Module = {
  canvas: page.canvas,
  noInitialRun: true,
  print: (text) => console.log(text),
  printErr: (text) => console.warn(text),
  preRun: [() => {
    // The slots live in IndexedDB; the program finds them in its working
    // directory, as on the desktop. They are loaded before main can run.
    FS.mkdir(SLOT_DIRECTORY);
    FS.mount(IDBFS, {}, SLOT_DIRECTORY);
    FS.chdir(SLOT_DIRECTORY);
    addRunDependency('slots');
    FS.syncfs(true, (error) => {
      if (error) showStatus('The stored slots could not be read (' + error + '); starting without them.', true);
      removeRunDependency('slots');
    });
  }],
  onRuntimeInitialized: () => {
    state.runtimeReady = true;
    page.start.disabled = false;
    page.start.textContent = 'Start';
    page.download.disabled = false;
    page.load.disabled = false;
    showStatus('Tap or click Start, then a key below the panel, to play.');
  },
  // Called by the program (shell/WebMain.cpp).
  synthSlotsWritten: (saves) => {
    state.savesWritten += saves;
    storeSlots();
  },
  synthFrameShown: () => {
    state.frameShown = true;
    if (!audio.failed) showStatus('Tap a key below the panel, or type S D F G H J K.');
  },
  synthJournal: sendJournal,
  synthStopped: () => {
    state.stopped = true;
    stopAudio();
    page.padPointer.style.display = 'none';
    showStatus('The synth has stopped: START + SELECT (Return + Backspace) ends it, as on the console. ' +
               'Reload the page to play again.', true);
  },
  synthFailed: () => {
    state.stopped = true;
    showStatus('The synth could not start (the browser\'s console says why).', true);
  },
  synthSlotSelected: (n) => { page.slot.value = String(n); },
  synthPadPointer: (x, y) => {
    // In the screen's own pixels, whatever its scale.
    page.padPointer.style.left = (100 * x) / SCREEN_WIDTH + '%';
    page.padPointer.style.top = (100 * y) / SCREEN_HEIGHT + '%';
    page.padPointer.style.display = 'block';
  },
};

for (let n = 0; n < SLOT_COUNT; ++n) {
  const option = document.createElement('option');
  option.value = String(n);
  option.textContent = String(n).padStart(2, '0');
  page.slot.appendChild(option);
}
page.start.addEventListener('click', startProgram);
page.download.addEventListener('click', downloadSlot);
page.load.addEventListener('change', loadSlot);

// For the page's other scripts (pointer.js, keyboard.js).
window.synthPage = { running: () => state.running && !state.stopped };

window.synthTest = {
  ready: () => state.frameShown,
  // The worklet's 16-bit output from the next block on, up to 16 s.
  startRecording: () => {
    audio.recording = true;
    audio.blocks = [];
    audio.recorded = 0;
    audio.recordingFrame = -1;
    audio.framesMissed = 0;
    audio.recordingSample = -1;
    if (audio.node) audio.node.port.postMessage({ record: true });
  },
  recording: () => {
    const s = new Int16Array(audio.recorded);
    let at = 0;
    for (const block of audio.blocks) {
      s.set(block, at);
      at += block.length;
    }
    return s;
  },
  // Timing, in frames of the audio context (44,100 a second): the frame of
  // the recording's first sample (-1 before one), and mark() sends a mark
  // to the worklet, which answers with the frame it is at (marked(n), -1
  // until it has).
  recordingFrame: () => audio.recordingFrame,
  recordingFramesMissed: () => audio.framesMissed,
  // The instrument's samples rendered before the recording's first (-1
  // before one): the recording's place on its own timeline.
  recordingSample: () => audio.recordingSample,
  mark: () => {
    const n = ++audio.marksSent;
    if (audio.node) audio.node.port.postMessage({ mark: n });
    return n;
  },
  marked: (n) => (audio.marks.has(n) ? audio.marks.get(n) : -1),
  audioLatency: () => (audio.context ? { base: audio.context.baseLatency, output: audio.context.outputLatency } : null),
  savesStored: () => state.savesStored,
  slotFile: (n) => slotFile(n),
};
