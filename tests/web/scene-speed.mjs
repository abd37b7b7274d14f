// Speed of each scene alone in headless Chromium (WebGL on SwiftShader): a
// benchmark, not a test. Runs a stretch of each scene on the fixed clock at
// the browser's pace (index.html?run=A,B) and prints the frames shown in
// each second, their median and the least second. Shorter than a whole run,
// so it suits timing under a shared lock.
//
//   VORTAB_WEB_DIR=build-web/web node tests/web/scene-speed.mjs [scene ...]
//
// Scenes: opening, hall, title, checker, credits (all when none is named);
// STRETCH=n sets each stretch's length (default 8); QUERY=&name=value adds to
// the page's address; CHROMIUM_ARGS adds switches to Chromium's command line
// (e.g. --disable-frame-rate-limit --disable-gpu-vsync to see past 60 fps).
//
// CONTENT=1 times what the page draws, without what the browser does to show
// it: the canvas is hidden, the frames follow one another at once, and each
// waits for WebGL to finish it (a one-pixel read). It prints milliseconds per
// frame; a change to the GL layer shows there clearer than in the frames per
// second, which the browser's own presentation holds at or under 60.
import { openPage, startSession, waitUntil } from './demo-page.mjs';

const stretchSeconds = Number(process.env.STRETCH || 8);
// Where each stretch starts: well inside its scene, past its first frames.
const scenes = { opening: 1, hall: 14, hallFlight: 32, title: 42, checker: 71, credits: 103 };

function median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

const wanted = process.argv.slice(2).length ? process.argv.slice(2) : Object.keys(scenes);
const contentOnly = process.env.CONTENT === '1';

// Runs in the page before its scripts: frames back to back on a hidden
// canvas, each finished by WebGL before the next starts.
function drawBackToBack() {
  document.addEventListener('DOMContentLoaded', () => {
    const style = document.createElement('style');
    style.textContent = '#stage { display: none !important; }';
    document.head.append(style);
    const channel = new MessageChannel();
    let wakeUp = null;
    channel.port1.onmessage = () => wakeUp(0);
    const pixel = new Uint8Array(4);
    VortabPage.waitForFrame = function (next) {
      const gl = document.getElementById('canvas').getContext('webgl');
      gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, pixel);
      this.frameTimes.push(performance.now());
      wakeUp = next;
      channel.port2.postMessage(0);
    };
  });
}

function percentile(values, share) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(share * (sorted.length - 1))];
}
const session = await startSession((process.env.CHROMIUM_ARGS || '').split(' ').filter(Boolean));
try {
  for (const name of wanted) {
    const from = scenes[name];
    if (from === undefined) throw new Error(`no scene ${name}; scenes: ${Object.keys(scenes).join(', ')}`);
    const { page, problems } = await openPage(session.browser);
    if (contentOnly) await page.evaluateOnNewDocument(drawBackToBack);
    await page.goto(`${session.url}index.html?run=${from},${from + stretchSeconds}${process.env.QUERY || ""}`);
    await waitUntil(page, () => document.title === 'done', null, stretchSeconds * 1000 * 20 + 60000);
    const times = await page.evaluate(() => VortabPage.frameTimes);
    if (contentOnly) {
      // The first frames warm the shaders up.
      const frames = times.slice(1).map((t, i) => t - times[i]).slice(30);
      const [p10, p50, p90] = [0.1, 0.5, 0.9].map((share) => percentile(frames, share).toFixed(2));
      console.log(`${name}: ms per frame drawn alone: median ${p50}, 10th percentile ${p10}, 90th ${p90} (${frames.length} frames)` +
        (problems.length ? `; problems: ${problems.join('; ')}` : ''));
      await page.close();
      continue;
    }
    // The first second warms the shaders up; whole seconds after it count.
    const perSecond = [];
    const start = times[0];
    for (const t of times) {
      const second = Math.floor((t - start) / 1000);
      perSecond[second] = (perSecond[second] || 0) + 1;
    }
    const counted = perSecond.slice(1, -1).map((n) => n || 0);
    console.log(`${name}: median ${median(counted)} fps, least ${Math.min(...counted)}; seconds: ${counted.join(' ')}` +
      (problems.length ? `; problems: ${problems.join('; ')}` : ''));
    await page.close();
  }
} finally {
  await session.close();
}
