// Brings molvek into the page: fetches the program, its WebAssembly and the console font,
// each once, with a loading line that shows how far the download has come, and starts the
// program.
// Whatever keeps it from starting is said in one plain sentence that says what to do; the
// engine's own words go to the console only. Once the game runs, the page's files are kept
// for offline visits by the service worker (sw.js).

(function () {
  'use strict';

  const kProgram = 'molvek.js';
  // When the page's files are kept for offline visits if the player has not answered yet.
  const kKeepAfter_ms = 5000;

  const line = document.getElementById('loading');
  let failed = false;

  function Say(text) {
    line.textContent = text;
  }

  // One sentence for the player, with a command in monospace; the loading stops here.
  function Fail(before, command, after) {
    failed = true;
    line.textContent = before;
    if (command) {
      const code = document.createElement('code');
      code.textContent = command;
      line.appendChild(code);
      line.appendChild(document.createTextNode(after));
    }
    line.classList.add('failed');
  }

  function FileFailure(name, status, statusText) {
    if (status === 404 || status === 410) {
      Fail('The file ' + name + ' is missing on the server (' + status +
           '): put it back beside index.html and reload the page.');
    } else if (status) {
      Fail('The server failed to send ' + name + ' (' + status + (statusText ? ' ' + statusText : '') +
           '): reload the page, and if it happens again, tell whoever runs the server.');
    } else {
      Fail('The file ' + name + ' could not be fetched: check the network connection and ' +
           'reload the page.');
    }
  }

  // Every byte of `name`, counting what arrives into `progress`; rejects with
  // {name, status} when the file does not come.
  function Fetch(name, progress) {
    return fetch(name).then(function (response) {
      if (!response.ok) throw {name: name, status: response.status, statusText: response.statusText};
      const length = Number(response.headers.get('Content-Length')) || 0;
      progress.expected += length;
      if (!response.body || !response.body.getReader) {
        return response.arrayBuffer().then(function (bytes) {
          progress.Add(bytes.byteLength);
          return new Uint8Array(bytes);
        });
      }
      const reader = response.body.getReader();
      const parts = [];
      let size = 0;
      function Next() {
        return reader.read().then(function (step) {
          if (step.done) {
            const bytes = new Uint8Array(size);
            let at = 0;
            for (const part of parts) {
              bytes.set(part, at);
              at += part.length;
            }
            return bytes;
          }
          parts.push(step.value);
          size += step.value.length;
          progress.Add(step.value.length);
          return Next();
        });
      }
      return Next();
    }, function () {
      throw {name: name, status: 0};
    });
  }

  function Progress() {
    return {
      expected: 0,
      received: 0,
      Add: function (count) {
        this.received += count;
        if (failed) return;
        const percent = this.expected > 0 ? Math.min(99, Math.floor(100 * this.received / this.expected)) : 0;
        Say('Loading molvek\u2026 ' + percent + ' %');
      },
    };
  }

  // The game runs: the loading line goes, and the page's files are kept for the next visit.
  // The game runs: the loading line goes. The page's files are kept for the next visit once
  // the player has answered the intro (or after a while), so that keeping them never slows
  // the first screens.
  function Started() {
    started = true;
    line.textContent = '';
    line.hidden = true;
    if (!workers) return;
    let registered = false;
    function Register() {
      if (registered) return;
      registered = true;
      workers.register('sw.js').catch(function (error) {
        console.warn('molvek: the page cannot be kept for offline visits: ' + error);
      });
    }
    document.addEventListener('keydown', Register, {once: true});
    document.addEventListener('pointerdown', Register, {once: true});
    setTimeout(Register, kKeepAfter_ms);
  }

  // Starts the program as its files come: molvek.js by a script element (which the browser
  // parses while the rest arrives, and keeps compiled for the next visit), the WebAssembly
  // and the font from the loader's own downloads. A file that does not come leaves the
  // program waiting for it, and the line says which.
  function Start() {
    const progress = Progress();
    Say('Loading molvek\u2026 0 %');
    const wasm = Fetch('molvek.wasm', progress);
    const font = Fetch('default8x16.psf', progress);
    wasm.catch(FetchFailure);
    font.catch(FetchFailure);
    const Module = window.Module = window.Module || {};
    Module.instantiateWasm = function (imports, receive) {
      wasm.then(function (bytes) {
        return WebAssembly.instantiate(bytes, imports).then(function (result) {
          // A newer build took over meanwhile: the page loads again from it.
          if (workers && workers.controller !== firstWorker) return;
          receive(result.instance, result.module);
        }, function (error) {
          console.error(error);
          Fail('This browser could not start molvek.wasm (it may be damaged): reload the ' +
               'page, and if it happens again, serve a fresh copy of the folder.');
        });
      }, function () {});
      return {};
    };
    Module.molvekFont = font;
    Module.onRuntimeInitialized = Started;
    const script = document.createElement('script');
    script.src = kProgram;
    script.onerror = function () {
      Fail('The file ' + kProgram + ' could not be fetched (missing on the server, or the ' +
           'server failed): put it back beside index.html and reload the page.');
    };
    document.body.appendChild(script);
  }

  function FetchFailure(failure) {
    if (failure && failure.name && 'status' in failure) {
      FileFailure(failure.name, failure.status, failure.statusText);
    } else {
      console.error(failure);
      Fail('molvek could not start in this browser: reload the page.');
    }
  }

  // A newer build that the service worker fetched at an earlier visit waits until no page
  // of the old one is open. It is asked to take over at once; when it does before the game
  // has started, the page loads again from it rather than start on files of two builds.
  const workers = navigator.serviceWorker;
  const firstWorker = workers ? workers.controller : null;
  let started = false;
  function TakeNewestBuild() {
    if (!firstWorker) return;
    workers.addEventListener('controllerchange', function () {
      if (!started) location.reload();
    });
    workers.getRegistration().then(function (registration) {
      if (registration && registration.waiting) registration.waiting.postMessage('take-over');
    }, function () {});
  }

  if (location.protocol === 'file:') {
    Fail('This page was opened as a file, and browsers do not let such a page load the game: ' +
         'serve this folder with any web server, e.g. ', 'python3 -m http.server',
         ', and open the address it gives.');
  } else if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
    Fail('This browser cannot run WebAssembly, which molvek needs: open the page in a current ' +
         'browser, or turn WebAssembly back on in its settings.');
  } else if (typeof fetch !== 'function' || typeof Promise !== 'function') {
    Fail('This browser is too old for molvek: open the page in a current browser.');
  } else {
    TakeNewestBuild();
    Start();
  }
})();
