// Frame comparison helpers: the page's fixed-clock frames against
// demo-capture's PNGs.
import { readFileSync, writeFileSync } from 'node:fs';
import pixelmatch from 'pixelmatch';
import { PNG } from 'pngjs';

// Largest difference of a channel that still counts as the same (of 255).
export const channelTolerance = 8;

// Reads the fixed-clock frames the page keeps, rows turned top row first.
export async function readPageFrames(page) {
  const frames = await page.evaluate(() => VortabPage.fixedFrames.map((f) => {
    let binary = '';
    const chunk = 0x8000;
    for (let i = 0; i < f.rgba.length; i += chunk) binary += String.fromCharCode.apply(null, f.rgba.subarray(i, i + chunk));
    return { seconds: f.seconds, width: f.width, height: f.height, data: btoa(binary) };
  }));
  return frames.map((f) => {
    const bottomUp = Buffer.from(f.data, 'base64');
    const rowBytes = f.width * 4;
    const rgba = Buffer.alloc(bottomUp.length);
    for (let row = 0; row < f.height; row++)
      bottomUp.copy(rgba, row * rowBytes, (f.height - 1 - row) * rowBytes, (f.height - row) * rowBytes);
    return { seconds: f.seconds, width: f.width, height: f.height, rgba };
  });
}

export function readPng(file) {
  const png = PNG.sync.read(readFileSync(file));
  return { width: png.width, height: png.height, rgba: png.data };
}

// Fraction of pixels whose every colour channel is within the tolerance.
export function fractionWithin(a, b, tolerance = channelTolerance) {
  if (a.width !== b.width || a.height !== b.height) return 0;
  let within = 0;
  const pixels = a.width * a.height;
  for (let i = 0; i < pixels; i++) {
    const o = i * 4;
    if (Math.abs(a.rgba[o] - b.rgba[o]) <= tolerance && Math.abs(a.rgba[o + 1] - b.rgba[o + 1]) <= tolerance &&
        Math.abs(a.rgba[o + 2] - b.rgba[o + 2]) <= tolerance) within++;
  }
  return within / pixels;
}

// Writes the browser's frame, the native one and their differences side by side.
export function writeSideBySide(file, web, native) {
  const { width, height } = web;
  const diff = new PNG({ width, height });
  pixelmatch(web.rgba, native.rgba, diff.data, width, height, { threshold: 0.05, includeAA: true });
  const out = new PNG({ width: width * 3, height });
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const s = (y * width + x) * 4;
      [web.rgba, native.rgba, diff.data].forEach((source, panel) => {
        const d = (y * width * 3 + panel * width + x) * 4;
        out.data[d] = source[s];
        out.data[d + 1] = source[s + 1];
        out.data[d + 2] = source[s + 2];
        out.data[d + 3] = 255;
      });
    }
  }
  writeFileSync(file, PNG.sync.write(out));
}
