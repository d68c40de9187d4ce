// molvek's page as a phone player meets it, in headless chromium (touch emulated, no autoplay
// switch: sound starts only as a real browser lets it):
// - sound by the page's keys alone: "Sound ON? Y" tapped on the page's Y, the name typed by the
//   phone's keyboard, a move made by the page's arrow and Enter: Web Audio runs and sounds the
//   move, though the picture was never touched;
// - a call or another app: the page hidden for a few seconds costs the game clock at most the
//   second it was in, and the clock runs on once the page is back;
// - the browser's Back during a game leaves the games as Esc does (the closing screens, the
//   player saved) and the page stays; Back at the play-again question answers No, the won
//   game's score saved; games left by Esc take their history entry away, so Back leaves the
//   page again;
// - a tablet held upright is asked to turn the device; the page's keys flash no tap
//   highlight; the manifest's maskable icons keep their picture inside the circle every
//   launcher's mask keeps.
//
// Usage: node phone_test.mjs PAGE_DIR SOURCE_DIR
import assert from 'node:assert/strict';

import {Player} from './game_steps.mjs';
import {
  BoardPointsWithColour, CanvasPixels, kBlue, LaunchBrowser, RunTest, Said, Sleep, StartServer, Step,
  StoredFile, TapButton, TestArguments, WaitFor,
} from './page_driver.mjs';

const [pageDir, sourceDir] = TestArguments('phone_test');
const player = new Player(pageDir, sourceDir);

const kPhone = {width: 412, height: 915, deviceScaleFactor: 2.625, isMobile: true, hasTouch: true};
const kTablet = {width: 820, height: 1180, deviceScaleFactor: 2, isMobile: true, hasTouch: true};
// How long the page stays hidden: the time that must not reach the game clock.
const kHidden_ms = 4000;

// Notes what the page does with Web Audio and whether anything touched the picture.
function WatchPage() {
  window.molvekTestAudio = [];
  window.molvekTestSounds = 0;
  window.molvekTestPictureTouched = 0;
  const Original = window.AudioContext;
  window.AudioContext = class extends Original {
    constructor(...args) {
      super(...args);
      window.molvekTestAudio.push(this);
    }
  };
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    ++window.molvekTestSounds;
    return start.apply(this, args);
  };
  window.addEventListener('pointerdown', (event) => {
    if (event.target && event.target.tagName === 'CANVAS') ++window.molvekTestPictureTouched;
  }, true);
}

// The game clock on the canvas, in seconds.
async function GameClock(page) {
  const rows = await player.ScreenText(page);
  const clock = rows.map((row) => /(\d\d):(\d\d):(\d\d)/.exec(row)).find(Boolean);
  if (!clock) throw new Error(`no game clock on the screen:\n${rows.join('\n')}`);
  return Number(clock[1]) * 3600 + Number(clock[2]) * 60 + Number(clock[3]);
}

async function OursOnTop(page) {
  return page.evaluate(() => history.state !== null && typeof history.state === 'object' &&
                             history.state.molvek !== undefined);
}

// The names in a score file's records of 13 bytes (length byte, 10 characters, score).
function StoredRecords(bytes) {
  const records = [];
  for (let at = 0; bytes && at + 13 <= bytes.length; at += 13) {
    records.push({name: String.fromCharCode(...bytes.slice(at + 1, at + 1 + bytes[at])).trim(),
                  score: bytes[at + 11] | (bytes[at + 12] << 8)});
  }
  return records;
}

