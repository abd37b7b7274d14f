// The page's fixed-clock frames against demo-capture's, at any times: a
// tool for checking a change to the GL layer over more times than the test
// takes. Prints the share of pixels within the tolerance for each time.
//
//   VORTAB_WEB_DIR=build-web/web node tests/web/compare-frames.mjs CAPTURE_DIR T...
//
// CAPTURE_DIR holds demo-capture's PNGs for the same times (demo-capture
// --at T ... -o CAPTURE_DIR).
import path from 'node:path';
import { openPage, startSession, waitUntil } from './demo-page.mjs';
import { channelTolerance, fractionWithin, readPageFrames, readPng } from './frames.mjs';

const [references, ...timeArguments] = process.argv.slice(2);
const times = timeArguments.map(Number);
function captureFile(seconds) {
  const whole = String(Math.floor(seconds)).padStart(4, '0');
  const millis = String(Math.round((seconds - Math.floor(seconds)) * 1000)).padStart(3, '0');
  return path.join(references, `frame-${whole}.${millis}.png`);
}

const session = await startSession();
try {
  const { page, problems } = await openPage(session.browser);
  await page.goto(session.url + 'index.html?at=' + times.join(','));
  await waitUntil(page, () => document.title === 'done', null, 300000);
  for (const frame of await readPageFrames(page)) {
    const share = fractionWithin(frame, readPng(captureFile(frame.seconds)));
    console.log(`${frame.seconds} s: ${(share * 100).toFixed(2)}% within ${channelTolerance}/255`);
  }
  if (problems.length) console.log(problems.join('\n'));
} finally {
  await session.close();
}
