// End-to-end test of molvek's web page in a real browser (headless chromium): the intro
// answered, a name entered, the headless tests' won game played by clicks on the canvas with
// every computer answer read from the canvas's pixels, the win scored and saved, the page
// reloaded and the score found kept; one screen compared pixel for pixel with the window
// renderer's picture of it; the speaker's sweeps handed to Web Audio.
//
// Usage: node browser_test.mjs PAGE_DIR SOURCE_DIR [SCREENSHOT.png]
import assert from 'node:assert/strict';
import path from 'node:path';

import {Player} from './game_steps.mjs';
import {
  BoardCell, BoardPointsWithColour, CanvasPixels, kBlue, kCellHeight, kCellWidth, kColumns, kHeight,
  kWidth, LaunchBrowser, PressCell, ReadPpm, RunTest, StartServer, Step, StoredFile, TestArguments,
  TapCell, WaitFor,
} from './page_driver.mjs';

const [pageDir, sourceDir, screenshotFile] = TestArguments('browser_test', '[SCREENSHOT.png]');

const player = new Player(pageDir, sourceDir);
const {reader, game} = player;



// Hands every sound the page starts to the test: its samples and rate, taken as the page
// gives them to Web Audio.
function TapWebAudio() {
  window.molvekTestSounds = [];
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    if (this.buffer) {
      window.molvekTestSounds.push(
          {rate: this.buffer.sampleRate, samples: Array.from(this.buffer.getChannelData(0))});
    }
    return start.apply(this, args);
  };
}

// Full cycles a square wave makes while it sweeps the move sound's tones (f x k) div 2 for
// f = 200..2300, 50 us each, k = 1 for the player's marker and 2 for the computer's.
function SweepCycles(k) {
  let cycles = 0;
  for (let f = 200; f <= 2300; ++f) cycles += Math.floor(f * k / 2) * 50e-6;
  return cycles;
}

function RisingCrossings(samples) {
  let count = 0;
  for (let i = 1; i < samples.length; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) ++count;
  }
  return count;
}

// Reads one record of a score file: the name (length byte and 10 characters) and the score.
function ScoreRecordAt(bytes, index) {
  const at = 13 * index;
  const name = String.fromCharCode(...bytes.slice(at + 1, at + 1 + bytes[at]));
  return {name, score: bytes[at + 11] | (bytes[at + 12] << 8)};
}

async function StartGame(page, name) {
  await player.WaitForText(page, 'Wanna Play?', 10000);
  await page.keyboard.press('y');
  await player.WaitForText(page, 'Sound ON?', 5000);
  await page.keyboard.press('y');
  await player.WaitForText(page, 'Enter Name Please', 5000);
  await page.keyboard.type(name);
  await page.keyboard.press('Enter');
  // The computer's opening marker on the centre point.
  await WaitFor('the computer\'s opening marker', async () =>
    BoardPointsWithColour(await CanvasPixels(page), kBlue).length === 1);
}

// Compares the canvas with the window renderer's picture of the same screen. The game clock
// runs in real time on the page; when it has moved on from the picture's 00:00:00 its eight
// cells are left out, and everything else must be the same to the pixel.
function CompareWithWindowPicture(pixels, rows, picture) {
  assert.equal(picture.width, kWidth, 'the window picture is in 9-dot mode');
  assert.equal(picture.height, kHeight);
  const skipped = new Set();
  rows.forEach((row, index) => {
    const clock = /\d\d:\d\d:\d\d/.exec(row);
    if (clock && clock[0] !== '00:00:00') {
      for (let i = 0; i < 8; ++i) skipped.add(index * kColumns + clock.index + i);
    }
  });
  for (let y = 0; y < kHeight; ++y) {
    for (let x = 0; x < kWidth; ++x) {
      const cell = Math.floor(y / kCellHeight) * kColumns + Math.floor(x / kCellWidth);
      if (skipped.has(cell)) continue;
      const canvas = (y * kWidth + x) * 4;
      const window = (y * kWidth + x) * 3;
      for (let c = 0; c < 3; ++c) {
        if (pixels[canvas + c] !== picture.rgb[window + c]) {
          assert.fail(`the canvas differs from the window's picture first at pixel (${x}, ${y}),` +
                      ` in the cell at column ${x / kCellWidth + 1 | 0}, row ${y / kCellHeight + 1 | 0}`);
        }
      }
    }
  }
  return skipped.size;
}

