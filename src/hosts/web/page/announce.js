// molvek's page: the words a screen reader says. The web host reads the screen and hands
// over what changed in words (screen_words.h): every page as it comes, the status line's
// question or message, the name as it is typed, the game's start and both sides' moves as
// board points ("You: K11. Computer: L9."), the pointer's point when arrows walk it or a
// finger aims, the result and the score. They go to a polite live region, off screen.
//
// Built into molvek.js after molvek_page.js (as a pre-js), so it finds Module.molvekPage.

(function () {
  'use strict';

  const page = Module['molvekPage'];
  // The typed name is said once the typing has paused this long.
  const kTypingPause_ms = 400;

  const region = document.createElement('div');
  region.id = 'said';
  region.className = 'molvek-unseen';
  region.setAttribute('aria-live', 'polite');
  region.setAttribute('aria-atomic', 'true');
  document.body.appendChild(region);

  // Everything said while the program runs, until it next waits, is said as one: a closing
  // page and the line that follows it are heard together, neither cutting the other off.
  let pending = null;
  let typed = null;

  function Flush() {
    const text = pending;
    pending = null;
    // The same words twice in a row are said twice: a no-break space tells them apart.
    region.textContent = region.textContent === text ? text + '\u00a0' : text;
  }

  page.say = function (text) {
    if (typed !== null) {
      clearTimeout(typed);
      typed = null;
    }
    if (pending === null) {
      pending = text;
      queueMicrotask(Flush);
    } else {
      pending += ' ' + text;
    }
  };

  // The name field's text: a newer text replaces one still waiting.
  page.sayTyped = function (text) {
    if (typed !== null) clearTimeout(typed);
    typed = setTimeout(function () {
      typed = null;
      page.say(text);
    }, kTypingPause_ms);
  };
})();
