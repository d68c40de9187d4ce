// molvek's page: the picture as large as the window allows, and the page's keys beside or
// below it, never over it. From a 320 x 480 phone to a 3840 x 2160 screen, upright or
// sideways, the whole 80 x 25 picture stays in the window with nothing to scroll.
//
// The picture keeps its pixels crisp: a whole factor of device pixels where one fills the
// window well; otherwise it is enlarged without smoothing to the next whole factor, then
// smoothed down to the size that fits (the "sharp" scaling of emulators), on a second
// canvas under the program's own, which stays in place, clear, for the pointer and the tests.
//
// Built into molvek.js after molvek_page.js and touch_keys.js (as pre-js files), so it finds
// Module.molvekPage and the elements touch_keys.js made.

(function () {
  'use strict';

  const page = Module['molvekPage'];
  const kWidth = 720;
  const kHeight = 400;
  // A whole factor is taken when it fills at least this much of the size that would fit.
  const kWholeFill = 0.9;
  // The page's keys: a touch target of 48 CSS pixels (44 at least), with gaps between. Beside
  // the picture they take three keys' width (the arrows' cross), below it three rows; every
  // screen keeps that room, so the picture stays put from screen to screen.
  const kKey = 48;
  const kGap = 8;
  const kKeysAcross = 3;
  const kKeyRows = 3;
  const kArrowFont = 30;
  const kLine = 28;  // the line that suggests turning the phone
  const kEndedLine = 56;

  const style = document.createElement('style');
  // (No line of this file may start with "#": the build's preprocessor would take it.)
  style.textContent = [
    '#sharp { position: absolute; display: block; image-rendering: auto; pointer-events: none; }',
    `#keys { position: absolute; display: flex; flex-wrap: wrap; justify-content: center;
             align-content: center; gap: ${kGap}px; box-sizing: border-box; padding: ${kGap}px; }`,
    `#keys button { min-width: ${kKey}px; height: ${kKey}px; padding: 0 10px;
                    font: bold 18px monospace; color: #000; background: #aaa;
                    border: 2px solid #555; border-radius: 6px; touch-action: none; }`,
    '#keys button:active { background: #fff; }',
    // The arrows and the erasing key: their glyphs as tall as the labels' letters.
    `#keys button[aria-label] { font: bold ${kArrowFont}px sans-serif; line-height: 1; padding: 0; }`,
    '#keys button.armed { background: #ff5; border-color: #000; }',
    // A game's keys: the arrows a cross, Esc in its corner, Place apart from the arrows, tall
    // beside them (upright) or wide under them (sideways).
    `#keys.board { display: grid; gap: ${kGap}px; justify-content: center; }`,
    `#keys.board.below { grid-template-columns: repeat(4, ${kKey}px) minmax(${kGap}px, 24px)
                           minmax(64px, 120px); grid-template-rows: repeat(3, ${kKey}px);
                         grid-template-areas: "esc . up . . place" ". left . right . place"
                                              ". . down . . place"; }`,
    `#keys.board.beside { grid-template-columns: repeat(3, ${kKey}px);
                          grid-template-rows: ${kKey}px minmax(0, 1fr) repeat(3, ${kKey}px)
                                              minmax(16px, 0.5fr) minmax(${kKey}px, 64px);
                          grid-template-areas: "esc . ." ". . ." ". up ." "left . right"
                                               ". down ." ". . ." "place place place"; }`,
    '#keys.board button { min-width: 0; width: auto; height: auto; }',
    '#keys button[data-key=Esc] { grid-area: esc; }',
    '#keys button[data-key=Up] { grid-area: up; }',
    '#keys button[data-key=Left] { grid-area: left; }',
    '#keys button[data-key=Right] { grid-area: right; }',
    '#keys button[data-key=Down] { grid-area: down; }',
    `#keys button[data-key=Place] { grid-area: place; display: flex; flex-direction: column;
                                    align-items: center; justify-content: center; gap: 2px;
                                    padding: 0 4px; font-size: 20px; }`,
    `#keys button[data-key=Place] .aim { font: 12px sans-serif; white-space: nowrap;
                                         overflow: hidden; max-width: 100%; }`,
    `#esc-again { position: fixed; z-index: 11; pointer-events: none; padding: 6px 10px;
                  color: #000; background: #ff5; border: 2px solid #000; border-radius: 6px;
                  font: bold 15px sans-serif; white-space: nowrap; }`,
    `#turn-hint { position: absolute; height: ${kLine}px; line-height: ${kLine}px;
                  text-align: center; color: #aaa; font: 13px sans-serif; white-space: nowrap;
                  overflow: hidden; }`,
    `#ended { position: absolute; box-sizing: border-box; min-height: 44px; padding: 4px 12px;
              font: 16px sans-serif; color: #fff; background: #0000aa; border: 2px solid #aaa;
              border-radius: 6px; }`,
    `#typing { position: fixed; left: 0; bottom: 0; width: 1px; height: 1px; opacity: 0;
               border: 0; padding: 0; font-size: 16px; }`,
    `.molvek-unseen { position: absolute; width: 1px; height: 1px; overflow: hidden;
                      clip-path: inset(50%); white-space: nowrap; }`,
    '[hidden] { display: none !important; }',
  ].join('\n');
  document.head.appendChild(style);

  const canvas = document.getElementById('screen');
  const panel = document.getElementById('keys');
  const hint = document.getElementById('turn-hint');
  const endLine = document.getElementById('ended');
  const sharp = document.createElement('canvas');
  sharp.id = 'sharp';
  sharp.setAttribute('aria-hidden', 'true');
  canvas.before(sharp);
  const sharpContext = sharp.getContext('2d', {alpha: false});

  let factor = 0;      // the sharp canvas's whole factor, 0 while the picture needs none
  let dirty = null;    // the part of the picture not yet copied to the sharp canvas
  let copyPending = false;

  // Fixed to the window: nothing the page places can widen a phone's page beyond the window
  // (a turned phone would keep the wider page when turned back).
  function Place(element, left, top, width, height) {
    element.style.position = 'fixed';
    element.style.left = left + 'px';
    element.style.top = top + 'px';
    element.style.width = width + 'px';
    element.style.height = height + 'px';
  }

  // The largest size the picture may take in a box of `width` x `height` CSS pixels: its
  // width in device pixels, and whether it is a whole factor.
  function Fit(width, height, ratio) {
    const exact = Math.min(width * ratio / kWidth, height * ratio / kHeight);
    const whole = Math.floor(exact);
    if (whole >= 1 && whole / exact >= kWholeFill) return {device: kWidth * whole, whole};
    return {device: Math.max(1, Math.floor(kWidth * exact)), whole: 0};
  }

  // The visible part of the window: less than the window while a phone's keyboard covers
  // its bottom (the visual viewport), all of it where the browser does not say.
  function Visible() {
    const view = window.visualViewport;
    if (!view) return {top: 0, height: window.innerHeight};
    return {top: view.offsetTop, height: Math.min(view.height, window.innerHeight)};
  }

  function Layout() {
    const ratio = window.devicePixelRatio || 1;
    const width = window.innerWidth;
    const height = window.innerHeight;
    const keys = !panel.hidden;
    const ended = !endLine.hidden;
    const upright = height > width;
    // Held upright, a touch player is told the picture grows sideways.
    hint.hidden = !keys || !upright;
    const hintHeight = hint.hidden ? 0 : kLine;
    const endedHeight = ended ? kEndedLine : 0;
    const belowHeight = keys ? kKeyRows * (kKey + kGap) + kGap : 0;
    const besideWidth = keys ? kKeysAcross * (kKey + kGap) + kGap : 0;

    const below = Fit(width, height - belowHeight - hintHeight - endedHeight, ratio);
    const beside = keys && !upright ? Fit(width - besideWidth, height - endedHeight, ratio) : null;
    const side = beside !== null && beside.device > below.device;
    const fit = side ? beside : below;

    const pictureWidth = fit.device / ratio;
    const pictureHeight = fit.device * kHeight / kWidth / ratio;
    const blockWidth = pictureWidth + (side ? besideWidth : 0);
    const blockHeight = pictureHeight + endedHeight + (side ? 0 : belowHeight + hintHeight);
    // On whole device pixels: centring alone could put the picture between two.
    const left = Math.round(Math.max(0, (width - blockWidth) / 2) * ratio) / ratio;
    let top = Math.round(Math.max(0, (height - blockHeight) / 2) * ratio) / ratio;
    // While the phone's keyboard is up for the name, the name's box (rows 10 to 17) stays
    // in sight above it: the picture keeps its size and moves up as far as that needs.
    const visible = Visible();
    const typing = document.activeElement && document.activeElement.id === 'typing';
    if (typing && visible.height < height - 1) {
      const row = pictureHeight / 25;
      const boxBottom = top + 17 * row;
      const room = visible.top + visible.height - kGap;
      if (boxBottom > room) top -= boxBottom - room;
      if (top + 9 * row < visible.top) top = visible.top - 9 * row;
      top = Math.round(top * ratio) / ratio;
    }

    Place(canvas, left, top, pictureWidth, pictureHeight);
    Place(sharp, left, top, pictureWidth, pictureHeight);
    panel.classList.toggle('beside', side);
    panel.classList.toggle('below', !side);
    let next = top + pictureHeight;
    if (side) {
      // Beside the picture the keys have the window's whole height (what the keyboard
      // leaves of it).
      Place(panel, left + pictureWidth, visible.top, besideWidth,
            Math.min(height - endedHeight, visible.height));
    } else {
      if (hintHeight) {
        Place(hint, 0, next, width, hintHeight);
        next += hintHeight;
      }
      Place(panel, 0, next, width, belowHeight);
      next += belowHeight;
    }
    if (ended) Place(endLine, left, next + 4, pictureWidth, endedHeight - 8);

    SetFactor(fit.whole ? 0 : Math.ceil(fit.device / kWidth));
  }

  // Shows the picture through the sharp canvas, enlarged by `whole`, or (0) as it is.
  function SetFactor(whole) {
    canvas.style.opacity = whole ? '0' : '1';
    sharp.hidden = !whole;
    if (whole === factor) return;
    factor = whole;
    if (!whole) return;
    sharp.width = kWidth * whole;
    sharp.height = kHeight * whole;
    dirty = {x0: 0, y0: 0, x1: kWidth, y1: kHeight};
    Copy();
  }

  function Copy() {
    copyPending = false;
    if (!factor || dirty === null) return;
    const x = dirty.x0;
    const y = dirty.y0;
    const width = dirty.x1 - x;
    const height = dirty.y1 - y;
    dirty = null;
    sharpContext.imageSmoothingEnabled = false;
    sharpContext.drawImage(canvas, x, y, width, height, x * factor, y * factor, width * factor,
                           height * factor);
  }

  // Every change of the picture is copied at the next frame, the changed parts together.
  const present = page.present;
  page.present = function (address, stride, x, y, width, height) {
    present.apply(this, arguments);
    if (!factor) return;
    dirty = dirty === null ? {x0: x, y0: y, x1: x + width, y1: y + height} : {
      x0: Math.min(dirty.x0, x), y0: Math.min(dirty.y0, y),
      x1: Math.max(dirty.x1, x + width), y1: Math.max(dirty.y1, y + height),
    };
    if (!copyPending) {
      copyPending = true;
      requestAnimationFrame(Copy);
    }
  };

  page.layout = Layout;
  window.addEventListener('resize', Layout);
  if (window.visualViewport) {
    window.visualViewport.addEventListener('resize', Layout);
    window.visualViewport.addEventListener('scroll', Layout);
  }
  // The field for the name takes the phone's keyboard up and down.
  const field = document.getElementById('typing');
  if (field) {
    field.addEventListener('focus', Layout);
    field.addEventListener('blur', Layout);
  }
  Layout();
})();