async function SoundByThePagesKeys(browser, url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.evaluateOnNewDocument(WatchPage);
  await page.emulate({viewport: kPhone, userAgent: await browser.userAgent()});
  await page.goto(url);
  const cdp = await page.createCDPSession();

  Step('a phone: "Sound ON? Y" by the page\'s keys, the name by the phone\'s keyboard');
  await player.WaitForText(page, 'Wanna Play?');
  await TapButton(page, 'Y');
  await player.WaitForText(page, 'Sound ON?');
  await TapButton(page, 'Y');
  await player.WaitForText(page, 'Enter Name Please');
  await TapButton(page, 'Keyboard');
  await WaitFor('the text field focused', () =>
    page.evaluate(() => document.activeElement && document.activeElement.id === 'typing'));
  await cdp.send('Input.insertText', {text: 'pia'});
  await player.WaitForText(page, 'pia');
  await TapButton(page, 'Enter');
  await WaitFor('the computer\'s opening marker', async () =>
    BoardPointsWithColour(await CanvasPixels(page), kBlue).length === 1);
  const audio = await page.evaluate(() => window.molvekTestAudio.map((context) => context.state));
  assert.deepEqual(audio, ['running'], 'one AudioContext, running');

  Step('a move by the page\'s arrow and Place is heard');
  await TapButton(page, 'Up');
  await TapButton(page, 'Place');
  await WaitFor('both moves said', async () => /^You: \S+\. Computer: \S+\.$/.test(await Said(page)));
  await WaitFor('the move\'s sweeps handed to Web Audio', () =>
    page.evaluate(() => window.molvekTestSounds >= 2));
  assert.equal(await page.evaluate(() => window.molvekTestPictureTouched), 0,
               'the picture was never touched');
  return page;
}

async function ClockStandsWhileHidden(browser, page) {
  Step(`the page hidden for ${kHidden_ms / 1000} s: the game clock stands, and runs on after`);
  await page.bringToFront();
  const before = await GameClock(page);
  const other = await browser.newPage();
  await WaitFor('the game\'s page hidden', () =>
    page.evaluate(() => document.visibilityState === 'hidden'));
  // The time spent hidden is what is tested here, not a wait for something to show.
  await Sleep(kHidden_ms);
  const hidden = await GameClock(page);
  await page.bringToFront();
  await WaitFor('the game\'s page shown', () =>
    page.evaluate(() => document.visibilityState === 'visible'));
  const after = await GameClock(page);
  console.log(`  clock ${before} s before, ${hidden} s hidden, ${after} s when shown again`);
  assert.ok(hidden - before <= 1 && after - before <= 1,
            `hidden ${kHidden_ms / 1000} s, the clock went from ${before} s to ${after} s`);
  await WaitFor('the clock running on', async () => (await GameClock(page)) > after, 5000);
  await other.close();
}

async function BackInAGame(page) {
  Step('Back right after a move, as the computer answers: the closing screens on the same ' +
       'page, the player saved');
  await page.bringToFront();
  const address = page.url();
  assert.ok(await OursOnTop(page), 'the game has an entry of its own in the history');
  // Keys typed while the computer answers are dropped, as on the old PC: Back must not be.
  await TapButton(page, 'Right');
  await TapButton(page, 'Place');
  await page.goBack();
  await player.WaitForText(page, 'Press a Key');
  assert.equal(page.url(), address, 'the page stays');
  const log = await WaitFor('the player in molvek.log', async () => {
    const records = StoredRecords(await StoredFile(page, 'molvek.log'));
    return records.some((record) => record.name === 'PIA') ? records : false;
  });
  assert.ok(log.length > 0);
  assert.ok(!(await OursOnTop(page)), 'the games\' entry is gone');
}

async function BackAtThePlayAgainQuestion(browser, url) {
  Step('Back at the play-again question (a desktop, the won game by clicks): No, the score saved');
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.setViewport({width: 1000, height: 600});
  await page.goto(url);
  await player.StartGame(page, 'rex');
  const score = await player.WinGame(page);
  await WaitFor('the play-again question', async () => (await Said(page)).includes('(Y/N)'));
  await page.goBack();
  await player.WaitForText(page, 'Press a Key');
  await WaitFor(`REX's ${score} in molvek.top`, async () =>
    StoredRecords(await StoredFile(page, 'molvek.top')).some(
        (record) => record.name === 'REX' && record.score === score));
  assert.ok(!(await OursOnTop(page)), 'the games\' entry is gone');
  await page.close();
}

