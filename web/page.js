// The page around kelto.js or kelto-swirl.js: writes the demo's settings,
// font and pad files into the program's file system, hands it the pictures
// the browser decodes (the demo's, then the visitor's), and shows its log.
// What the page knows of the program is in window.kelto (frames counted
// from inside the page, the time of the first frame), for tests.
'use strict';

const params = new URLSearchParams(location.search);
const program = params.get('program') === 'kelto-swirl' ? 'kelto-swirl' : 'kelto';
const canvas = document.getElementById('canvas');
const logView = document.getElementById('log');

const kelto = (window.kelto = { program, frames: 0, firstFrameMs: null, log: '', printed: '' });

function showLog() {
  logView.textContent = kelto.log + kelto.printed;
  logView.scrollTop = logView.scrollHeight;
}

// out.txt as the program writes it, read again when it has grown.
function readLog() {
  try {
    const text = Module.FS.readFile('out.txt', { encoding: 'utf8' }).replace(/\r\n/g, '\n');
    if (text !== kelto.log) {
      kelto.log = text;
      showLog();
    }
  } catch (missing) {
    // Not written yet.
  }
}

function printed(text) {
  kelto.printed += text + '\n';
  showLog();
  readLog();
}

// The canvas's size in pixels: its size on the page times the device pixel
// ratio. The program starts at it and follows it (Module.keltoCanvasSize).
function canvasPixelSize() {
  const ratio = window.devicePixelRatio || 1;
  return [canvas.clientWidth, canvas.clientHeight].map((side) => Math.max(1, Math.round(side * ratio)));
}

// kelto.rc with the canvas's size in pixels and the page's choices. The
// browser's animation frames pace the passes, so the program's own pacing
// is off: it would count the display's 16.7 ms frames as late ones.
function settingsFor(text) {
  const [width, height] = canvasPixelSize();
  const chosen = {
    screenWidth: width,
    screenHeight: height,
    enableSystemInfo: params.get('overlay') === '1' ? 1 : 0,
    motionBlurEnable: params.get('blur') === '1' ? 1 : 0,
    frameSkip: 0,
  };
  return text.replace(/^(\w+)([ \t]*=?[ \t]*).*$/gm, (line, key, between) =>
    key in chosen ? `${key}${between}${chosen[key]}` : line);
}

async function fetched(path, kind) {
  const response = await fetch(path);
  if (!response.ok) throw new Error(`${path}: ${response.status} ${response.statusText}`);
  return kind === 'text' ? response.text() : response.blob();
}

// The visitor's files by path, for decoding again a picture whose texture
// the program let go.
const visitorFiles = new Map();
// One canvas reads every decoded picture's pixels: one for each would keep
// their memory until the garbage collector comes.
const reader = new OffscreenCanvas(1, 1);
const context = reader.getContext('2d', { willReadFrequently: true });
let decoding = Promise.resolve();

// Decodes one picture (upright by its EXIF orientation) and hands it to the
// program: at the size it is shown at once the program runs (at its own
// before, the program reducing it then), or why the browser refused it.
async function decodeAndOffer(path, blob, again) {
  let full = null;
  let shown = null;
  try {
    full = await createImageBitmap(blob, { imageOrientation: 'from-image' });
    const width = Module._kelto_fitted_width(full.width, full.height);
    const height = Module._kelto_fitted_height(full.width, full.height);
    shown = width === full.width && height === full.height ? full
      : await createImageBitmap(full, { resizeWidth: width, resizeHeight: height, resizeQuality: 'high' });
    reader.width = width;
    reader.height = height;
    context.drawImage(shown, 0, 0);
    const rgba = context.getImageData(0, 0, width, height).data;
    const at = Module._malloc(rgba.length);
    Module.HEAPU8.set(rgba, at);
    Module.ccall('kelto_offer_picture', null,
      ['string', 'number', 'number', 'number', 'number', 'number', 'number'],
      [path, at, width, height, full.width, full.height, again ? 1 : 0]);
    Module._free(at);
  } catch (error) {
    const reason = `the browser cannot decode it (${error.message || error})`;
    Module.ccall('kelto_refuse_picture', null, ['string', 'string', 'number'], [path, reason, again ? 1 : 0]);
  } finally {
    if (shown && shown !== full) shown.close();
    if (full) full.close();
  }
}

// One picture at a time, in the order given.
function offer(path, blob, again) {
  decoding = decoding.then(() => decodeAndOffer(path, blob, again));
  return decoding;
}

function offerVisitorFiles(files) {
  for (const file of files) {
    if (file.type && !file.type.startsWith('image/') && file.type !== 'application/octet-stream') continue;
    const path = 'photos/' + (file.webkitRelativePath || file.name);
    visitorFiles.set(path, file);
    offer(path, file, false);
  }
}

async function start() {
  const FS = Module.FS;
  FS.writeFile('kelto.rc', settingsFor(await fetched('kelto.rc', 'text')));
  FS.writeFile('moji.txt', await fetched('moji.txt', 'text'));
  FS.writeFile('padrc', await fetched('padrc', 'text'));
  FS.mkdir('img');
  const names = (await fetched('img/index.txt', 'text')).split('\n').filter(Boolean);
  const blobs = await Promise.all(names.map((name) => fetched('img/' + name, 'blob')));
  await Promise.all(names.map((name, i) => offer('img/' + name, blobs[i], false)));
  Module.callMain([]);
  readLog();
}

var Module = {
  canvas,
  print: printed,
  // Emscripten's own notes on its emulation of GL, not the program's.
  printErr: (text) => console.warn(text),
  postMainLoop() {
    if (kelto.frames++ === 0) kelto.firstFrameMs = performance.now();
    if (kelto.frames % 30 === 0) readLog();
  },
  // Asked by the program every few passes, to follow the canvas's size.
  keltoCanvasSize: canvasPixelSize,
  // Called by the program for a visitor's picture whose texture it let go.
  keltoDecodeAgain(path) {
    const file = visitorFiles.get(path);
    if (file) offer(path, file, true);
  },
  onRuntimeInitialized() {
    start().catch((error) => printed(`Error: ${error.message}`));
  },
};

for (const name of ['kelto', 'kelto-swirl']) {
  document.getElementById(name).style.fontWeight = name === program ? 'bold' : 'normal';
}
for (const [id, key] of [['overlay', 'overlay'], ['blur', 'blur']]) {
  const box = document.getElementById(id);
  box.checked = params.get(key) === '1';
  box.addEventListener('change', () => {
    params.set(key, box.checked ? '1' : '0');
    location.search = params.toString();
  });
}
for (const id of ['photos', 'folder']) {
  const input = document.getElementById(id);
  input.addEventListener('change', () => offerVisitorFiles(input.files));
}
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dropping');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dropping');
  offerVisitorFiles(event.dataTransfer.files);
});
setInterval(readLog, 500);

const script = document.createElement('script');
script.src = program + '.js';
document.body.appendChild(script);
