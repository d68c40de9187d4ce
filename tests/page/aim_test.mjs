// molvek's page under a finger and to a screen reader, in headless chromium:
// - a finger that lands where fingers land (a seeded Gaussian spread of 1.5 mm around the
//   point it means, on a phone of 6.3 CSS pixels a mm) wins the headless tests' game, held
//   sideways and upright: the magnified view shows where it aims and the finger slides onto
//   the point meant, the Place key places; no marker ever shows on a point the player did
//   not aim at and confirm, and a move takes at most 2.5 taps on average;
// - a held arrow steps on until it is let go; a pinch on the keys zooms nothing;
// - one tap on the page's Esc leaves the game on (the page asks for a second, in words and
//   on screen), a second tap leaves;
// - the live region, read through the accessibility tree: every screen's words, the name as
//   it is typed (not each key), "Game begins. Computer: K10.", the player's own line on the
//   closing pages;
// - the phone's keyboard up for the name leaves the name's box in sight;
// - a game's keys inside the window and off the picture, at phone and tablet sizes, the
//   arrows a cross, Place and Esc apart from the arrows and from each other.
//
// Usage: node aim_test.mjs PAGE_DIR SOURCE_DIR [SCREENSHOT_FOLDER]
import assert from 'node:assert/strict';
import path from 'node:path';

import {Player} from './game_steps.mjs';
import {
  BoardCell, BoardPointsWithColour, Button, CanvasPixels, CellCentre, kBlue, kRed, LaunchBrowser,
  RunTest, ShownButtons, StartServer, Step, TapButton, TestArguments, WaitFor, WaitForSaid,
} from './page_driver.mjs';

const [pageDir, sourceDir, shotDir] = TestArguments('aim_test', '[SCREENSHOT_FOLDER]');
const player = new Player(pageDir, sourceDir);
const {game} = player;

// A phone has about 6.3 CSS pixels a millimetre; a tap lands about 1.5 mm from where it is
// meant (standard deviation), a finger sliding with the magnified view in sight about 0.5 mm.
const kPixelsPerMm = 6.3;
const kTapSpread = 1.5 * kPixelsPerMm;
const kSlideSpread = 0.5 * kPixelsPerMm;
const kMostTapsPerMove = 2.5;

const kUpright = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
const kSideways = {...kUpright, width: 844, height: 390, isLandscape: true};

