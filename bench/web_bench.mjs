// Figures of molvek's web page in headless chromium: the page's files and what a first visit
// is sent before the intro shows, by a server that sends files as they are (Python's, as the
// README serves the page); the time from loading the page to the intro drawn, on an
// unthrottled line and on a slow phone network (Chrome's "Fast 3G"), cold; the processor
// time and the memory the page takes idle on the game screen; and the time from a click to
// the marker drawn.
//
// Usage: node bench/web_bench.mjs PAGE_DIR SOURCE_DIR   (after `npm ci` in tests/page)
import {existsSync, readFileSync, readdirSync} from 'node:fs';
import path from 'node:path';
import {gzipSync} from 'node:zlib';

import {
  BoardCell, BoardPointsWithColour, CanvasPixels, CellCentre, kBlue, LaunchBrowser,
  ReadPsfGlyphs, ScreenReader, ScriptedWonGame, Sleep, StartServer, WaitFor,
} from '../tests/page/page_driver.mjs';

const [pageDir, sourceDir] = process.argv.slice(2);
if (!pageDir || !sourceDir) {
  console.error('usage: node bench/web_bench.mjs PAGE_DIR SOURCE_DIR');
  process.exit(2);
}
// The console font as the page has it (packed; an older build's page has it unpacked).
const fontFile = ['default8x16.psf.gz', 'default8x16.psf'].map((name) => path.join(pageDir, name))
    .find((file) => existsSync(file));
const reader = new ScreenReader(ReadPsfGlyphs(fontFile));

function Kb(bytes) {
  return `${(bytes / 1024).toFixed(1)} KB`;
}

function Median(values) {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Notes the time of every picture the page puts on its canvas, with the rectangle, and of
// every pointer press and animation frame.
function TapPage() {
  window.molvekBench = {presents: [], presses: [], frames: []};
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    const result = put.apply(this, args);
    // putImageData(data, dx, dy[, dirtyX, dirtyY, dirtyWidth, dirtyHeight])
    const [data, dx, dy, sx = 0, sy = 0, sw = data.width, sh = data.height] = args;
    window.molvekBench.presents.push({t: performance.now(), x: dx + sx, y: dy + sy, w: sw, h: sh});
    return result;
  };
  document.addEventListener('pointerdown', () => {
    const t = performance.now();
    window.molvekBench.presses.push(t);
    requestAnimationFrame(() => window.molvekBench.frames.push({press: t, frame: performance.now()}));
  }, true);
}

async function ScreenShows(page, text) {
  return reader.Text(await CanvasPixels(page)).some((row) => row.includes(text));
}

// The page's files as they lie in its folder, and as a server that compresses would send them.
function Sizes() {
  console.log('The page\'s files (as they lie; gzip -9 of each, as a compressing server sends it):');
  let total = 0;
  let totalGzip = 0;
  for (const name of readdirSync(pageDir).sort()) {
    const bytes = readFileSync(path.join(pageDir, name));
    const gzip = gzipSync(bytes, {level: 9}).length;
    console.log(`  ${name.padEnd(24)} ${Kb(bytes.length).padStart(10)} ${Kb(gzip).padStart(10)} gzip`);
    total += bytes.length;
    totalGzip += gzip;
  }
  console.log(`  ${'in all'.padEnd(24)} ${Kb(total).padStart(10)} ${Kb(totalGzip).padStart(10)} gzip`);
}

// Chrome's "Fast 3G" profile.
const kFast3g = {offline: false, latency: 150, downloadThroughput: 1.6 * 1024 * 1024 / 8,
                 uploadThroughput: 750 * 1024 / 8};

// One cold first visit (a fresh profile: nothing cached, no service worker) on `conditions`:
// the time from navigation to the intro drawn, and each response's bytes as received (its
// headers with it) that ended before then.
async function FirstVisit(browser, url, conditions) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(TapPage);
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  if (conditions) await session.send('Network.emulateNetworkConditions', conditions);
  const names = new Map();
  const received = [];
  session.on('Network.requestWillBeSent', (event) => {
    names.set(event.requestId, path.basename(new URL(event.request.url).pathname) || 'index.html');
  });
  session.on('Network.loadingFinished', (event) => {
    received.push({name: names.get(event.requestId), bytes: event.encodedDataLength});
  });
  await page.goto(url);
  await WaitFor('the intro', () => ScreenShows(page, 'Wanna Play?'), 60000);
  // The intro is drawn by the last picture before the program waits for the answer.
  await Sleep(300);
  const intro_ms = await page.evaluate(() => window.molvekBench.presents.at(-1).t);
  // The responses that ended before the intro: the document, and each resource that the
  // page's own timing saw end before it.
  const before = new Set(await page.evaluate((intro) => performance.getEntriesByType('resource')
      .filter((entry) => entry.responseEnd <= intro)
      .map((entry) => new URL(entry.name).pathname.split('/').pop()), intro_ms));
  await context.close();
  const files = received.filter((r) => r.name === 'index.html' || before.has(r.name));
  return {intro_ms, files};
}

