// molvek's page on every screen and by every hand, in headless chromium:
// - the whole picture inside the window with nothing to scroll, from a 320 x 480 phone to a
//   3840 x 2160 screen, as large as fits, the page's keys beside or below it, never over it;
// - a phone by touch alone (no key event at all; the name typed as a phone keyboard types,
//   through Input.insertText): the questions, the name, the headless tests' won game (each
//   point aimed by a tap and placed by the Place key) with every answer read back and both
//   moves said in the live region, the result and score
//   said, the closing pages, and a new run;
// - a keyboard: Ctrl+C copies and leaves the game alone, arrows walk the pointer and say its
//   point, Enter places the marker, a break ends the run and the page says how to start the
//   next, which a key does.
//
// Usage: node touch_test.mjs PAGE_DIR SOURCE_DIR [SCREENSHOT_FOLDER]
import assert from 'node:assert/strict';
import path from 'node:path';

import {Player} from './game_steps.mjs';
import {
  BoardCell, BoardPointsWithColour, CanvasPixels, CellCentre, kBlue, LaunchBrowser, RunTest, Said,
  ShownButtons, StartServer, Step, TapButton, TestArguments, WaitFor, WaitForSaid,
} from './page_driver.mjs';

const [pageDir, sourceDir, screenshotDir] = TestArguments('touch_test', '[SCREENSHOT_FOLDER]');

const player = new Player(pageDir, sourceDir);
const {game} = player;


// A board position (row, col 5..23) as a player names it: A-T without I, 1-19 from the bottom.
function PointName(point) {
  return 'ABCDEFGHJKLMNOPQRST'[point.col - 5] + String(24 - point.row);
}

// Waits until the page offers exactly these keys.
async function WaitForKeys(page, names) {
  await WaitFor(`the keys ${names.join(', ')}`, async () =>
    (await ShownButtons(page)).map((b) => b.name).join() === names.join());
}

async function TapCell(page, column, row) {
  const point = await CellCentre(page, column, row);
  await page.touchscreen.tap(point.x, point.y);
}

async function Geometry(page) {
  return page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    const scroller = document.scrollingElement;
    return {
      box: {x: box.left, y: box.top, width: box.width, height: box.height},
      window: {width: innerWidth, height: innerHeight},
      scroll: {width: scroller.scrollWidth, height: scroller.scrollHeight},
      sharp: !document.getElementById('sharp').hidden,
    };
  });
}

function Inside(inner, outer, what) {
  const slack = 0.5;
  assert.ok(inner.x >= -slack && inner.y >= -slack &&
            inner.x + inner.width <= outer.width + slack &&
            inner.y + inner.height <= outer.height + slack,
            `${what} ${JSON.stringify(inner)} lies inside the ${outer.width} x ${outer.height} window`);
}

function Overlap(a, b) {
  return a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 &&
         a.y < b.y + b.height - 0.5 && b.y < a.y + a.height - 0.5;
}

const kPhones = [
  {width: 320, height: 480, deviceScaleFactor: 2},
  {width: 390, height: 844, deviceScaleFactor: 3},
  {width: 844, height: 390, deviceScaleFactor: 3},
];
const kScreens = [
  {width: 700, height: 380, deviceScaleFactor: 1},
  {width: 1366, height: 768, deviceScaleFactor: 1},
  {width: 1920, height: 1080, deviceScaleFactor: 1},
  {width: 3840, height: 2160, deviceScaleFactor: 1},
];

async function CheckLayout(browser, url, viewport, touch) {
  const page = await browser.newPage();
  try {
    await page.emulate({
      viewport: {...viewport, isMobile: touch, hasTouch: touch, isLandscape: viewport.width > viewport.height},
      userAgent: await browser.userAgent(),
    });
    await page.goto(url);
    await player.WaitForText(page, 'Wanna Play?');
    const size = `${viewport.width}x${viewport.height}`;
    const geometry = await Geometry(page);
    Inside(geometry.box, geometry.window, `at ${size} the picture`);
    assert.ok(geometry.scroll.width <= geometry.window.width &&
              geometry.scroll.height <= geometry.window.height,
              `at ${size} nothing scrolls: ${JSON.stringify(geometry.scroll)}`);
    assert.ok(Math.abs(geometry.box.width / geometry.box.height - 1.8) < 0.01,
              `at ${size} the picture keeps its shape: ${JSON.stringify(geometry.box)}`);
    const buttons = await ShownButtons(page);
    if (touch) {
      assert.deepEqual(buttons.map((b) => b.name), ['Y', 'N'], `at ${size} the question's keys`);
    } else {
      assert.deepEqual(buttons, [], `at ${size} a keyboard's page shows no keys`);
    }
    for (const button of buttons) {
      Inside(button, geometry.window, `at ${size} the key ${button.name}`);
      assert.ok(button.width >= 44 && button.height >= 44, `at ${size} the key ${button.name} is large enough`);
      assert.ok(!Overlap(button, geometry.box), `at ${size} the key ${button.name} is off the picture`);
    }
    const hint = await page.$eval('#turn-hint', (line) => {
      const box = line.getBoundingClientRect();
      return line.hidden ? null : {x: box.left, y: box.top, width: box.width, height: box.height};
    });
    const upright = viewport.height > viewport.width;
    assert.equal(hint !== null, touch && upright, `at ${size} the line about turning the phone`);
    if (hint) {
      Inside(hint, geometry.window, `at ${size} the line about turning the phone`);
      assert.ok(!Overlap(hint, geometry.box), `at ${size} the line is off the picture`);
    }
    // As large as fits: a phone held upright gives the picture its whole width; elsewhere the
    // picture fills the window's width or height but for the keys and what whole pixels cost.
    const fill = upright ? geometry.box.width / viewport.width :
      Math.max(geometry.box.width / viewport.width, geometry.box.height / viewport.height);
    assert.ok(fill >= (upright ? 0.99 : touch ? 0.8 : 0.9), `at ${size} the picture fills ${fill.toFixed(2)}`);
    console.log(`  ${size}${touch ? ' touch' : ''}: picture ${geometry.box.width.toFixed(0)} x ` +
                `${geometry.box.height.toFixed(0)} at (${geometry.box.x.toFixed(0)}, ` +
                `${geometry.box.y.toFixed(0)}), ${geometry.sharp ? 'sharp scale' : 'whole factor'}`);
  } finally {
    await page.close();
  }
}

