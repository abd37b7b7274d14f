// The music in the browser: what the audio worklet plays is, byte for byte,
// xm2wav's render of the song, refills of the ring included, also across a
// spell in the background (where the page pauses the demo and its sound).
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { answerQuestion, openPage, pageState, sleep, startSession, waitUntil } from './demo-page.mjs';

const xm2wav = process.env.VORTAB_XM2WAV;
const song = process.env.VORTAB_SONG;
if (!xm2wav || !song) throw new Error('VORTAB_XM2WAV and VORTAB_SONG must name xm2wav and the song');

const rate = 44100;
const checkedSeconds = 10;
const checkedFrames = checkedSeconds * rate;

// The 16-bit samples of a WAV file's data chunk.
function wavSamples(file) {
  const bytes = readFileSync(file);
  let offset = 12;
  while (offset + 8 <= bytes.length) {
    const id = bytes.toString('ascii', offset, offset + 4);
    const size = bytes.readUInt32LE(offset + 4);
    if (id === 'data') return new Int16Array(bytes.buffer.slice(bytes.byteOffset + offset + 8, bytes.byteOffset + offset + 8 + size));
    offset += 8 + size + (size & 1);
  }
  throw new Error(`${file} has no data chunk`);
}

let session;
let reference;
let scratch;
before(async () => {
  scratch = mkdtempSync(path.join(os.tmpdir(), 'vortab-audio-'));
  const wav = path.join(scratch, 'song.wav');
  execFileSync(xm2wav, [song, wav, '--seconds', String(checkedSeconds + 1)], { stdio: 'ignore', timeout: 120000 });
  reference = wavSamples(wav);
  session = await startSession();
});
after(async () => {
  await session.close();
  rmSync(scratch, { recursive: true, force: true });
});

test('the worklet plays xm2wav\'s render for the first 10 s, across a spell in the background', async () => {
  const { page, problems } = await openPage(session.browser);
  await page.goto(session.url + `index.html?record=${checkedSeconds}`);
  await answerQuestion(page, 'No');
  await waitUntil(page, () => VortabPage.audio.played > 3 * 44100, null, 30000);

  // Another tab in front hides the page: the demo and its sound pause.
  const other = await session.browser.newPage();
  await other.bringToFront();
  await waitUntil(page, () => document.visibilityState === 'hidden', null, 10000);
  const hidden = await pageState(page);
  await sleep(2500);
  const stillHidden = await pageState(page);
  assert.equal(stillHidden.visibility, 'hidden');
  assert.equal(stillHidden.audioState, 'suspended', 'the sound pauses while hidden');
  assert.ok(stillHidden.demoClock - hidden.demoClock < 50, 'the demo\'s clock stands still while hidden');
  assert.ok(stillHidden.playedFrames - hidden.playedFrames < rate / 5, 'the worklet plays on only briefly');
  assert.equal(stillHidden.running, true);

  await page.bringToFront();
  await other.close();
  await waitUntil(page, () => document.visibilityState === 'visible' && VortabPage.audio.context.state === 'running',
    null, 10000);
  await waitUntil(page, (frames) => VortabPage.audio.played > frames, checkedFrames + rate / 2, 60000);

  const recording = await page.evaluate(async () => {
    const { frames, samples } = await VortabPage.audio.fetchRecording();
    let binary = '';
    const bytes = new Uint8Array(samples.buffer);
    for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return { frames, data: btoa(binary) };
  });
  assert.equal(recording.frames, checkedFrames);
  const played = new Int16Array(new Uint8Array(Buffer.from(recording.data, 'base64')).buffer);
  const expected = reference.subarray(0, checkedFrames * 2);
  let firstDifference = -1;
  for (let i = 0; i < expected.length; i++) {
    if (played[i] !== expected[i]) { firstDifference = i; break; }
  }
  assert.equal(firstDifference, -1,
    `first difference at frame ${Math.floor(firstDifference / 2)} (${(firstDifference / 2 / rate).toFixed(3)} s)`);
  console.log(`audio: ${checkedFrames} frames played equal xm2wav's render (the 2 s ring refilled ` +
    `${Math.floor(checkedFrames / 88400)} times), with ${((stillHidden.demoClock - hidden.demoClock)).toFixed(1)} ms of ` +
    'demo clock during 2.5 s hidden');

  await page.keyboard.press('Escape');
  await waitUntil(page, () => VortabPage.ended, null, 10000);
  assert.deepEqual(problems, []);
  await page.close();
});