// A seeded source of normally distributed numbers (mulberry32, Box-Muller).
function Gaussian(seed) {
  let state = seed >>> 0;
  const uniform = () => {
    state = (state + 0x6D2B79F5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return () => Math.sqrt(-2 * Math.log(1 - uniform())) * Math.cos(2 * Math.PI * uniform());
}

// A board position (row, col 5..23) as a player names it, and back.
function PointName(point) {
  return 'ABCDEFGHJKLMNOPQRST'[point.col - 5] + String(24 - point.row);
}
function PointOfName(name) {
  return {col: 'ABCDEFGHJKLMNOPQRST'.indexOf(name[0]) + 5, row: 24 - Number(name.slice(1))};
}

async function PointCentre(page, point) {
  const cell = BoardCell(point);
  return CellCentre(page, cell.column, cell.row);
}

// Everything the live region says, in order, kept by the page for the test.
function RecordSaid() {
  window.molvekTestSaid = [];
  let last = '';
  new MutationObserver(() => {
    const region = document.getElementById('said');
    if (!region || region.textContent === last) return;
    last = region.textContent;
    window.molvekTestSaid.push(last.replace(/\u00a0$/, ''));
  }).observe(document, {subtree: true, childList: true, characterData: true});
}

// What the live region says now, through the accessibility tree.
async function SaidNow(page) {
  const region = await page.$('#said');
  const node = await page.accessibility.snapshot({root: region, interestingOnly: false});
  const text = [];
  const walk = (n) => {
    if (!n) return;
    if (n.role === 'StaticText' || n.role === 'text') text.push(n.name);
    for (const child of n.children || []) walk(child);
  };
  walk(node);
  return text.join('').replace(/\u00a0$/, '');
}

// Waits until a screen reader hears what `test(text)` accepts.
async function WaitForHeard(page, what, test) {
  return WaitForSaid(page, what, test, {timeout_ms: 20000, read: SaidNow});
}

// The page's key a tap at `point` lands on, by the browser's own hit testing (rounded
// corners included); null for none.
async function KeyAt(page, point) {
  return page.evaluate(({x, y}) => {
    const element = document.elementFromPoint(x, y);
    const key = element && element.closest('#keys [data-key]');
    return key ? key.dataset.key : null;
  }, point);
}

// The finger's aim as the page shows it: how many aims the page has been told, whether the
// magnified view shows, and its words.
async function Aim(page) {
  return page.$eval('#magnifier', (view) => ({
    count: Number(view.dataset.aims),
    shown: !view.hidden,
    words: document.getElementById('magnifier-words').textContent,
  }));
}

async function NextAim(page, before) {
  return WaitFor('the finger\'s aim shown', async () => {
    const aim = await Aim(page);
    return aim.count > before.count ? aim : false;
  });
}

async function PlaceLine(page) {
  return page.$eval('[data-key="Place"] .aim', (line) => line.textContent);
}

function SamePoints(a, b) {
  const key = (points) => points.map(PointName).sort().join();
  return key(a) === key(b);
}

// Plays the headless tests' won game by a finger with a spread, on a phone held as
// `viewport`: each move a finger laid on the board, slid onto the point meant while the
// magnified view shows another, lifted; the arrows when it still aims elsewhere; then the
// Place key, tapped with the same spread. Returns the taps each move took.
async function PlayWithSpread(browser, url, viewport, seed, shotName) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.evaluateOnNewDocument(RecordSaid);
  await page.emulate({viewport, userAgent: await browser.userAgent()});
  await page.goto(url);
  await player.StartGame(page, 'fin');
  const spread = Gaussian(seed);
  const taps = [];
  const placed = [];
  let answers = [BoardPointsWithColour(await CanvasPixels(page), kBlue)[0]];
  let slid = 0;

  for (let i = 0; i < game.moves.length; ++i) {
    const target = game.moves[i];
    const name = PointName(target);
    const goal = await PointCentre(page, target);
    let count = 0;

    // The finger lands, and slides while the view shows it aims elsewhere.
    let x = goal.x + spread() * kTapSpread;
    let y = goal.y + spread() * kTapSpread;
    let aim = await Aim(page);
    const finger = await page.touchscreen.touchStart(x, y);
    ++count;
    aim = await NextAim(page, aim);
    assert.ok(aim.shown, 'the magnified view shows while the finger is down');
    if (i === 0 && shotDir && shotName) {
      await page.screenshot({path: path.join(shotDir, shotName)});
    }
    for (let slide = 0; slide < 8 && !aim.words.startsWith(`${name},`); ++slide) {
      const at = await PointCentre(page, PointOfName(aim.words.split(',')[0]));
      x += goal.x - at.x + spread() * kSlideSpread;
      y += goal.y - at.y + spread() * kSlideSpread;
      await finger.move(x, y);
      aim = await NextAim(page, aim);
      ++slid;
    }
    await finger.end();
    aim = await NextAim(page, aim);
    assert.ok(!aim.shown, 'the magnified view goes with the finger');
    const said = await WaitForHeard(page, 'the aim', (text) => /^[A-HJ-T]\d{1,2}, /.test(text));
    assert.equal(said, aim.words, 'the live region says the aim the view showed');

    // Nothing is placed by aiming: the board holds the confirmed markers and answers only
    // (but for the point under the pointer, which shows the pointer).
    const board = await CanvasPixels(page);
    const covered = aim.words.split(',')[0];
    const uncovered = (points) => points.filter((p) => PointName(p) !== covered);
    assert.ok(SamePoints(BoardPointsWithColour(board, kRed), uncovered(placed)),
              `after aiming at ${name} no marker of the player's is new`);
    assert.ok(SamePoints(BoardPointsWithColour(board, kBlue), uncovered(answers)),
              `after aiming at ${name} the computer has not answered`);

    // The Place key once the aim is right, the arrows while it is not; every key tapped with
    // the same spread, so a tap may miss its key or hit another.
    for (let keyTaps = 0; ; ++keyTaps) {
      assert.ok(keyTaps < 40, `the keys reach ${name} and place it`);
      const line = await PlaceLine(page);
      const at = PointOfName(line.split(',')[0]);
      const want = line.startsWith(`${name},`) ? 'Place' :
        at.col < target.col ? 'Right' : at.col > target.col ? 'Left' :
        at.row < target.row ? 'Down' : 'Up';
      const button = await Button(page, want);
      const tap = {x: button.x + button.width / 2 + spread() * kTapSpread,
                   y: button.y + button.height / 2 + spread() * kTapSpread};
      const hit = await KeyAt(page, tap);
      await page.touchscreen.tap(tap.x, tap.y);
      ++count;
      if (hit === 'Place') break;
      if (['Left', 'Right', 'Up', 'Down'].includes(hit)) {
        await WaitFor(`the ${hit} key's step`, async () => (await PlaceLine(page)) !== line);
      }
    }
    placed.push(target);
    taps.push(count);

    if (i < game.answers.length) {
      const expected = [...answers, game.answers[i]];
      await WaitFor(`the computer's answer to ${name}`, async () =>
        BoardPointsWithColour(await CanvasPixels(page), kBlue).length === expected.length);
      const now = await CanvasPixels(page);
      assert.ok(SamePoints(BoardPointsWithColour(now, kBlue), expected),
                `the computer answers ${name} as the scripted game has it`);
      assert.ok(SamePoints(BoardPointsWithColour(now, kRed), placed),
                `the player's markers are the points aimed at and placed, after ${name}`);
      answers = expected;
    }
  }
  await player.WaitForText(page, 'YOU WIN');
  const moves = (await page.evaluate(() => window.molvekTestSaid))
      .flatMap((text) => [...text.matchAll(/You: ([A-HJ-T]\d{1,2})\./g)].map((m) => m[1]));
  assert.deepEqual([...new Set(moves)], game.moves.map(PointName),
                   'the live region heard the player\'s markers on the points placed, in order');
  await page.close();
  return {taps, slid};
}

// Holding an arrow steps on until it is let go; a pinch on the keys zooms nothing.
async function HoldAndPinch(browser, url) {
  const page = await browser.newPage();
  await page.emulate({viewport: kSideways, userAgent: await browser.userAgent()});
  await page.goto(url);
  await player.StartGame(page, 'hold');
  const start = {row: 14, col: 8};
  const centre = await PointCentre(page, start);
  await page.touchscreen.tap(centre.x, centre.y);
  await WaitFor(`the aim at ${PointName(start)}`, async () =>
    (await PlaceLine(page)) === `${PointName(start)}, free.`);

  Step('an arrow held down steps on, and stops when let go');
  const right = await Button(page, 'Right');
  const finger = await page.touchscreen.touchStart(right.x + right.width / 2,
                                                   right.y + right.height / 2);
  await WaitFor('three steps right from one touch', async () =>
    PointOfName((await PlaceLine(page)).split(',')[0]).col >= start.col + 3);
  await finger.end();
  // Once let go the pointer rests: an Up and a Down later it stands in the same column,
  // short of the board's edge.
  const Column = async () => PointOfName((await PlaceLine(page)).split(',')[0]);
  await TapButton(page, 'Up');
  const up = await WaitFor('the step up', async () => {
    const point = await Column();
    return point.row === start.row - 1 ? point : false;
  });
  await TapButton(page, 'Down');
  const down = await WaitFor('the step down', async () => {
    const point = await Column();
    return point.row === start.row ? point : false;
  });
  assert.ok(up.col === down.col && down.col < 23, 'no step right after letting go');

  Step('a pinch on the keys leaves the page at its scale');
  // Two fingers moving apart, then together, as raw touches (the browser's synthesized pinch
  // of a touch screen zooms no page at all, so it would prove nothing). Without the page's
  // guards the first pinch took the scale to 4.8 within the two frames waited for here.
  const keys = await page.$eval('#keys', (panel) => {
    const box = panel.getBoundingClientRect();
    return {x: box.left + box.width / 2, y: box.top + box.height / 2};
  });
  const cdp = await page.createCDPSession();
  const fingers = (apart) => [{x: keys.x, y: keys.y - apart, id: 1},
                              {x: keys.x, y: keys.y + apart, id: 2}];
  for (const [from, to] of [[10, 120], [120, 10]]) {
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: fingers(from)});
    for (let step = 1; step <= 10; ++step) {
      await cdp.send('Input.dispatchTouchEvent',
                     {type: 'touchMove', touchPoints: fingers(from + (to - from) * step / 10)});
    }
    await cdp.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    const scale = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() =>
      requestAnimationFrame(() => resolve(window.visualViewport.scale)))));
    assert.equal(scale, 1, `the scale after two fingers moved from ${from} to ${to} px apart`);
  }
  await page.close();
}

