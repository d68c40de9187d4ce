// Brings molvek into the page: fetches the program, its WebAssembly and the console font,
// each once, with a loading line that shows how far the download has come, and starts the
// program.
//
// The three come packed with gzip (molvek.js.gz, molvek.wasm.gz, default8x16.psf.gz) and the
// page unpacks them itself, so that a server that sends files as they are (most do, for
// WebAssembly) sends no more than one that compresses. A server that does compress, or that
// announces the .gz files as compressed (Content-Encoding), has the browser unpack them
// before the page sees them: the page takes whatever arrives by its first bytes, packed or
// not. A browser without DecompressionStream unpacks them with inflate.js, fetched for it.
//
// Whatever keeps the game from starting is said in one plain sentence that says what to do;
// the engine's own words go to the console only. Once the game runs, the page's files are
// kept for offline visits by the service worker (sw.js).

(function () {
  'use strict';

  const kProgram = 'molvek.js.gz';
  const kWebAssembly = 'molvek.wasm.gz';
  const kFont = 'default8x16.psf.gz';
  const kInflate = 'inflate.js';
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

  function Damaged(name) {
    Fail('The file ' + name + ' is damaged: reload the page, and if it happens again, serve a ' +
         'fresh copy of the folder.');
  }

  // Every byte of `name` as it arrives, counting it into `progress`; rejects with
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

  // Runs a script from its bytes, as the browser runs a script element.
  function RunScript(bytes) {
    return new Promise(function (resolve, reject) {
      const url = URL.createObjectURL(new Blob([bytes], {type: 'text/javascript'}));
      const script = document.createElement('script');
      script.src = url;
      script.onload = function () {
        URL.revokeObjectURL(url);
        resolve();
      };
      script.onerror = function () {
        URL.revokeObjectURL(url);
        reject(new Error('the script did not run'));
      };
      document.body.appendChild(script);
    });
  }

  // What a gzip file holds: by the browser's own DecompressionStream, else by inflate.js.
  let inflate = null;
  function Gunzip(bytes, progress) {
    if (typeof DecompressionStream === 'function') {
      const unpacked = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      return new Response(unpacked).arrayBuffer().then(function (buffer) {
        return new Uint8Array(buffer);
      });
    }
    if (inflate === null) {
      inflate = Fetch(kInflate, progress).then(function (script) {
        return RunScript(script).catch(function (error) {
          console.error(error);
          throw {name: kInflate, damaged: true};
        });
      });
    }
    return inflate.then(function () {
      return window.molvekGunzip(bytes);
    });
  }

  // The file `name` as the program needs it: unpacked where it still is packed (a gzip file
  // starts with 1F 8B; none of the unpacked files does). Rejects with {name, damaged} for a
  // file that cannot be unpacked.
  function Unpacked(name, progress) {
    return Fetch(name, progress).then(function (bytes) {
      if (bytes.length < 2 || bytes[0] !== 0x1F || bytes[1] !== 0x8B) return bytes;
      return Gunzip(bytes, progress).catch(function (error) {
        if (error && typeof error === 'object' && ('status' in error || error.damaged)) throw error;  // inflate.js's failure
        console.error(error);
        throw {name: name, damaged: true};
      });
    });
  }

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

  // Starts the program as its files come: the script as soon as it is there (it then waits
  // for the rest), the WebAssembly and the font from the loader's own downloads (index.html
  // asked for all three at once). A file that does not come leaves the program waiting for
  // it, and the line says which.
  function Start() {
    const progress = Progress();
    Say('Loading molvek\u2026 0 %');
    const wasm = Unpacked(kWebAssembly, progress);
    const font = Unpacked(kFont, progress);
    const program = Unpacked(kProgram, progress);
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
          Fail('This browser could not start ' + kWebAssembly + ' (it may be damaged): reload ' +
               'the page, and if it happens again, serve a fresh copy of the folder.');
        });
      }, function () {});
      return {};
    };
    Module.molvekFont = font;
    Module.onRuntimeInitialized = Started;
    program.then(function (bytes) {
      return RunScript(bytes).catch(function (error) {
        console.error(error);
        throw {name: kProgram, damaged: true};
      });
    }).catch(FetchFailure);
  }

  function FetchFailure(failure) {
    if (failed) return;
    if (failure && failure.name && failure.damaged) {
      Damaged(failure.name);
    } else if (failure && failure.name && 'status' in failure) {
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
  } else if (typeof fetch !== 'function' || typeof Promise !== 'function' ||
             typeof Blob !== 'function' || typeof URL.createObjectURL !== 'function') {
    Fail('This browser is too old for molvek: open the page in a current browser.');
  } else {
    TakeNewestBuild();
    Start();
  }
})();