async function Main() {
  const server = await StartServer(pageDir);
  const browser = await LaunchBrowser();
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
    await page.evaluateOnNewDocument(TapWebAudio);
    await page.setViewport({width: 1000, height: 600, hasTouch: true});
    await page.goto(server.url);

    Step('the intro, the sound question and the name field answered by keys');
    await StartGame(page, 'bob');

    Step('the game screen is the window renderer\'s picture of it');
    {
      const pixels = await CanvasPixels(page);
      const picture = ReadPpm(path.join(sourceDir, 'tests/fixtures/window_game.ppm'));
      const skipped = CompareWithWindowPicture(pixels, reader.Text(pixels), picture);
      console.log(`  identical pixels in ${2000 - skipped} of 2000 cells` +
                  (skipped ? ' (the running clock left out)' : ''));
    }

    Step(`the won game played by clicks: ${game.moves.length} moves (the second one aimed ` +
         'by a finger and placed by Enter), every answer read back');
    // Each button stays down until the move is answered: a click let go within the repeat
    // wait after the last answer is gone, as on the old PC. A finger only aims.
    let computer = BoardPointsWithColour(await CanvasPixels(page), kBlue);
    let release = null;
    for (let i = 0; i < game.moves.length; ++i) {
      const cell = BoardCell(game.moves[i]);
      if (i === 1) {
        await TapCell(page, cell.column, cell.row);
        await WaitFor('the finger\'s aim said', () => page.$eval('#said', (region) =>
          /^[A-HJ-T]\d{1,2}, free\.$/.test(region.textContent)));
        // Keys typed while the computer answers are dropped, as on the old PC, and its sweep
        // still sounds when its marker shows: Enter waits for the end of the turn, when the
        // count of free points is written (at the right of the second last row).
        const free = new RegExp(`\\b${360 - 2 * i}\\b`);
        await WaitFor('the free points counted after the answer', async () =>
          free.test((await player.ScreenText(page))[23].slice(70)));
        await page.keyboard.press('Enter');
        release = async () => {};
      } else {
        release = await PressCell(page, cell.column, cell.row);
      }
      if (i >= game.answers.length) break;
      const before = computer;
      computer = await WaitFor(`the computer's answer to move ${i + 1}`, async () => {
        const now = BoardPointsWithColour(await CanvasPixels(page), kBlue);
        return now.length > before.length ? now : false;
      });
      const added = computer.filter((p) => !before.some((q) => q.row === p.row && q.col === p.col));
      assert.deepEqual(added, [game.answers[i]], `the computer's answer to move ${i + 1}`);
      await release();
    }

    Step('the win is scored');
    const rows = await player.WaitForText(page, 'YOU WIN', 10000);
    await release();
    const current = rows.map((row) => /Current\s+(\d+)/.exec(row)).find(Boolean);
    assert.ok(current, 'the score panel shows the current score');
    const score = Number(current[1]);
    assert.ok(score > 0, `a won game scores (got ${score})`);
    assert.ok(rows.some((row) => new RegExp(`BOB\\s+${score}\\b`).test(row)),
              'the best scores show the win');

    Step('the speaker\'s sweeps reached Web Audio');
    const sounds = await page.evaluate(() => window.molvekTestSounds);
    assert.ok(sounds.length >= 2, `sounds handed to Web Audio: ${sounds.length}`);
    const expected = [SweepCycles(1), SweepCycles(2)];
    for (let i = 0; i < 2; ++i) {
      const sound = sounds[i];
      const length_ms = sound.samples.length * 1000 / sound.rate;
      assert.ok(Math.abs(length_ms - 105.05) < 1, `sweep ${i + 1} lasts ${length_ms} ms`);
      const cycles = RisingCrossings(sound.samples);
      assert.ok(Math.abs(cycles - expected[i]) <= 2,
                `sweep ${i + 1}: ${cycles} cycles, the tones make ${expected[i].toFixed(1)}`);
    }

    Step('no more games: the closing screens, the scores saved in the browser');
    await page.keyboard.press('n');
    await player.WaitForText(page, 'Press a Key', 10000);
    await page.keyboard.press('Space');
    await WaitFor('the run to end', async () =>
      (await page.title()).includes('press a key or click'), 10000);
    const top = await WaitFor('molvek.top in IndexedDB', async () => {
      const bytes = await StoredFile(page, 'molvek.top');
      return bytes && ScoreRecordAt(bytes, 0).score === score ? bytes : false;
    });
    assert.equal(top.length, 39, 'molvek.top holds three records of 13 bytes');
    assert.deepEqual(ScoreRecordAt(top, 0), {name: 'BOB       ', score});
    const log = await StoredFile(page, 'molvek.log');
    assert.equal(log.length, 325, 'molvek.log holds 25 records of 13 bytes');
    assert.deepEqual(ScoreRecordAt(log, 0), {name: 'BOB       ', score});
    const count = await StoredFile(page, 'run-count');
    assert.deepEqual(count && count.slice(8, 14), [0x81, 0, 0, 0, 0, 0], 'one run counted');

    Step('the page reloaded: the score is still there');
    await page.reload();
    await StartGame(page, 'bob');
    const again = await player.ScreenText(page);
    assert.ok(again.some((row) => new RegExp(`BOB\\s+${score}\\b`).test(row)),
              'the best scores still show the win');
    assert.ok(again.some((row) => new RegExp(`Previous\\s+${score}\\b`).test(row)),
              'the player\'s previous score is the win');
    if (screenshotFile) {
      await page.setViewport({width: 1600, height: 900, hasTouch: true});
      await page.screenshot({path: screenshotFile});
      console.log(`  screenshot: ${screenshotFile}`);
    }
    console.log('browser test passed');
  } finally {
    await browser.close();
    server.stop();
  }
}

RunTest('browser', Main);