async function BackAfterTheGames(browser, url) {
  Step('games left by Esc: their entry goes, and Back leaves the page as on any other');
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.setViewport({width: 1000, height: 600});
  await page.goto(url);
  await player.StartGame(page, 'sam');
  assert.ok(await OursOnTop(page), 'the game has an entry of its own in the history');
  await page.keyboard.press('Escape');
  await player.WaitForText(page, 'Press a Key');
  await WaitFor('the games\' entry gone', async () => !(await OursOnTop(page)));
  await page.goBack();
  await WaitFor('the page left by Back', () => page.url() === 'about:blank');
  await page.close();
}

async function TabletAndTheLooks(browser, url) {
  Step('a tablet held upright is asked to turn the device; the keys flash no tap highlight');
  const page = await browser.newPage();
  await page.emulate({viewport: kTablet, userAgent: await browser.userAgent()});
  await page.goto(url);
  await player.WaitForText(page, 'Wanna Play?');
  const hint = await page.$eval('#turn-hint', (line) => !line.hidden && line.textContent);
  assert.equal(hint, 'Turn your device sideways for a larger picture.');
  const highlights = await page.$$eval('button', (buttons) =>
    buttons.map((b) => getComputedStyle(b).webkitTapHighlightColor));
  assert.ok(highlights.length >= 2, 'the page\'s keys are there');
  for (const colour of highlights) assert.equal(colour, 'rgba(0, 0, 0, 0)', 'no tap highlight');

  Step('the maskable icons: the picture inside the circle of 80 %, the board\'s grey around it');
  const icons = await page.evaluate(async () => {
    const manifest = await (await fetch('manifest.webmanifest')).json();
    const found = [];
    for (const icon of manifest.icons.filter((i) => i.purpose.split(' ').includes('maskable'))) {
      const image = new Image();
      image.src = icon.src;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.naturalWidth;
      canvas.height = image.naturalHeight;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, canvas.width, canvas.height).data;
      const size = canvas.width;
      const centre = size / 2;
      let outside = 0;
      let picture = 0;
      for (let y = 0; y < size; ++y) {
        for (let x = 0; x < size; ++x) {
          const at = (y * size + x) * 4;
          if (pixels[at] === pixels[0] && pixels[at + 1] === pixels[1] &&
              pixels[at + 2] === pixels[2]) {
            continue;
          }
          ++picture;
          if (Math.hypot(x + 0.5 - centre, y + 0.5 - centre) > 0.4 * size) ++outside;
        }
      }
      found.push({sizes: icon.sizes, width: image.naturalWidth, height: image.naturalHeight,
                  corner: Array.from(pixels.slice(0, 3)), picture, outside});
    }
    return found;
  });
  assert.deepEqual(icons.map((icon) => icon.sizes), ['192x192', '512x512']);
  for (const icon of icons) {
    assert.equal(`${icon.width}x${icon.height}`, icon.sizes, 'the icon has the size it says');
    assert.deepEqual(icon.corner, [0xAA, 0xAA, 0xAA], 'the board\'s grey fills the corners');
    assert.ok(icon.picture > icon.width, `the ${icon.sizes} icon shows its picture`);
    assert.equal(icon.outside, 0, `the ${icon.sizes} icon's picture lies inside the circle`);
  }
  await page.close();
}

async function Main() {
  const server = await StartServer(pageDir);
  const browser = await LaunchBrowser();
  try {
    const phone = await SoundByThePagesKeys(browser, server.url);
    await ClockStandsWhileHidden(browser, phone);
    await BackInAGame(phone);
    await phone.close();
    await BackAtThePlayAgainQuestion(browser, server.url);
    await BackAfterTheGames(browser, server.url);
    await TabletAndTheLooks(browser, server.url);
    console.log('phone test passed');
  } finally {
    await browser.close();
    server.stop();
  }
}

RunTest('phone', Main);
