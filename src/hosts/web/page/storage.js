// molvek's data folder in the browser's storage: the score files and the run count, kept in
// IndexedDB and shared by every tab of the page.
//
// The program reads and writes ordinary files in /molvek (in memory). It guards its score
// files and its run count with file locks, as two programs in one folder do: a save takes
// the lock, reads the files again, applies its own run's changes and writes them back. In
// the page a file lock is a lock shared by the tabs (the Web Locks API): taking it first
// loads the folder again from storage, so the save reads what other tabs stored, and giving
// back a lock held to write stores the folder before the next tab may take it.
//
// Without storage (no IndexedDB, site data blocked, the quota full) the game plays on with
// the folder in memory, and one line says that scores will not be kept.
//
// It runs before the program is loaded (the build passes it as emscripten's pre-js), so it
// sees the program's `Module` and `FS` by name.

(function () {
  'use strict';

  const kFolder = '/molvek';
  // The database as emscripten's IDBFS lays it out for a folder mounted at /molvek: one
  // record a file, keyed by its path, holding {timestamp, mode, contents}.
  const kDatabase = '/molvek';
  const kDatabaseVersion = 21;
  const kFileStore = 'FILE_DATA';
  // The lock every tab of the page takes around the data folder.
  const kLockName = 'molvek-data-folder';
  // flock(2)'s operations.
  const kLockShared = 1;
  const kLockExclusive = 2;
  const kLockNonBlocking = 4;
  const kUnlock = 8;
  // What Lock() answers the program (web_file_lock.cpp).
  const kLocked = 0;
  const kBusy = 1;

  const storage = {
    database: null,    // the open IDBDatabase; null while storage is not there
    noticeShown: false,
    held: null,        // the tab's lock: {exclusive, descriptors, release}
    lastRelease: Promise.resolve(),  // settles once the last lock given back is stored
  };
  Module['molvekStorage'] = storage;

  // Says once, in plain words, that this browser will not keep the scores, and why.
  function NoStorage(why, error) {
    if (error) console.warn('molvek storage: ' + (error.name || '') + ' ' + (error.message || error));
    if (storage.noticeShown) return;
    storage.noticeShown = true;
    const line = 'Scores will not be kept in this browser: ' + why;
    if (Module['molvekPage'] && Module['molvekPage'].notice) {
      Module['molvekPage'].notice(line);
    } else {
      console.warn(line);
    }
  }

  function IsQuotaError(error) {
    return error && (error.name === 'QuotaExceededError' || error.name === 'UnknownError');
  }

  function RequestPromise(request) {
    return new Promise(function (resolve, reject) {
      request.onsuccess = function () { resolve(request.result); };
      request.onerror = function () { reject(request.error); };
    });
  }

  function OpenDatabase() {
    return new Promise(function (resolve, reject) {
      const open = indexedDB.open(kDatabase, kDatabaseVersion);
      open.onupgradeneeded = function () {
        const database = open.result;
        if (!database.objectStoreNames.contains(kFileStore)) {
          database.createObjectStore(kFileStore).createIndex('timestamp', 'timestamp', {unique: false});
        }
      };
      open.onsuccess = function () { resolve(open.result); };
      open.onerror = function () { reject(open.error); };
      open.onblocked = function () { reject(new Error('the database is held by an older page')); };
    });
  }

  function InFolder(path) {
    return typeof path === 'string' && (path === kFolder || path.startsWith(kFolder + '/'));
  }

  // The files the storage holds: path -> contents.
  function ReadStored() {
    const transaction = storage.database.transaction([kFileStore], 'readonly');
    const files = transaction.objectStore(kFileStore);
    return Promise.all([RequestPromise(files.getAllKeys()), RequestPromise(files.getAll())])
        .then(function (found) {
          const stored = new Map();
          found[0].forEach(function (key, index) {
            const record = found[1][index];
            if (InFolder(key) && key !== kFolder && record && record.contents &&
                FS.isFile(record.mode)) {
              stored.set(key, new Uint8Array(record.contents));
            }
          });
          return stored;
        });
  }

  function SameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; ++i) {
      if (a[i] !== b[i]) return false;
    }
    return true;
  }

  // Puts the stored files in the folder; a file only this tab has stays.
  function LoadFolder() {
    if (storage.database === null) return Promise.resolve();
    return ReadStored().then(function (stored) {
      stored.forEach(function (contents, path) {
        let current = null;
        try {
          current = FS.readFile(path);
        } catch (error) {
          // not in the folder yet
        }
        if (current === null || !SameBytes(current, contents)) FS.writeFile(path, contents);
      });
    }).catch(function (error) {
      NoStorage('it could not read them back.', error);
    });
  }

  // Stores the folder as it is: every file in it, and none that has gone from it.
  function StoreFolder() {
    if (storage.database === null) return Promise.resolve();
    return new Promise(function (resolve, reject) {
      const transaction = storage.database.transaction([kFileStore], 'readwrite');
      const files = transaction.objectStore(kFileStore);
      const kept = new Set();
      for (const name of FS.readdir(kFolder)) {
        const path = kFolder + '/' + name;
        const info = FS.stat(path);
        if (!FS.isFile(info.mode)) continue;
        kept.add(path);
        files.put({timestamp: info.mtime, mode: info.mode, contents: FS.readFile(path)}, path);
      }
      files.getAllKeys().onsuccess = function (event) {
        for (const key of event.target.result) {
          if (InFolder(key) && key !== kFolder && !kept.has(key)) files.delete(key);
        }
      };
      transaction.oncomplete = function () { resolve(); };
      transaction.onabort = function () { reject(transaction.error); };
    }).catch(function (error) {
      NoStorage(IsQuotaError(error) ? 'its storage for this page is full.'
                                    : 'it refused to store them.', error);
    });
  }

  // Waits for the tabs' lock; resolves to a function that gives it back, or to null when
  // `wait` is false and another tab holds it.
  function TakeTabsLock(exclusive, wait) {
    if (!navigator.locks) return Promise.resolve(function () {});
    return new Promise(function (resolve, reject) {
      navigator.locks.request(kLockName, {mode: exclusive ? 'exclusive' : 'shared', ifAvailable: !wait},
          function (lock) {
            if (lock === null) {
              resolve(null);
              return undefined;
            }
            return new Promise(function (release) { resolve(release); });
          }).catch(reject);
    });
  }

  // The program's flock(2) on a descriptor: kLocked or kBusy. A descriptor outside the data
  // folder is granted at once, as the browser's file system always did.
  storage.lock = function (descriptor, operation) {
    const stream = FS.getStream(descriptor);
    if (!stream || !InFolder(stream.path)) return Promise.resolve(kLocked);
    if (operation & kUnlock) {
      Unlock(descriptor);
      return Promise.resolve(kLocked);
    }
    // The tab holds the lock already: the descriptor shares it.
    if (storage.held !== null) {
      storage.held.descriptors.add(descriptor);
      return Promise.resolve(kLocked);
    }
    const exclusive = (operation & kLockExclusive) !== 0;
    const wait = (operation & kLockNonBlocking) === 0;
    const local = storage.database === null;
    return storage.lastRelease
        .then(function () {
          return local ? function () {} : TakeTabsLock(exclusive, wait);
        })
        .then(function (release) {
          if (release === null) return kBusy;
          if (storage.held !== null) {  // taken meanwhile by another descriptor of the tab
            release();
            storage.held.descriptors.add(descriptor);
            return kLocked;
          }
          storage.held = {exclusive: exclusive, descriptors: new Set([descriptor]), release: release};
          return LoadFolder().then(function () { return kLocked; });
        })
        .catch(function (error) {
          console.warn('molvek storage: the tabs\' lock failed: ' + error);
          return kLocked;
        });
  };

  // Gives the lock back once no descriptor holds it; a lock held to write stores the folder
  // first.
  function Unlock(descriptor) {
    const held = storage.held;
    if (held === null || !held.descriptors.delete(descriptor) || held.descriptors.size > 0) return;
    storage.held = null;
    storage.lastRelease = (held.exclusive ? StoreFolder() : Promise.resolve()).then(held.release);
  }

  // Closing a descriptor gives back its lock, as with flock(2).
  function WatchCloses() {
    const close = FS.close;
    FS.close = function (stream) {
      const descriptor = stream ? stream.fd : null;
      const result = close.apply(this, arguments);
      if (descriptor !== null) Unlock(descriptor);
      return result;
    };
  }

  // The storage is opened as soon as this script runs, while the program's WebAssembly may
  // still be coming: opening it (creating it, at a first visit) takes a while.
  const hasStorage = typeof indexedDB !== 'undefined' && indexedDB !== null;
  let opening = null;
  if (hasStorage) {
    try {
      opening = OpenDatabase();
    } catch (error) {
      opening = Promise.reject(error);
    }
    opening.catch(function () {});  // said once the program starts (LoadStorage)
  }

  // Puts the stored files in the folder before the program starts.
  function LoadStorage() {
    FS.mkdir(kFolder);
    WatchCloses();
    if (!hasStorage) {
      NoStorage('it keeps no data for this page.');
      return;
    }
    addRunDependency('molvek-storage');
    opening
        .then(function (database) {
          storage.database = database;
          return LoadFolder();
        })
        .catch(function (error) {
          storage.database = null;
          NoStorage(IsQuotaError(error) ? 'its storage for this page is full.'
                                        : 'it keeps no data for this page.', error);
        })
        .finally(function () {
          removeRunDependency('molvek-storage');
        });
  }

  Module['preRun'] = (Module['preRun'] || []).concat([LoadStorage]);
})();
