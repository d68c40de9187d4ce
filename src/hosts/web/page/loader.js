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

  // How far the download has come; the line changes only when its percentage does.
  function Progress() {
    return {
      expected: 0,
      received: 0,
      shown: 0,
      Add: function (count) {
        this.received += count;
        if (failed) return;
        const percent = this.expected > 0 ? Math.min(99, Math.floor(100 * this.received / this.expected)) : 0;
        if (percent === this.shown) return;
        this.shown = percent;
        Say('Loading molvek\u2026 ' + percent + ' %');
      },
    };
  }

  function Joined(a, b) {
    const joined = new Uint8Array(a.length + b.length);
    joined.set(a);
    joined.set(b, a.length);
    return joined;
  }

  function Packed(bytes) {
    return bytes.length >= 2 && bytes[0] === 0x1F && bytes[1] === 0x8B;
  }

  // Every byte a response brings, counted into `progress` as it arrives.
  function ReadAll(response, progress) {
    if (!response.body || !response.body.getReader) {
      return response.arrayBuffer().then(function (buffer) {
        progress.Add(buffer.byteLength);
        return new Uint8Array(buffer);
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
        progress.Add(step.value.length);
        parts.push(step.value);
        size += step.value.length;
        return Next();
      });
    }
    return Next();
  }

  // A stream of what `reader` reads, after `head`, each chunk counted into `progress` where
  // given; `lost` hears of a failure.
  function Relay(reader, head, progress, lost) {
    return new ReadableStream({
      start: function (controller) {
        if (head.length > 0) controller.enqueue(head);
      },
      pull: function (controller) {
        return reader.read().then(function (step) {
          if (step.done) {
            controller.close();
            return;
          }
          if (progress) progress.Add(step.value.length);
          controller.enqueue(step.value);
        }, function (error) {
          lost();
          controller.error(error);
        });
      },
      cancel: function (reason) {
        return reader.cancel(reason);
      },
    });
  }

  // Where a stream cannot be unpacked as it comes: what a gzip file holds, by the browser's
  // DecompressionStream, else by inflate.js (fetched once, for all files).
  let inflate = null;
  function Gunzip(bytes, progress) {
    if (typeof DecompressionStream === 'function') {
      const unpacked = new Blob([bytes]).stream().pipeThrough(new DecompressionStream('gzip'));
      return new Response(unpacked).arrayBuffer().then(function (buffer) {
        return new Uint8Array(buffer);
      });
    }
    if (inflate === null) {
      inflate = fetch(kInflate).then(function (response) {
        if (!response.ok) throw {name: kInflate, status: response.status, statusText: response.statusText};
        progress.expected += Number(response.headers.get('Content-Length')) || 0;
        return ReadAll(response, progress);
      }, function () {
        throw {name: kInflate, status: 0};
      }).then(function (script) {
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

  // The file `name` as it comes: what it holds, unpacked where it still is packed (a gzip
  // file starts with 1F 8B; none of the unpacked files does: a server may have unpacked it on
  // the way), every byte that arrives counted into `progress`. Resolves to {name, stream},
  // unpacked as it comes, where the browser can (DecompressionStream), else to {name, bytes};
  // rejects with {name, status} when the file does not come, {name, damaged} when it cannot
  // be unpacked. A stream's Failure() says why it failed, in the same words.
  function Contents(name, progress) {
    return fetch(name).then(function (response) {
      if (!response.ok) throw {name: name, status: response.status, statusText: response.statusText};
      progress.expected += Number(response.headers.get('Content-Length')) || 0;
      if (typeof DecompressionStream !== 'function' || !response.body || !response.body.getReader) {
        return ReadAll(response, progress).catch(function () {
          throw {name: name, status: 0};
        }).then(function (bytes) {
          if (!Packed(bytes)) return {name: name, bytes: bytes};
          return Gunzip(bytes, progress).then(function (unpacked) {
            return {name: name, bytes: unpacked};
          }, function (error) {
            if (error && typeof error === 'object' && error.name === kInflate) throw error;
            console.error(error);
            throw {name: name, damaged: true};
          });
        });
      }
      let failure = null;
      const reader = response.body.getReader();
      let head = new Uint8Array(0);
      function Head() {
        if (head.length >= 2) return Promise.resolve();
        return reader.read().then(function (step) {
          if (step.done) return undefined;
          progress.Add(step.value.length);
          head = Joined(head, step.value);
          return Head();
        });
      }
      return Head().then(function () {
        let stream = Relay(reader, head, progress, function () {
          failure = failure || {name: name, status: 0};
        });
        if (Packed(head)) {
          const unpacked = stream.pipeThrough(new DecompressionStream('gzip'));
          stream = Relay(unpacked.getReader(), new Uint8Array(0), null, function () {
            failure = failure || {name: name, damaged: true};
          });
        }
        return {name: name, stream: stream, Failure: function () { return failure; }};
      }, function () {
        throw {name: name, status: 0};
      });
    }, function () {
      throw {name: name, status: 0};
    });
  }

  // All that a file holds, from Contents().
  function Bytes(contents) {
    if (contents.bytes) return Promise.resolve(contents.bytes);
    return new Response(contents.stream).arrayBuffer().then(function (buffer) {
      return new Uint8Array(buffer);
    }, function (error) {
      console.error(error);
      throw contents.Failure() || {name: contents.name, damaged: true};
    });
  }

  // The program's WebAssembly compiled: as it comes, where the browser can.
  function Compiled(contents) {
    function Unstartable(error) {
      const failure = contents.Failure && contents.Failure();
      if (failure) throw failure;
      throw {name: contents.name, unstartable: error};
    }
    if (contents.stream && typeof WebAssembly.compileStreaming === 'function') {
      const response = new Response(contents.stream, {headers: {'Content-Type': 'application/wasm'}});
      return WebAssembly.compileStreaming(response).catch(Unstartable);
    }
    return Bytes(contents).then(function (bytes) {
      return WebAssembly.compile(bytes).catch(Unstartable);
    });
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

  // Starts the program as its files come: the WebAssembly compiled as it comes, the script
  // run as soon as it is there (it then waits for the rest), the font handed to it (index.html
  // asked for all three at once). A file that does not come leaves the program waiting for
  // it, and the line says which.
  function Start() {
    const progress = Progress();
    Say('Loading molvek\u2026 0 %');
    const compiled = Contents(kWebAssembly, progress).then(Compiled);
    const font = Contents(kFont, progress).then(Bytes);
    const program = Contents(kProgram, progress).then(Bytes);
    compiled.catch(FetchFailure);
    font.catch(FetchFailure);
    const Module = window.Module = window.Module || {};
    Module.instantiateWasm = function (imports, receive) {
      compiled.then(function (module) {
        return WebAssembly.instantiate(module, imports).then(function (instance) {
          // A newer build took over meanwhile: the page loads again from it.
          if (workers && workers.controller !== firstWorker) return;
          receive(instance, module);
        }, function (error) {
          FetchFailure({name: kWebAssembly, unstartable: error});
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
    if (failure && failure.name && failure.unstartable) {
      console.error(failure.unstartable);
      Fail('This browser could not start ' + failure.name + ' (it may be damaged): reload the ' +
           'page, and if it happens again, serve a fresh copy of the folder.');
    } else if (failure && failure.name && failure.damaged) {
      Damaged(failure.name);
    } else if (failure && failure.name && 'status' in failure) {
      FileFailure(failure.name, failure.status, failure.statusText);
    } else {
      console.error(failure);
      Fail('molvek could not start in this browser: reload the page.');
    }
  }

  // A newer build that the service worker fetched at an earlier visit waits until no page
  // of the old one is open. It is asked to take over at once, and the page loads again from
  // it rather than start on files of two builds: it waits for that before it loads anything
  // (a game that starts first stays on its build to the end). Resolves to whether the page
  // waits so.
  const workers = navigator.serviceWorker;
  const firstWorker = workers ? workers.controller : null;
  // How long the page waits for a newer build that does not take over before it starts on
  // its own.
  const kTakeOverWait_ms = 3000;
  let started = false;
  function TakeNewestBuild() {
    if (!firstWorker) return Promise.resolve(false);
    workers.addEventListener('controllerchange', function () {
      if (!started) location.reload();
    });
    return workers.getRegistration().then(function (registration) {
      if (!registration || !registration.waiting) return false;
      registration.waiting.postMessage('take-over');
      return true;
    }, function () {
      return false;
    });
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
    TakeNewestBuild().then(function (waiting) {
      if (waiting) setTimeout(Start, kTakeOverWait_ms);
      else Start();
    });
  }
})();
