// The page in a real browser: Debian's chromium, headless, driven by
// puppeteer-core, the page served on 127.0.0.1 (serve.mjs).
//
//   node web/test/test-web.mjs SITE_FOLDER
//
// For each program, and for kelto with the statistics overlay and motion
// blur: the disc is drawn over the background (pixels of a screenshot),
// frames go on (counted from inside the page), no console errors; the blur
// on the texture path. For kelto: pictures given through the page's file
// input take the demo's place (the screen turns to the given picture's
// colour), and a damaged one is skipped with its reason in the page's log.
// For kelto, and with the overlay and motion blur: when the page's size
// changes, the canvas's pixels follow it and the disc is drawn at the new
// size.
import { mkdtempSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium } from '../browser.mjs';
import { serve } from '../serve.mjs';

const site = process.argv[2];
const results = { passed: 0, failed: 0 };

function check(name, ok, detail) {
  results[ok ? 'passed' : 'failed']++;
  console.log(`${ok ? 'ok' : 'FAILED'}: ${name}${ok ? '' : ` (${detail})`}`);
}

// A solid BMP of width x height in one colour (r, g, b): a kind every
// browser decodes, written without a library.
function solidBmp(width, height, [r, g, b]) {
  const rowBytes = Math.ceil((width * 3) / 4) * 4;
  const bytes = Buffer.alloc(54 + rowBytes * height);
  bytes.write('BM', 0);
  bytes.writeUInt32LE(bytes.length, 2);
  bytes.writeUInt32LE(54, 10);
  bytes.writeUInt32LE(40, 14);
  bytes.writeInt32LE(width, 18);
  bytes.writeInt32LE(height, 22);
  bytes.writeUInt16LE(1, 26);
  bytes.writeUInt16LE(24, 28);
  bytes.writeUInt32LE(rowBytes * height, 34);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) bytes.set([b, g, r], 54 + y * rowBytes + x * 3);
  }
  return bytes;
}

