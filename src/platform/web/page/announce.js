// molvek's page: the words a screen reader says. The web host reads the screen and hands
// over what changed in words (screen_words.h): the status line's question or message, both
// sides' moves as board points ("You: K11. Computer: L9."), the pointer's point when arrows
// walk it, the result and the score. They go to a polite live region, off screen.
//
// Built into molvek.js after molvek_page.js (as a pre-js), so it finds Module.molvekPage.

(function () {
  'use strict';

  const page = Module['molvekPage'];
  const region = document.createElement('div');
  region.id = 'said';
  region.className = 'molvek-unseen';
  region.setAttribute('aria-live', 'polite');
  region.setAttribute('aria-atomic', 'true');
  document.body.appendChild(region);

  // The same words twice in a row are said twice: a no-break space tells them apart.
  page.say = function (text) {
    region.textContent = region.textContent === text ? text + '\u00a0' : text;
  };
})();
