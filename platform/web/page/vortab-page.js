// The page around the demo's canvas: message boxes, the message queue of
// keys, visibility and fullscreen changes, the frame pacing, the end card,
// the fixed-clock frames and the audio device. The program (vortablaze.js)
// calls into it through VortabPage.
'use strict';

// Message kinds, numbered as the window layer's WindowMessageKind.
const messageKind = { quit: 0, size: 1, activate: 2, close: 3, keyDown: 4, keyUp: 5 };
const activateActive = 1;
const minimisedFlag = 1 << 16;
const iconNames = ['question', 'exclamation', 'stop', 'information'];
const iconGlyphs = ['?', '!', '\u00d7', 'i'];
const songRate = 44100;

const VortabPage = {
  messages: [],
  keysDownThisFrame: new Set(),
  messageWaiter: null,
  running: false,
  wentFullscreen: false,
  hiddenSince: null,
  hiddenTotal: 0,
  frameTimes: [],
  frameClockReadings: [],  // the demo clock's reading each frame was drawn at
  lastClockReading: 0,
  fixedFrames: [],
  fixedClockDone: false,
  ended: false,
  problem: null,

  element(id) { return document.getElementById(id); },

  // ---- Message boxes ------------------------------------------------------

  // A question box is modal: it takes Return and Escape. A box with one
  // button leaves the keys to the demo.
  makeBox(text, caption, icon, buttons, answer) {
    const modal = buttons.length > 1;
    const box = document.createElement('div');
    box.className = 'box';
    box.setAttribute('role', 'dialog');
    const title = document.createElement('div');
    title.className = 'caption';
    title.textContent = caption;
    const body = document.createElement('div');
    body.className = 'body';
    const mark = document.createElement('div');
    mark.className = 'icon ' + (iconNames[icon] || 'information');
    mark.textContent = iconGlyphs[icon] || 'i';
    const words = document.createElement('div');
    words.className = 'text';
    words.textContent = text;
    body.append(mark, words);
    const row = document.createElement('div');
    row.className = 'buttons';
    const close = (value) => {
      document.removeEventListener('keydown', onKey, true);
      box.remove();
      answer(value);
    };
    const onKey = (event) => {
      // Return gives the first button (Yes, OK); Escape the last.
      if (event.key === 'Enter') close(buttons[0].value);
      else if (event.key === 'Escape') close(buttons[buttons.length - 1].value);
      else return;
      event.preventDefault();
      event.stopPropagation();
    };
    buttons.forEach((b) => {
      const button = document.createElement('button');
      button.type = 'button';
      button.textContent = b.label;
      button.addEventListener('click', () => close(b.value));
      row.append(button);
    });
    box.append(title, body, row);
    document.body.append(box);
    if (modal) {
      document.addEventListener('keydown', onKey, true);
      row.firstChild.focus();
    }
    return box;
  },

  // Asks a yes/no question; wakeUp receives 0 for Yes, 1 for No. The answer
  // is the page's first gesture: it also starts the audio.
  askYesNo(text, caption, icon, wakeUp) {
    this.makeBox(text, caption, icon, [{ label: 'Yes', value: 0 }, { label: 'No', value: 1 }], (value) => {
      this.audio.prepare();
      wakeUp(value);
    });
  },

  // A box with OK; the page goes on behind it.
  showMessage(text, caption, icon) {
    this.makeBox(text, caption, icon, [{ label: 'OK', value: 0 }], () => {});
  },

  showFatalProblem(text) {
    this.problem = text;
    const notice = this.element('notice');
    notice.textContent = text;
    notice.classList.add('shown');
  },

  // ---- Window, stage and fullscreen ---------------------------------------

  hasCanvas() { return !!this.element('canvas'); },

  hasWebGL() {
    try {
      const probe = document.createElement('canvas');
      return !!(window.WebGLRenderingContext && probe.getContext('webgl'));
    } catch (e) {
      return false;
    }
  },

  showStage(title) {
    document.title = title;
    this.element('stage').classList.add('shown');
    this.element('canvas').focus();
    this.running = true;
  },

  hideStage() {
    this.running = false;
    this.element('stage').classList.remove('shown');
  },

  enterFullscreen() {
    const stage = this.element('stage');
    if (!document.fullscreenEnabled || !stage.requestFullscreen) return false;
    this.wentFullscreen = true;
    stage.requestFullscreen().catch(() => {
      // Refused after all: the demo plays in its 640 x 480 canvas.
      this.wentFullscreen = false;
    });
    return true;
  },

  leaveFullscreen() {
    this.wentFullscreen = false;
    if (document.fullscreenElement && document.exitFullscreen) document.exitFullscreen().catch(() => {});
  },

  showCursor(show) { this.element('stage').style.cursor = show ? '' : 'none'; },

  showEndCard() {
    this.audio.shutDown();
    if (this.problem) return;
    this.ended = true;
    this.element('endcard').classList.add('shown');
    this.element('again').focus();
  },

  // ---- Message queue ------------------------------------------------------

  postMessage(kind, wParam, lParam) {
    this.messages.push([kind, wParam, lParam]);
    this.wakeMessageWaiter();
  },

  // A key released in the same frame as it was pressed is held until the
  // next frame, so that the loop sees it down at least once (a quick tap of
  // Escape gives both messages before the loop looks).
  takeMessage() {
    const next = this.messages[0];
    if (next && next[0] === messageKind.keyUp && this.keysDownThisFrame.has(next[1])) return undefined;
    if (next && next[0] === messageKind.keyDown) this.keysDownThisFrame.add(next[1]);
    return this.messages.shift();
  },

  hidden() { return document.visibilityState === 'hidden'; },

  waitForMessage(wakeUp) {
    this.messageWaiter = wakeUp;
    if (this.messages.length > 0 || !this.hidden()) this.wakeMessageWaiter();
  },

  wakeMessageWaiter() {
    const wakeUp = this.messageWaiter;
    if (!wakeUp) return;
    this.messageWaiter = null;
    setTimeout(() => wakeUp(0), 0);
  },

  // Presenting: the frame shows when the page hands control back; the next
  // one starts at the next animation frame.
  waitForFrame(wakeUp) {
    this.keysDownThisFrame.clear();
    this.frameTimes.push(performance.now());
    this.frameClockReadings.push(this.lastClockReading);
    requestAnimationFrame(() => wakeUp(0));
  },

  // The demo's clock: the page's time with the hidden spells taken out.
  demoClockMilliseconds() {
    const now = performance.now();
    const hiddenNow = this.hiddenSince === null ? 0 : now - this.hiddenSince;
    this.lastClockReading = now - this.hiddenTotal - hiddenNow;
    return this.lastClockReading;
  },

  onVisibilityChange() {
    if (this.hidden()) {
      if (this.hiddenSince === null) this.hiddenSince = performance.now();
      this.audio.suspend();
      if (this.running) this.postMessage(messageKind.activate, activateActive | minimisedFlag, 0);
    } else {
      if (this.hiddenSince !== null) this.hiddenTotal += performance.now() - this.hiddenSince;
      this.hiddenSince = null;
      this.audio.resume();
      if (this.running) this.postMessage(messageKind.activate, activateActive, 0);
    }
  },

  onFullscreenChange() {
    // Leaving fullscreen (the browser's own Escape) ends the demo.
    if (!document.fullscreenElement && this.wentFullscreen && this.running) {
      this.wentFullscreen = false;
      this.postMessage(messageKind.close, 0, 0);
    }
  },

  onKey(event, kind) {
    if (!this.running || event.repeat && kind === messageKind.keyDown && event.keyCode !== 27) return;
    // keyCode carries the Windows virtual-key numbering the shell reads.
    if (event.keyCode > 0 && event.keyCode < 256) this.postMessage(kind, event.keyCode, 0);
  },

  // ---- Fixed-clock mode (index.html?at=T) ---------------------------------

  fixedClockTimes() {
    const at = new URLSearchParams(location.search).get('at');
    if (at === null) return [];
    return at.split(',').map(Number).filter((t) => Number.isFinite(t) && t >= 0 && t <= 3600)
      .sort((a, b) => a - b);
  },

  // A stretch to run at the browser's pace for speed measurements
  // (index.html?run=A,B): [A, B] in seconds, or null.
  fixedClockStretch() {
    const run = new URLSearchParams(location.search).get('run');
    if (run === null) return null;
    const bounds = run.split(',').map(Number);
    if (bounds.length !== 2 || !bounds.every((t) => Number.isFinite(t) && t >= 0 && t <= 3600) || bounds[0] > bounds[1])
      return null;
    return bounds;
  },

  storeFrame(seconds, rgba, width, height) {
    this.fixedFrames.push({ seconds, width, height, rgba });
  },

  finishFixedClock() {
    this.fixedClockDone = true;
    document.title = 'done';
  },

  // ---- Audio: an AudioWorklet playing a copy of the music's ring ----------

  audio: {
    context: null,
    node: null,
    pending: [],
    played: 0,
    failed: false,
    recording: null,

    // Seconds of sound the worklet keeps for a test (index.html?record=S).
    recordFrames() {
      const seconds = Number(new URLSearchParams(location.search).get('record'));
      return Number.isFinite(seconds) && seconds > 0 ? Math.min(Math.round(seconds * songRate), 60 * songRate) : 0;
    },

    // Makes the context inside the user's gesture and loads the worklet.
    prepare() {
      if (this.context || this.failed) return;
      if (!window.AudioContext || !window.AudioWorkletNode) {
        this.failed = true;
        return;
      }
      try {
        this.context = new AudioContext({ sampleRate: songRate, latencyHint: 'playback' });
      } catch (e) {
        this.failed = true;
        return;
      }
      const context = this.context;
      context.audioWorklet.addModule('ring-worklet.js').then(() => {
        if (this.context !== context) return;
        this.node = new AudioWorkletNode(context, 'ring-player', {
          numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [2],
          processorOptions: { recordFrames: this.recordFrames() },
        });
        this.node.port.onmessage = (event) => this.receive(event.data);
        this.node.connect(context.destination);
        for (const [message, transfer] of this.pending) this.node.port.postMessage(message, transfer);
        this.pending = [];
        if (!VortabPage.hidden()) context.resume();
      }).catch((error) => {
        console.warn('The audio worklet did not start: ' + error);
        this.failed = true;
        VortabPage.showMessage('Failed to init sound system', 'ERROR', 1);
      });
    },

    send(message, transfer) {
      if (this.node) this.node.port.postMessage(message, transfer || []);
      else this.pending.push([message, transfer || []]);
    },

    receive(message) {
      if (message.type === 'position') {
        this.played = message.frames;
        if (typeof Module !== 'undefined' && Module._webPumpAudio) Module._webPumpAudio();
      } else if (message.type === 'recording' && this.recording) {
        this.recording(message);
        this.recording = null;
      }
    },

    open(rate) { return !!this.context && !this.failed && this.context.sampleRate === rate; },
    playLoop(ring) {
      this.played = 0;
      this.send({ type: 'loop', ring }, [ring.buffer]);
    },
    write(firstFrame, frames) { this.send({ type: 'write', firstFrame, frames }, [frames.buffer]); },
    playedFrames() { return this.played; },
    reset() {
      this.played = 0;
      this.send({ type: 'stop' });
    },
    // Closing the device stops the loop; the context stays for a later open
    // (the music opens the device after closing whatever was open).
    close() { this.reset(); },
    // The end of the page's run: the context goes.
    shutDown() {
      if (!this.context) return;
      this.reset();
      if (this.node) this.node.disconnect();
      this.context.close().catch(() => {});
      this.context = null;
      this.node = null;
      this.pending = [];
    },
    suspend() { if (this.context) this.context.suspend().catch(() => {}); },
    resume() { if (this.context) this.context.resume().catch(() => {}); },

    // What the worklet has kept of the first frames it played (a promise of
    // { frames, samples }).
    fetchRecording() {
      return new Promise((resolve) => {
        if (!this.node) {
          resolve({ frames: 0, samples: new Int16Array(0) });
          return;
        }
        this.recording = resolve;
        this.node.port.postMessage({ type: 'recording' });
      });
    },
  },
};

document.addEventListener('visibilitychange', () => VortabPage.onVisibilityChange());
document.addEventListener('fullscreenchange', () => VortabPage.onFullscreenChange());
window.addEventListener('keydown', (event) => VortabPage.onKey(event, messageKind.keyDown));
window.addEventListener('keyup', (event) => VortabPage.onKey(event, messageKind.keyUp));
VortabPage.element('again').addEventListener('click', () => location.reload());

var Module = {
  canvas: VortabPage.element('canvas'),
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  onAbort: (what) => VortabPage.showFatalProblem('The demo stopped with an error: ' + what),
};