async function FirstVisits(browser, url) {
  console.log('A first visit, cold, from Python\'s server (it sends files as they are):');
  const visits = [];
  for (let i = 0; i < 3; ++i) visits.push(await FirstVisit(browser, url, kFast3g));
  let total = 0;
  for (const file of visits[0].files) {
    console.log(`  ${file.name.padEnd(24)} ${Kb(file.bytes).padStart(10)} sent`);
    total += file.bytes;
  }
  console.log(`  ${'before the intro'.padEnd(24)} ${Kb(total).padStart(10)} sent   ` +
              '(goal: at most 120 KB)');
  const times = visits.map((visit) => visit.intro_ms);
  console.log(`Load to intro drawn on "Fast 3G" (150 ms, 1.6 Mbit/s down), cold: ` +
              `${times.map((t) => t.toFixed(0)).join(', ')} ms, median ` +
              `${Median(times).toFixed(0)} ms   (goal: at most 1.6 s)`);
}

async function LoadTimes(browser, url) {
  const times = [];
  for (let i = 0; i < 5; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(TapPage);
    await page.goto(url);
    await WaitFor('the intro', () => ScreenShows(page, 'Wanna Play?'));
    // The intro is drawn by the last picture before the program waits for the answer.
    await Sleep(300);
    times.push(await page.evaluate(() => window.molvekBench.presents.at(-1).t));
    await context.close();
  }
  console.log(`Load to intro drawn: first ${times[0].toFixed(0)} ms, median of 5 ` +
              `${Median(times).toFixed(0)} ms   (goal: under 1 s)`);
}

// Processor time of the browser's processes (all of them: browser, renderer, GPU...), in
// clock ticks of 10 ms, by process (its id and start time, so that a reused id is another).
function BrowserCpuTicks(rootPid) {
  const parents = new Map();
  const cpu = new Map();
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
    } catch {
      continue;
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(entry), Number(fields[1]));
    cpu.set(Number(entry), {start: fields[19], ticks: Number(fields[11]) + Number(fields[12])});
  }
  const ticks = new Map();
  for (const [pid, value] of cpu) {
    for (let p = pid; p > 1; p = parents.get(p)) {
      if (p === rootPid) {
        ticks.set(`${pid}/${value.start}`, value.ticks);
        break;
      }
      if (!parents.has(p)) break;
    }
  }
  return ticks;
}

// The memory the browser's processes hold (resident set), in KB.
function BrowserResidentKb(rootPid) {
  let total = 0;
  for (const process of BrowserCpuTicks(rootPid).keys()) {
    const pid = process.split('/')[0];
    try {
      const status = readFileSync(`/proc/${pid}/status`, 'utf8');
      total += Number((/^VmRSS:\s+(\d+) kB/m.exec(status) || [0, 0])[1]);
    } catch {
      // ended meanwhile
    }
  }
  return total;
}

// The processor seconds the browser's processes took between two readings: a process that
// ended in between is left out (its time is gone with it), one that started counts whole.
function CpuSecondsBetween(before, after) {
  let ticks = 0;
  for (const [process, value] of after) ticks += value - (before.get(process) || 0);
  return ticks / 100;
}