// The live region through a run by the page's keys alone; the page's Esc.
async function Spoken(browser, url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.evaluateOnNewDocument(RecordSaid);
  await page.emulate({viewport: kUpright, userAgent: await browser.userAgent()});
  await page.goto(url);
  const cdp = await page.createCDPSession();

  Step('the intro said whole, with its question');
  await WaitForHeard(page, 'the intro', (said) =>
    said.startsWith('GO-MOKU: MOLVEK (V2.0).') && said.includes('19 x 19 board') &&
    said.endsWith('Wanna Play? (Y/N) ...'));
  await TapButton(page, 'Y');
  await player.WaitForText(page, 'Sound ON?');
  await TapButton(page, 'N');

  Step('the name said as it is typed, once the typing pauses');
  await WaitForHeard(page, 'the name\'s prompt', (said) => said === 'Enter Name Please.');
  const nameLine = await CellCentre(page, 22, 13);
  await page.touchscreen.tap(nameLine.x, nameLine.y);
  await WaitFor('the text field focused', () =>
    page.evaluate(() => document.activeElement && document.activeElement.id === 'typing'));
  await cdp.send('Input.insertText', {text: 'ann'});
  await WaitForHeard(page, 'the name typed', (said) => said === 'Name: ann');
  await TapButton(page, 'Backspace');
  await WaitForHeard(page, 'the name after an erasure', (said) => said === 'Name: an');
  await cdp.send('Input.insertText', {text: 'n'});
  await WaitForHeard(page, 'the name typed again', (said) => said === 'Name: ann');
  const echoes = (await page.evaluate(() => window.molvekTestSaid)).filter((text) =>
    text.startsWith('Name'));
  assert.deepEqual(echoes, ['Name: ann', 'Name: an', 'Name: ann'], 'each pause says the name once');

  Step('the game\'s start said with the computer\'s opening');
  await TapButton(page, 'Enter');
  await WaitForHeard(page, 'the game\'s start', (said) => said === 'Game begins. Computer: K10.');

  Step('one tap on the page\'s Esc asks for a second and leaves the game on');
  await TapButton(page, 'Esc');
  await WaitForHeard(page, 'the second tap asked for', (said) => said === 'Tap Esc again to leave.');
  const asked = await page.$eval('#esc-again', (line) => !line.hidden && line.textContent);
  assert.equal(asked, 'Tap Esc again to leave', 'the page shows what a second tap does');
  await WaitFor('the question to go', () => page.$eval('#esc-again', (line) => line.hidden));
  const k11 = await PointCentre(page, {row: 13, col: 14});
  await page.touchscreen.tap(k11.x, k11.y);
  await WaitForHeard(page, 'the aim at K11', (said) => said === 'K11, free.');
  await TapButton(page, 'Place');
  await WaitForHeard(page, 'the move and its answer', (said) => /^You: K11\. Computer: /.test(said));
  assert.ok((await player.ScreenText(page)).some((row) => row.includes('GOMOKU')),
            'the game is still on');

  Step('two taps leave; the closing pages said, the player\'s own line among the players');
  await TapButton(page, 'Esc');
  await TapButton(page, 'Esc');
  await WaitForHeard(page, 'the information page', (said) =>
    said.startsWith('GO-MOKU: MOLVEK (V2.0).') && said.endsWith('Press a Key ... ***'));
  await TapButton(page, 'Enter');
  const closing = await WaitForHeard(page, 'the list of players', (said) =>
    said.startsWith('The Top 25 GO-MOKU Players.'));
  assert.match(closing, /\b\d+ ANN 0, yours\./, 'the player\'s own line');
  console.log(`  heard: "${closing}"`);
  assert.match(closing, /So long, ANN\./, 'the farewell names the player');
  assert.match(closing, /The game has ended\. Press a key or tap here to play again\.$/);
  await page.close();
}

