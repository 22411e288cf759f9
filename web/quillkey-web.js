// SPDX-License-Identifier: GPL-3.0-or-later
// The browser device's JavaScript half (linked with --js-library): the canvas, waiting through
// Asyncify, the Web Audio tone, the pointer's shape, and the learner's folder, which is IDBFS
// mounted at /learner, loaded before main runs and stored after every save.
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
    stored: {},        // paths in the browser's storage
    stage: function() { return document.getElementById('stage') || document.body; },
    message: function(text, kind) {
      var box = document.getElementById('message');
      if (!box) return;
      box.textContent = text;
      box.className = kind || '';
      box.hidden = false;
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
    mountLearner: function() {
      FS.mkdir(QK.learner);
      FS.mount(IDBFS, {}, QK.learner);
      FS.chdir(QK.learner);
      // The libraries are preloaded into /quillkey, the program's own folder, where the
      // program looks beside its executable.
      try { FS.symlink('/quillkey/quillkey', '/proc/self/exe'); } catch (e) {}
      addRunDependency('learner');
      FS.syncfs(true, function(err) {
        if (err) {
          QK.message('Quillkey cannot read its files in this browser\'s storage (' + err +
                     '). Without it nothing can be kept; it starts all the same.', 'error');
          console.error('Quillkey: the browser\'s storage cannot be read: ' + err);
        }
        FS.readdir(QK.learner).forEach(function(n) {
          if (n !== '.' && n !== '..') QK.stored[QK.learner + '/' + n] = true;
        });
        removeRunDependency('learner');
      });
    },
    // The learner's files into IndexedDB in one transaction, committed at once: a save made
    // while the page is going away still reaches the disk.
    store: function() {
      var db = IDBFS.dbs[QK.learner];
      if (!db) return;
      function failed(e) {
        var text = 'Quillkey could not keep your files in this browser\'s storage: ' + e;
        console.error(text);
        QK.message(text, 'error');
      }
      try {
        var tx = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        var files = tx.objectStore(IDBFS.DB_STORE_NAME);
        var present = {};
        FS.readdir(QK.learner).forEach(function(n) {
          // Temporary files and the instance lock belong to the running program only.
          if (n[0] === '.' || n.toUpperCase() === 'QUILLKEY.LCK') return;
          var path = QK.learner + '/' + n, st = FS.stat(path);
          if (!FS.isFile(st.mode)) return;
          present[path] = true;
          files.put({ timestamp: st.mtime, mode: st.mode, contents: FS.readFile(path) }, path);
        });
        Object.keys(QK.stored).forEach(function(path) {
          if (!present[path]) files.delete(path);
        });
        QK.stored = present;
        tx.onabort = function() { failed(tx.error); };
        if (tx.commit) tx.commit();
      } catch (e) {
        failed(e);
      }
    },
  },
  $QK__postset: 'addOnPreRun(function() { QK.mountLearner(); });' +
    "['keydown', 'mousedown', 'touchstart'].forEach(function(t) {" +
    "  window.addEventListener(t, function() { QK.gesture(); }, true); });" +
    // Closing or reloading the tab is the window's close: the program saves and ends inside
    // this event, before the page goes.
    "['beforeunload', 'pagehide'].forEach(function(t) { window.addEventListener(t, function() {" +
    "  if (runtimeInitialized && !ABORT && !QK.closed && Module['_qk_web_close_request']) {" +
    "    QK.closed = true; Module['_qk_web_close_request'](); } }); });" +
    "Module['quillkeyState'] = function() { return { resting: QK.resting, presents: QK.presents," +
    "  wakes: QK.wakes, tones: QK.tones, lastHz: QK.lastHz, audio: QK.audio ? QK.audio.state : 'none' }; };",

  // fsync: the files of the learner's folder reach the browser's storage through qk_web_store
  // after each save, in one committed transaction, so a sync has nothing to wait for. (The
  // library's own fsync syncs the whole IndexedDB mount asynchronously: the program would return
  // to the page in the middle of its save, which never resumes while the page is going away.)
  fd_sync: function(fd) {
    return SYSCALLS.getStreamFromFD(fd) ? 0 : {{{ cDefine('EBADF') }}};
  },
  fd_sync__deps: ['$SYSCALLS'],

  qk_web_open__deps: ['$QK'],
  qk_web_open: function(width, height) {
    var c = QK.canvas = document.getElementById('screen');
    if (c.width !== width) c.width = width;
    if (c.height !== height) c.height = height;
    QK.ctx = c.getContext('2d', { alpha: false });
    c.hidden = false;
  },
  qk_web_close__deps: ['$QK'],
  qk_web_close: function() {
    if (QK.canvas) QK.canvas.hidden = true;
  },
  qk_web_put__deps: ['$QK'],
  qk_web_put: function(rgba, x, y, width, height) {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4);
    QK.ctx.putImageData(new ImageData(bytes, width, height), x, y);
    QK.presents++;
  },
  qk_web_layout__deps: ['$QK'],
  qk_web_layout: function(x, y, width, height) {
    var s = QK.canvas.style;
    s.left = x + 'px';
    s.top = y + 'px';
    s.width = width + 'px';
    s.height = height + 'px';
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
