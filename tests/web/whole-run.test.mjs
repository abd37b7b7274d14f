// A whole run in headless Chromium (WebGL on SwiftShader): the demo ends by
// itself at the end of its timeline with the end card and no music. On the
// way it counts the frames in each second of the demo and prints them, with
// the median second of each scene and the least second: a speed report, not a
// check (the browser shows at most one frame per animation frame, 60 a
// second here).
import assert from 'node:assert/strict';
import { writeFileSync, mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { answerQuestion, openPage, pageState, startSession, waitUntil } from './demo-page.mjs';

const outputFolder = process.env.VORTAB_WEB_TEST_OUT || path.join(os.tmpdir(), 'vortab-web-frames');
const demoSeconds = 116;
const scenes = [
  ['opening picture', 0, 10], ['pillar hall', 10, 39], ['grey fade', 39, 41], ['title', 41, 70],
  ['checker zoom', 70, 102], ['end credits', 102, 116],
];

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

let session;
before(async () => { session = await startSession(); });
after(async () => { await session.close(); });

test('a whole run ends by itself at 116 s with the end card and the music stopped', { timeout: 240000 }, async () => {
  const { page, problems } = await openPage(session.browser);
  await page.goto(session.url + 'index.html');
  await answerQuestion(page, 'No');
  await waitUntil(page, () => VortabPage.ended, null, 200000);
  const state = await pageState(page);
  assert.equal(state.endCardShown, true);
  assert.equal(state.audioState, null, 'the music stopped');
  const { times, readings } = await page.evaluate(() => ({ times: VortabPage.frameTimes, readings: VortabPage.frameClockReadings }));
  const start = times[0];
  const runSeconds = (times[times.length - 1] - start) / 1000;
  assert.ok(runSeconds > demoSeconds - 1 && runSeconds < demoSeconds + 5,
    `the last frame came ${runSeconds.toFixed(1)} s after the first`);
  assert.equal(readings.length, times.length);

  // Each frame counts in the second of the demo it shows: the clock reading
  // it was drawn at, from the first frame's. The scenes' spans are seconds
  // of that clock. Counting by when frames reached the screen instead would
  // shift every span by the first frame's drawing time, and put the start of
  // a scene into the second before it.
  const countBySecond = (stamps) => {
    const perSecond = new Array(demoSeconds).fill(0);
    for (const t of stamps) {
      const second = Math.floor((t - stamps[0]) / 1000);
      if (second < demoSeconds) perSecond[second]++;
    }
    return perSecond;
  };
  const perSecond = countBySecond(readings);
  const shownPerSecond = countBySecond(times);
  const report = {
    framesPerSecond: perSecond, framesShownPerSecond: shownPerSecond, scenes: {},
    leastSecond: Math.min(...perSecond.slice(0, demoSeconds - 1)),
    leastShownSecond: Math.min(...shownPerSecond.slice(0, demoSeconds - 1)),
  };
  for (const [name, from, to] of scenes) report.scenes[name] = median(perSecond.slice(from, to));
  console.log(`whole run: ${times.length} frames in ${runSeconds.toFixed(1)} s`);
  console.log(`frames in each second of the demo: ${perSecond.join(' ')}`);
  console.log(`frames shown in each second from the first: ${shownPerSecond.join(' ')}`);
  for (const [name, value] of Object.entries(report.scenes)) console.log(`median fps, ${name}: ${value}`);
  console.log(`least second (but the last): ${report.leastSecond} frames; by the time shown: ${report.leastShownSecond}`);
  mkdirSync(outputFolder, { recursive: true });
  writeFileSync(path.join(outputFolder, 'whole-run-fps.json'), JSON.stringify(report, null, 1));
  assert.deepEqual(problems, []);
  await page.close();
});
