// The page puts on its canvas only the rectangle that changed. Beside the canvas, a second
// canvas gets the host's whole picture at every present; through the intro, the name field,
// a game's moves and the pointer's travels the two must show the same pixels, and the
// rectangles put while the game waits must be small.
//
// Usage: node tests/page/present_test.mjs PAGE_DIR SOURCE_DIR   (after `npm ci` in tests/page)
import {
  BoardCell, BoardPointsWithColour, CanvasPixels, CellCentre, kBlue, LaunchBrowser, RunTest,
  ScriptedWonGame, Sleep, StartServer, TestArguments, WaitFor,
} from './page_driver.mjs';

const [pageDir, sourceDir] = TestArguments('present_test');

// Wraps the page's present: after the page has put its rectangle, the whole picture the host
// holds is put on a canvas of its own, and the rectangles are counted.
function TapPresents() {
  const timer = setInterval(() => {
    const page = window.Module && window.Module.molvekPage;
    if (!page || !page.present) return;
    clearInterval(timer);
    const whole = document.createElement('canvas');
    whole.width = 720;
    whole.height = 400;
    const context = whole.getContext('2d', {alpha: false});
    const image = context.createImageData(720, 400);
    const words = new Uint32Array(image.data.buffer);
    window.molvekWhole = {canvas: whole, rectangles: []};
    const present = page.present;
    page.present = function (address, stride, x, y, width, height) {
      present.call(this, address, stride, x, y, width, height);
      window.molvekWhole.rectangles.push(width * height);
      const heap = window.Module.HEAPU32;
      for (let i = 0; i < 720 * 400; ++i) {
        const argb = heap[(address >> 2) + i];
        words[i] = (argb & 0xFF00FF00) | ((argb >>> 16) & 0xFF) | ((argb & 0xFF) << 16);
      }
      context.putImageData(image, 0, 0);
    };
  }, 0);
}

// The canvas and the whole picture are the same, pixel for pixel (read at one moment: the
// clock may tick between two readings).
async function ExpectSamePictures(page, when) {
  const differing = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const shown = canvas.getContext('2d').getImageData(0, 0, 720, 400).data;
    const whole = window.molvekWhole.canvas.getContext('2d').getImageData(0, 0, 720, 400).data;
    let count = 0;
    for (let i = 0; i < shown.length; ++i) count += shown[i] !== whole[i] ? 1 : 0;
    return count;
  });
  if (differing !== 0) {
    throw new Error(`${when}: ${differing} bytes of the canvas differ from the whole picture`);
  }
  console.log(`- ${when}: the rectangles put make the whole picture`);
}

async function Main() {
  const server = await StartServer(pageDir);
  const browser = await LaunchBrowser();
  try {
    const page = await browser.newPage();
    page.on('pageerror', (error) => console.error(`page error: ${error.message}`));
    await page.evaluateOnNewDocument(TapPresents);
    await page.setViewport({width: 1000, height: 600});
    await page.goto(server.url);
    await WaitFor('the first picture', () => page.evaluate(() =>
      window.molvekWhole !== undefined && window.molvekWhole.rectangles.length > 0));
    await Sleep(500);
    await ExpectSamePictures(page, 'the intro');
    await page.keyboard.press('y');
    await Sleep(300);
    await page.keyboard.press('n');
    await Sleep(300);
    await page.keyboard.type('pixel');
    await ExpectSamePictures(page, 'the name typed');
    await page.keyboard.press('Enter');
    await WaitFor('the game screen', async () =>
      BoardPointsWithColour(await CanvasPixels(page), kBlue).length === 1);
    await ExpectSamePictures(page, 'the game screen');

    const before = await page.evaluate(() => window.molvekWhole.rectangles.length);
    await Sleep(2500);  // the clock ticks
    const idle = await page.evaluate((first) => window.molvekWhole.rectangles.slice(first), before);
    if (idle.length === 0 || Math.max(...idle) > 9 * 16 * 10) {
      throw new Error(`waiting, the page put rectangles of ${idle.join(', ')} pixels`);
    }
    console.log(`- waiting: ${idle.length} rectangles of at most ${Math.max(...idle)} pixels`);

    const game = ScriptedWonGame(sourceDir);
    let computer = 1;
    for (let i = 0; i < 3; ++i) {
      const cell = BoardCell(game.moves[i]);
      const point = await CellCentre(page, cell.column, cell.row);
      await page.mouse.move(point.x - 40, point.y - 30);
      await Sleep(100);
      await page.mouse.move(point.x, point.y);
      // The button stays down until the answer: a click let go within the repeat wait after
      // the last answer is gone, as on the old PC.
      await page.mouse.down();
      computer = await WaitFor('the computer\'s answer', async () => {
        const count = BoardPointsWithColour(await CanvasPixels(page), kBlue).length;
        return count > computer ? count : false;
      });
      await page.mouse.up();
      await Sleep(200);
      await ExpectSamePictures(page, `move ${i + 1} and its answer`);
    }
    console.log('present test passed');
  } finally {
    await browser.close();
    server.stop();
  }
}

RunTest('present', Main);