// A fake of the visual viewport a phone's keyboard shrinks; `molvekTestKeyboard(px)` raises
// it that many pixels high (0 lowers it).
function FakeKeyboard() {
  const view = new EventTarget();
  let covered = 0;
  Object.defineProperties(view, {
    width: {get: () => window.innerWidth},
    height: {get: () => window.innerHeight - covered},
    offsetTop: {get: () => 0},
    offsetLeft: {get: () => 0},
    scale: {get: () => 1},
  });
  Object.defineProperty(window, 'visualViewport', {get: () => view, configurable: true});
  window.molvekTestKeyboard = (pixels) => {
    covered = pixels;
    view.dispatchEvent(new Event('resize'));
  };
}

async function KeyboardUp(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(FakeKeyboard);
  await page.emulate({viewport: kSideways, userAgent: await browser.userAgent()});
  await page.goto(url);
  await player.WaitForText(page, 'Wanna Play?');
  await TapButton(page, 'Y');
  await player.WaitForText(page, 'Sound ON?');
  await TapButton(page, 'N');
  await player.WaitForText(page, 'Enter Name Please');
  const nameLine = await CellCentre(page, 22, 13);
  await page.touchscreen.tap(nameLine.x, nameLine.y);
  await WaitFor('the text field focused', () =>
    page.evaluate(() => document.activeElement && document.activeElement.id === 'typing'));
  const keyboard = 230;
  await page.evaluate((pixels) => window.molvekTestKeyboard(pixels), keyboard);
  const visible = kSideways.height - keyboard;
  const box = await WaitFor('the name\'s box above the keyboard', async () => {
    const rows = await page.$eval('#screen', (canvas) => {
      const rect = canvas.getBoundingClientRect();
      return {top: rect.top + rect.height * 9 / 25, bottom: rect.top + rect.height * 17 / 25,
              height: rect.height};
    });
    return rows.bottom <= visible && rows.top >= 0 ? rows : false;
  });
  assert.ok(box.height > kSideways.height * 0.9, 'the picture keeps its size');
  await page.evaluate(() => window.molvekTestKeyboard(0));
  await WaitFor('the picture back in place', async () =>
    (await page.$eval('#screen', (canvas) => canvas.getBoundingClientRect().top)) >= 0);
  await page.close();
}

