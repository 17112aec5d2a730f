'use strict';
// Tavrin. Copyright (c) 2026 the Tavrin developers; MIT License, in LICENSE.txt.
// HISCORE.DAT for the game on this page: one record in the origin's IndexedDB,
// or, where the browser refuses that storage (no IndexedDB, an open that fails,
// writes that fail), a variable that lives as long as the page (a reload loses
// it). The game reads the record afresh every time, so it sees what other tabs
// stored; a Web Lock keeps two tabs from storing it at once. Browsers give Web
// Locks to secure pages only (https, localhost); elsewhere each tab stores
// without one, and a store made after a read checks, in the same transaction,
// that the file still holds what the read found.
window.TavrinScoreStore = (() => {
  const DATABASE = 'tavrin';
  const TABLE = 'files';
  const FILE = 'HISCORE.DAT';
  const PROBE = 'probe';
  const LOCK = 'tavrin HISCORE.DAT';
  // A tab holds the lock only while it stores a few bytes.
  const LOCK_WAIT_MS = 2000;
  // As the game reads them (page.hpp, StoreOutcome).
  const DONE = 0;
  const STORAGE_FULL = 1;
  const FAILED = 2;
  const CHANGED = 3;
  // What a read that failed found: a store after it checks nothing.
  const UNKNOWN = undefined;
  // The line the game writes for a high score of 0, which a new file holds.
  const LINE_FOR_ZERO = new Uint8Array([0x20, 0x30, 0x20, 0x0d, 0x0a]);

  const same = (one, other) => (one === null || other === null ? one === other :
    one.length === other.length && one.every((byte, index) => byte === other[index]));

  function openDatabase() {
    return new Promise((resolve) => {
      let request;
      try {
        request = indexedDB.open(DATABASE, 1);
      } catch {
        resolve(null);
        return;
      }
      // A first visit makes the database, tries a write and makes the file the
      // game would make, all in the same transaction, not in ones of their
      // own: the answer to each step waits behind the long tasks that load and
      // open the widget, and the game finds its file and goes straight on to
      // its title.
      let made = false;
      let file = null;
      request.onupgradeneeded = () => {
        let table;
        try {
          table = request.result.createObjectStore(TABLE);
          table.put(new Uint8Array(), PROBE);
          table.delete(PROBE);
          made = true;
        } catch {
          request.transaction.abort();
          return;
        }
        try {
          table.put(LINE_FOR_ZERO, FILE);
          file = LINE_FOR_ZERO;
        } catch {
          // The game makes the file, and says why it cannot.
        }
      };
      request.onsuccess = () => resolve({ database: request.result, made, file });
      request.onerror = () => resolve(null);
    });
  }

  // Some browsers open the database but refuse every write to it. The file is
  // read in the same step, for the game's first read: the start waits for one
  // step fewer.
  async function takesWrites(database) {
    try {
      const transaction = database.transaction(TABLE, 'readwrite');
      const table = transaction.objectStore(TABLE);
      const file = table.get(FILE);
      table.put(new Uint8Array(), PROBE);
      table.delete(PROBE);
      await finished(transaction);
      return { file: file.result instanceof Uint8Array ? file.result : null };
    } catch {
      return null;
    }
  }

  function finished(transaction) {
    return new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onerror = transaction.onabort = () => reject(transaction.error);
    });
  }

  class Lock {
    constructor() {
      this.release = null;
    }

    take() {
      if (!navigator.locks) return Promise.resolve(true);
      return new Promise((resolve) => {
        const giveUp = new AbortController();
        const timer = setTimeout(() => giveUp.abort(), LOCK_WAIT_MS);
        navigator.locks
          .request(LOCK, { signal: giveUp.signal }, () => {
            clearTimeout(timer);
            resolve(true);
            return new Promise((release) => { this.release = release; });
          })
          .catch(() => resolve(false));
      });
    }

    give() {
      if (this.release) this.release();
      this.release = null;
    }
  }

  class StoredFile {
    constructor(database, opening) {
      this.database = database;
      this.lock_ = new Lock();
      // The file as the last read found it; null for none.
      this.bytes = UNKNOWN;
      this.opening = opening;
      this.creating = opening.file === null;
      this.making = false;
      this.kept = true;
    }

    // The file's size once read (its bytes then come from taken()), or -1 when
    // there is no file or it cannot be read.
    async read() {
      // What the opening found is as fresh as a read for the game's first
      // look, which takes no lock, and for the look before making the file;
      // a read under the lock reads anew.
      const known = this.readAhead || (this.lock_.release ? null : this.opening);
      this.readAhead = null;
      this.opening = null;
      this.bytes = known ? known.file : await this.fetch();
      return this.bytes ? this.bytes.length : -1;
    }

    async fetch() {
      try {
        const transaction = this.database.transaction(TABLE, 'readonly');
        const request = transaction.objectStore(TABLE).get(FILE);
        await finished(transaction);
        return request.result instanceof Uint8Array ? request.result : null;
      } catch {
        return UNKNOWN;
      }
    }

    taken() {
      return this.bytes;
    }

    // A game that finds no file makes it before its title. It needs no lock
    // for that: the store checks that there is still no file, and when another
    // tab has made one meanwhile the game reads it and keeps it unless it holds
    // less. So the start waits for no lock and no second read.
    async lock() {
      if (!this.creating) return this.lock_.take();
      this.creating = false;
      this.making = true;
      this.readAhead = { file: null };
      return true;
    }

    unlock() {
      this.lock_.give();
    }

    // With `onlyIfUnchanged`, stores only while the file holds what the last
    // read found, and otherwise gives CHANGED.
    async write(bytes, onlyIfUnchanged = false) {
      let refusal = null;
      let changed = false;
      // A score is on the disk when the game says it is saved. The file a first
      // visit makes holds none yet, and waiting for the disk there would delay
      // the title by some 30 ms; lost in a crash, it is made again.
      const durability = this.making ? 'relaxed' : 'strict';
      this.making = false;
      try {
        const transaction = this.database.transaction(TABLE, 'readwrite', { durability });
        const table = transaction.objectStore(TABLE);
        if (!onlyIfUnchanged || this.bytes === UNKNOWN) {
          table.put(bytes, FILE);
        } else {
          const request = table.get(FILE);
          request.onsuccess = () => {
            const now = request.result instanceof Uint8Array ? request.result : null;
            changed = !same(now, this.bytes);
            if (changed) return;
            try {
              table.put(bytes, FILE);
            } catch (error) {
              refusal = error;
              transaction.abort();
            }
          };
        }
        await finished(transaction);
        if (changed) return CHANGED;
        this.bytes = bytes;
        return DONE;
      } catch (error) {
        const reason = refusal || error;
        return reason && reason.name === 'QuotaExceededError' ? STORAGE_FULL : FAILED;
      }
    }
  }

  // Only this page sees it, so it needs no lock, and nothing changes it between
  // a read and a store.
  class FileInMemory {
    constructor() {
      this.bytes = null;
      this.kept = false;
    }

    async read() {
      return this.bytes ? this.bytes.length : -1;
    }

    taken() {
      return this.bytes;
    }

    async lock() {
      return true;
    }

    unlock() {}

    async write(bytes) {
      this.bytes = bytes;
      return DONE;
    }
  }

  // Opened as soon as this script runs (index.html reads it first): a first
  // visit makes the database, which takes the browser a while.
  const opened = typeof indexedDB === 'undefined' ? Promise.resolve(null) : openDatabase();

  return {
    // The stored file, or the one in memory when the browser keeps nothing.
    async open() {
      const { database = null, made = false, file = null } = (await opened) || {};
      // A database just made holds the file it was made with, if any.
      const opening = made ? { file } : database && await takesWrites(database);
      return opening ? new StoredFile(database, opening) : new FileInMemory();
    },
  };
})();
