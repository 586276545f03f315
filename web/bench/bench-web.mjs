// The page's targets, measured in headless chromium from 127.0.0.1 (never
// asserted): node web/bench/bench-web.mjs FOLDER PHOTO...
//
// FOLDER holds the page's static folder and the floor (floor.html,
// floor.js). Prints, as medians of alternating runs in one browser:
// - the time from the start of the page's load to its first frame;
// - the wasm and script of each program, gzipped;
// - kelto's frames a second against the floor's, display-paced and as fast
//   as the browser draws (another browser, without vsync);
// - with the PHOTOs given through the file input: the time until the first
//   is loaded, until all are, and the most memory the tab held meanwhile
//   (private resident memory of the browser's renderer processes; its GPU
//   process, which holds the textures, apart).
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchChromium } from '../browser.mjs';
import { serve } from '../serve.mjs';

const [folder, ...photos] = process.argv.slice(2);
const rounds = 5;

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

async function opened(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 640, height: 480 });
  await page.goto(url);
  await page.waitForFunction(() => window.kelto && window.kelto.firstFrameMs !== null, { timeout: 30000 });
  return page;
}

async function framesPerSecond(browser, url) {
  const page = await opened(browser, url);
  await sleep(1000);
  const before = await page.evaluate(() => [window.kelto.frames, performance.now()]);
  await sleep(3000);
  const after = await page.evaluate(() => [window.kelto.frames, performance.now()]);
  await page.close();
  return ((after[0] - before[0]) * 1000) / (after[1] - before[1]);
}

async function frameRates(browser, base, label) {
  const kelto = [];
  const floor = [];
  for (let round = 0; round < rounds; round++) {
    kelto.push(await framesPerSecond(browser, `${base}?program=kelto`));
    floor.push(await framesPerSecond(browser, `${base}floor.html`));
  }
  const [k, f] = [median(kelto), median(floor)];
  console.log(`frames a second, ${label}: kelto ${k.toFixed(1)}, floor ${f.toFixed(1)}: ${(k / f).toFixed(2)} x`);
}

// The private resident memory (RssAnon: not the shared libraries' pages,
// which every process of the browser maps) of this browser's processes of
// a type ("renderer": the tab and the browser's spare renderers;
// "gpu-process": where WebGL keeps the textures), in MB.
function memoryMB(browser, type) {
  const parents = new Map();
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    try {
      parents.set(pid, readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]);
    } catch {
      // Gone meanwhile.
    }
  }
  const ours = new Set([String(browser.process().pid)]);
  for (let grown = true; grown; ) {
    grown = false;
    for (const [pid, parent] of parents) {
      if (ours.has(parent) && !ours.has(pid)) {
        ours.add(pid);
        grown = true;
      }
    }
  }
  let kilobytes = 0;
  for (const pid of ours) {
    try {
      if (!readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes(`--type=${type}`)) continue;
      kilobytes += Number(/RssAnon:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
    } catch {
      // Gone meanwhile.
    }
  }
  return kilobytes / 1024;
}

// In a browser of its own, whose one tab is the page.
async function photosGiven(base) {
  const browser = await launchChromium();
  const page = await opened(browser, `${base}?program=kelto`);
  await sleep(1000);
  const before = memoryMB(browser, 'renderer');
  let most = before;
  let gpuMost = memoryMB(browser, 'gpu-process');
  const sampling = setInterval(() => {
    most = Math.max(most, memoryMB(browser, 'renderer'));
    gpuMost = Math.max(gpuMost, memoryMB(browser, 'gpu-process'));
  }, 100);
  const start = Date.now();
  await (await page.$('#photos')).uploadFile(...photos);
  await page.waitForFunction(() => /photos\/\S+: loading texture/.test(window.kelto.log), { timeout: 60000, polling: 10 });
  const first = Date.now() - start;
  const count = photos.length;
  await page.waitForFunction((n) => (window.kelto.log.match(/photos\/\S+: loading texture/g) || []).length >= n,
    { timeout: 600000, polling: 200 }, count);
  const all = Date.now() - start;
  await sleep(2000);
  clearInterval(sampling);
  const settled = memoryMB(browser, 'renderer');
  const [javascript, wasm] = await page.evaluate(() => [performance.memory.usedJSHeapSize, Module.HEAPU8.length]);
  console.log(`${count} photos given: the first loaded after ${first} ms, all after ${(all / 1000).toFixed(1)} s; ` +
    `the renderer's memory ${before.toFixed(0)} MB before, at most ${most.toFixed(0)} MB, ${settled.toFixed(0)} MB after ` +
    `(JavaScript's heap ${(javascript / 2 ** 20).toFixed(0)} MB, the program's ${(wasm / 2 ** 20).toFixed(0)} MB); ` +
    `the GPU process at most ${gpuMost.toFixed(0)} MB`);
  await browser.close();
}

const server = await serve(folder);
const base = `http://127.0.0.1:${server.address().port}/`;
for (const program of ['kelto', 'kelto-swirl']) {
  const bytes = ['.js', '.wasm'].map((kind) => gzipSync(readFileSync(join(folder, program + kind)), { level: 9 }).length);
  console.log(`${program}: script ${bytes[0]} and wasm ${bytes[1]} bytes gzipped, ${((bytes[0] + bytes[1]) / 1024).toFixed(0)} KB in all`);
}
const browser = await launchChromium();
const loads = [];
for (let round = 0; round < rounds; round++) {
  const page = await opened(browser, `${base}?program=kelto`);
  loads.push(await page.evaluate(() => window.kelto.firstFrameMs));
  await page.close();
}
console.log(`load to first frame: ${median(loads).toFixed(0)} ms (median of ${rounds}; ${loads.map(Math.round).join(', ')})`);
await frameRates(browser, base, 'display-paced');
await browser.close();
if (photos.length > 0) await photosGiven(base);
const unpaced = await launchChromium(['--disable-gpu-vsync', '--disable-frame-rate-limit']);
await frameRates(unpaced, base, 'unpaced');
await unpaced.close();
server.close();
