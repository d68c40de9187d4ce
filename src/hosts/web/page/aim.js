// molvek's page: a finger aims. While a finger is down on the board the web host keeps the
// pointer on the point nearest to it and tells the page that point and its words (web_host.h);
// this file shows the board around that point, magnified, where the finger does not cover
// it (above the finger, or beside it near the top of the window), with the point ringed and
// its words ("K11, free.") under the picture. Placing the marker is the Place key's
// (touch_keys.js), which also shows the aimed point.
//
// Built into molvek.js after molvek_page.js, touch_keys.js and layout.js (as pre-js files),
// so it finds Module.molvekPage and the page's canvas.

(function () {
  'use strict';

  const page = Module['molvekPage'];
  const canvas = document.getElementById('screen');
  const kWidth = 720;
  const kHeight = 400;
  const kCellWidth = 9;
  const kCellHeight = 16;
  const kColumns = 80;
  // The view's picture in CSS pixels: seven points across and five rows at twice the
  // canvas's pixels, more where the picture itself is larger.
  const kViewWidth = 252;
  const kViewHeight = 160;
  const kLeastZoom = 2;
  const kZoomOverPicture = 2;
  // A fingertip is about 10 mm across (63 CSS pixels on a phone): the view keeps this far
  // from the middle of the finger, and this far from the window's edges.
  const kClearance = 44;
  const kMargin = 4;
  // The ring around the aimed point, in canvas pixels: a little wider than a point's cell.
  const kRing = 7;

  const view = document.createElement('div');
  view.id = 'magnifier';
  view.hidden = true;
  // Seen only: the live region says the aim in the same words.
  view.setAttribute('aria-hidden', 'true');
  view.dataset.aims = '0';
  const picture = document.createElement('canvas');
  const caption = document.createElement('div');
  caption.id = 'magnifier-words';
  view.append(picture, caption);
  document.body.appendChild(view);

  const style = document.createElement('style');
  style.textContent = [
    `#magnifier { position: fixed; z-index: 10; pointer-events: none; box-sizing: content-box;
                  width: ${kViewWidth}px; background: #000; border: 2px solid #ff5;
                  border-radius: 8px; overflow: hidden; box-shadow: 0 4px 16px #000; }`,
    `#magnifier canvas { position: static; display: block; width: ${kViewWidth}px;
                         height: ${kViewHeight}px; }`,
    `#magnifier-words { height: 24px; line-height: 24px; text-align: center; color: #fff;
                        background: #0000aa; font: bold 15px sans-serif; white-space: nowrap; }`,
  ].join('\n');
  document.head.appendChild(style);

  page.aim = {cell: -1, words: '', magnify: false};
  let drawPending = false;

  // The host's aim: the pointer's cell (-1 for none), its words, and whether a finger is
  // aiming now. Every call counts in the view's data-aims, so a test knows its finger's
  // aim has been taken.
  page.showAim = function (cell, words, magnify) {
    page.aim = {cell: cell, words: words, magnify: magnify};
    view.dataset.aims = String(Number(view.dataset.aims) + 1);
    caption.textContent = words;
    if (page.onAim) page.onAim(page.aim);
    Draw();
  };

  // Where the view goes: above the finger, centred on it; where the window's top leaves no
  // room, beside it, on the side with more room.
  function Place(width, height) {
    const finger = page.finger;
    const clamp = (value, low, high) => Math.min(Math.max(value, low), Math.max(low, high));
    let left = clamp(finger.x - width / 2, kMargin, innerWidth - width - kMargin);
    let top = finger.y - kClearance - height;
    if (top < kMargin) {
      top = clamp(finger.y - height / 2, kMargin, innerHeight - height - kMargin);
      const roomRight = innerWidth - finger.x - kClearance - kMargin;
      const roomLeft = finger.x - kClearance - kMargin;
      left = roomRight >= width || roomRight >= roomLeft ? finger.x + kClearance :
        finger.x - kClearance - width;
      left = clamp(left, kMargin, innerWidth - width - kMargin);
    }
    view.style.left = left + 'px';
    view.style.top = top + 'px';
  }

  function Draw() {
    const aim = page.aim;
    if (!aim.magnify || aim.cell < 0 || page.finger === null) {
      view.hidden = true;
      return;
    }
    view.hidden = false;
    const ratio = window.devicePixelRatio || 1;
    const box = canvas.getBoundingClientRect();
    const zoom = Math.max(kLeastZoom, kZoomOverPicture * box.width / kWidth);
    if (picture.width !== Math.round(kViewWidth * ratio)) {
      picture.width = Math.round(kViewWidth * ratio);
      picture.height = Math.round(kViewHeight * ratio);
    }
    const context = picture.getContext('2d', {alpha: false});
    context.setTransform(ratio * zoom, 0, 0, ratio * zoom, 0, 0);
    context.imageSmoothingEnabled = false;
    // The part of the canvas around the point's middle, in canvas pixels; beyond the canvas
    // the view is black.
    const across = kViewWidth / zoom;
    const down = kViewHeight / zoom;
    const x = (aim.cell % kColumns + 0.5) * kCellWidth;
    const y = (Math.floor(aim.cell / kColumns) + 0.5) * kCellHeight;
    const left = x - across / 2;
    const top = y - down / 2;
    context.fillStyle = '#000';
    context.fillRect(0, 0, across, down);
    const sx = Math.max(0, left);
    const sy = Math.max(0, top);
    const sw = Math.min(kWidth, left + across) - sx;
    const sh = Math.min(kHeight, top + down) - sy;
    if (sw > 0 && sh > 0) context.drawImage(canvas, sx, sy, sw, sh, sx - left, sy - top, sw, sh);
    // The ring, yellow edged with black so that it shows on every colour of the board.
    context.beginPath();
    context.arc(x - left, y - top, kRing, 0, 2 * Math.PI);
    context.lineWidth = 3 / zoom;
    context.strokeStyle = '#000';
    context.stroke();
    context.lineWidth = 1.5 / zoom;
    context.strokeStyle = '#ff5';
    context.stroke();
    Place(view.offsetWidth, view.offsetHeight);
  }

  // The picture under the view changes (the pointer drawn on the point, the clock): the
  // view follows at the next frame.
  const present = page.present;
  page.present = function () {
    present.apply(this, arguments);
    if (view.hidden || drawPending) return;
    drawPending = true;
    requestAnimationFrame(function () {
      drawPending = false;
      Draw();
    });
  };
})();
