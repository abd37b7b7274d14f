// Driving the demo's page: its question, its state, waiting on both.
import { serveFolder, startChromium, openPage } from './browser.mjs';

export const webFolder = process.env.VORTAB_WEB_DIR;
if (!webFolder) throw new Error('VORTAB_WEB_DIR must name the web build folder (build-web/web)');

export async function sleep(ms) {
  await new Promise((resolve) => setTimeout(resolve, ms));
}

// A server and a browser for one test file; close() ends both.
export async function startSession(extraArgs = []) {
  const server = await serveFolder(webFolder);
  const chromium = await startChromium(extraArgs);
  return {
    url: server.url,
    browser: chromium.browser,
    close: async () => {
      await chromium.close();
      server.stop();
    },
  };
}

export { openPage };

// What the page shows and plays, in one look.
export function pageState(page) {
  return page.evaluate(() => {
    const canvas = document.getElementById('canvas').getBoundingClientRect();
    const box = document.querySelector('.box');
    return {
      question: box ? box.querySelector('.text').textContent : null,
      caption: box ? box.querySelector('.caption').textContent : null,
      buttons: box ? [...box.querySelectorAll('button')].map((b) => b.textContent) : [],
      running: VortabPage.running,
      ended: VortabPage.ended,
      endCardShown: document.getElementById('endcard').classList.contains('shown'),
      stageShown: document.getElementById('stage').classList.contains('shown'),
      fullscreen: document.fullscreenElement ? document.fullscreenElement.id : null,
      canvas: { x: canvas.x, y: canvas.y, width: canvas.width, height: canvas.height },
      viewport: { width: innerWidth, height: innerHeight },
      frames: VortabPage.frameTimes.length,
      audioState: VortabPage.audio.context ? VortabPage.audio.context.state : null,
      playedFrames: VortabPage.audio.played,
      visibility: document.visibilityState,
      demoClock: VortabPage.demoClockMilliseconds(),
      title: document.title,
    };
  });
}

// Answers the start question by clicking Yes or No.
export async function answerQuestion(page, answer) {
  await page.waitForSelector('.box button', { timeout: 30000 });
  const buttons = await page.$$('.box button');
  const labels = await Promise.all(buttons.map((b) => b.evaluate((e) => e.textContent)));
  const index = labels.indexOf(answer);
  if (index < 0) throw new Error(`no ${answer} button among ${labels.join(', ')}`);
  await buttons[index].click();
}

export async function waitUntil(page, predicate, argument, timeoutMs) {
  await page.waitForFunction(predicate, { timeout: timeoutMs, polling: 100 }, argument);
}