// Counts the pixels of a screenshot (PNG) in the page: those that differ
// from the background, and those mostly red. The log and the panel are
// hidden meanwhile: their dark boxes over the canvas would count as drawn.
async function pixelCounts(page) {
  const showOverlays = (shown) => page.evaluate((visibility) => {
    for (const id of ['log', 'panel']) document.getElementById(id).style.visibility = visibility;
  }, shown ? '' : 'hidden');
  await showOverlays(false);
  const png = await page.screenshot({ encoding: 'base64' });
  await showOverlays(true);
  return page.evaluate(async (data) => {
    const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${data}`)).blob());
    const context = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    context.drawImage(bitmap, 0, 0);
    const pixels = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
    let drawn = 0;
    let red = 0;
    for (let i = 0; i < pixels.length; i += 4) {
      const [r, g, b] = [pixels[i], pixels[i + 1], pixels[i + 2]];
      // The background is 0, 0, 0.2 (51 in 8 bits).
      if (Math.abs(r) + Math.abs(g) + Math.abs(b - 51) > 24) drawn++;
      if (r > 60 && r > 3 * g && r > 3 * b) red++;
    }
    return { drawn, red, all: pixels.length / 4 };
  }, png);
}

// The counts of the screenshot with the most pixels of `kind` among a few:
// the disc fades over its life, so look while it is bright.
async function brightestCounts(page, kind, enough) {
  let best = { [kind]: -1 };
  for (let i = 0; i < 20 && best[kind] < enough; i++) {
    const counts = await pixelCounts(page);
    if (counts[kind] > best[kind]) best = counts;
    await new Promise((resolve) => setTimeout(resolve, 150));
  }
  return best;
}

async function waitFor(page, condition, argument, ms = 20000) {
  return page.waitForFunction(condition, { timeout: ms, polling: 100 }, argument).then(() => true, () => false);
}

async function programShows(browser, base, program, choices) {
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 480 });
  const errors = [];
  page.on('console', (message) => message.type() === 'error' && errors.push(message.text()));
  page.on('pageerror', (error) => errors.push(error.message));
  await page.goto(`${base}?program=${program}${choices}`);
  const started = await waitFor(page, () => window.kelto.frames > 60);
  check(`${program}: the frame loop runs`, started, await page.evaluate(() => window.kelto.printed + window.kelto.log));
  const before = await page.evaluate(() => window.kelto.frames);
  await new Promise((resolve) => setTimeout(resolve, 1000));
  const after = await page.evaluate(() => window.kelto.frames);
  // Any: how many is the benchmark's business, on a shared machine.
  check(`${program}: frames go on (${after - before} in a second)`, after > before, `${before} then ${after}`);
  const counts = await brightestCounts(page, 'drawn', 640 * 480 * 0.02);
  check(`${program}: the disc is drawn (${counts.drawn} of ${counts.all} pixels)`,
    counts.drawn > counts.all * 0.02 && counts.drawn < counts.all * 0.9, JSON.stringify(counts));
  return { page, errors };
}

async function givenPicturesShow(page) {
  const folder = mkdtempSync(join(tmpdir(), 'kelto-web-'));
  const red = join(folder, 'red.bmp');
  const damaged = join(folder, 'damaged.png');
  writeFileSync(red, solidBmp(96, 64, [230, 20, 20]));
  writeFileSync(damaged, Buffer.from('\x89PNG\r\n\x1a\n this file was cut short', 'binary'));
  const input = await page.$('#photos');
  await input.uploadFile(damaged, red);
  const skipped = await waitFor(page, () => /photos\/damaged\.png: skipped: \S/.test(window.kelto.log));
  check('a damaged picture is skipped with its reason in the page\'s log', skipped,
    await page.evaluate(() => window.kelto.log.slice(-600)));
  const loaded = await waitFor(page, () => window.kelto.log.includes('photos/red.bmp: loading texture'));
  check('the given picture is loaded', loaded, await page.evaluate(() => window.kelto.log.slice(-600)));
  const best = await brightestCounts(page, 'red', 2000);
  check(`the given picture is shown (${best.red} red pixels)`, best.red >= 2000, JSON.stringify(best));
}

// The page's viewport changes to another size and shape: the canvas's pixels
// follow it (not the start's pixels stretched) and the disc is drawn over it.
async function followsTheCanvas(page, label) {
  const [width, height] = [800, 360];
  await page.setViewport({ width, height });
  const sizeNow = () => page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    return `${canvas.width}x${canvas.height}`;
  });
  const followed = await waitFor(page, (size) => {
    const canvas = document.getElementById('canvas');
    return `${canvas.width}x${canvas.height}` === size;
  }, `${width}x${height}`);
  check(`${label}: the canvas's pixels follow the page to ${width}x${height}`, followed, await sizeNow());
  check(`${label}: the log says the new size`,
    await waitFor(page, (size) => window.kelto.log.includes(`the window is now ${size}`), `${width}x${height}`),
    await page.evaluate(() => window.kelto.log.slice(-600)));
  const counts = await brightestCounts(page, 'drawn', width * height * 0.02);
  check(`${label}: the disc is drawn at the new size (${counts.drawn} of ${counts.all} pixels)`,
    counts.all === width * height && counts.drawn > counts.all * 0.02 && counts.drawn < counts.all * 0.9,
    JSON.stringify(counts));
}

const server = await serve(site);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await launchChromium();
try {
  for (const program of ['kelto', 'kelto-swirl']) {
    const { page, errors } = await programShows(browser, base, program, '');
    if (program === 'kelto') {
      await givenPicturesShow(page);
      await followsTheCanvas(page, program);
    }
    check(`${program}: no console errors`, errors.length === 0, errors.join(' | '));
    await page.close();
  }
  {
    const blurred = 'kelto with the overlay and motion blur';
    const { page, errors } = await programShows(browser, base, 'kelto', '&overlay=1&blur=1');
    check(`${blurred}: blur takes the texture path`,
      await page.evaluate(() => window.kelto.log.includes('so the passes are blended in a texture')),
      await page.evaluate(() => window.kelto.log));
    await followsTheCanvas(page, blurred);
    check(`${blurred}: no console errors`, errors.length === 0, errors.join(' | '));
    await page.close();
  }
} catch (error) {
  check('the browser test ran to its end', false, error.stack);
} finally {
  await browser.close();
  server.close();
}
console.log(`${results.passed} passed, ${results.failed} failed`);
process.exit(results.failed === 0 ? 0 : 1);
