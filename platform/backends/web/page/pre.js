// Runs before the game's main: the persistent folder, the page's hooks and window.vorlix.
(function () {
  // The data folder lives in IndexedDB; main waits until what was kept there is loaded.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir("/data");
    FS.mount(IDBFS, {}, "/data");
    addRunDependency("vorlix-storage");
    FS.syncfs(true, function (error) {
      if (error) console.error("vorlix: the browser's storage could not be read", error);
      removeRunDependency("vorlix-storage");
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
    flushing: function () { return !!(Module.vorlixStorage && Module.vorlixStorage.busy); },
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
    }
  };

  // Browsers start sound only after a gesture: the first one resumes SDL's audio context.
  function resumeAudio() {
    var sdl = Module.SDL2;
    if (sdl && sdl.audioContext && sdl.audioContext.state !== "running") {
      sdl.audioContext.resume();
    }
  }
  ["pointerdown", "touchend", "keydown", "mousedown"].forEach(function (type) {
    window.addEventListener(type, resumeAudio, {capture: true});
  });

  // The back button is the game's Escape: the page keeps one history entry of its own to
  // catch it, made on the first gesture (browsers skip entries a page made without one).
  var trapped = false;
  function trapBack() {
    if (trapped) return;
    trapped = true;
    history.pushState({vorlix: true}, "");
  }
  ["pointerdown", "touchend", "keydown"].forEach(function (type) {
    window.addEventListener(type, trapBack, {capture: true});
  });
  window.addEventListener("popstate", function () {
    if (Module._vorlix_web_back) Module._vorlix_web_back();
    history.pushState({vorlix: true}, "");
  });

  // A hidden page may be closed without another word: everything goes to storage now.
  function flush() { if (Module._vorlix_web_flush) Module._vorlix_web_flush(); }
  document.addEventListener("visibilitychange", function () {
    if (document.visibilityState === "hidden") flush();
  });
  window.addEventListener("pagehide", flush);
})();
