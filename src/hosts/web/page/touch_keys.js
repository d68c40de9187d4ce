// molvek's page: play by touch alone. Wherever the game waits for a key, a row of real
// buttons offers the keys that screen takes (their names are the keys they send); they show
// once the input is touch (a coarse pointer, or the first touch) and sit beside or below the
// picture (layout.js places them). For the name, a tap on the name line or the "Keyboard"
// button focuses a text field, so the phone's own keyboard comes up; what is typed there
// reaches the game as keys, read from the field's text, since phone keyboards send their
// typing as `input` events with no usable key code.
//
// During a game the keys are a cross of arrows, which step the pointer from point to point
// and repeat while held, the Place key, which places the marker where the pointer is (as
// Enter does) and shows that point, and Esc, away from them. The page's Esc leaves only when
// tapped twice within a few seconds; a keyboard's Esc stays one press.
//
// Touch does only what the player means: no zoom, no scrolling or pull to refresh, no text
// selection and no long-press menu over the game or its keys.
//
// When a run has ended, one line says so and how to start the next: a key or a tap.
//
// Built into molvek.js after molvek_page.js (as a pre-js), so it finds Module.molvekPage.

(function () {
  'use strict';

  const page = Module['molvekPage'];
  const canvas = document.getElementById('screen');
  const kKeyEvent = 1;

  // What a button sends: the key's place and what it types, as a keyboard's keydown has them.
  const kKeys = {
    Y: {code: 'KeyY', key: 'y'},
    N: {code: 'KeyN', key: 'n'},
    Enter: {code: 'Enter', key: 'Enter'},
    Place: {code: 'Enter', key: 'Enter'},
    Esc: {code: 'Escape', key: 'Escape'},
    Backspace: {code: 'Backspace', key: 'Backspace', label: '\u232b'},
    Left: {code: 'ArrowLeft', key: 'ArrowLeft', label: '\u2190', repeats: true},
    Up: {code: 'ArrowUp', key: 'ArrowUp', label: '\u2191', repeats: true},
    Down: {code: 'ArrowDown', key: 'ArrowDown', label: '\u2193', repeats: true},
    Right: {code: 'ArrowRight', key: 'ArrowRight', label: '\u2192', repeats: true},
  };
  // The keys each screen takes, by the web host's ScreenKeys (screen_words.h). Esc stands
  // first, away from Enter and Place.
  const kScreenKeys = [
    [],                                   // nothing to press
    ['Y', 'N'],                           // a Y/N question
    ['Esc', 'Keyboard', 'Backspace', 'Enter'],  // the name field
    ['Esc', 'Left', 'Up', 'Down', 'Right', 'Place'],  // a game
    ['Enter'],                            // "Press a Key"
  ];
  const kNameKeys = 2;
  const kBoardKeys = 3;
  const kAnyKey = 4;
  // An arrow held down steps at once, then again after a pause, then steadily.
  const kRepeatDelay_ms = 400;
  const kRepeatEvery_ms = 100;
  // The page's Esc leaves when a second tap follows the first within this time.
  const kEscAgain_ms = 4000;
  const kEscAgainText = 'Tap Esc again to leave';
  // The Place key's line while the pointer is on no point.
  const kNoAim = 'touch a point';

  page.touch = window.matchMedia && window.matchMedia('(pointer: coarse)').matches;
  page.screenKeys = 0;
  page.ended = null;  // while a run is over: what a key or tap does then

  const panel = document.createElement('div');
  panel.id = 'keys';
  panel.setAttribute('role', 'group');
  panel.setAttribute('aria-label', 'Keys');
  const hint = document.createElement('div');
  hint.id = 'turn-hint';
  hint.textContent = 'Turn your device sideways for a larger picture.';
  const endLine = document.createElement('button');
  endLine.id = 'ended';
  endLine.type = 'button';
  // Beside the page's Esc once it has been tapped: what a second tap does. Seen only; the
  // live region says the same.
  const escAgain = document.createElement('div');
  escAgain.id = 'esc-again';
  escAgain.textContent = kEscAgainText;
  escAgain.setAttribute('aria-hidden', 'true');
  escAgain.hidden = true;
  // The typing field: in the page (a phone brings its keyboard up only for a field it can
  // see), but too small and clear to be noticed.
  const field = document.createElement('input');
  field.id = 'typing';
  field.type = 'text';
  field.setAttribute('aria-label', 'Type your name');
  field.setAttribute('autocomplete', 'off');
  field.setAttribute('autocapitalize', 'characters');
  field.setAttribute('spellcheck', 'false');
  field.setAttribute('enterkeyhint', 'done');
  document.body.append(panel, hint, endLine, field, escAgain);

  function SendKey(name) {
    const key = kKeys[name];
    page.push({kind: kKeyEvent, code: key.code, key: key.key, modifiers: 0});
  }

  // --- Arrows repeat while held, as a keyboard's keys do.
  let repeat = null;
  function StopRepeat() {
    if (repeat === null) return;
    clearTimeout(repeat);
    repeat = null;
  }
  function StartRepeat(name) {
    StopRepeat();
    SendKey(name);
    const step = function () {
      SendKey(name);
      repeat = setTimeout(step, kRepeatEvery_ms);
    };
    repeat = setTimeout(step, kRepeatDelay_ms);
  }

  // --- The page's Esc: the first tap asks for a second.
  let escTimer = null;
  function EscDone() {
    if (escTimer !== null) clearTimeout(escTimer);
    escTimer = null;
    escAgain.hidden = true;
    for (const button of panel.querySelectorAll('.armed')) button.classList.remove('armed');
  }
  function EscTapped(button) {
    if (escTimer !== null) {
      EscDone();
      SendKey('Esc');
      return;
    }
    button.classList.add('armed');
    escTimer = setTimeout(EscDone, kEscAgain_ms);
    // The line just over the key (over the line between the picture and the keys), or under
    // it where the window begins first (the key in the corner beside the picture); never
    // over the other keys.
    escAgain.hidden = false;
    const box = button.getBoundingClientRect();
    const width = escAgain.offsetWidth;
    const height = escAgain.offsetHeight;
    const left = Math.min(Math.max(4, box.left + box.width / 2 - width / 2),
                          innerWidth - width - 4);
    const above = box.top - 2 - height >= 0;
    escAgain.style.left = left + 'px';
    escAgain.style.top = (above ? box.top - 2 - height : box.bottom + 6) + 'px';
    page.say(kEscAgainText + '.');
  }

  // A press that acted is not acted on again by the click that follows it.
  const kClickAfterPress_ms = 1000;

  function MakeButton(name) {
    const button = document.createElement('button');
    button.type = 'button';
    button.dataset.key = name;
    const key = kKeys[name] || {};
    button.textContent = key.label || name;
    if (key.label) button.setAttribute('aria-label', name);
    if (name === 'Place') {
      // The point it places on, as the pointer stands.
      const label = document.createElement('span');
      label.textContent = name;
      const aim = document.createElement('span');
      aim.className = 'aim';
      aim.textContent = page.aim && page.aim.words ? page.aim.words : kNoAim;
      button.replaceChildren(label, aim);
      button.setAttribute('aria-label', name);
    }

    // The name's keys keep the phone's keyboard up when it was up.
    let typing = false;
    function Act() {
      if (name === 'Keyboard') {
        field.focus();
        return;
      }
      if (name === 'Esc') {
        EscTapped(button);
      } else {
        SendKey(name);
      }
      if (typing && page.screenKeys === kNameKeys) field.focus();
    }
    // A key acts when the finger (or button) that pressed it is let go over it, without
    // waiting for the click: the browser drops the click of a tap that follows a slide too
    // soon (a finger that has just aimed). An arrow acts at its press and repeats while held.
    // A click with no press before it (Space on the focused key, a screen reader) acts too.
    let pressed = null;
    let acted_ms = -Infinity;
    button.addEventListener('pointerdown', function (event) {
      typing = document.activeElement === field;
      pressed = event.pointerId;
      if (key.repeats) {
        button.setPointerCapture(event.pointerId);
        StartRepeat(name);
        acted_ms = performance.now();
      }
    });
    button.addEventListener('pointerup', function (event) {
      if (event.pointerId !== pressed) return;
      pressed = null;
      acted_ms = performance.now();
      if (key.repeats) {
        StopRepeat();
        return;
      }
      if (button.contains(document.elementFromPoint(event.clientX, event.clientY))) Act();
    });
    button.addEventListener('pointercancel', function () {
      pressed = null;
      if (key.repeats) StopRepeat();
    });
    if (key.repeats) button.addEventListener('lostpointercapture', StopRepeat);
    // A key never takes the focus from the typing field: the mouse press that a tap brings
    // after its pointer events would, and the phone's keyboard would go down under the name.
    button.addEventListener('mousedown', function (event) {
      event.preventDefault();
    });
    button.addEventListener('click', function () {
      if (performance.now() - acted_ms < kClickAfterPress_ms) return;
      Act();
    });
    return button;
  }

  page.onAim = function (aim) {
    const line = panel.querySelector('[data-key="Place"] .aim');
    if (line) line.textContent = aim.words || kNoAim;
  };

  function ShowKeys() {
    StopRepeat();
    EscDone();
    const names = page.ended ? [] : kScreenKeys[page.screenKeys] || [];
    panel.replaceChildren(...names.map(MakeButton));
    panel.classList.toggle('board', !page.ended && page.screenKeys === kBoardKeys);
    panel.hidden = !page.touch;
    if (page.layout) page.layout();
  }

  page.offerKeys = function (keys) {
    page.screenShown = true;
    page.screenKeys = keys;
    if (keys !== kNameKeys && document.activeElement === field) field.blur();
    ShowKeys();
  };

  // Ends the touch-less guess at the first finger or pen: the keys come up once that touch
  // is over, so the picture does not move under it.
  let firstTouch = false;
  window.addEventListener('pointerdown', function (event) {
    if (!page.touch && (event.pointerType === 'touch' || event.pointerType === 'pen')) {
      firstTouch = true;
    }
  }, true);
  function TouchOver() {
    if (!firstTouch) return;
    firstTouch = false;
    page.touch = true;
    ShowKeys();
  }
  window.addEventListener('pointerup', TouchOver);
  window.addEventListener('pointercancel', TouchOver);
  window.addEventListener('blur', StopRepeat);

  // No long-press menu, and no pinch or two-finger gesture reaches the browser (the page's
  // touch-action and viewport keep the rest: layout.js, index.html). The name's field keeps
  // its own touches, for the phone's text tools.
  document.addEventListener('contextmenu', function (event) {
    if (event.target !== field) event.preventDefault();
  });
  document.addEventListener('gesturestart', function (event) {
    event.preventDefault();
  });
  document.addEventListener('touchmove', function (event) {
    if (event.touches.length > 1) event.preventDefault();
  }, {passive: false});

  // A tap on the picture: on the name screen it brings the phone's keyboard up; on a page
  // that waits for any key it is that key.
  canvas.addEventListener('click', function () {
    if (page.ended) return;
    if (page.screenKeys === kNameKeys) field.focus();
    if (page.screenKeys === kAnyKey) SendKey('Enter');
  });

  // --- The field: what its text gains is typed, what it loses is erased.
  let typed = '';
  field.addEventListener('input', function (event) {
    const now = field.value;
    let same = 0;
    while (same < typed.length && same < now.length && typed[same] === now[same]) ++same;
    for (let i = same; i < typed.length; ++i) SendKey('Backspace');
    for (const character of now.slice(same)) {
      if (character === '\n' || character === '\r') {
        SendKey('Enter');
      } else {
        page.push({kind: kKeyEvent, code: '', key: character, modifiers: 0});
      }
    }
    typed = now;
    // A word being composed stays in the field until it is done; then the field is emptied.
    if (!event.isComposing && now.length > 20) {
      field.value = '';
      typed = '';
    }
  });
  field.addEventListener('blur', function () {
    field.value = '';
    typed = '';
  });
  // Keys pressed in the field that type text are taken from the text alone; Backspace on an
  // empty field, Enter, Esc and the arrows go to the game as keys.
  field.addEventListener('keydown', function (event) {
    const typesText = event.isComposing || event.keyCode === 229 ||
                      event.key === 'Unidentified' || (event.key && event.key.length === 1);
    if (typesText && !event.ctrlKey && !event.metaKey) {
      event.stopPropagation();
    } else if (event.key === 'Backspace' && field.value !== '') {
      event.stopPropagation();
    } else if (event.key === 'Enter') {
      field.value = '';
      typed = '';
    }
  });

  // --- The end of a run: the line says how to start the next, and a key or tap does. While
  // the program waits, keys and taps on the picture reach it as they are; once it has
  // stopped, the page takes them itself.
  window.addEventListener('keydown', function (event) {
    if (!page.ended || !page.ended.stopped || event.ctrlKey || event.metaKey || event.altKey) {
      return;
    }
    if (['Tab', 'F5', 'F11', 'F12', 'Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) return;
    page.ended.start();
  }, true);
  canvas.addEventListener('click', function () {
    if (page.ended && page.ended.stopped) page.ended.start();
  });
  endLine.addEventListener('click', function () {
    if (page.ended) page.ended.start();
  });

  function ShowEnded(ended) {
    page.ended = ended;
    endLine.hidden = !ended;
    if (ended) {
      endLine.textContent = ended.text;
      page.say(ended.text);
    }
    ShowKeys();
  }

  // The run has ended and the web host waits for a key or a press to start the next: the
  // key or the tap reaches it as it is.
  page.showEnded = function (ended) {
    ShowEnded(ended ? {
      text: 'The game has ended. Press a key or tap here to play again.',
      start: function () {
        page.push({kind: kKeyEvent, code: 'Enter', key: 'Enter', modifiers: 0});
      },
    } : null);
  };

  // The program stopped for good (an error it could not go on after): only a new page starts
  // it again.
  page.showStopped = function () {
    if (document.activeElement === field) field.blur();
    ShowEnded({
      text: 'molvek has stopped. Press a key or tap here to start it again.',
      stopped: true,
      start: function () {
        location.reload();
      },
    });
  };
  // Whatever ends the program once it has shown its screens says so in words: an abort, an
  // exit, an error thrown out of it.
  function Stopped() {
    if (page.screenShown && !(page.ended && page.ended.stopped)) page.showStopped();
  }
  const abort = Module['onAbort'];
  Module['onAbort'] = function (what) {
    if (abort) abort(what);
    Stopped();
  };
  const exit = Module['onExit'];
  Module['onExit'] = function (status) {
    if (exit) exit(status);
    Stopped();
  };
  // What the program throws out of a wait: a trap, or a C++ exception (a number to script).
  function FromProgram(error) {
    return typeof error === 'number' || (typeof WebAssembly === 'object' && error instanceof
                                         WebAssembly.RuntimeError);
  }
  window.addEventListener('error', function (event) {
    if (FromProgram(event.error)) Stopped();
  });
  window.addEventListener('unhandledrejection', function (event) {
    if (FromProgram(event.reason)) Stopped();
  });

  ShowEnded(null);
})();
