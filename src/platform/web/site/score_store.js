'use strict';
// Tavrin. Copyright (c) 2026 the Tavrin developers; MIT License, in LICENSE.txt.
// HISCORE.DAT for the game on this page: one record in the origin's IndexedDB,
// or, where the browser refuses that storage (no IndexedDB, an open that fails,
// writes that fail), a variable that lives as long as the tab. The game reads
// the record afresh every time, so it sees what other tabs stored; a Web Lock
// keeps two tabs from storing it at once. Browsers give Web Locks to secure
// pages only (https, localhost); elsewhere each tab stores without one.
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

  function openDatabase() {
    return new Promise((resolve) => {
      let request;
      try {
        request = indexedDB.open(DATABASE, 1);
      } catch {
        resolve(null);
        return;
      }
      request.onupgradeneeded = () => request.result.createObjectStore(TABLE);
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
    });
  }

  // Some browsers open the database but refuse every write to it.
  async function takesWrites(database) {
    try {
      const transaction = database.transaction(TABLE, 'readwrite');
      const table = transaction.objectStore(TABLE);
      table.put(new Uint8Array(), PROBE);
      table.delete(PROBE);
      await finished(transaction);
      return true;
    } catch {
      return false;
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
    constructor(database) {
      this.database = database;
      this.lock_ = new Lock();
      this.bytes = new Uint8Array();
      this.kept = true;
    }

    // The file's size once read (its bytes then come from taken()), or -1 when
    // there is no file or it cannot be read.
    async read() {
      try {
        const transaction = this.database.transaction(TABLE, 'readonly');
        const request = transaction.objectStore(TABLE).get(FILE);
        await finished(transaction);
        if (!(request.result instanceof Uint8Array)) return -1;
        this.bytes = request.result;
        return this.bytes.length;
      } catch {
        return -1;
      }
    }

    taken() {
      return this.bytes;
    }

    lock() {
      return this.lock_.take();
    }

    unlock() {
      this.lock_.give();
    }

    async write(bytes) {
      try {
        const transaction = this.database.transaction(TABLE, 'readwrite', { durability: 'strict' });
        transaction.objectStore(TABLE).put(bytes, FILE);
        await finished(transaction);
        return DONE;
      } catch (error) {
        return error && error.name === 'QuotaExceededError' ? STORAGE_FULL : FAILED;
      }
    }
  }

  // Only this tab sees it, so it needs no lock.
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

  return {
    // The stored file, or the one in memory when the browser keeps nothing.
    async open() {
      const database = typeof indexedDB === 'undefined' ? null : await openDatabase();
      return database && await takesWrites(database)
        ? new StoredFile(database) : new FileInMemory();
    },
  };
})();