// Notes every key event the page sees, so the phone test can show it used none.
function CountKeys() {
  window.molvekTestKeys = 0;
  for (const type of ['keydown', 'keypress', 'keyup']) {
    window.addEventListener(type, () => ++window.molvekTestKeys, true);
  }
}

// Turns the phone sideways and back mid-game: the picture and the keys follow, and the
// screenshots of both are taken when a folder is given.
async function TurnPhone(page) {
  const upright = {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true};
  const sideways = {...upright, width: 844, height: 390, isLandscape: true};
  if (screenshotDir) {
    // The picture, the line and the keys, at half the phone's pixels.
    const top = (await Geometry(page)).box.y;
    const keys = await page.$eval('#keys', (panel) => panel.getBoundingClientRect().bottom);
    await page.screenshot({path: path.join(screenshotDir, 'phone-upright.png'),
                           clip: {x: 0, y: top, width: 390, height: keys - top, scale: 1.5 / 3}});
  }
  await page.setViewport(sideways);
  const geometry = await WaitFor('the picture laid out sideways', async () => {
    const now = await Geometry(page);
    return now.window.width === 844 && now.box.height > 300 ? now : false;
  });
  Inside(geometry.box, geometry.window, 'sideways the picture');
  for (const button of await ShownButtons(page)) {
    Inside(button, geometry.window, `sideways the key ${button.name}`);
    assert.ok(!Overlap(button, geometry.box), `sideways the key ${button.name} is off the picture`);
  }
  if (screenshotDir) {
    await page.screenshot({path: path.join(screenshotDir, 'phone-sideways.png'),
                           clip: {x: 0, y: 0, width: 844, height: 390, scale: 1.5 / 3}});
  }
  await page.setViewport(upright);
  await WaitFor('the picture laid out upright again', async () => {
    const now = await Geometry(page);
    return now.window.width === 390 && now.box.width === 390;
  });
}

