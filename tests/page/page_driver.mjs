// Drives molvek's web page in a real browser for the browser test and the web benchmark:
// serves the built page on 127.0.0.1, starts Debian's chromium headless through
// puppeteer-core, and reads the canvas back as the player sees it (cells, colours, text).
import {spawn} from 'node:child_process';
import {existsSync, mkdtempSync, readFileSync, rmSync} from 'node:fs';
import {createServer} from 'node:http';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {gunzipSync, gzipSync} from 'node:zlib';
import puppeteer from 'puppeteer-core';

export const kCellWidth = 9;
export const kCellHeight = 16;
export const kColumns = 80;
export const kRows = 25;
export const kWidth = kColumns * kCellWidth;
export const kHeight = kRows * kCellHeight;

export const kChromium = process.env.MOLVEK_CHROMIUM || '/usr/bin/chromium';

// The VGA's colours as the canvas shows them.
export const kBlue = [0x00, 0x00, 0xAA];
export const kRed = [0xAA, 0x00, 0x00];

// The arguments every page test takes, PAGE_DIR and SOURCE_DIR, then `extra` more that may be
// left out; a missing one ends the test with its usage line.
export function TestArguments(test, extra = '') {
  const args = process.argv.slice(2);
  if (!args[0] || !args[1]) {
    console.error(`usage: node ${test}.mjs PAGE_DIR SOURCE_DIR${extra ? ' ' + extra : ''}`);
    process.exit(2);
  }
  return args;
}

// One step of a test, as the log shows it.
export function Step(text) {
  console.log(`- ${text}`);
}

// Runs a test's main function; a failure is said with the test's name and ends the process
// with status 1.
export function RunTest(name, main) {
  main().catch((error) => {
    console.error(`${name} test FAILED: ${error.message}`);
    process.exit(1);
  });
}

export function Sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Serves `folder` with Python's static file server on a free port of 127.0.0.1. `stop()`
// ends the server by its process id.
export async function StartServer(folder) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                   '--directory', folder],
                       {stdio: ['ignore', 'pipe', 'ignore']});
  const port = await new Promise((resolve, reject) => {
    let seen = '';
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /port (\d+)/.exec(seen);
      if (match) resolve(Number(match[1]));
    });
    server.on('exit', (code) => reject(new Error(`the page server ended with ${code}`)));
    setTimeout(() => reject(new Error('the page server did not start')), 10000);
  });
  return {
    url: `http://127.0.0.1:${port}/`,
    pid: server.pid,
    stop() {
      try {
        process.kill(server.pid, 'SIGTERM');
      } catch (error) {
        if (error.code !== 'ESRCH') throw error;
      }
    },
  };
}

const kTypes = {'.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.json': 'application/json', '.webmanifest': 'application/manifest+json',
                '.png': 'image/png', '.gz': 'application/gzip'};

