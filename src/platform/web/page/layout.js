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
  // The page's keys: a touch target of 48 CSS pixels (44 at least), with gaps between.
  const kKey = 48;
  const kGap = 8;
  const kMostKeys = 6;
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
                    border: 2px solid #555; border-radius: 6px; touch-action: manipulation; }`,
    '#keys button:active { background: #fff; }',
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
    // Below the picture: as many rows of keys as the width needs; beside it: two columns.
    const perRow = Math.max(1, Math.floor((width - kGap) / (kKey + kGap)));
    const belowHeight = keys ? Math.ceil(kMostKeys / perRow) * (kKey + kGap) + kGap : 0;
    const besideWidth = keys ? 2 * (kKey + kGap) + kGap : 0;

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
    const top = Math.round(Math.max(0, (height - blockHeight) / 2) * ratio) / ratio;

    Place(canvas, left, top, pictureWidth, pictureHeight);
    Place(sharp, left, top, pictureWidth, pictureHeight);
    let next = top + pictureHeight;
    if (side) {
      Place(panel, left + pictureWidth, top, besideWidth, pictureHeight);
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
  if (window.visualViewport) window.visualViewport.addEventListener('resize', Layout);
  Layout();
})();
