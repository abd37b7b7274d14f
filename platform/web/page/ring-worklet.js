// The audio device's player: a copy of the music's ring, played in a loop
// from its first frame. The page sends each block that is mixed again; the
// player reports from the audio clock how many frames it has played, which
// is what drives the mixing. With recordFrames set (a test's address asks
// for it) it also keeps the first frames it plays, as 16-bit samples.
const reportEveryFrames = 512;

class RingPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const settings = (options && options.processorOptions) || {};
    this.ring = null;
    this.played = 0;
    this.reported = 0;
    this.recordFrames = settings.recordFrames | 0;
    this.recording = this.recordFrames > 0 ? new Int16Array(this.recordFrames * 2) : null;
    this.recorded = 0;
    this.port.onmessage = (event) => this.receive(event.data);
  }

  receive(message) {
    if (message.type === 'loop') {
      this.ring = message.ring;
      this.played = 0;
      this.reported = 0;
    } else if (message.type === 'write') {
      if (this.ring) this.ring.set(message.frames, message.firstFrame * 2);
    } else if (message.type === 'stop') {
      this.ring = null;
      this.played = 0;
    } else if (message.type === 'recording') {
      const samples = this.recording ? this.recording.slice(0, this.recorded * 2) : new Int16Array(0);
      this.port.postMessage({ type: 'recording', frames: this.recorded, samples }, [samples.buffer]);
    }
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const left = output[0];
    const right = output.length > 1 ? output[1] : output[0];
    const ring = this.ring;
    if (!ring || !left) return true;
    const ringFrames = ring.length / 2;
    let position = this.played % ringFrames;
    for (let i = 0; i < left.length; i++) {
      const l = ring[position * 2];
      const r = ring[position * 2 + 1];
      left[i] = l / 32768;
      right[i] = r / 32768;
      if (this.recorded < this.recordFrames) {
        this.recording[this.recorded * 2] = l;
        this.recording[this.recorded * 2 + 1] = r;
        this.recorded++;
      }
      if (++position === ringFrames) position = 0;
    }
    this.played += left.length;
    if (this.played - this.reported >= reportEveryFrames) {
      this.reported = this.played;
      this.port.postMessage({ type: 'position', frames: this.played });
    }
    return true;
  }
}

registerProcessor('ring-player', RingPlayer);