function Overlap(a, b) {
  return a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 &&
         a.y < b.y + b.height - 0.5 && b.y < a.y + a.height - 0.5;
}
function Distance(a, b) {
  const dx = Math.max(0, a.x - (b.x + b.width), b.x - (a.x + a.width));
  const dy = Math.max(0, a.y - (b.y + b.height), b.y - (a.y + a.height));
  return Math.hypot(dx, dy);
}

// A game's keys at a size: inside the window, off the picture, large enough; the arrows a
// cross; Place and Esc kept from the arrows and from each other.
async function GameKeys(browser, url, viewport, shotName) {
  const page = await browser.newPage();
  await page.emulate({viewport, userAgent: await browser.userAgent()});
  await page.goto(url);
  await player.StartGame(page, 'keys');
  const size = `${viewport.width}x${viewport.height}`;
  await WaitFor('the game\'s keys', async () => (await ShownButtons(page)).length === 6);
  const buttons = Object.fromEntries((await ShownButtons(page)).map((b) => [b.name, b]));
  const picture = await page.$eval('#screen', (canvas) => {
    const box = canvas.getBoundingClientRect();
    return {x: box.left, y: box.top, width: box.width, height: box.height};
  });
  for (const button of Object.values(buttons)) {
    assert.ok(button.x >= 0 && button.y >= 0 && button.x + button.width <= viewport.width + 0.5 &&
              button.y + button.height <= viewport.height + 0.5,
              `at ${size} ${button.name} inside the window`);
    assert.ok(button.width >= 44 && button.height >= 44, `at ${size} ${button.name} large enough`);
    assert.ok(!Overlap(button, picture), `at ${size} ${button.name} off the picture`);
  }
  const {Up, Down, Left, Right, Place, Esc} = buttons;
  const middle = (b) => ({x: b.x + b.width / 2, y: b.y + b.height / 2});
  assert.ok(Math.abs(middle(Up).x - middle(Down).x) < 1 &&
            Math.abs(middle(Left).y - middle(Right).y) < 1 &&
            middle(Left).x < middle(Up).x && middle(Up).x < middle(Right).x &&
            middle(Up).y < middle(Left).y && middle(Left).y < middle(Down).y,
            `at ${size} the arrows are a cross`);
  const apart = Math.min(...[Up, Down, Left, Right].map((arrow) => Distance(arrow, Place)));
  assert.ok(apart >= 16, `at ${size} Place stands ${apart.toFixed(0)} px from the arrows`);
  assert.ok(Distance(Esc, Place) >= 100, `at ${size} Esc stands far from Place`);
  console.log(`  ${size}: Place ${Place.width.toFixed(0)} x ${Place.height.toFixed(0)}, ` +
              `${apart.toFixed(0)} px from the arrows, Esc ` +
              `${Distance(Esc, Place).toFixed(0)} px away`);
  if (shotDir && shotName) await page.screenshot({path: path.join(shotDir, shotName)});
  await page.close();
}