async function PlayByTouch(browser, url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.evaluateOnNewDocument(CountKeys);
  await page.emulate({
    viewport: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true},
    userAgent: await browser.userAgent(),
  });
  await page.goto(url);
  const cdp = await page.createCDPSession();

  Step('a phone held upright: the questions answered by the page\'s keys');
  await player.WaitForText(page, 'Wanna Play?');
  await WaitForSaid(page, 'the question', (said) => said.includes('Wanna Play? (Y/N)'));
  await TapButton(page, 'Y');
  await player.WaitForText(page, 'Sound ON?');
  await TapButton(page, 'N');

  Step('the name: a tap on the name line brings up the keyboard; its typing reaches the game');
  await player.WaitForText(page, 'Enter Name Please');
  await WaitForKeys(page, ['Esc', 'Keyboard', 'Backspace', 'Enter']);
  await TapCell(page, 22, 13);
  await WaitFor('the text field focused', () =>
    page.evaluate(() => document.activeElement && document.activeElement.id === 'typing'));
  await cdp.send('Input.insertText', {text: 'ann'});
  await player.WaitForText(page, 'ann');
  await TapButton(page, 'Enter');
  await WaitFor('the computer\'s opening marker', async () =>
    BoardPointsWithColour(await CanvasPixels(page), kBlue).length === 1);
  assert.ok(await page.evaluate(() => document.activeElement.id !== 'typing'),
            'the keyboard goes away with the name screen');
  await WaitForKeys(page, ['Esc', 'Left', 'Up', 'Down', 'Right', 'Place']);

  Step(`the won game by taps: ${game.moves.length} moves, each aimed by a tap and placed ` +
       'by the Place key, every answer read back and said');
  let computer = BoardPointsWithColour(await CanvasPixels(page), kBlue);
  for (let i = 0; i < game.moves.length; ++i) {
    const cell = BoardCell(game.moves[i]);
    await TapCell(page, cell.column, cell.row);
    const aim = `${PointName(game.moves[i])}, free.`;
    await WaitForSaid(page, `"${aim}"`, (said) => said === aim);
    await TapButton(page, 'Place');
    if (i >= game.answers.length) break;
    const before = computer;
    computer = await WaitFor(`the computer's answer to move ${i + 1}`, async () => {
      const now = BoardPointsWithColour(await CanvasPixels(page), kBlue);
      return now.length > before.length ? now : false;
    });
    const added = computer.filter((p) => !before.some((q) => q.row === p.row && q.col === p.col));
    assert.deepEqual(added, [game.answers[i]], `the computer's answer to move ${i + 1}`);
    const words = `You: ${PointName(game.moves[i])}. Computer: ${PointName(game.answers[i])}.`;
    await WaitForSaid(page, `"${words}"`, (said) => said === words);
    if (i === 2) await TurnPhone(page);
  }

  Step('the result and the score said; No to another game by a key');
  const rows = await player.WaitForText(page, 'YOU WIN');
  const score = Number(rows.map((row) => /Current\s+(\d+)/.exec(row)).find(Boolean)[1]);
  const winning = PointName(game.moves[game.moves.length - 1]);
  await WaitForSaid(page, 'the winning move, the result and the score', (said) =>
    said === `You: ${winning}. You win. Your score: ${score}. Want to play again (Y/N) ?`);
  await TapButton(page, 'N');

  Step('the closing pages end with taps; the page says how to play again, and a tap does');
  await player.WaitForText(page, 'Press a Key');
  await TapCell(page, 40, 12);
  await player.WaitForText(page, 'The Top 25');
  const ended = await WaitFor('the line that says how to play again', () =>
    page.evaluate(() => {
      const line = document.getElementById('ended');
      return !line.hidden && line.textContent;
    }));
  assert.match(ended, /tap here to play again/);
  await TapButton(page, ended);
  await player.WaitForText(page, 'Wanna Play?');
  assert.ok(await page.evaluate(() => document.getElementById('ended').hidden), 'the line goes');
  assert.equal(await page.evaluate(() => window.molvekTestKeys), 0, 'no key event was used');
  await page.close();
}

async function PlayByKeys(browser, url) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
  await page.setViewport({width: 1366, height: 768});
  await page.goto(url);

  Step('a keyboard: Ctrl+C copies and leaves the question waiting');
  await player.WaitForText(page, 'Wanna Play?');
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
  await page.keyboard.press('y');
  await player.WaitForText(page, 'Sound ON?');
  await page.keyboard.press('n');
  await player.WaitForText(page, 'Enter Name Please');
  await page.keyboard.type('cy');
  await page.keyboard.press('Enter');
  await WaitFor('the computer\'s opening marker', async () =>
    BoardPointsWithColour(await CanvasPixels(page), kBlue).length === 1);

  Step('arrows walk the pointer and say its point; Enter places the marker there');
  await page.keyboard.press('ArrowUp');
  const walked = await WaitForSaid(page, 'the pointer\'s point', (said) =>
    /^[A-HJ-T]\d{1,2}, (free|yours|the computer's)\.$/.test(said));
  await page.keyboard.press('ArrowLeft');
  const point = await WaitForSaid(page, 'the next point', (said) => said !== walked &&
    /^[A-HJ-T]\d{1,2}, free\.$/.test(said));
  await page.keyboard.press('Enter');
  const name = point.split(',')[0];
  await WaitForSaid(page, 'both moves', (said) =>
    new RegExp(`^You: ${name}\\. Computer: [A-HJ-T]\\d{1,2}\\.$`).test(said));

  Step('a break ends the run: the page says how to start the next, and a key does');
  await page.keyboard.down('Control');
  await page.keyboard.press('Pause');
  await page.keyboard.up('Control');
  await WaitFor('the line that says how to play again', () =>
    page.evaluate(() => !document.getElementById('ended').hidden));
  const geometry = await Geometry(page);
  Inside(geometry.box, geometry.window, 'with the line shown the picture');
  await page.keyboard.press('Space');
  await player.WaitForText(page, 'Wanna Play?');
  await page.close();
}

async function Main() {
  const server = await StartServer(pageDir);
  const browser = await LaunchBrowser();
  try {
    Step('the picture inside the window, nothing to scroll, at every size');
    for (const viewport of kPhones) await CheckLayout(browser, server.url, viewport, true);
    for (const viewport of kScreens) await CheckLayout(browser, server.url, viewport, false);
    await PlayByTouch(browser, server.url);
    await PlayByKeys(browser, server.url);
    console.log('touch test passed');
  } finally {
    await browser.close();
    server.stop();
  }
}

RunTest('touch', Main);
