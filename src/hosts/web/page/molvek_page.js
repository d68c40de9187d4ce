// molvek's page: the canvas, the keyboard and the pointer and Web Audio, as the program's web
// host reaches them (the data folder is storage.js's, the download loader.js's; layout.js fits
// the picture to the page, touch_keys.js and announce.js add keys and words around it).
// Everything the old PC did lives in the program; this file only moves pixels, events,
// samples and files.
//
// It runs before the program is loaded (the build passes it as emscripten's pre-js), so it
// sees the program's `Module`, `FS` and heap views by name.

(function () {
  'use strict';

  // The VGA text screen: 80 x 25 cells of 9 x 16 dots.
  const kWidth = 720;
  const kHeight = 400;
  // The console font, served beside the page, and where the program reads it.
  const kFontFile = 'default8x16.psf';
  const kFontFolder = '/font';
  // How far ahead of the audio clock a sound is scheduled, so its start is never cut.
  const kAudioLead_s = 0.02;
  // Kinds of events, as the host reads them (web_page.h).
  const kKeyEvent = 1;
  const kPointerEvent = 2;
  const kTouchEvent = 3;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', {alpha: false});
  const noticeLine = document.getElementById('notice');

  const page = {
    events: [],       // keys and pointer changes not yet taken by the program
    wake: null,       // ends the program's current wait early
    pointer: {x: 0, y: 0, buttons: 0},
    finger: null,     // the finger on the picture: {id, x, y} in the page's CSS pixels
    modifiers: 0,     // bits as kModifier* in web_page.h
    audio: null,      // the AudioContext, made on the first key or click
    audioEnd_s: 0,    // where on the audio clock the last sound handed over ends
  };
  Module['molvekPage'] = page;

  function Notice(text) {
    noticeLine.textContent = text;
  }
  page.notice = Notice;

  // The picture's size and place on the page are layout.js's.
  context.fillStyle = '#000';
  context.fillRect(0, 0, kWidth, kHeight);

  // Copies a rectangle of the host's pixels (0xAARRGGBB words, `stride` to a row) to the
  // canvas; the canvas wants the bytes R, G, B, A, which on every browser's little-endian
  // words is 0xAABBGGRR. Only the rectangle is put: the browser's cost goes with the size of
  // the image data it is given, whatever part of it is drawn. The image data of the last
  // size is kept, since most rectangles are the size of the one before (the clock's digits).
  let patch = null;
  let patchWords = null;
  page.present = function (address, stride, x, y, width, height) {
    if (patch === null || patch.width !== width || patch.height !== height) {
      patch = context.createImageData(width, height);
      patchWords = new Uint32Array(patch.data.buffer);
    }
    const words = HEAPU32;
    let to = 0;
    for (let row = y; row < y + height; ++row) {
      let from = (address >> 2) + row * stride + x;
      for (let i = 0; i < width; ++i) {
        const argb = words[from++];
        patchWords[to++] = (argb & 0xFF00FF00) | ((argb >>> 16) & 0xFF) | ((argb & 0xFF) << 16);
      }
    }
    context.putImageData(patch, x, y);
  };

  page.setTitle = function (text) {
    document.title = text;
  };

  // --- Input. Every event wakes a waiting program at once.
  function Wake() {
    if (page.wake !== null) {
      const wake = page.wake;
      page.wake = null;
      wake();
    }
  }

  function Push(event) {
    page.events.push(event);
    Wake();
  }
  page.push = Push;

  // A hidden page holds the game (its clock stands) until it is shown again; the program
  // learns of either change at once.
  page.hidden = function () {
    return document.hidden ? 1 : 0;
  };
  document.addEventListener('visibilitychange', Wake);

  function ModifierBits(event) {
    let bits = 0;
    if (event.shiftKey) bits |= 1;
    if (event.ctrlKey) bits |= 2;
    if (event.altKey) bits |= 4;
    if (event.getModifierState) {
      if (event.getModifierState('AltGraph')) bits |= 8;
      if (event.getModifierState('NumLock')) bits |= 16;
      if (event.getModifierState('CapsLock')) bits |= 32;
    }
    if (event.metaKey) bits |= 64;
    if (event.location === KeyboardEvent.DOM_KEY_LOCATION_RIGHT && event.key === 'Shift') {
      bits |= 128;  // the right Shift is down
    }
    return bits;
  }

  // Keys that are the browser's alone: Tab moves out of the page, and Ctrl+C copies (in a
  // page it is no break; Ctrl+Break still is).
  function BrowserOnlyKey(event) {
    const c = event.code === 'KeyC' || (event.key || '').toLowerCase() === 'c';
    return event.code === 'Tab' || (event.ctrlKey && !event.altKey && c);
  }

  // Keys the browser keeps for itself: reloading, full screen, developer tools, and the
  // combinations of the system key or of Ctrl with anything but Break (the game's).
  function BrowserKeepsKey(event) {
    if (event.metaKey) return true;
    if (event.ctrlKey && event.code !== 'Pause') return true;
    return event.code === 'F5' || event.code === 'F11' || event.code === 'F12';
  }

  document.addEventListener('keydown', function (event) {
    page.modifiers = ModifierBits(event);
    if (event.isComposing || BrowserOnlyKey(event)) return;
    Push({kind: kKeyEvent, code: event.code || '', key: event.key || '',
          modifiers: page.modifiers});
    if (!BrowserKeepsKey(event)) event.preventDefault();
  });
  document.addEventListener('keyup', function (event) {
    page.modifiers = ModifierBits(event);
  });

  // A point of the page in the canvas's own pixels, whatever its size on the page.
  function CanvasPoint(event) {
    const box = canvas.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) * kWidth / box.width);
    const y = Math.floor((event.clientY - box.top) * kHeight / box.height);
    return {x: Math.min(kWidth - 1, Math.max(0, x)), y: Math.min(kHeight - 1, Math.max(0, y))};
  }

  function PointerAt(event, buttons) {
    const point = CanvasPoint(event);
    page.pointer = {x: point.x, y: point.y, buttons: buttons};
    Push({kind: kPointerEvent, x: point.x, y: point.y, buttons: buttons});
  }

  // A pen holds the left button while it touches; a mouse reports its own.
  function ButtonsOf(event, touching) {
    if (event.pointerType === 'mouse') return event.buttons & 7;
    return touching ? 1 : 0;
  }

  // A finger is not a mouse: on the board it aims and the page's Place key places, so the
  // program is told where the finger is and whether it still touches, never a click.
  // One finger at a time: a second one laid on the picture meanwhile is left alone.
  function FingerAt(event, touching) {
    const point = CanvasPoint(event);
    const moved = page.finger === null || page.finger.canvasX !== point.x ||
                  page.finger.canvasY !== point.y;
    page.finger = touching ? {id: event.pointerId, x: event.clientX, y: event.clientY,
                              canvasX: point.x, canvasY: point.y} : null;
    if (moved || !touching) {
      Push({kind: kTouchEvent, x: point.x, y: point.y, buttons: touching ? 1 : 0});
    }
  }
  function IsFinger(event) {
    return event.pointerType === 'touch' && page.finger !== null &&
           page.finger.id === event.pointerId;
  }

  canvas.addEventListener('pointerdown', function (event) {
    event.preventDefault();
    if (event.pointerType === 'touch') {
      if (page.finger !== null) return;
      canvas.setPointerCapture(event.pointerId);
      FingerAt(event, true);
      return;
    }
    canvas.setPointerCapture(event.pointerId);
    PointerAt(event, ButtonsOf(event, true));
  });
  canvas.addEventListener('pointermove', function (event) {
    if (IsFinger(event)) FingerAt(event, true);
    if (event.pointerType !== 'touch') PointerAt(event, ButtonsOf(event, event.buttons !== 0));
  });
  canvas.addEventListener('pointerup', function (event) {
    if (IsFinger(event)) FingerAt(event, false);
    if (event.pointerType !== 'touch') PointerAt(event, ButtonsOf(event, false));
  });
  canvas.addEventListener('pointercancel', function (event) {
    if (IsFinger(event)) FingerAt(event, false);
    if (event.pointerType !== 'touch') PointerAt(event, 0);
  });
  canvas.addEventListener('contextmenu', function (event) {
    event.preventDefault();
  });
  // A release away from the page is never seen; a held button must not stay held, nor a
  // finger stay down.
  window.addEventListener('blur', function () {
    page.modifiers = 0;
    if (page.pointer.buttons !== 0) {
      page.pointer = {x: page.pointer.x, y: page.pointer.y, buttons: 0};
      Push({kind: kPointerEvent, x: page.pointer.x, y: page.pointer.y, buttons: 0});
    }
    if (page.finger !== null) {
      Push({kind: kTouchEvent, x: page.finger.canvasX, y: page.finger.canvasY, buttons: 0});
      page.finger = null;
    }
  });
  window.focus();

  // Moves the oldest event into the host's PageEvent (web_page.h): five 32-bit fields, then
  // two strings of `textBytes` bytes each. Returns 0 when there is none.
  page.takeEvent = function (fields, code, key, textBytes) {
    const event = page.events.shift();
    if (event === undefined) return 0;
    const at = fields >> 2;
    HEAP32[at] = event.kind;
    HEAP32[at + 1] = event.x || 0;
    HEAP32[at + 2] = event.y || 0;
    HEAP32[at + 3] = event.buttons || 0;
    HEAP32[at + 4] = event.modifiers || 0;
    stringToUTF8(event.code || '', code, textBytes);
    stringToUTF8(event.key || '', key, textBytes);
    return 1;
  };

  // Resolves when an event arrives or after `timeout_ms`; the program sleeps meanwhile and
  // the browser goes on with everything else.
  page.waitForEvent = function (timeout_ms) {
    if (page.events.length > 0 || timeout_ms <= 0) return Promise.resolve();
    return new Promise(function (resolve) {
      const timer = setTimeout(function () {
        page.wake = null;
        resolve();
      }, timeout_ms);
      page.wake = function () {
        clearTimeout(timer);
        resolve();
      };
    });
  };

  // --- Sound. Browsers start sound only in an action of the player's (a key pressed, a click,
  // a finger lifted); until then, and wherever sound is refused, the samples are dropped and
  // the program keeps its own pacing. Every such action anywhere on the page starts it: a key
  // of a keyboard, the picture, the page's own keys, the line under the picture.
  function ResumeAudio() {
    // Outside such an action the browser would only make a silent, suspended sound.
    if (navigator.userActivation && !navigator.userActivation.isActive) return;
    if (page.audio === null) {
      const AudioContextClass = window.AudioContext || window.webkitAudioContext;
      if (!AudioContextClass) {
        page.audio = undefined;
        return;
      }
      try {
        page.audio = new AudioContextClass();
      } catch (error) {
        page.audio = undefined;
        return;
      }
    }
    if (page.audio && page.audio.state === 'suspended') page.audio.resume().catch(function () {});
  }

  for (const type of ['keydown', 'pointerdown', 'pointerup', 'touchend', 'click']) {
    window.addEventListener(type, ResumeAudio, true);
  }

  // Plays `count` 16-bit samples at `rate` Hz right after the sound handed over before
  // (the browser converts the rate to the device's). Returns the seconds until they will
  // have been heard, 0 when they are dropped.
  page.playSamples = function (address, count, rate) {
    const audio = page.audio;
    if (!audio || audio.state !== 'running' || count <= 0) return 0;
    const buffer = audio.createBuffer(1, count, rate);
    const channel = buffer.getChannelData(0);
    const first = address >> 1;
    for (let i = 0; i < count; ++i) channel[i] = HEAP16[first + i] / 32768;
    const source = audio.createBufferSource();
    source.buffer = buffer;
    source.connect(audio.destination);
    const start_s = Math.max(audio.currentTime + kAudioLead_s, page.audioEnd_s);
    source.start(start_s);
    page.audioEnd_s = start_s + count / rate;
    return page.audioEnd_s - audio.currentTime;
  };

  // The console font, fetched beside the program (loader.js), is put where the program reads
  // it; the program starts once it is there, and never without it.
  function PlaceFont() {
    addRunDependency('molvek-font');
    Module['molvekFont'].then(function (bytes) {
      FS.mkdir(kFontFolder);
      FS.writeFile(kFontFolder + '/' + kFontFile, bytes);
      removeRunDependency('molvek-font');
    }, function () {});
  }

  Module['preRun'] = (Module['preRun'] || []).concat([PlaceFont]);
  Module['print'] = function (text) {
    console.log(text);
  };
  // The engine's own words go to the console only; the page speaks to the player in its own.
  Module['printErr'] = function (text) {
    console.error(text);
  };
})();
