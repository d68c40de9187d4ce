// A player's steps through molvek's page, shared by the browser tests of the page around the
// game: reading the canvas as text, starting a game, winning the scripted game, ending a run.
import path from 'node:path';

import {
  BoardCell, BoardPointsWithColour, CanvasPixels, kBlue, PressCell, ReadPsfGlyphs, ScreenReader,
  ScriptedWonGame, WaitFor,
} from './page_driver.mjs';

export class Player {
  constructor(pageDir, sourceDir) {
    this.reader = new ScreenReader(ReadPsfGlyphs(path.join(pageDir, 'default8x16.psf.gz')));
    this.game = ScriptedWonGame(sourceDir);
  }

  async ScreenText(page) {
    return this.reader.Text(await CanvasPixels(page));
  }

  async WaitForText(page, text, timeout_ms = 20000) {
    return WaitFor(`"${text}" on the canvas`, async () => {
      const rows = await this.ScreenText(page);
      return rows.some((row) => row.includes(text)) ? rows : false;
    }, timeout_ms);
  }

  // From the intro to the computer's opening marker, by keys.
  async StartGame(page, name) {
    await page.bringToFront();
    await this.WaitForText(page, 'Wanna Play?');
    await page.keyboard.press('y');
    await this.WaitForText(page, 'Sound ON?');
    await page.keyboard.press('n');
    await this.WaitForText(page, 'Enter Name Please');
    await page.keyboard.type(name);
    await page.keyboard.press('Enter');
    await WaitFor('the computer\'s opening marker', async () =>
      BoardPointsWithColour(await CanvasPixels(page), kBlue).length === 1);
    // The game's clock ticking: the turn loop waits for the player's click.
    await WaitFor('the game clock to run', async () =>
      (await this.ScreenText(page)).some((row) => /\d\d:\d\d:\d\d/.test(row) &&
                                                  !row.includes('00:00:00')));
  }

  // Clicks the player's moves `first` to `end` (not included) of the scripted game, each
  // after the computer's answer to the one before. The button stays down until the move is
  // answered (or, for the winning move, until the win shows): a click let go within the
  // repeat wait after the last answer is gone, as on the old PC.
  async PlayMoves(page, first, end) {
    await page.bringToFront();
    let computer = BoardPointsWithColour(await CanvasPixels(page), kBlue).length;
    for (let i = first; i < end; ++i) {
      const cell = BoardCell(this.game.moves[i]);
      const release = await PressCell(page, cell.column, cell.row);
      if (i >= this.game.answers.length) {
        await this.WaitForText(page, 'YOU WIN');
        await release();
        break;
      }
      const before = computer;
      computer = await WaitFor(`the computer's answer to move ${i + 1}`, async () => {
        const now = BoardPointsWithColour(await CanvasPixels(page), kBlue).length;
        return now > before ? now : false;
      });
      await release();
    }
  }

  // Plays the scripted won game to its end from move `first`; returns the score it made.
  async WinGame(page, first = 0) {
    await this.PlayMoves(page, first, this.game.moves.length);
    const rows = await this.WaitForText(page, 'YOU WIN');
    const current = rows.map((row) => /Current\s+(\d+)/.exec(row)).find(Boolean);
    if (!current) throw new Error('the score panel shows no current score');
    return Number(current[1]);
  }

  // No more games: through the closing pages to the end of the run.
  async EndRun(page) {
    await page.bringToFront();
    await page.keyboard.press('n');
    await this.WaitForText(page, 'Press a Key');
    await page.keyboard.press('Space');
    await WaitFor('the run to end', async () =>
      (await page.title()).includes('press a key or click'));
  }
}