async function Main() {
  const server = await StartServer(pageDir);
  const browser = await LaunchBrowser();
  try {
    Step('a game\'s keys at phone and tablet sizes');
    const sizes = [
      [kUpright, 'keys-upright.png'],
      [kSideways, 'keys-sideways.png'],
      [{...kUpright, width: 320, height: 480, deviceScaleFactor: 2}],
      [{...kSideways, width: 568, height: 320, deviceScaleFactor: 2}],
      [{...kUpright, width: 412, height: 915}],
      [{...kUpright, width: 820, height: 1180, deviceScaleFactor: 2}, 'keys-tablet.png'],
      [{...kSideways, width: 1180, height: 820, deviceScaleFactor: 2}],
    ];
    for (const [viewport, shot] of sizes) await GameKeys(browser, server.url, viewport, shot);

    const all = [];
    for (const [viewport, seed, held] of [[kSideways, 30, 'sideways'], [kUpright, 33, 'upright']]) {
      Step(`a finger with a 1.5 mm spread wins the game, the phone held ${held}`);
      const {taps, slid} = await PlayWithSpread(browser, server.url, viewport, seed,
                                                `aim-${held}.png`);
      const average = taps.reduce((a, b) => a + b, 0) / taps.length;
      console.log(`  taps a move: ${taps.join(', ')} (average ${average.toFixed(2)}); ` +
                  `${slid} slides of the finger`);
      all.push(...taps);
    }
    const average = all.reduce((a, b) => a + b, 0) / all.length;
    assert.ok(average <= kMostTapsPerMove, `${average.toFixed(2)} taps a move on average`);

    await HoldAndPinch(browser, server.url);
    await Spoken(browser, server.url);
    Step('the phone\'s keyboard up for the name leaves the name\'s box in sight');
    await KeyboardUp(browser, server.url);
    console.log('aim test passed');
  } finally {
    await browser.close();
    server.stop();
  }
}

RunTest('aim', Main);
