// Runs before the game's main: one tab at a time, the persistent folder, the page's hooks and
// window.vorlix.
(function () {
  var LOCK = "vorlix-play";
  var TAKE = "vorlix-take";
  // What the page is doing, for its own notes and for tests.
  var page = {
    // This tab holds the game (the lock); only the holder writes to storage.
    owner: false,
    // Another tab has the game: this one waits, or stopped after handing it over.
    waiting: false,
    stopped: false,
    // IndexedDB was refused: progress lives in memory for this visit.
    memoryOnly: false,
    persisted: null,
    leaving: false,
    // The drawing context made while the page loads: "made", then "used" by the game or
    // "refused" (the game asked for another).
    earlyContext: null,
    // Sounds the game has played.
    sounds: 0,
  };
  var channel = typeof BroadcastChannel !== "undefined" ? new BroadcastChannel("vorlix") : null;

  // The page's notes over the canvas (index.html's #note), in the game's look.
  function note(text, action, onAction) {
    var box = document.getElementById("note");
    if (!box) return;
    box.querySelector("p").textContent = text;
    var button = box.querySelector("button");
    button.hidden = !action;
    button.textContent = action || "";
    button.onclick = onAction || null;
    box.hidden = false;
  }
  function hideNote() {
    var box = document.getElementById("note");
    if (box) box.hidden = true;
  }
  Module.vorlixNote = note;

  // The game is one tab's at a time: a second tab waits and offers to play here, which asks
  // the first to save and stop. Each holder loads the folder only once the lock is its own,
  // after the last holder's final write, so no tab ever writes over newer progress.
  function whenOurTurn(start) {
    if (!navigator.locks) {
      page.owner = true;
      start();
      return;
    }
    var hold = function () {
      page.owner = true;
      page.waiting = false;
      return new Promise(function (release) {
        page.release = release;
        start();
      });
    };
    var take = function () {
      page.waiting = true;
      note("Waiting for the other tab to save the game…");
      if (channel) channel.postMessage("stop");
      navigator.locks.request(LOCK, function () { hideNote(); return hold(); });
    };
    var taking = false;
    try { taking = sessionStorage.getItem(TAKE) === "1"; sessionStorage.removeItem(TAKE); } catch (e) {}
    if (taking) { take(); return; }
    navigator.locks.request(LOCK, {ifAvailable: true}, function (lock) {
      if (lock) return hold();
      page.waiting = true;
      note("The game is open in another tab.", "Play here", take);
      return undefined;
    });
  }

  // Another tab asks for the game: save everything, stop, then let go of the lock.
  function handOver() {
    if (!page.owner) return;
    page.owner = false;
    page.stopped = true;
    if (Module._vorlix_web_stop) Module._vorlix_web_stop();
    var context = audioContext();
    if (context) context.suspend();
    afterStorage(function () {
      if (page.release) page.release();
      note("The game is playing in another tab.", "Play here", function () {
        try { sessionStorage.setItem(TAKE, "1"); } catch (e) {}
        location.reload();
      });
    });
  }
  if (channel) {
    channel.onmessage = function (event) { if (event.data === "stop") handOver(); };
  }

  // The storage flush: one at a time, a change during one flushed right after it; nothing
  // from a tab that does not hold the game, nothing when there is no storage.
  var storage = {busy: false, again: false, idle: []};
  Module.vorlixStorage = storage;
  function afterStorage(callback) {
    if (!storage.busy && !storage.again) callback(); else storage.idle.push(callback);
  }
  Module.vorlixSync = function () {
    if (page.memoryOnly || !page.owner) return;
    if (storage.busy) { storage.again = true; return; }
    storage.busy = true;
    FS.syncfs(false, function (error) {
      storage.busy = false;
      if (error) console.error("vorlix: the browser's storage could not be written", error);
      Module.vorlixFlushes = (Module.vorlixFlushes || 0) + 1;
      if (storage.again) { storage.again = false; Module.vorlixSync(); return; }
      var waiting = storage.idle.splice(0);
      waiting.forEach(function (callback) { callback(); });
    });
  };

  // The canvas keeps its pixels between frames, so that the game draws only what changed and
  // nothing at all when nothing did (SDL asks for no such thing itself).
  var getContext = HTMLCanvasElement.prototype.getContext;
  function withKeptPixels(attributes) {
    return Object.assign({}, attributes || {}, {preserveDrawingBuffer: true});
  }
  // The context SDL's renderer asks for, made now, while the wasm downloads: making it and
  // turning its extensions on takes tens of milliseconds, which were on the first frame's
  // path. A canvas keeps its first context whatever is asked later, so SDL's request is
  // checked against this one (the page's state says whether it matched).
  var EARLY_CONTEXT = {type: "webgl", attributes: withKeptPixels({alpha: true, depth: false, stencil: false,
                                                                  antialias: false})};
  var CONTEXT_DEFAULTS = {alpha: true, depth: true, stencil: false, antialias: true, premultipliedAlpha: true,
                          preserveDrawingBuffer: false, powerPreference: "default",
                          failIfMajorPerformanceCaveat: false, desynchronized: false};
  function contextDifference(type, attributes) {
    if (type !== EARLY_CONTEXT.type) return "a " + type + " context, not " + EARLY_CONTEXT.type;
    for (var key in CONTEXT_DEFAULTS) {
      var value = function (set) { return set && set[key] !== undefined ? set[key] : CONTEXT_DEFAULTS[key]; };
      if (value(attributes) !== value(EARLY_CONTEXT.attributes)) return key + ": " + value(attributes);
    }
    return null;
  }
  HTMLCanvasElement.prototype.getContext = function (type, attributes) {
    if (this === Module.canvas && /webgl/.test(type)) {
      attributes = withKeptPixels(attributes);
      Module.vorlixKeepsPixels = true;
      if (page.earlyContext === "made") {
        var difference = contextDifference(type, attributes);
        page.earlyContext = difference ? "refused" : "used";
        if (difference) {
          console.error("vorlix: the canvas's context was made before the game asked for it, and the game " +
                        "asks for another (" + difference + "): pre.js's EARLY_CONTEXT must follow SDL's");
        }
      }
    }
    return getContext.call(this, type, attributes);
  };
  (function makeContextEarly() {
    try {
      var gl = getContext.call(Module.canvas, EARLY_CONTEXT.type, EARLY_CONTEXT.attributes);
      if (!gl) return;
      // The extensions emscripten turns on when it takes the context over.
      (gl.getSupportedExtensions() || []).forEach(function (name) {
        if (!/lose_context|debug/.test(name)) gl.getExtension(name);
      });
      page.earlyContext = "made";
    } catch (error) {
      console.warn("vorlix: no early drawing context:", error);
    }
  })();

  // Whether a file or folder may have changed since the game last asked: every call of the
  // file system that changes one says so (writes to the console's streams aside), and the game
  // walks its folder for a change only after one. The walk every quarter second cost the
  // page's main thread at rest, where nothing is written.
  var FILE_CHANGES = ["write", "msync", "allocate", "mknod", "symlink", "rename", "rmdir", "unlink",
                      "truncate", "chmod", "chown", "utime"];
  var files = {tracked: false, changed: true};
  function trackFileChanges() {
    if (FILE_CHANGES.some(function (name) { return typeof FS[name] !== "function"; })) return;
    FILE_CHANGES.forEach(function (name) {
      var call = FS[name];
      FS[name] = function (stream) {
        var toConsole = name === "write" && stream && stream.node && FS.isChrdev(stream.node.mode);
        if (!toConsole) files.changed = true;
        return call.apply(this, arguments);
      };
    });
    files.tracked = true;
  }
  // 1: something may have changed since the last call; 0: nothing has; -1: not known.
  Module.vorlixFilesChanged = function () {
    if (!files.tracked) return -1;
    var changed = files.changed;
    files.changed = false;
    return changed ? 1 : 0;
  };

  // The faces that came with the page's first load (index.html), where the game looks for them.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(trackFileChanges);
  Module.preRun.push(function () {
    var faces = Module.vorlixFaces ? Module.vorlixFaces() : {};
    for (var face in faces) {
      try { FS.mkdir("/fonts"); } catch (e) {}
      FS.writeFile("/" + face, faces[face]);
    }
  });
  // Marked for tests/web/measure.js, as the page's other steps to its first frame.
  Module.onRuntimeInitialized = function () { performance.mark("vorlix-main"); };

  // The data folder lives in IndexedDB; main waits for the lock and for what was kept there.
  // The lock and the database are taken while the wasm downloads (preInit); the folder is read
  // back only in preRun, as what was kept is written into the wasm's memory, which exists
  // once the wasm is in (read back sooner, it failed and left the player's progress unread).
  var turn = {taken: false, waiting: []};
  function afterOurTurn(then) {
    if (turn.taken) then(); else turn.waiting.push(then);
  }
  Module.preInit = [].concat(Module.preInit || [], function () {
    whenOurTurn(function () {
      var taken = function () {
        turn.taken = true;
        turn.waiting.splice(0).forEach(function (then) { then(); });
      };
      try {
        // Opened (and made, on a first visit) now; IDBFS keeps it for the read-back.
        if (typeof indexedDB !== "undefined" && indexedDB) { IDBFS.getDB("/data", taken); return; }
      } catch (e) {}
      taken();
    });
  });
  Module.preRun.push(function () {
    FS.mkdir("/data");
    addRunDependency("vorlix-storage");
    afterOurTurn(function () {
      var done = function () { performance.mark("vorlix-storage"); removeRunDependency("vorlix-storage"); };
      var inMemory = function (why) {
        page.memoryOnly = true;
        console.warn("vorlix: progress is kept in memory only:", why);
        done();
      };
      if (typeof indexedDB === "undefined" || !indexedDB) { inMemory("no IndexedDB"); return; }
      try {
        FS.mount(IDBFS, {}, "/data");
      } catch (e) { inMemory(e); return; }
      FS.syncfs(true, function (error) {
        if (error) inMemory(error); else done();
      });
    });
  });

  // Text for the game: a copy on the wasm heap, which the game frees (TakenText).
  Module.vorlixText = function (text) {
    var size = lengthBytesUTF8(text) + 1;
    var out = _malloc(size);
    stringToUTF8(text, out, size);
    return out;
  };

  // The page's script reads the game as tests read the headless game.
  var vorlix = {
    frames: 0,
    firstFrameAt: null,
    // Null until the game has drawn its first frame (its functions cannot be called before).
    state: function () {
      if (!vorlix.frames) return null;
      return JSON.parse(UTF8ToString(Module._vorlix_web_state()));
    },
    // Where a named control is, in CSS pixels from the canvas's top left; null when absent.
    locate: function (name) {
      if (!vorlix.frames) return null;
      var text = Module.vorlixText(name);
      var at = JSON.parse(UTF8ToString(Module._vorlix_web_locate(text)));
      _free(text);
      return at;
    },
    // Flushes to the browser's storage finished so far, and whether one is under way.
    flushes: function () { return Module.vorlixFlushes || 0; },
    flushing: function () { return storage.busy || storage.again; },
    page: function () {
      var copy = {};
      for (var key in page) if (typeof page[key] !== "function") copy[key] = page[key];
      return copy;
    },
  };
  window.vorlix = vorlix;
  // What the last frames cost the game, in milliseconds (the page's own measure).
  vorlix.frameCosts = [];
  Module.vorlixFrameDrawn = function (milliseconds) {
    vorlix.frameCosts.push(milliseconds);
    if (vorlix.frameCosts.length > 600) vorlix.frameCosts.shift();
    if (vorlix.frames++ === 0) {
      vorlix.firstFrameAt = performance.now();
      var status = document.getElementById("status");
      if (status) status.remove();
      if (Module.vorlixKeepOffline) setTimeout(Module.vorlixKeepOffline, 0);
      if (page.memoryOnly) {
        note("This browser does not let the game keep your progress: it lasts until the page " +
             "is closed.", "OK", hideNote);
      }
    }
  };

  // Keeping progress from being cleared when the browser is short of space: asked when the
  // player first answers the consent screen (a moment they chose to stay).
  Module.vorlixAskToPersist = function () {
    if (!navigator.storage || !navigator.storage.persist) return;
    navigator.storage.persist().then(function (granted) { page.persisted = granted; },
                                     function () { page.persisted = false; });
  };

  // Browsers start sound only after a gesture: the first one resumes SDL's audio context.
  // After that the context runs only while the game sounds, and a second past the end of the
  // last sound (or gesture, which sounds are likely to follow): a running context costs the
  // page's renderer a share of a core at rest. A sound wakes it on the frame it is played.
  var SOUND_TAIL_MS = 1000;
  var sound = {gestured: false, until: 0, timer: null, resting: false};
  function audioContext() {
    var sdl = Module.SDL2;
    return sdl && sdl.audioContext;
  }
  function restAudioLater() {
    if (sound.timer) return;
    sound.timer = setTimeout(function rest() {
      var left = sound.until - performance.now();
      if (left > 0) { sound.timer = setTimeout(rest, left); return; }
      sound.timer = null;
      var context = audioContext();
      if (!context || context.state === "closed") return;
      // A sound played while the context goes to rest wakes it once it is there.
      sound.resting = true;
      context.suspend().then(function () {
        if (!sound.resting && !page.stopped) context.resume();
      });
    }, Math.max(0, sound.until - performance.now()));
  }
  function wakeAudio(milliseconds) {
    var context = audioContext();
    if (!sound.gestured || page.stopped || !context) return;
    sound.until = Math.max(sound.until, performance.now() + milliseconds + SOUND_TAIL_MS);
    if (context.state !== "closed" && (sound.resting || context.state !== "running")) {
      sound.resting = false;
      context.resume();
    }
    restAudioLater();
  }
  Module.vorlixSoundPlays = function (milliseconds) {
    page.sounds++;
    wakeAudio(milliseconds);
  };
  function resumeAudio() {
    sound.gestured = true;
    wakeAudio(0);
  }
  ["pointerdown", "touchend", "keydown", "mousedown"].forEach(function (type) {
    window.addEventListener(type, resumeAudio, {capture: true});
  });

  // The back button: the page keeps one history entry of its own over the game's, made on a
  // gesture (browsers skip entries a page made without one). Back pops it and the game asks
  // whether to stop; going on playing makes it again on the next gesture, and stopping goes
  // back past the game's entry.
  var trapped = false;
  function trapBack() {
    if (trapped || page.leaving || !vorlix.frames) return;
    trapped = true;
    history.pushState({vorlix: true}, "");
  }
  ["pointerdown", "touchend", "keydown"].forEach(function (type) {
    window.addEventListener(type, trapBack, {capture: true});
  });
  window.addEventListener("popstate", function () {
    if (!trapped) return;
    trapped = false;
    if (Module._vorlix_web_back && page.owner) Module._vorlix_web_back();
  });
  // Alt+Left is the browser's back: SDL would swallow it as an arrow key.
  window.addEventListener("keydown", function (event) {
    if (event.altKey && !event.ctrlKey && !event.metaKey && event.key === "ArrowLeft") {
      event.stopImmediatePropagation();
      event.preventDefault();
      history.back();
    }
  }, {capture: true});
  Module.vorlixLeave = function () {
    page.leaving = true;
    var before = location.href;
    history.go(trapped ? -2 : -1);
    // Opened as the first page of its tab or as an installed app: nothing to go back to.
    setTimeout(function () {
      if (location.href !== before) return;
      window.close();
      note("You can close this page.", "Play again", function () { location.reload(); });
    }, 400);
  };

  // A hidden page may be closed without another word: everything goes to storage now.
  function flush() { if (page.owner && Module._vorlix_web_flush) Module._vorlix_web_flush(); }
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") flush();
  });
  window.addEventListener("pagehide", flush);
})();
