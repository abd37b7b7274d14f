// The pictures in the browser: the page's fixed-clock frames (index.html?at=)
// against demo-capture's, drawn natively on the same 1/60 s clock. Writes
// each pair side by side with their differences (web | native | diff) into
// VORTAB_WEB_TEST_OUT and prints the share of pixels that agree.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { openPage, startSession, waitUntil } from './demo-page.mjs';
import { channelTolerance, fractionWithin, readPageFrames, readPng, writeSideBySide } from './frames.mjs';

const capture = process.env.VORTAB_DEMO_CAPTURE;
if (!capture) throw new Error('VORTAB_DEMO_CAPTURE must name the native demo-capture');
const outputFolder = process.env.VORTAB_WEB_TEST_OUT || path.join(os.tmpdir(), 'vortab-web-frames');

// 41.01 s is the title's first frame, still cleared in the fade's last grey:
// its text is kept as a picture over that grey, and the object drawn over
// it. 41.5 s is drawn, not passed through, so the text is kept again over
// white there and put back at 45 s. At 73 s the checker zoom's layers are
// magnified least, and their sum is drawn at the finest reduced resolution;
// at 80 s and 88 s they are magnified more, and the sum is drawn coarser.
const times = [3, 9.9, 20, 35, 40, 41.01, 41.5, 45, 73, 80, 88, 110];
const requiredShare = 0.99;
// The title scene draws wire spheres: lines, which WebGL's rasteriser places
// differently from the desktop one. Those frames are held to a lower share.
const isLineFrame = (t) => t >= 41 && t < 70;
const requiredLineShare = 0.95;

let session;
let references;
before(async () => {
  references = mkdtempSync(path.join(os.tmpdir(), 'vortab-capture-'));
  execFileSync(capture, [...times.flatMap((t) => ['--at', String(t)]), '-o', references], { stdio: 'ignore', timeout: 900000 });
  mkdirSync(outputFolder, { recursive: true });
  session = await startSession();
});
after(async () => {
  await session.close();
  rmSync(references, { recursive: true, force: true });
});

// demo-capture's file name for a time.
function captureFile(seconds) {
  const whole = String(Math.floor(seconds)).padStart(4, '0');
  const millis = String(Math.round((seconds - Math.floor(seconds)) * 1000)).padStart(3, '0');
  return path.join(references, `frame-${whole}.${millis}.png`);
}

test('fixed-clock frames match demo-capture\'s, and the page says "done" without errors', async () => {
  const { page, problems } = await openPage(session.browser);
  await page.goto(session.url + 'index.html?at=' + times.join(','));
  await waitUntil(page, () => document.title === 'done', null, 120000);
  const frames = await readPageFrames(page);
  assert.deepEqual(frames.map((f) => f.seconds), times);
  const shortfalls = [];
  for (const frame of frames) {
    const native = readPng(captureFile(frame.seconds));
    const share = fractionWithin(frame, native);
    const required = isLineFrame(frame.seconds) ? requiredLineShare : requiredShare;
    writeSideBySide(path.join(outputFolder, `web-vs-native-${frame.seconds}s.png`), frame, native);
    console.log(`frame ${frame.seconds} s: ${(share * 100).toFixed(2)}% of pixels within ${channelTolerance}/255` +
      (isLineFrame(frame.seconds) ? ' (wire lines)' : ''));
    if (share < required) shortfalls.push(`${frame.seconds} s: ${(share * 100).toFixed(2)}%`);
  }
  assert.deepEqual(shortfalls, [], 'frames below their share of agreeing pixels');
  assert.deepEqual(problems, []);
  await page.close();
});

test('a single time holds its frame and titles the page "done"', async () => {
  const { page, problems } = await openPage(session.browser);
  await page.goto(session.url + 'index.html?at=3');
  await waitUntil(page, () => document.title === 'done', null, 60000);
  const state = await page.evaluate(() => ({
    question: document.querySelector('.box') !== null,
    audio: VortabPage.audio.context !== null,
    frames: VortabPage.fixedFrames.length,
  }));
  assert.deepEqual(state, { question: false, audio: false, frames: 1 });
  const [frame] = await readPageFrames(page);
  assert.ok(fractionWithin(frame, readPng(captureFile(3))) >= requiredShare);
  assert.deepEqual(problems, []);
  await page.close();
});

// A query WebGL must answer (getParameter, getError, readPixels) waits for
// every command before it to be carried out: one a frame halves the frame
// rate of a software WebGL. The title asks the GL for its clear colour and
// viewport every frame, which the GL layer answers from its own state; it
// reads pixels back only in its first frames, to keep its text (once over
// each colour a frame is cleared to).
test('the title\'s frames wait on no WebGL query after its first few', async () => {
  const { page, problems } = await openPage(session.browser);
  await page.evaluateOnNewDocument(() => {
    window.queriesByFrame = [];
    const gl = WebGLRenderingContext.prototype;
    for (const name of ['getParameter', 'getError', 'readPixels', 'finish']) {
      const original = gl[name];
      gl[name] = function (...args) {
        window.queriesByFrame.push([name, typeof VortabPage === 'undefined' ? -1 : VortabPage.frameTimes.length]);
        return original.apply(this, args);
      };
    }
  });
  await page.goto(session.url + 'index.html?run=41,42');
  await waitUntil(page, () => document.title === 'done', null, 60000);
  const queries = await page.evaluate(() => window.queriesByFrame);
  assert.deepEqual(queries.filter(([, frame]) => frame > 2), []);
  assert.deepEqual(problems, []);
  await page.close();
});
