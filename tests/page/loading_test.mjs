// Loading molvek's page in a real browser (headless chromium): a loading line with progress
// while the files come, each file fetched once; the manifest and its icons; after a first
// visit the game loads and plays with the network cut, and a changed build is taken at the
// next visit, never half of it; the packed files unpacked by the page where the browser has
// no DecompressionStream, and by the browser where the server compresses them again or
// announces them as compressed, never sent larger than they are; a page opened as a file, a
// missing file, a damaged one and a browser without WebAssembly each get their one plain
// sentence and no engine message.
//
// Usage: node loading_test.mjs PAGE_DIR SOURCE_DIR
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {cpSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync,
  symlinkSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import path from 'node:path';
import {gunzipSync, gzipSync} from 'node:zlib';

import {Player} from './game_steps.mjs';
import {
  LaunchBrowser, RunTest, StartCompressingServer, StartServer, Step, TestArguments, WaitFor,
} from './page_driver.mjs';

const [pageDir, sourceDir] = TestArguments('loading_test');
const player = new Player(pageDir, sourceDir);
const kDownloads = ['molvek.js.gz', 'molvek.wasm.gz', 'default8x16.psf.gz'];

// Counts the page's own requests (not its service worker's) for each file name.
function CountRequests(page) {
  const counts = new Map();
  page.on('request', (request) => {
    const name = path.basename(new URL(request.url()).pathname);
    counts.set(name, (counts.get(name) || 0) + 1);
  });
  return counts;
}

async function LoadingLine(page) {
  return page.$eval('#loading', (line) => (line.hidden ? null : line.textContent));
}

async function ServiceWorkerActive(page) {
  await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
}

// A copy of the page folder to change, served on its own.
function CopyOfPage() {
  const folder = mkdtempSync(path.join(tmpdir(), 'molvek-page-'));
  cpSync(pageDir, folder, {recursive: true});
  return folder;
}

// Writes the copy's service worker again, as the build does after its files changed.
function RemakeServiceWorker(folder) {
  const files = [...readFileSync(path.join(pageDir, 'sw.js'), 'utf8')
                     .matchAll(/^ {2}'([^']+)': \['[0-9a-f]{64}'/gm)].map((m) => m[1]);
  execFileSync('cmake', [`-DPAGE_DIR=${folder}`,
                         `-DTEMPLATE=${sourceDir}/src/hosts/web/page/sw.js.in`,
                         `-DOUTPUT=${folder}/sw.js`, `-DFILES=${files.join(';')}`, '-P',
                         `${sourceDir}/src/hosts/web/make_service_worker.cmake`]);
}

// Adds `text` to what a packed file holds.
function AppendToPacked(file, text) {
  writeFileSync(file, gzipSync(Buffer.concat([gunzipSync(readFileSync(file)), Buffer.from(text)])));
}

async function FirstVisitAndOffline(browser, url) {
  const page = await browser.newPage();
  const counts = CountRequests(page);
  Step('a slow line: the loading line shows from the first paint, then its progress');
  const session = await page.createCDPSession();
  // Slow enough that the page's packed files take seconds: the line is there to be seen.
  await session.send('Network.emulateNetworkConditions',
                     {offline: false, latency: 20, downloadThroughput: 24 * 1024,
                      uploadThroughput: 24 * 1024});
  await page.goto(url, {waitUntil: 'domcontentloaded'});
  const progress = await WaitFor('a percentage on the loading line', async () => {
    const text = await LoadingLine(page);
    return /^Loading molvek\u2026 [1-9]\d? %$/.test(text || '') ? text : false;
  });
  console.log(`  "${progress}"`);
  await session.send('Network.emulateNetworkConditions',
                     {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});
  await player.WaitForText(page, 'Wanna Play?');
  assert.equal(await LoadingLine(page), null, 'the loading line has gone');
  for (const name of kDownloads) assert.equal(counts.get(name), 1, `${name} fetched once`);
  assert.equal(counts.get('inflate.js'), undefined, 'the browser unpacks: no inflate.js');

  Step('the manifest names the game, standalone and landscape, with icons of 192 and 512, ' +
       'each also maskable');
  const manifest = await page.evaluate(async () => {
    const link = document.querySelector('link[rel="manifest"]');
    const found = await (await fetch(link.href)).json();
    const sizes = [];
    for (const icon of found.icons) {
      const image = new Image();
      image.src = new URL(icon.src, link.href);
      await image.decode();
      sizes.push([icon.sizes, `${image.naturalWidth}x${image.naturalHeight}`, icon.purpose]);
    }
    return {...found, sizes};
  });
  assert.equal(manifest.name, 'molvek');
  assert.equal(manifest.short_name, 'molvek');
  assert.equal(manifest.display, 'standalone');
  assert.equal(manifest.orientation, 'landscape');
  assert.deepEqual(manifest.sizes, [
    ['192x192', '192x192', 'any'], ['512x512', '512x512', 'any'],
    ['192x192', '192x192', 'maskable'], ['512x512', '512x512', 'maskable'],
  ]);

  Step('the network cut after the first visit: the game still loads and plays');
  await ServiceWorkerActive(page);
  await page.setOfflineMode(true);
  await page.reload();
  await player.StartGame(page, 'eve');
  await player.PlayMoves(page, 0, 2);
  await page.setOfflineMode(false);
  await page.close();
}

async function NextBuild(browser) {
  Step('a changed build is taken at the next visit, and never half of one');
  const folder = CopyOfPage();
  const server = await StartServer(folder);
  try {
    const page = await browser.newPage();
    await page.goto(server.url);
    await player.WaitForText(page, 'Wanna Play?');
    await ServiceWorkerActive(page);
    const build = () => page.evaluate(() => window.molvekTestBuild || 1);

    // The server half-way through an update: the new page, the old program.
    const program = readFileSync(path.join(folder, 'molvek.js.gz'));
    const page2 = readFileSync(path.join(folder, 'index.html'), 'utf8')
        .replace('</body>', '<script>window.molvekTestBuild = 2;</script>\n</body>');
    writeFileSync(path.join(folder, 'index.html'), page2);
    AppendToPacked(path.join(folder, 'molvek.js.gz'), '\n// build 2\n');
    RemakeServiceWorker(folder);
    cpSync(path.join(pageDir, 'molvek.js.gz'), path.join(folder, 'molvek.js.gz'));
    for (let visit = 0; visit < 2; ++visit) {
      await page.reload();
      await player.WaitForText(page, 'Wanna Play?');
      assert.equal(await build(), 1, 'a half-updated server leaves the page on its build');
    }
    // The update complete.
    AppendToPacked(path.join(folder, 'molvek.js.gz'), '\n// build 2\n');
    assert.notDeepEqual(readFileSync(path.join(folder, 'molvek.js.gz')), program);
    await page.reload();  // finds the new build and keeps it for the next visit
    await player.WaitForText(page, 'Wanna Play?');
    await WaitFor('the new build kept', () => page.evaluate(async () =>
      Boolean((await navigator.serviceWorker.getRegistration()).waiting)));
    await page.close();
    const next = await browser.newPage();
    await next.goto(server.url);
    await player.WaitForText(next, 'Wanna Play?');
    assert.equal(await next.evaluate(() => window.molvekTestBuild), 2, 'the next visit runs the new build');
    await next.close();
  } finally {
    server.stop();
    rmSync(folder, {recursive: true, force: true});
  }
}

async function PlainSentence(page, what) {
  const sentence = await WaitFor(what, async () => {
    const text = await LoadingLine(page);
    return text && !text.startsWith('Loading') ? text : false;
  });
  const body = await page.evaluate(() => document.body.innerText);
  assert.doesNotMatch(body, /Aborted|RuntimeError|TypeError|undefined|emscripten/i);
  return sentence;
}

async function Failures(browser) {
  const missing = [
    ['molvek.wasm.gz', 'The file molvek.wasm.gz is missing on the server (404): put it back ' +
                       'beside index.html and reload the page.'],
    ['molvek.js.gz', 'The file molvek.js.gz is missing on the server (404): put it back ' +
                     'beside index.html and reload the page.'],
  ];
  for (const [file, sentence] of missing) {
    Step(`${file} missing: one sentence names it, and it is asked for once`);
    const folder = mkdtempSync(path.join(tmpdir(), 'molvek-page-'));
    for (const name of readdirSync(pageDir)) {
      if (name !== file) symlinkSync(path.resolve(pageDir, name), path.join(folder, name));
    }
    const server = await StartServer(folder);
    try {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const counts = CountRequests(page);
      await page.goto(server.url);
      assert.equal(await PlainSentence(page, `the sentence for a missing ${file}`), sentence);
      assert.equal(counts.get(file), 1, `${file} asked for once`);
      await context.close();
    } finally {
      server.stop();
      rmSync(folder, {recursive: true, force: true});
    }
  }

  Step('a damaged file: one sentence names it');
  {
    const folder = CopyOfPage();
    const packed = readFileSync(path.join(folder, 'molvek.wasm.gz'));
    writeFileSync(path.join(folder, 'molvek.wasm.gz'), packed.subarray(0, packed.length >> 1));
    const server = await StartServer(folder);
    try {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.goto(server.url);
      assert.equal(await PlainSentence(page, 'the sentence for a damaged file'),
                   'The file molvek.wasm.gz is damaged: reload the page, and if it happens again, ' +
                   'serve a fresh copy of the folder.');
      await context.close();
    } finally {
      server.stop();
      rmSync(folder, {recursive: true, force: true});
    }
  }

  Step('the page opened as a file: serve the folder');
  {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(`file://${path.resolve(pageDir, 'index.html')}`);
    assert.equal(await PlainSentence(page, 'the file page\'s sentence'),
                 'This page was opened as a file, and browsers do not let such a page load the ' +
                 'game: serve this folder with any web server, e.g. python3 -m http.server, and ' +
                 'open the address it gives.');
    await context.close();
  }

  Step('a browser without WebAssembly');
  {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.evaluateOnNewDocument(() => {
      delete window.WebAssembly;
    });
    const noWasm = await StartServer(pageDir);
    try {
      await page.goto(noWasm.url);
      assert.match(await PlainSentence(page, 'the sentence for no WebAssembly'),
                   /^This browser cannot run WebAssembly, which molvek needs/);
    } finally {
      noWasm.stop();
    }
    await context.close();
  }
}

// The bytes each response brought, its headers with it, by file name.
async function CountBytes(page) {
  const session = await page.createCDPSession();
  await session.send('Network.enable');
  const names = new Map();
  const bytes = new Map();
  session.on('Network.requestWillBeSent', (event) => {
    names.set(event.requestId, path.basename(new URL(event.request.url).pathname));
  });
  session.on('Network.loadingFinished', (event) => {
    const name = names.get(event.requestId);
    bytes.set(name, (bytes.get(name) || 0) + event.encodedDataLength);
  });
  return bytes;
}

async function WithoutDecompressionStream(browser, url) {
  Step('a browser without DecompressionStream: inflate.js unpacks the files, and the game plays');
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.evaluateOnNewDocument(() => {
    delete window.DecompressionStream;
  });
  const counts = CountRequests(page);
  await page.goto(url);
  await player.StartGame(page, 'ada');
  await player.PlayMoves(page, 0, 1);
  assert.equal(await page.evaluate(() => typeof DecompressionStream), 'undefined');
  for (const name of [...kDownloads, 'inflate.js']) {
    assert.equal(counts.get(name), 1, `${name} fetched once`);
  }
  await context.close();
}

async function CompressingServers(browser) {
  for (const mode of ['compress', 'encoding']) {
    Step(mode === 'compress'
      ? 'a server that compresses every response: the page starts, and no file comes larger'
      : 'a server that sends the .gz files as compressed (Content-Encoding): the page starts, ' +
        'no file comes larger, and the next visit plays offline');
    const server = await StartCompressingServer(pageDir, mode);
    try {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      const bytes = await CountBytes(page);
      await page.goto(server.url);
      await player.WaitForText(page, 'Wanna Play?');
      for (const name of kDownloads) {
        const size = statSync(path.join(pageDir, name)).size;
        // The packed file, gzip's few bytes more where it is packed again, and the headers.
        assert.ok(bytes.get(name) <= size * 1.01 + 400,
                  `${name}: ${bytes.get(name)} bytes for a file of ${size}`);
      }
      if (mode === 'encoding') {
        // The service worker checks each file as the browser unpacked it.
        await ServiceWorkerActive(page);
        await page.setOfflineMode(true);
        await page.reload();
        await player.StartGame(page, 'bob');
        await player.PlayMoves(page, 0, 1);
        await page.setOfflineMode(false);
      }
      await context.close();
    } finally {
      server.stop();
    }
  }
}

async function Main() {
  const server = await StartServer(pageDir);
  const browser = await LaunchBrowser();
  try {
    await FirstVisitAndOffline(browser, server.url);
    await WithoutDecompressionStream(browser, server.url);
    await CompressingServers(browser);
    await NextBuild(browser);
    await Failures(browser);
    console.log('loading test passed');
  } finally {
    await browser.close();
    server.stop();
  }
}

RunTest('loading', Main);