// Serves `folder` on a free port of 127.0.0.1 as a server that compresses does, in one of two
// ways: 'compress' packs every response with gzip for a browser that takes it (a .gz file
// too, as a server that does not look at types does); 'encoding' sends a .gz file as its
// contents packed (Content-Encoding: gzip, the type of the name without .gz, as a server
// does that takes .gz for an encoding) and every other file as it is. `stop()` closes it.
export async function StartCompressingServer(folder, mode) {
  const server = createServer((request, response) => {
    let name = decodeURIComponent(new URL(request.url, 'http://host').pathname).slice(1);
    if (name === '') name = 'index.html';
    const root = path.resolve(folder);
    const file = path.resolve(root, name);
    if (!file.startsWith(root + path.sep) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    let body = readFileSync(file);
    const headers = {'Content-Type': kTypes[path.extname(name)] || 'application/octet-stream'};
    if (mode === 'encoding' && name.endsWith('.gz')) {
      headers['Content-Type'] = kTypes[path.extname(name.slice(0, -3))] || 'application/octet-stream';
      headers['Content-Encoding'] = 'gzip';
    } else if (mode === 'compress' && /\bgzip\b/.test(request.headers['accept-encoding'] || '')) {
      body = gzipSync(body, {level: 9});
      headers['Content-Encoding'] = 'gzip';
    }
    headers['Content-Length'] = body.length;
    response.writeHead(200, headers).end(body);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return {
    url: `http://127.0.0.1:${server.address().port}/`,
    stop() {
      server.closeAllConnections();
      server.close();
    },
  };
}

// A headless chromium with a profile of its own (empty storage), removed by `close()`.
export async function LaunchBrowser(extraArgs = []) {
  const profile = mkdtempSync(path.join(tmpdir(), 'molvek-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--mute-audio', ...extraArgs],
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    rmSync(profile, {recursive: true, force: true});
  };
  return browser;
}

// Waits until `condition()` (async) gives a value that is not false, undefined or null,
// and returns it; fails after `timeout_ms` naming `what`. A page that loads itself again
// meanwhile (a newer build taking over) is waited for: a look into the page it left is
// taken as not yet.
export async function WaitFor(what, condition, timeout_ms = 20000, poll_ms = 50) {
  const deadline = Date.now() + timeout_ms;
  let last;
  for (;;) {
    try {
      last = await condition();
    } catch (error) {
      if (!/Execution context was destroyed|Cannot find context/.test(error.message)) throw error;
      last = null;
    }
    if (last !== false && last !== undefined && last !== null) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await Sleep(poll_ms);
  }
}

// The canvas's pixels, RGBA, 720 x 400.
export async function CanvasPixels(page) {
  const base64 = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return btoa(text);
  });
  return new Uint8Array(Buffer.from(base64, 'base64'));
}

// Reads 8 x 16 glyphs from a PSF 1 or 2 font file, packed with gzip (as the page has it) or not.
export function ReadPsfGlyphs(file) {
  let bytes = readFileSync(file);
  if (bytes[0] === 0x1F && bytes[1] === 0x8B) bytes = gunzipSync(bytes);
  if (bytes[0] === 0x36 && bytes[1] === 0x04) return bytes.subarray(4, 4 + 256 * 16);
  if (bytes.readUInt32LE(0) === 0x864AB572) {
    const header = bytes.readUInt32LE(8);
    return bytes.subarray(header, header + 256 * 16);
  }
  throw new Error(`${file} is not a PSF font`);
}

function CellKey(pixels, column, row, ink) {
  const lines = [];
  for (let line = 0; line < kCellHeight; ++line) {
    let bits = 0;
    for (let dot = 0; dot < 8; ++dot) {
      const at = ((row * kCellHeight + line) * kWidth + column * kCellWidth + dot) * 4;
      const colour = (pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2];
      if (colour !== ink) bits |= 0x80 >> dot;
    }
    lines.push(bits);
  }
  return lines.join(',');
}

// What the page's live region says now, as its text (a trailing no-break space, which the
// page adds to have a repeated sentence said again, left out).
export async function Said(page) {
  return page.$eval('#said', (region) => region.textContent.replace(/\u00a0$/, ''));
}

// Waits until the live region says what `test(text)` accepts, and returns it; fails naming
// `what` and the last thing said. `read` reads what is said (the region's text by default).
export async function WaitForSaid(page, what, test, {timeout_ms = 10000, read = Said} = {}) {
  let last = '';
  try {
    return await WaitFor(`the live region to say ${what}`, async () => {
      last = await read(page);
      return test(last) ? last : false;
    }, timeout_ms);
  } catch (error) {
    throw new Error(`${error.message}; it said "${last}"`);
  }
}

// The page's buttons that are shown, by accessible name, with their boxes.
export async function ShownButtons(page) {
  return page.$$eval('button', (buttons) => buttons.filter((b) => b.getClientRects().length > 0).map(
      (b) => {
        const box = b.getBoundingClientRect();
        return {name: b.getAttribute('aria-label') || b.textContent, x: box.left, y: box.top,
                width: box.width, height: box.height};
      }));
}

// The shown button of that accessible name, once there is one.
export async function Button(page, name) {
  return WaitFor(`a button named "${name}"`, async () =>
    (await ShownButtons(page)).find((b) => b.name === name));
}

// A finger's tap on the middle of the shown button of that accessible name.
export async function TapButton(page, name) {
  const button = await Button(page, name);
  await page.touchscreen.tap(button.x + button.width / 2, button.y + button.height / 2);
}

// Reads the screen as text: each cell's dots matched against the printable ASCII glyphs of
// the console font, in either colour order; '?' for a cell that matches none (the game's
// own pictures, the pointer).
export class ScreenReader {
  constructor(glyphs) {
    this.glyphs = new Map();
    for (let code = 0x20; code < 0x7F; ++code) {
      const lines = Array.from(glyphs.subarray(code * 16, code * 16 + 16));
      this.glyphs.set(lines.join(','), String.fromCharCode(code));
      const inverse = lines.map((bits) => ~bits & 0xFF).join(',');
      if (!this.glyphs.has(inverse)) this.glyphs.set(inverse, String.fromCharCode(code));
    }
  }

  Text(pixels) {
    const rows = [];
    for (let row = 0; row < kRows; ++row) {
      let text = '';
      for (let column = 0; column < kColumns; ++column) {
        const at = (row * kCellHeight * kWidth + column * kCellWidth) * 4;
        const corner = (pixels[at] << 16) | (pixels[at + 1] << 8) | pixels[at + 2];
        text += this.glyphs.get(CellKey(pixels, column, row, corner)) ?? '?';
      }
      rows.push(text);
    }
    return rows;
  }
}

// True when some dot of the cell has the colour `rgb`.
export function CellHasColour(pixels, column, row, rgb) {
  for (let line = 0; line < kCellHeight; ++line) {
    for (let dot = 0; dot < kCellWidth; ++dot) {
      const at = ((row * kCellHeight + line) * kWidth + column * kCellWidth + dot) * 4;
      if (pixels[at] === rgb[0] && pixels[at + 1] === rgb[1] && pixels[at + 2] === rgb[2]) {
        return true;
      }
    }
  }
  return false;
}

// The page coordinates of the middle of a cell (counted from 0) of the canvas.
export async function CellCentre(page, column, row) {
  const box = await page.evaluate(() => {
    const rect = document.getElementById('screen').getBoundingClientRect();
    return {x: rect.left, y: rect.top, width: rect.width, height: rect.height};
  });
  return {
    x: box.x + (column * kCellWidth + kCellWidth / 2) * box.width / kWidth,
    y: box.y + (row * kCellHeight + kCellHeight / 2) * box.height / kHeight,
  };
}

export async function ClickCell(page, column, row) {
  const point = await CellCentre(page, column, row);
  await page.mouse.click(point.x, point.y);
}

// A finger's tap on the middle of a cell (the page's viewport must have touch).
export async function TapCell(page, column, row) {
  const point = await CellCentre(page, column, row);
  await page.touchscreen.tap(point.x, point.y);
}

// The left button pressed on the middle of a cell and kept down; returns its release.
export async function PressCell(page, column, row) {
  const point = await CellCentre(page, column, row);
  await page.mouse.move(point.x, point.y);
  await page.mouse.down();
  return () => page.mouse.up();
}

// A finger put on the middle of a cell and kept there; returns its lifting.
export async function TouchCell(page, column, row) {
  const point = await CellCentre(page, column, row);
  const touch = await page.touchscreen.touchStart(point.x, point.y);
  return () => touch.end();
}

// The board's points hold markers at screen cells (2 x column - 6, row - 3), counted from 0,
// for board positions (row, column) 5..23.
export function BoardCell(point) {
  return {column: 2 * point.col - 6, row: point.row - 3};
}

// The board positions whose cell shows the colour `rgb` (the computer's blue marker).
export function BoardPointsWithColour(pixels, rgb) {
  const found = [];
  for (let row = 5; row <= 23; ++row) {
    for (let col = 5; col <= 23; ++col) {
      const cell = BoardCell({row, col});
      if (CellHasColour(pixels, cell.column, cell.row, rgb)) found.push({row, col});
    }
  }
  return found;
}

// The player's clicks and the computer's answers of the won game the headless tests play,
// read from their script so the two cannot drift apart.
export function ScriptedWonGame(sourceDir) {
  const script = readFileSync(path.join(sourceDir, 'tests/support/game_script.h'), 'utf8');
  const points = (name) => {
    const match = new RegExp(`${name}\\[\\]\\s*=\\s*\\{([^;]*)\\};`).exec(script);
    if (!match) throw new Error(`${name} not found in game_script.h`);
    return [...match[1].matchAll(/\{\s*(\d+)\s*,\s*(\d+)\s*\}/g)].map(
        (m) => ({row: Number(m[1]), col: Number(m[2])}));
  };
  return {moves: points('kPlayerWinsMoves'), answers: points('kPlayerWinsAnswers')};
}

// Reads a binary PPM (P6) picture: {width, height, rgb}.
export function ReadPpm(file) {
  const bytes = readFileSync(file);
  const header = /^P6\s+(\d+)\s+(\d+)\s+(\d+)\s/.exec(bytes.subarray(0, 64).toString('latin1'));
  if (!header) throw new Error(`${file} is not a binary PPM picture`);
  const start = header[0].length;
  return {width: Number(header[1]), height: Number(header[2]), rgb: bytes.subarray(start)};
}

// A file of the page's data folder as IndexedDB holds it, null while it is not there.
export async function StoredFile(page, name) {
  return page.evaluate((key) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/molvek');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      if (!db.objectStoreNames.contains('FILE_DATA')) {
        db.close();
        resolve(null);
        return;
      }
      const get = db.transaction(['FILE_DATA'], 'readonly').objectStore('FILE_DATA').get(key);
      get.onerror = () => reject(get.error);
      get.onsuccess = () => {
        db.close();
        resolve(get.result && get.result.contents ?
                    Array.from(get.result.contents, (byte) => byte & 0xFF) : null);
      };
    };
  }), `/molvek/${name}`);
}
