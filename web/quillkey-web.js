// SPDX-License-Identifier: GPL-3.0-or-later
// The browser device's JavaScript half (linked with --js-library): the canvas, waiting through
// Asyncify, the Web Audio tone, the pointer's shape, the learner's folder (IDBFS mounted at
// /learner, loaded before main runs and stored after every save and every file sync), and the
// page's journal buttons.
mergeInto(LibraryManager.library, {
  $QK: {
    canvas: null,
    ctx: null,
    wake: null,        // ends the program's current wait
    closed: false,     // the page asked the program to close
    resting: false,    // waiting without a timeout: nothing can change until an event
    presents: 0,
    wakes: 0,          // waits ended: each gives the program back the page's time once
    tones: 0,          // tones started, and the last one's pitch
    lastHz: 0,
    channel: null,
    audio: null,
    osc: null,
    hz: 0,
    suspendTimer: 0,
    learner: '/learner',
    kept: true,        // the folder reaches the browser's storage (false: there is none)
    stored: {},        // path -> the file's node and time stamp as last stored
    dirty: {},         // paths written in place since (the journal's commits)
    saves: 0,          // stores committed, for the tests
    copy: null,        // the whole-factor copy the page shows smoothly (null: sharp)
    copyX: 0,
    copyY: 0,
    stage: function() { return document.getElementById('stage') || document.body; },
    copyCanvas: function() {
      if (!QK.copy) {
        var e = QK.copy = document.createElement('canvas');
        e.id = 'smooth';
        e.setAttribute('aria-hidden', 'true');
        e.style.position = 'absolute';
        e.style.pointerEvents = 'none';
        QK.canvas.parentNode.appendChild(e);
        QK.copyCtx = e.getContext('2d', { alpha: false });
      }
      return QK.copy;
    },
    message: function(text, kind) {
      var box = document.getElementById('message');
      if (!box) return;
      box.textContent = text;
      box.className = kind || '';
      box.hidden = false;
    },
    // A fault the learner can type on with: said in the box until the first key, and kept as
    // a line on the page.
    note: function(text) {
      console.error('Quillkey: ' + text);
      QK.message(text, 'error note');
      var line = document.getElementById('note');
      if (line) {
        line.textContent = text;
        line.hidden = false;
      }
    },
    // The first key takes a note's box away (the line below stays).
    keyPressed: function() {
      var box = document.getElementById('message');
      if (box && / note$/.test(box.className)) box.hidden = true;
    },
    // The first key or click allows the audio; the context is made then and suspended while
    // silent, so an idle page runs no audio thread.
    gesture: function() {
      if (QK.audio) return;
      var Ctx = window.AudioContext || window.webkitAudioContext;
      if (!Ctx) return;
      try { QK.audio = new Ctx(); } catch (e) { return; }
      QK.sound();
    },
    sound: function() {
      var a = QK.audio;
      if (!a) return;
      if (QK.hz) {
        clearTimeout(QK.suspendTimer);
        QK.suspendTimer = 0;
        if (a.state === 'suspended') a.resume();
        if (!QK.osc) {
          var gain = a.createGain();
          gain.gain.value = 0.08;  // a beep, not a blast
          gain.connect(a.destination);
          QK.osc = a.createOscillator();
          QK.osc.type = 'square';
          QK.osc.connect(gain);
          QK.osc.start();
        }
        QK.osc.frequency.setValueAtTime(QK.hz, a.currentTime);
      } else {
        if (QK.osc) {
          QK.osc.stop();
          QK.osc.disconnect();
          QK.osc = null;
        }
        if (!QK.suspendTimer && a.state === 'running')
          QK.suspendTimer = setTimeout(function() { QK.suspendTimer = 0; if (!QK.hz) a.suspend(); }, 3000);
      }
    },
    lastFault: 'quillkey.unsaved',  // localStorage: a failed store as the page went away
    mountLearner: function() {
      FS.mkdir(QK.learner);
      // The libraries are preloaded into /quillkey, the program's own folder, where the
      // program looks beside its executable.
      try { FS.symlink('/quillkey/quillkey', '/proc/self/exe'); } catch (e) {}
      var before = null;
      try {
        before = localStorage.getItem(QK.lastFault);
        localStorage.removeItem(QK.lastFault);
      } catch (e) {}
      if (before) QK.note('Your last session could not be saved: ' + before);
      var idb = null;
      try { idb = window.indexedDB; } catch (e) {}
      if (!idb) {
        QK.kept = false;
        FS.mount(MEMFS, {}, QK.learner);
        FS.chdir(QK.learner);
        QK.note('This browser gives the page no storage (IndexedDB), so Quillkey runs without ' +
                'saving: your preferences, statistics and journal go when the tab closes.');
        return;
      }
      FS.mount(IDBFS, {}, QK.learner);
      FS.chdir(QK.learner);
      addRunDependency('learner');
      FS.syncfs(true, function(err) {
        if (err) {
          QK.note('Quillkey cannot read its files in this browser\'s storage (' + err +
                  '). It starts all the same, and tries again with each save.');
        }
        QK.walk(QK.learner, function(path) { QK.remember(path); });
        QK.watch();
        removeRunDependency('learner');
      });
    },
    remember: function(path) {
      try {
        var node = FS.lookupPath(path).node;
        QK.stored[path] = { node: node, at: node.timestamp };
      } catch (e) {}
    },
    // Clearing the site's data closes the connection: the next store opens the storage again
    // and writes every file.
    watch: function() {
      var db = IDBFS.dbs[QK.learner];
      if (db) db.onclose = function() { QK.forget(); };
    },
    forget: function() {
      delete IDBFS.dbs[QK.learner];
      QK.stored = {};
    },
    // Whether a name is kept: temporary files, the instance lock, SQLite's rollback journal and
    // a move of one learner's files into learners/ cut short belong to the running program
    // only (a store never runs inside a commit); the removed learners and the last one are
    // the learner's.
    keeps: function(name) {
      if (name === '.removed' || name === '.last') return true;
      return name[0] !== '.' && name.toUpperCase() !== 'QUILLKEY.LCK' && !/-journal$/i.test(name);
    },
    // Every kept file and folder under dir (the learners' folders with theirs), folders first.
    walk: function(dir, each) {
      FS.readdir(dir).forEach(function(n) {
        if (n === '.' || n === '..' || !QK.keeps(n)) return;
        var path = dir + '/' + n, node = FS.lookupPath(path).node;
        if (!FS.isFile(node.mode) && !FS.isDir(node.mode)) return;
        each(path, node);
        if (FS.isDir(node.mode)) QK.walk(path, each);
      });
    },
    // The learner's changed files into IndexedDB in one transaction, committed at once: a
    // save made while the page is going away still reaches the disk. A store that fails opens
    // the storage again and writes everything once more.
    store: function(again) {
      if (!QK.kept) return;
      var db = IDBFS.dbs[QK.learner];
      if (!db) {
        QK.reopen(again);
        return;
      }
      var before = QK.stored, after = {};
      try {
        var tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite', { durability: 'strict' });
        var files = tx.objectStore(IDBFS.DB_STORE_NAME);
        QK.walk(QK.learner, function(path, node) {
          after[path] = { node: node, at: node.timestamp };
          var was = before[path];
          if (FS.isDir(node.mode)) {
            if (!was) files.put({ timestamp: new Date(node.timestamp), mode: node.mode }, path);
            return;
          }
          if (was && was.node === node && was.at === node.timestamp && !QK.dirty[path]) return;
          files.put({ timestamp: new Date(node.timestamp), mode: node.mode,
                      contents: FS.readFile(path) }, path);
        });
        Object.keys(before).forEach(function(path) {
          if (!after[path]) files.delete(path);
        });
        QK.stored = after;
        QK.dirty = {};
        tx.oncomplete = function() {
          QK.saves++;
          if (QK.closed) try { localStorage.removeItem(QK.lastFault); } catch (e) {}
        };
        tx.onabort = function() { QK.failed(tx.error, again); };
        if (tx.commit) tx.commit();
      } catch (e) {
        QK.failed(e, again);
      }
    },
    failed: function(e, again) {
      var text = String(e && e.message || e);
      // The page may be going away before the second try is done: the next load says so
      // unless that try succeeds.
      if (QK.closed) try { localStorage.setItem(QK.lastFault, text); } catch (x) {}
      if (!again) {
        QK.forget();
        QK.store(true);
        return;
      }
      QK.note('Quillkey could not keep your files in this browser\'s storage: ' + text);
    },
    reopen: function(again) {
      IDBFS.getDB(QK.learner, function(err) {
        if (err) {
          QK.failed(err, true);
          return;
        }
        QK.watch();
        QK.store(again);
      });
    },
    // The page's "Export my journal": the journal's two CSV files, downloaded.
    exportJournal: function() {
      var dir = '/tmp/journal-export';
      try { FS.mkdirTree(dir); } catch (e) {}
      var why = QK.call('_qk_web_export_journal', dir);
      if (why) return 'The journal could not be exported: ' + why;
      ['exercises.csv', 'keys.csv'].forEach(function(name) {
        var url = URL.createObjectURL(new Blob([FS.readFile(dir + '/' + name)], { type: 'text/csv' }));
        var a = document.createElement('a');
        a.href = url;
        a.download = name;
        document.body.appendChild(a);
        a.click();
        a.remove();
        setTimeout(function() { URL.revokeObjectURL(url); }, 10000);
      });
      return '';
    },
    // The page's "Import": exercises.csv and keys.csv chosen by the learner, merged into the
    // journal. Resolves to the page's line about it.
    importJournal: function(chosen) {
      var dir = '/tmp/journal-import';
      try { FS.mkdirTree(dir); } catch (e) {}
      var named = {};
      Array.prototype.forEach.call(chosen, function(f) { named[f.name.toLowerCase()] = f; });
      if (!named['exercises.csv'] || !named['keys.csv'])
        return Promise.resolve('Choose both files an export gives: exercises.csv and keys.csv.');
      return Promise.all(['exercises.csv', 'keys.csv'].map(function(name) {
        return named[name].arrayBuffer().then(function(b) {
          FS.writeFile(dir + '/' + name, new Uint8Array(b));
        });
      })).then(function() {
        var added = _malloc(4);
        var why = QK.call('_qk_web_import_journal', dir, added);
        var count = HEAP32[added >> 2];
        _free(added);
        QK.store();
        return why ? 'Nothing was imported: ' + why
                   : count + (count === 1 ? ' exercise' : ' exercises') + ' added to the journal.';
      });
    },
    // A C function of the program's, called between its waits, with a string (the folder)
    // and any further arguments: the string it returns.
    call: function(name, text) {
      if (!runtimeInitialized || ABORT || !Module[name]) return 'Quillkey is not running';
      var arg = allocateUTF8(text);
      try {
        return UTF8ToString(Module[name].apply(null, [arg].concat([].slice.call(arguments, 2))));
      } finally {
        _free(arg);
      }
    },
  },
  $QK__postset: 'addOnPreRun(function() { QK.mountLearner(); });' +
    "['keydown', 'mousedown', 'touchstart'].forEach(function(t) {" +
    "  window.addEventListener(t, function() { QK.gesture(); }, true); });" +
    // The page's own controls (buttons, the file chooser) have the keys while one has the
    // focus; Escape hands them back to the program. Registered before the program's handler.
    "window.addEventListener('keydown', function(e) {" +
    "  var t = e.target;" +
    "  if (t && t.closest && t.closest('#bar')) {" +
    "    e.stopImmediatePropagation();" +
    "    if (e.key === 'Escape') t.blur();" +
    "  } else QK.keyPressed(); }, true);" +
    "Module['quillkeyJournal'] = { exportFiles: function() { return QK.exportJournal(); }," +
    "  importFiles: function(files) { return QK.importJournal(files); } };" +
    // Closing or reloading the tab is the window's close: the program saves and ends inside
    // this event, before the page goes.
    "['beforeunload', 'pagehide'].forEach(function(t) { window.addEventListener(t, function() {" +
    "  if (runtimeInitialized && !ABORT && !QK.closed && Module['_qk_web_close_request']) {" +
    "    QK.closed = true; Module['_qk_web_close_request'](); } }); });" +
    "Module['quillkeyState'] = function() { return { resting: QK.resting, presents: QK.presents," +
    "  wakes: QK.wakes, tones: QK.tones, lastHz: QK.lastHz, audio: QK.audio ? QK.audio.state : 'none'," +
    "  saves: QK.saves }; };",

  // fsync: a file of the learner's folder synced (the journal's commit) goes to the browser's
  // storage at once, as does every save (qk_web_store), in one committed transaction that
  // nothing waits for. (The library's own fsync syncs the whole IndexedDB mount
  // asynchronously: the program would return to the page in the middle of its save, which
  // never resumes while the page is going away.)
  fd_sync: function(fd) {
    var stream = SYSCALLS.getStreamFromFD(fd);
    if (!stream) return {{{ cDefine('EBADF') }}};
    var path = stream.path || '';
    if (path.indexOf(QK.learner + '/') === 0 && QK.keeps(path.slice(QK.learner.length + 1))) {
      QK.dirty[path] = true;
      QK.store();
    }
    return 0;
  },
  fd_sync__deps: ['$SYSCALLS', '$QK'],

  // The keyboard layout the browser reports (KeyboardEvent.code to the character the key
  // gives without modifiers), read once at load where the browser offers it; empty elsewhere,
  // and the program takes the US keyboard until the typed characters say otherwise.
  $QKLayout: { map: {} },
  $QKLayout__postset: "if (typeof navigator !== 'undefined' && navigator.keyboard &&" +
    "    navigator.keyboard.getLayoutMap) {" +
    "  navigator.keyboard.getLayoutMap().then(function(m) {" +
    "    m.forEach(function(v, k) { QKLayout.map[k] = v; }); }).catch(function() {}); }",
  qk_web_key_char__deps: ['$QKLayout'],
  qk_web_key_char: function(code) {
    var c = QKLayout.map[UTF8ToString(code)];
    return c && c.length ? c.codePointAt(0) : 0;
  },

  qk_web_open__deps: ['$QK'],
  qk_web_open: function(width, height) {
    var c = QK.canvas = document.getElementById('screen');
    if (c.width !== width) c.width = width;
    if (c.height !== height) c.height = height;
    QK.ctx = c.getContext('2d', { alpha: false });
    c.hidden = false;
    if (QK.copy) QK.copy.hidden = !QK.copyX;
  },
  qk_web_close__deps: ['$QK'],
  qk_web_close: function() {
    if (QK.canvas) QK.canvas.hidden = true;
    if (QK.copy) QK.copy.hidden = true;
  },
  qk_web_put__deps: ['$QK'],
  qk_web_put: function(rgba, x, y, width, height) {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    QK.ctx.putImageData(new ImageData(bytes, width, height), x, y);
    if (!QK.presents) {  // the first frame: the loading box goes
      var box = document.getElementById('message');
      if (box && box.className === 'loading') box.hidden = true;
    }
    if (QK.copyX) QK.copyCtx.drawImage(QK.canvas, x, y, width, height, x * QK.copyX, y * QK.copyY,
                                        width * QK.copyX, height * QK.copyY);
    QK.presents++;
  },
  // The canvas at (x, y, width, height) of the page, its pixels shown sharp; or, with copy
  // factors, invisible (it still takes the pointer) under a copy at those whole factors that
  // the browser scales smoothly to the box, so every stroke keeps one width.
  qk_web_layout__deps: ['$QK'],
  qk_web_layout: function(x, y, width, height, copyX, copyY) {
    var c = QK.canvas;
    [c].concat(copyX ? [QK.copyCanvas()] : []).forEach(function(e) {
      e.style.left = x + 'px';
      e.style.top = y + 'px';
      e.style.width = width + 'px';
      e.style.height = height + 'px';
    });
    QK.copyX = copyX, QK.copyY = copyY;
    c.style.opacity = copyX ? 0 : '';
    if (QK.copy) QK.copy.hidden = !copyX || c.hidden;
    if (!copyX) return;
    var w = c.width * copyX, h = c.height * copyY;
    if (QK.copy.width !== w) QK.copy.width = w;
    if (QK.copy.height !== h) QK.copy.height = h;
    QK.copyCtx.imageSmoothingEnabled = false;
    QK.copyCtx.drawImage(c, 0, 0, w, h);
  },
  qk_web_page_width__deps: ['$QK'],
  qk_web_page_width: function() { return QK.stage().clientWidth; },
  qk_web_page_height__deps: ['$QK'],
  qk_web_page_height: function() { return QK.stage().clientHeight; },
  qk_web_canvas_box__deps: ['$QK'],
  qk_web_canvas_box: function(box) {
    var r = QK.canvas.getBoundingClientRect();
    HEAPF64[box >> 3] = r.left;
    HEAPF64[(box >> 3) + 1] = r.top;
    HEAPF64[(box >> 3) + 2] = r.width;
    HEAPF64[(box >> 3) + 3] = r.height;
  },

  // The program's wait: back to the browser until qk_web_wake or the timeout. 0 only lets the
  // page run (a message to ourselves, without the clamp of a zero timeout). Asyncify enters
  // this function twice for each wait, to begin it and again to resume the program in it, so
  // wake-ups are counted where the wait ends, once.
  qk_web_wait__deps: ['$QK'],
  qk_web_wait: function(ms) {
    Asyncify.handleSleep(function(wakeUp) {
      var timer = 0, done = false;
      QK.wake = function() {
        if (done) return;
        done = true;
        QK.wake = null;
        QK.resting = false;
        QK.wakes++;
        if (timer) clearTimeout(timer);
        wakeUp();
      };
      QK.resting = ms < 0;
      if (ms > 0) {
        timer = setTimeout(QK.wake, ms);
      } else if (ms === 0) {
        if (!QK.channel) {
          QK.channel = new MessageChannel();
          QK.channel.port1.onmessage = function() { if (QK.wake) QK.wake(); };
        }
        QK.channel.port2.postMessage(0);
      }
    });
  },
  // An event arrived: the wait ends once the handler that delivered it has returned.
  qk_web_wake__deps: ['$QK'],
  qk_web_wake: function() {
    if (QK.wake) queueMicrotask(function() { if (QK.wake) QK.wake(); });
  },

  qk_web_tone__deps: ['$QK'],
  qk_web_tone: function(hertz) {
    if (hertz) QK.tones++, QK.lastHz = hertz;
    QK.hz = hertz;
    QK.sound();
  },
  qk_web_cursor__deps: ['$QK'],
  qk_web_cursor: function(shape, visible) {
    if (QK.canvas) QK.canvas.style.cursor = !visible ? 'none' : shape === 8 ? 'wait' : 'default';
  },
  qk_web_store__deps: ['$QK'],
  qk_web_store: function() { QK.store(); },
  // The program has ended (main returned): the page says so.
  qk_web_ended__deps: ['$QK'],
  qk_web_ended: function() {
    QK.resting = false;
    if (Module['onExit']) Module['onExit'](0);
  },
  qk_web_log: function(line) { console.error(UTF8ToString(line)); },
  qk_web_message__deps: ['$QK'],
  qk_web_message: function(text) { QK.message(UTF8ToString(text), 'error'); },
  qk_web_fullscreen__deps: ['$QK'],
  qk_web_fullscreen: function() {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else {
      var p = QK.stage().requestFullscreen();
      if (p && p.catch) p.catch(function() {});
    }
  },
});
