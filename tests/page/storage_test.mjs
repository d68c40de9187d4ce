// The page's storage in a real browser (headless chromium): two tabs that both win keep both
// players' scores, log entries and runs, as a third tab shows; a browser without IndexedDB
// plays all the same and says in one plain line that scores will not be kept.
//
// Usage: node storage_test.mjs PAGE_DIR SOURCE_DIR
import assert from 'node:assert/strict';

import {Player} from './game_steps.mjs';
import {
  LaunchBrowser, RunTest, StartServer, Step, StoredFile, TestArguments,
} from './page_driver.mjs';

const [pageDir, sourceDir] = TestArguments('storage_test');
const player = new Player(pageDir, sourceDir);

// The names in a score file's records of 13 bytes (length byte, 10 characters, score).
function StoredNames(bytes) {
  const names = [];
  for (let at = 0; at + 13 <= bytes.length; at += 13) {
    names.push(String.fromCharCode(...bytes.slice(at + 1, at + 1 + bytes[at])).trim());
  }
  return names;
}

async function NoticeText(page) {
  return page.$eval('#notice', (notice) => notice.textContent);
}

async function OpenPage(browser, url, name) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error (${name}): ${error.message}`));
  await page.setViewport({width: 1000, height: 600});
  await page.goto(url);
  return page;
}

async function TwoTabs(url) {
  const browser = await LaunchBrowser();
  try {
    Step('two tabs each start a game: both read the empty score files');
    const ann = await OpenPage(browser, url, 'ann');
    await player.StartGame(ann, 'ann');
    const bob = await OpenPage(browser, url, 'bob');
    await player.StartGame(bob, 'bob');

    Step('both win, then both end their runs: the first tab saves first');
    const annScore = await player.WinGame(ann);
    const bobScore = await player.WinGame(bob);
    await player.EndRun(ann);
    await player.EndRun(bob);

    Step('a third tab shows both wins in the best three');
    const third = await OpenPage(browser, url, 'third');
    await player.StartGame(third, 'cy');
    const rows = await player.ScreenText(third);
    for (const [name, score] of [['ANN', annScore], ['BOB', bobScore]]) {
      assert.ok(rows.some((row) => new RegExp(`${name}\\s+${score}\\b`).test(row)),
                `the best scores show ${name}'s ${score}:\n${rows.join('\n')}`);
    }
    const log = StoredNames(await StoredFile(third, 'molvek.log'));
    assert.ok(log.includes('ANN') && log.includes('BOB'), `both players in the log: ${log}`);
    const count = await StoredFile(third, 'run-count');
    assert.deepEqual(count && count.slice(8, 14), [0x82, 0, 0, 0, 0, 0], 'two runs counted');
    assert.equal(await NoticeText(third), '', 'no storage notice');
  } finally {
    await browser.close();
  }
}

// Chromium's IndexedDB hidden from the page, as in a browser that has none.
function HideIndexedDb() {
  Object.defineProperty(window, 'indexedDB', {value: undefined, configurable: true});
}

async function WithoutIndexedDb(url) {
  Step('a browser without IndexedDB: the game plays, one plain line says scores are not kept');
  const browser = await LaunchBrowser();
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(HideIndexedDb);
    await page.goto(url);
    await player.StartGame(page, 'dee');
    await player.PlayMoves(page, 0, 2);
    assert.equal(await NoticeText(page), 'Scores will not be kept in this browser: it keeps no ' +
                 'data for this page.');
    const text = await page.evaluate(() => document.body.innerText);
    assert.doesNotMatch(text, /Aborted|IDBFS|indexedDB|undefined/);
    const score = await player.WinGame(page, 2);
    await player.EndRun(page);
    Step('  ... and a second run in the same tab still has the first one\'s score');
    await page.keyboard.press('Space');
    await player.StartGame(page, 'dee');
    const rows = await player.ScreenText(page);
    assert.ok(rows.some((row) => new RegExp(`DEE\\s+${score}\\b`).test(row)),
              `the best scores show the first run's win:\n${rows.join('\n')}`);
  } finally {
    await browser.close();
  }
}

async function Main() {
  const server = await StartServer(pageDir);
  try {
    await TwoTabs(server.url);
    await WithoutIndexedDb(server.url);
    console.log('storage test passed');
  } finally {
    server.stop();
  }
}

RunTest('storage', Main);