async function IdleAndClicks(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(TapPage);
  await page.setViewport({width: 1000, height: 600});
  await page.goto(url);
  await WaitFor('the intro', () => ScreenShows(page, 'Wanna Play?'));
  await page.keyboard.press('y');
  await WaitFor('the sound question', () => ScreenShows(page, 'Sound ON?'));
  await page.keyboard.press('n');
  await WaitFor('the name field', () => ScreenShows(page, 'Enter Name Please'));
  await page.keyboard.type('bench');
  await page.keyboard.press('Enter');
  await WaitFor('the game screen', async () =>
    BoardPointsWithColour(await CanvasPixels(page), kBlue).length === 1);

  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const mainThread = async () => (await session.send('Performance.getMetrics'))
      .metrics.find((m) => m.name === 'TaskDuration').value;
  await Sleep(1000);
  const pid = browser.process().pid;
  const main0 = await mainThread();
  const all0 = BrowserCpuTicks(pid);
  const presents0 = await page.evaluate(() => window.molvekBench.presents.length);
  const seconds = 10;
  await Sleep(seconds * 1000);
  const main1 = await mainThread();
  const all1 = BrowserCpuTicks(pid);
  const presents1 = await page.evaluate(() => window.molvekBench.presents.length);
  const pixels = await page.evaluate((first, last) => window.molvekBench.presents.slice(first, last)
      .reduce((sum, p) => sum + p.w * p.h, 0), presents0, presents1);
  console.log(`Idle on the game screen: ${(pixels / seconds).toFixed(0)} pixels put on the ` +
              'canvas a second (the whole picture is 288000)');
  console.log(`Idle on the game screen over ${seconds} s: page main thread ` +
              `${((main1 - main0) / seconds * 100).toFixed(2)} % of a core, all browser ` +
              `processes ${(CpuSecondsBetween(all0, all1) / seconds * 100).toFixed(1)} %, ` +
              `${((presents1 - presents0) / seconds).toFixed(1)} canvas updates a second ` +
              '(goal: under 1 % of a core)');
  const metrics = new Map((await session.send('Performance.getMetrics')).metrics
      .map((m) => [m.name, m.value]));
  const heap = await page.evaluate(() => (window.Module && window.Module.HEAP8 ?
                                          window.Module.HEAP8.length : 0));
  console.log(`Memory idle on the game screen: JavaScript heap ${Kb(metrics.get('JSHeapUsedSize'))} ` +
              `used of ${Kb(metrics.get('JSHeapTotalSize'))}, WebAssembly memory ${Kb(heap)}, ` +
              `all browser processes ${(BrowserResidentKb(pid) / 1024).toFixed(0)} MB resident`);

  // Click to marker: from the press to the first picture that covers the clicked cell,
  // set against the next animation frame after the press.
  const game = ScriptedWonGame(sourceDir);
  const delays = [];
  let beforeFrame = 0;
  let computer = 1;
  for (let i = 0; i < game.answers.length; ++i) {
    const cell = BoardCell(game.moves[i]);
    const point = await CellCentre(page, cell.column, cell.row);
    await page.mouse.move(point.x, point.y);
    // Past the answer's sweep and the click's repeat wait of 350 ms that follows it: a click
    // made within them is gone, as on the old PC.
    await Sleep(700);
    const start = await page.evaluate(() => window.molvekBench.presents.length);
    await page.mouse.down();
    await page.mouse.up();
    computer = await WaitFor('the computer\'s answer', async () => {
      const count = BoardPointsWithColour(await CanvasPixels(page), kBlue).length;
      return count > computer ? count : false;
    });
    const result = await page.evaluate((first, column, row) => {
      const bench = window.molvekBench;
      const press = bench.presses.at(-1);
      const frame = bench.frames.find((f) => f.press === press);
      const x = column * 9;
      const y = row * 16;
      const marker = bench.presents.slice(first).find((p) =>
        p.t >= press && p.x <= x && x < p.x + p.w && p.y <= y && y < p.y + p.h);
      return {delay: marker.t - press, beforeFrame: frame && marker.t <= frame.frame};
    }, start, cell.column, cell.row);
    delays.push(result.delay);
    if (result.beforeFrame) ++beforeFrame;
  }
  console.log(`Click to marker drawn: median ${Median(delays).toFixed(1)} ms, most ` +
              `${Math.max(...delays).toFixed(1)} ms; ${beforeFrame} of ${delays.length} drawn ` +
              'before the next animation frame (goal: the next animation frame)');
  await page.close();
}

async function Main() {
  Sizes();
  const server = await StartServer(pageDir);
  const browser = await LaunchBrowser();
  try {
    await FirstVisits(browser, server.url);
    await LoadTimes(browser, server.url);
    await IdleAndClicks(browser, server.url);
  } finally {
    await browser.close();
    server.stop();
  }
}

Main().catch((error) => {
  console.error(`web benchmark failed: ${error.message}`);
  process.exit(1);
});
