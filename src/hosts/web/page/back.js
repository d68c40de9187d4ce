// molvek's page: the browser's Back during the games. While the game screen is up the page
// adds one entry of its own to the tab's history, so Back (or an installed app's back gesture)
// stays on the page: the program hears of it and leaves the games as the player would by keys,
// scores saved, with the closing screens to follow. Once the games are over the entry is taken
// away again, and Back leaves the page as on any other.
//
// Built into molvek.js after molvek_page.js (as a pre-js), so it finds Module.molvekPage.

(function () {
  'use strict';

  const page = Module['molvekPage'];
  const kBackEvent = 4;  // the host's PageEventKind::kBack (web_page.h)
  const kEntry = 'molvek-games';

  let inGames = false;

  function OursOnTop(state) {
    return state !== null && typeof state === 'object' && state.molvek === kEntry;
  }

  // A page reloaded during a game starts on the entry its last games added: that entry is an
  // ordinary one now, and the next games add their own on top of it.
  if (OursOnTop(history.state)) history.replaceState(null, '');

  // The host says when the game screen comes and goes.
  page.catchBack = function (on) {
    inGames = on;
    if (on && !OursOnTop(history.state)) {
      history.pushState({molvek: kEntry}, '');
    } else if (!on && OursOnTop(history.state)) {
      history.back();
    }
  };

  window.addEventListener('popstate', function (event) {
    if (OursOnTop(event.state)) {
      // Forward onto the entry of games that are over: it is gone again.
      if (!inGames) history.back();
      return;
    }
    if (inGames) page.push({kind: kBackEvent});
  });
})();
