// The page in a real browser: the start question, the two ways of playing,
// and the ways the demo ends early (Escape, leaving fullscreen).
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { answerQuestion, openPage, pageState, sleep, startSession, waitUntil } from './demo-page.mjs';

let session;
before(async () => { session = await startSession(); });
after(async () => { await session.close(); });

test('the page loads without errors and asks the question in a plain message box', async () => {
  const { page, problems } = await openPage(session.browser);
  await page.goto(session.url + 'index.html');
  await page.waitForSelector('.box button');
  const state = await pageState(page);
  assert.equal(state.question, 'Suffer In Fullscreen Mode?');
  assert.equal(state.caption, '(T)ulvO');
  assert.deepEqual(state.buttons, ['Yes', 'No']);
  assert.equal(state.running, false, 'nothing plays before the answer');
  assert.equal(state.audioState, null, 'no sound before the answer');
  await sleep(500);
  assert.deepEqual(problems, []);
  await page.close();
});

test('No plays in a 640x480 canvas with sound; Escape stops the music and shows the end card', async () => {
  const { page, problems } = await openPage(session.browser);
  await page.goto(session.url + 'index.html');
  await answerQuestion(page, 'No');
  await waitUntil(page, () => VortabPage.frameTimes.length > 30 && VortabPage.audio.played > 0, null, 30000);
  let state = await pageState(page);
  assert.equal(state.fullscreen, null);
  assert.deepEqual([state.canvas.width, state.canvas.height], [640, 480]);
  assert.equal(state.audioState, 'running', 'the click started the audio');

  await page.keyboard.press('Escape');
  await waitUntil(page, () => VortabPage.ended, null, 10000);
  const framesAtEnd = (await pageState(page)).frames;
  await sleep(500);
  state = await pageState(page);
  assert.equal(state.endCardShown, true);
  assert.equal(state.stageShown, false);
  assert.equal(state.audioState, null, 'the music stopped and the audio context was let go');
  assert.equal(state.frames, framesAtEnd, 'no frames after the end');
  const again = await page.$eval('#endcard button', (b) => b.textContent);
  assert.equal(again, 'Watch again');
  assert.deepEqual(problems, []);
  await page.close();
});

test('Yes shows the 4:3 picture centred in fullscreen; leaving fullscreen ends the demo', async () => {
  const { page, problems } = await openPage(session.browser);
  await page.setViewport({ width: 1000, height: 600 });
  await page.goto(session.url + 'index.html');
  await answerQuestion(page, 'Yes');
  await waitUntil(page, () => document.fullscreenElement !== null && VortabPage.frameTimes.length > 10, null, 30000);
  let state = await pageState(page);
  assert.equal(state.fullscreen, 'stage');
  const { canvas, viewport } = state;
  assert.ok(Math.abs(canvas.width / canvas.height - 4 / 3) < 0.01, `4:3 picture, got ${canvas.width}x${canvas.height}`);
  assert.ok(canvas.height === viewport.height || canvas.width === viewport.width, 'as large as the screen allows');
  assert.ok(Math.abs(canvas.x * 2 + canvas.width - viewport.width) <= 1, 'centred across');
  assert.ok(Math.abs(canvas.y * 2 + canvas.height - viewport.height) <= 1, 'centred down');

  // What the browser's own Escape does: fullscreen ends.
  await page.evaluate(() => document.exitFullscreen());
  await waitUntil(page, () => VortabPage.ended, null, 10000);
  state = await pageState(page);
  assert.equal(state.endCardShown, true);
  assert.equal(state.audioState, null);
  assert.deepEqual(problems, []);
  await page.close();
});

// A browser that gives no fullscreen (a frame that does not allow it, a
// policy): the shell's question whether to play windowed instead.
const fullscreenFallback = 'The Requested Fullscreen Mode Is Not Supported By\nYour Video Card. Use Windowed Mode Instead?';

test('fullscreen refused: Yes to playing windowed plays in the canvas, No says "Bye!." and plays nothing', async () => {
  for (const [answer, plays] of [['Yes', true], ['No', false]]) {
    const { page, problems } = await openPage(session.browser);
    await page.evaluateOnNewDocument(() =>
      Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false }));
    await page.goto(session.url + 'index.html');
    await answerQuestion(page, 'Yes');
    await waitUntil(page, (text) => document.querySelector('.box .text')?.textContent === text, fullscreenFallback, 30000);
    let state = await pageState(page);
    assert.equal(state.caption, 'ErroR');
    assert.deepEqual(state.buttons, ['Yes', 'No']);
    await answerQuestion(page, answer);
    if (plays) {
      await waitUntil(page, () => VortabPage.frameTimes.length > 10, null, 30000);
      state = await pageState(page);
      assert.equal(state.fullscreen, null, `answer ${answer}`);
      assert.deepEqual([state.canvas.width, state.canvas.height], [640, 480]);
      assert.equal(state.running, true);
    } else {
      await waitUntil(page, () => document.querySelector('.box .text')?.textContent === 'Bye!.', null, 30000);
      state = await pageState(page);
      assert.equal(state.caption, 'ErroR');
      assert.equal(state.running, false, `answer ${answer}`);
      assert.equal(state.frames, 0);
      assert.equal(state.audioState, null, 'no sound');
    }
    assert.deepEqual(problems, [], `answer ${answer}`);
    await page.close();
  }
});

test('without WebGL the page says so plainly and asks nothing', async () => {
  const noWebGL = await startSession(['--disable-webgl', '--disable-3d-apis']);
  try {
    const { page, problems } = await openPage(noWebGL.browser);
    await page.goto(noWebGL.url + 'index.html');
    await waitUntil(page, () => document.getElementById('notice').classList.contains('shown'), null, 30000);
    const notice = await page.$eval('#notice', (e) => e.textContent);
    assert.equal(notice, 'This demo needs WebGL, and this browser gives it none.');
    const state = await pageState(page);
    assert.equal(state.question, null, 'no question');
    assert.equal(state.running, false);
    assert.deepEqual(problems, []);
    await page.close();
  } finally {
    await noWebGL.close();
  }
});
