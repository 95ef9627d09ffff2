#!/usr/bin/env node
// The page in a real browser: serves build/web on 127.0.0.1, opens it in Debian's chromium
// (headless, through its DevTools protocol) and plays it with real input events: the first load
// on a throttled network, the consent screen accepted with a click, levels 1 and 2 won with
// mouse drags and a touch tap, the back button, Alt+Left and Escape, the page about to go
// playing on, a reload that finds the progress kept, a reload with the server gone (the offline
// copy), chromium's installability check, two tabs (one plays, the other waits), the back
// button leaving the page, the share sheet cancelled and sent, a phone on
// its side and at fractional pixel ratios, a character check of every language's consent
// screen and first level, the in-memory fallback when IndexedDB is refused, and the page's
// pictures compared with the headless game's.
//
//   node tests/web/play.test.js [--game PATH-TO-vorlix] [--web build/web] [--keep DIR]
//
// Prints one line per step and the figures (first frame, frame times, transfer size); exits 1
// on the first failure.
"use strict";

const { spawn, spawnSync } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");
const { chromium } = require("playwright-core");
const measure = require("./measure.js");

const ROOT = path.resolve(__dirname, "..", "..");
const WIDTH = 540;
const HEIGHT = 960;
// A swipe as the headless `swipe` makes it: 0.8 inch at 96 CSS pixels an inch, in a quarter
// of a second, from the middle of the canvas.
const SWIPE = 0.8 * 96;
// Fresh visits on the throttled network, and rounds of the rest measure, for the figures.
const THROTTLED_VISITS = 3;
const REST_ROUNDS = 2;
// Languages whose screens are checked at the same time.
const LANGUAGES_AT_ONCE = 4;

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const webDir = path.resolve(option("--web", path.join(ROOT, "build", "web")));
const gameBinary = option("--game", process.env.VORLIX_GAME || "");
const keepDir = option("--keep", "");

function fail(message) {
  throw new Error(message);
}

function check(condition, message) {
  if (!condition) fail(message);
  console.log("ok   " + message);
}

// PNG (8-bit RGB or RGBA, not interlaced) to RGB bytes.
function decodePng(file) {
  const data = fs.readFileSync(file);
  let offset = 8;
  let width = 0, height = 0, type = 0;
  const idat = [];
  while (offset < data.length) {
    const length = data.readUInt32BE(offset);
    const kind = data.toString("ascii", offset + 4, offset + 8);
    const body = data.subarray(offset + 8, offset + 8 + length);
    if (kind === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[12] !== 0) fail(file + ": only 8-bit, non-interlaced PNG");
      type = body[9];
    } else if (kind === "IDAT") {
      idat.push(body);
    }
    offset += 12 + length;
  }
  const channels = type === 6 ? 4 : type === 2 ? 3 : fail(file + ": PNG colour type " + type);
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * channels;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0;
      const b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      let value = line[x];
      if (filter === 1) value += a;
      else if (filter === 2) value += b;
      else if (filter === 3) value += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        value += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      pixels[y * stride + x] = value & 0xff;
    }
  }
  const rgb = Buffer.alloc(width * height * 3);
  for (let i = 0; i < width * height; ++i) {
    for (let k = 0; k < 3; ++k) rgb[i * 3 + k] = pixels[i * channels + k];
  }
  return { width, height, rgb };
}

// The mean difference per channel (0..255) and the share of pixels that differ by more than
// a quarter of the range in some channel.
function compare(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    fail(`pictures of different sizes: ${a.width}x${a.height} and ${b.width}x${b.height}`);
  }
  let total = 0, far = 0;
  const count = a.width * a.height;
  for (let i = 0; i < count; ++i) {
    let worst = 0;
    for (let k = 0; k < 3; ++k) {
      const d = Math.abs(a.rgb[i * 3 + k] - b.rgb[i * 3 + k]);
      total += d;
      worst = Math.max(worst, d);
    }
    if (worst > 64) ++far;
  }
  return { mean: total / (count * 3), farShare: far / count };
}

// Serves build/web on `port` (0: any free one).
function serve(port = 0) {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", [path.join(__dirname, "serve.py"), webDir], {
      stdio: ["ignore", "pipe", "inherit"], env: { ...process.env, PORT: String(port) },
    });
    server.once("error", reject);
    server.stdout.once("data", (chunk) => resolve({ server, url: chunk.toString().trim() }));
  });
}

function stopServer(server) {
  return new Promise((resolve) => {
    if (server.exitCode !== null) return resolve();
    server.once("exit", () => resolve());
    server.kill();
  });
}

function headlessShots(dir) {
  if (!gameBinary) return null;
  const script = path.join(dir, "session.txt");
  fs.writeFileSync(script, [
    "wait 2", `shot ${path.join(dir, "headless-consent.png")}`,
    "click AcceptButton", "wait 3", `shot ${path.join(dir, "headless-level1.png")}`, "",
  ].join("\n"));
  const run = spawnSync(gameBinary, [
    "--headless", "--script", script, "--window", `${WIDTH}x${HEIGHT}`, "--locale", "en",
    "--data-dir", path.join(dir, "headless-data"), "--cache-dir", path.join(dir, "headless-cache"),
  ], { encoding: "utf8", env: { ...process.env, ASAN_OPTIONS: "detect_leaks=0" } });
  if (run.status !== 0) fail("the headless game failed: " + run.stderr);
  return {
    consent: decodePng(path.join(dir, "headless-consent.png")),
    level1: decodePng(path.join(dir, "headless-level1.png")),
  };
}

// What a test does with one page of the game.
function driver(page) {
  const state = () => page.evaluate(() => window.vorlix.state());
  const waitFor = (what, predicate, timeout = 20000, arg = null) =>
    page.waitForFunction(predicate, arg, { timeout, polling: 50 })
      .catch(() => fail("timed out waiting for " + what));
  const gameSeconds = async (seconds) => {
    const start = (await state()).time;
    await page.waitForFunction((end) => window.vorlix.state().time >= end, start + seconds,
                               { timeout: 30000, polling: 50 });
  };
  const centre = () => page.evaluate(() => {
    const box = document.getElementById("canvas").getBoundingClientRect();
    return { x: box.left + box.width / 2, y: box.top + box.height / 2, left: box.left, top: box.top };
  });
  const drag = async (dx, dy) => {
    const c = await centre();
    await page.mouse.move(c.x, c.y);
    await page.mouse.down();
    for (let i = 1; i <= 8; ++i) {
      await page.mouse.move(c.x + (dx * SWIPE * i) / 8, c.y + (dy * SWIPE * i) / 8);
      await page.waitForTimeout(30);
    }
    await page.mouse.up();
    await page.waitForTimeout(50);
  };
  const clickNamed = async (name) => {
    const at = await page.evaluate((n) => window.vorlix.locate(n), name);
    if (!at) fail("no control named " + name + " on the page");
    const c = await centre();
    await page.mouse.click(c.left + at.x + at.width / 2, c.top + at.y + at.height / 2);
  };
  const started = (what) => waitFor(what, () => window.vorlix && window.vorlix.frames > 2, 30000);
  // Level 1 after the consent screen, and its win: one drag up.
  const acceptAndWinLevel1 = async () => {
    await clickNamed("AcceptButton");
    await waitFor("the game after consent", () => window.vorlix.state().level === 1);
    await gameSeconds(3);
    await drag(0, -1);
    await waitFor("the win of level 1", () => window.vorlix.state().hud.winState === true);
  };
  const reload = () => page.reload();
  const settled = () => waitFor("the storage flush",
    () => window.vorlix.flushes() > 0 && !window.vorlix.flushing());
  return { page, state, waitFor, gameSeconds, centre, drag, clickNamed, started, acceptAndWinLevel1, settled, reload };
}

async function main() {
  for (const file of ["index.html", "index.js", "index.wasm", "index.data", "sw.js", "manifest.webmanifest"]) {
    if (!fs.existsSync(path.join(webDir, file))) fail(`${webDir}/${file} is missing (run scripts/web)`);
  }
  if (keepDir) fs.mkdirSync(keepDir, { recursive: true });
  const work = keepDir || fs.mkdtempSync(path.join(os.tmpdir(), "vorlix-web-test-"));
  let { server, url } = await serve();
  const port = Number(new URL(url).port);
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--autoplay-policy=user-gesture-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await chromium.launch({
    executablePath: process.env.VORLIX_CHROMIUM || "/usr/bin/chromium", headless: true, args,
  });
  const desktop = { viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: 1, hasTouch: true, locale: "en-US" };
  // The main run in a profile of its own (chromium installs nothing from an incognito one);
  // the other visits in fresh contexts of a second browser.
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vorlix-chromium-"));
  let context = null;
  try {
    context = await chromium.launchPersistentContext(profile, {
      executablePath: process.env.VORLIX_CHROMIUM || "/usr/bin/chromium", headless: true, args, ...desktop,
    });
    const page = context.pages()[0] || (await context.newPage());
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    if (process.env.VORLIX_WEB_DEBUG) {
      page.on("framenavigated", (frame) => console.log("     navigated to " + frame.url()));
      page.on("console", (message) => console.log("     console: " + message.text().slice(0, 160)));
    }
    // What came over the network (the game's script is run from a copy in memory, a blob).
    let transfer = 0;
    page.on("response", (response) => {
      if (!/^(blob|data):/.test(response.url())) transfer += Number(response.headers()["content-length"] || 0);
    });
    const g = driver(page);
    const { state, waitFor, gameSeconds, centre, drag, clickNamed } = g;
    const shot = async (name) => {
      const file = path.join(work, name);
      await page.locator("#canvas").screenshot({ path: file });
      return decodePng(file);
    };

    const cdp = await context.newCDPSession(page);
    await page.goto(url);
    await waitFor("the first frame", () => window.vorlix && window.vorlix.frames > 0);
    const firstFrame = await page.evaluate(() => window.vorlix.firstFrameAt);
    check(await page.evaluate(() => window.vorlix.page().earlyContext) === "used",
          "the game draws with the context the page made while it loaded");
    await gameSeconds(2);
    let s = await state();
    check(s.scene === "Consent Screen Scene" && s.consent.asked === false, "the consent screen opens on a first start");
    const consentShot = await shot("page-consent.png");
    const firstTransfer = transfer;
    check(s.missingGlyphs.length === 0, "every character of the consent screen is in its face");

    // Installable: a manifest, icons, a service worker that answers fetches.
    await page.evaluate(() => navigator.serviceWorker.ready);
    const installability = await cdp.send("Page.getInstallabilityErrors");
    check(installability.installabilityErrors.length === 0, "chromium finds the page installable" +
      (installability.installabilityErrors.length ? ": " + JSON.stringify(installability.installabilityErrors) : ""));
    const manifest = await cdp.send("Page.getAppManifest");
    check(manifest.errors.length === 0 && /"orientation": "portrait"/.test(manifest.data),
          "the manifest parses and asks for portrait");

    // Frame times while the page is at rest (the browser's animation loop paces them).
    const frameTimes = await page.evaluate(() => new Promise((resolve) => {
      const times = [];
      let last = performance.now();
      const step = (now) => {
        times.push(now - last);
        last = now;
        if (times.length < 120) requestAnimationFrame(step); else resolve(times);
      };
      requestAnimationFrame(step);
    }));
    frameTimes.sort((a, b) => a - b);

    await clickNamed("AcceptButton");
    // The context starts (and rests) a moment after it is asked to.
    const startsAt = Date.now();
    const soundRuns = await page.waitForFunction(() => Module.SDL2.audioContext.state === "running", null,
                                                 { timeout: 1000, polling: 10 }).then(() => true, () => false);
    check(soundRuns, "the sound output runs after the first gesture (in " + (Date.now() - startsAt) + " ms)");
    await waitFor("the game after consent", () => window.vorlix.state().level === 1);
    await gameSeconds(3);
    check(await page.evaluate(() => Module.SDL2.audioContext.state === "suspended"),
          "the sound output rests while nothing sounds");
    const soundsAtRest = await page.evaluate(() => window.vorlix.page().sounds);
    s = await state();
    check(s.consent.accepted === true && s.prefs["ads-consent"] === 1, "consent is accepted and stored");
    const level1Shot = await shot("page-level1.png");
    check(await page.evaluate(() => window.vorlix.page().persisted !== null),
          "the page asked to keep its storage when consent was answered");

    // Level 1: one drag up wins it; a touch tap goes on to level 2.
    await drag(0, -1);
    await waitFor("the win of level 1", () => window.vorlix.state().hud.winState === true);
    check((await state()).fillRate === 1, "level 1 is won with a drag");
    check(await page.evaluate((atRest) => window.vorlix.page().sounds > atRest &&
                                Module.SDL2.audioContext.state === "running", soundsAtRest),
          "the move's sound wakes the sound output");
    await gameSeconds(1.2);
    const c = await centre();
    await page.touchscreen.tap(c.x, c.y);
    await waitFor("level 2", () => window.vorlix.state().level === 2);
    await gameSeconds(1.5);

    // The back button asks once whether to stop; Escape goes on playing, and so does the
    // dialog asked by Alt+Left (which the game must not swallow as an arrow key).
    await page.goBack();
    await waitFor("the dialog from the back button", () => window.vorlix.state().dialog !== null);
    check(true, "the back button asks whether to stop playing");
    await page.keyboard.press("Escape");
    await waitFor("the dialog to close", () => window.vorlix.state().dialog === null);
    check(true, "Escape goes on playing");
    await gameSeconds(0.5);
    await page.keyboard.press("Alt+ArrowLeft");
    await waitFor("the dialog from Alt+Left", () => window.vorlix.state().dialog !== null);
    await page.keyboard.press("Escape");
    await waitFor("the dialog to close", () => window.vorlix.state().dialog === null);
    check(page.url().startsWith(url), "Alt+Left is the back button: it asks, and Escape stays");
    await gameSeconds(0.5);

    // Level 2: up, right, up.
    for (const [dx, dy] of [[0, -1], [1, 0], [0, -1]]) {
      await drag(dx, dy);
      await gameSeconds(0.4);
    }
    await waitFor("the win of level 2", () => window.vorlix.state().hud.winState === true);
    s = await state();
    check(s.level === 2 && s.fillRate === 1, "level 2 is won with drags");
    check(s.missingGlyphs.length === 0, "every character drawn in levels 1 and 2 is in its face" +
      (s.missingGlyphs.length ? ": " + s.missingGlyphs.join(", ") : ""));
    // What the frames of the play cost (the fold, the moves, the win marks among them).
    const costs = (await page.evaluate(() => window.vorlix.frameCosts.slice())).sort((a, b) => a - b);
    const percentile = (p) => costs[Math.min(costs.length - 1, Math.floor(p * costs.length))];
    const kept = s.prefs;
    check(kept.savedLevel >= 3, "the progress reaches level 3 (savedLevel " + kept.savedLevel + ")");
    // What a frame writes reaches the browser's storage on its own: the page neither hidden nor
    // going (the game learns of the write from the page's file system).
    const storedPrefs = () => page.evaluate(() => new Promise((resolve) => {
      const open = indexedDB.open("/data");
      open.onerror = () => resolve(null);
      open.onsuccess = () => {
        const db = open.result;
        const get = db.transaction("FILE_DATA").objectStore("FILE_DATA").get("/data/prefs.json");
        get.onerror = () => { db.close(); resolve(null); };
        get.onsuccess = () => {
          db.close();
          resolve(get.result ? JSON.parse(new TextDecoder().decode(get.result.contents)) : null);
        };
      };
    }));
    let inStorage = null;
    for (let tries = 0; tries < 40 && !(inStorage && inStorage.savedLevel === kept.savedLevel); ++tries) {
      await page.waitForTimeout(100);
      inStorage = await storedPrefs();
    }
    check(inStorage && inStorage.savedLevel === kept.savedLevel,
          `the won level is in the browser's storage with no flush asked (saved ${inStorage && inStorage.savedLevel})`);

    // The page about to go is no quit: a reload waits for its answer while the game runs on,
    // and a navigation may yet be cancelled. The game saves and plays on, on its own entry.
    const beforeGoing = await page.evaluate(() => ({ frames: window.vorlix.frames, flushes: window.vorlix.flushes() }));
    await page.evaluate(() => window.dispatchEvent(new Event("beforeunload")));
    await page.waitForTimeout(700);
    const afterGoing = await page.evaluate(() => window.vorlix && { frames: window.vorlix.frames,
      flushes: window.vorlix.flushes(), leaving: window.vorlix.page().leaving });
    if (!afterGoing) fail("the page about to go was left for " + page.url());
    check(!afterGoing.leaving && afterGoing.frames > beforeGoing.frames + 10 && afterGoing.flushes > beforeGoing.flushes,
          "the page about to go saves and plays on: the game does not leave the page");

    // Everything written is flushed to IndexedDB right after the frame that wrote it.
    await g.settled();
    await g.reload();
    await g.started("the game after the reload");
    await gameSeconds(1);
    s = await state();
    check(s.scene !== "Consent Screen Scene" && s.consent.accepted === true, "consent is not asked again after a reload");
    check(s.prefs.savedLevel === kept.savedLevel && s.prefs.currentLevel === kept.currentLevel,
          `the progress is kept over the reload (level ${s.prefs.currentLevel}, saved ${s.prefs.savedLevel})`);
    check(s.level === kept.currentLevel, "the game opens on the level in play");
    const stored = await page.evaluate(() => FS.readdir("/data"));
    check(stored.includes("services.db") && stored.includes("prefs.json"), "the leaderboard and the preferences are in the browser's storage");

    // With the server gone, the page still loads and plays from its offline copy.
    await waitFor("the offline copy to serve the page", () => navigator.serviceWorker.controller !== null);
    await stopServer(server);
    await g.reload();
    await g.started("the game with no server");
    await gameSeconds(1);
    s = await state();
    check(s.level === kept.currentLevel && s.prefs.savedLevel === kept.savedLevel,
          "with no server the page loads from its offline copy, progress and all");
    await drag(0, -1);
    await gameSeconds(0.5);
    check((await state()).fillRate > 0, "and plays");
    await g.settled();
    ({ server } = await serve(port));
    await g.reload();
    await g.started("the game back online");
    await gameSeconds(0.5);
    const saved = (await state()).prefs.savedLevel;

    // Two tabs: the second waits and says so; closing it loses nothing. Playing there makes
    // the first save and stop; closing the first then loses nothing either.
    const second = await context.newPage();
    second.on("pageerror", (error) => errors.push("second tab: " + error.message));
    await second.goto(url);
    const g2 = driver(second);
    await g2.waitFor("the second tab to wait", () => window.vorlix && window.vorlix.page().waiting &&
      !document.getElementById("note").hidden);
    await second.waitForTimeout(1000);
    check(await second.evaluate(() => window.vorlix.frames === 0),
          "a second tab waits while the first plays, and says the game is open elsewhere");
    await second.close();
    await page.waitForTimeout(300);
    check((await state()).prefs.savedLevel === saved, "closing the waiting tab changes nothing");
    await g.settled();
    await g.reload();
    await g.started("the first tab after the second closed");
    check((await state()).prefs.savedLevel === saved, "no level is lost when the second tab closes first");

    const third = await context.newPage();
    third.on("pageerror", (error) => errors.push("third tab: " + error.message));
    await third.goto(url);
    const g3 = driver(third);
    await g3.waitFor("the new tab to wait", () => window.vorlix && window.vorlix.page().waiting &&
      !document.getElementById("note").hidden);
    await third.click("#note button");
    await g3.started("the new tab to take the game over");
    await g.waitFor("the first tab to stop", () => window.vorlix.page().stopped &&
      !document.getElementById("note").hidden);
    await g3.gameSeconds(1);
    check((await g3.state()).prefs.savedLevel === saved, "playing in the new tab stops the old one, with the progress it had");
    const framesBefore = await page.evaluate(() => window.vorlix.frames);
    await page.waitForTimeout(300);
    check(await page.evaluate((n) => window.vorlix.frames === n, framesBefore), "the stopped tab draws no more frames");
    await page.close();
    await third.waitForTimeout(300);
    await g3.reload();
    await g3.started("the new tab after the old one closed");
    check((await g3.state()).prefs.savedLevel === saved, "no level is lost when the first tab closes first");

    // Back, then Yes: the page is left for the one before it.
    const player = third;
    await player.goto("about:blank");
    await player.goto(url);
    await g3.started("the game for leaving");
    await g3.gameSeconds(1);
    await player.keyboard.press("Shift");  // the gesture the page needs to catch Back
    await player.goBack();
    await g3.waitFor("the dialog from the back button", () => window.vorlix.state().dialog !== null);
    await g3.clickNamed("DialogButton0");
    await player.waitForURL("about:blank", { timeout: 10000 }).catch(() => fail("Yes did not leave the page"));
    check(true, "Back, then Yes, leaves the page");
    await context.close();

    // Share: the browser's sheet (a stand-in that answers half a second after it opens) gets an
    // RGB picture, and the game hears how it closed only once it has.
    const sharing = await browser.newContext(desktop);
    await sharing.addInitScript(() => {
      window.testShares = [];
      window.testShareAnswer = "cancel";
      Object.defineProperty(navigator, "canShare", { value: (data) => !!(data && data.files && data.files.length) });
      Object.defineProperty(navigator, "share", { value: (data) => data.files[0].arrayBuffer().then((buffer) => {
        const bytes = new Uint8Array(buffer);
        window.testShares.push({ size: bytes.length, head: Array.from(bytes.subarray(0, 33)), type: data.files[0].type });
        return new Promise((resolve, reject) => setTimeout(() => window.testShareAnswer === "cancel" ?
          reject(new DOMException("Share canceled", "AbortError")) : resolve(), 500));
      }) });
    });
    const sharePage = await sharing.newPage();
    sharePage.on("pageerror", (error) => errors.push("share: " + error.message));
    await sharePage.goto(url);
    const sd = driver(sharePage);
    await sd.started("the game for sharing");
    // The win mark turns into the share button.
    await sd.acceptAndWinLevel1();
    await sd.gameSeconds(1.5);
    const shares = () => sd.state().then((st) => st.services.shares);
    await sd.clickNamed("ShareButton");
    await sd.waitFor("the share sheet", () => window.testShares.length === 1);
    await sharePage.waitForTimeout(200);
    check((await shares()).count === 0, "while the share sheet is open the game has no answer yet");
    await sd.waitFor("the share's answer", () => window.vorlix.state().services.shares.count === 1);
    check((await shares()).lastResult === "Cancelled", "a cancelled share sheet is reported \"Cancelled\", not \"Completed\"");
    const picture = await sharePage.evaluate(() => ({ file: window.testShares[0],
      width: document.getElementById("canvas").width, height: document.getElementById("canvas").height }));
    const head = Buffer.from(picture.file.head);
    check(head.subarray(1, 4).toString("ascii") === "PNG" && head.toString("ascii", 12, 16) === "IHDR" &&
          head[24] === 8 && head[25] === 2 && head.readUInt32BE(16) === picture.width && head.readUInt32BE(20) === picture.height,
          `the shared picture is an 8-bit RGB PNG of the canvas (colour type ${head[25]}, ` +
          `${head.readUInt32BE(16)}x${head.readUInt32BE(20)}, ${(picture.file.size / 1024).toFixed(0)} KiB)`);
    await sharePage.evaluate(() => { window.testShareAnswer = "share"; });
    await sd.gameSeconds(1);
    await sd.clickNamed("ShareButton");
    await sd.waitFor("the second share's answer", () => window.vorlix.state().services.shares.count === 2);
    check((await shares()).lastResult === "Completed", "a share the player sends is \"Completed\"");
    await sharing.close();

    // A phone: portrait at fractional pixel ratios maps the canvas 1:1; on its side, the page
    // asks to turn it.
    for (const ratio of [3, 2.625, 1.25]) {
      const phone = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: ratio,
                                               isMobile: true, hasTouch: true, locale: "en-US" });
      const p = await phone.newPage();
      await p.goto(url);
      const d = driver(p);
      await d.started("the game on a phone");
      const fit = await p.evaluate(() => {
        const canvas = document.getElementById("canvas");
        const box = canvas.getBoundingClientRect();
        const r = window.devicePixelRatio;
        return { width: canvas.width, height: canvas.height, css: box.width * r, cssHeight: box.height * r,
                 left: box.left * r, top: box.top * r };
      });
      // Layout keeps CSS lengths to a 64th of a pixel: within that of whole screen pixels.
      const slack = ratio / 64 + 1e-6;
      const near = (a) => Math.abs(a - Math.round(a)) <= slack;
      check(Math.abs(fit.css - fit.width) <= slack && Math.abs(fit.cssHeight - fit.height) <= slack &&
            near(fit.left) && near(fit.top),
            `at pixel ratio ${ratio} the canvas's ${fit.width}x${fit.height} pixels map 1:1 onto the screen ` +
            `(${fit.css.toFixed(3)}x${fit.cssHeight.toFixed(3)} at ${fit.left.toFixed(3)}, ${fit.top.toFixed(3)})`);
      if (ratio === 3) {
        check(await p.evaluate(() => getComputedStyle(document.getElementById("turn")).display === "none"),
              "upright, the game shows");
        await p.setViewportSize({ width: 844, height: 390 });
        await p.waitForTimeout(200);
        check(await p.evaluate(() => getComputedStyle(document.getElementById("turn")).display !== "none" &&
                                      getComputedStyle(document.getElementById("canvas")).visibility === "hidden"),
              "on its side, the phone shows the turn-your-phone screen");
      }
      await phone.close();
    }

    // IndexedDB refused: the game plays all the same and says once that progress is not kept.
    const refused = await browser.newContext(desktop);
    await refused.addInitScript(() => {
      Object.defineProperty(window, "indexedDB", { get: () => undefined });
    });
    const rp = await refused.newPage();
    rp.on("pageerror", (error) => errors.push("no IndexedDB: " + error.message));
    await rp.goto(url);
    const rd = driver(rp);
    await rd.started("the game with no IndexedDB");
    await rd.gameSeconds(1);
    const noteText = await rp.evaluate(() => !document.getElementById("note").hidden &&
      document.querySelector("#note p").textContent);
    check(/progress/.test(noteText || "") && await rp.evaluate(() => window.vorlix.page().memoryOnly),
          "with IndexedDB refused the page says that progress lasts until it is closed");
    await rp.click("#note button");
    await rd.acceptAndWinLevel1();
    check(await rp.evaluate(() => document.getElementById("note").hidden), "and says it once");
    await refused.close();

    // The first visit on a phone's network: 9 Mbit/s down, 60 ms each way (a figure: the
    // median of a few fresh visits).
    const throttled = await measure.throttledFirstFrames(browser, desktop, url, THROTTLED_VISITS);

    // At rest: a still screen costs nothing to draw; what resting on level 1 (its drifting
    // specks) costs next to a page that only clears its canvas is a figure.
    const rest = await measure.restCost(browser, desktop, url, REST_ROUNDS);
    check(rest.stillDrawsNothing, "a still screen draws nothing: no GL call, no new frame");

    // Every language: its consent screen and its first level, each character in its face.
    const languages = fs.readdirSync(path.join(ROOT, "assets", "Localization"))
      .map((file) => file.replace(/\.txt$/, "")).sort();
    // A few languages at a time, each in a context of its own (no figure is taken meanwhile):
    // one after the other they were half of the whole test's time, mostly waiting on game time.
    const missing = [];
    const checkLanguage = async (language) => {
      const ctx = await browser.newContext(desktop);
      try {
        const p = await ctx.newPage();
        await p.goto(url + "?locale=" + language);
        const d = driver(p);
        await d.started("the consent screen in " + language);
        await d.gameSeconds(1);
        let st = await d.state();
        if (st.scene !== "Consent Screen Scene") fail(language + ": no consent screen");
        const onConsent = st.missingGlyphs.slice();
        await d.clickNamed("AcceptButton");
        await d.waitFor("level 1 in " + language, () => window.vorlix.state().level === 1);
        await d.gameSeconds(2);
        st = await d.state();
        for (const glyph of new Set([...onConsent, ...st.missingGlyphs])) missing.push(language + ": " + glyph);
      } finally {
        await ctx.close();
      }
    };
    const waiting = languages.slice();
    await Promise.all(Array.from({ length: LANGUAGES_AT_ONCE }, async () => {
      while (waiting.length) await checkLanguage(waiting.shift());
    }));
    missing.sort();
    check(missing.length === 0, `every character of the consent screen and level 1 is in its face, in all ${languages.length} languages` +
      (missing.length ? ": " + missing.join("; ") : ""));
    check(errors.length === 0, "no script errors on the pages" + (errors.length ? ": " + errors.join("; ") : ""));

    // The page draws what the headless game draws.
    const headless = headlessShots(work);
    if (headless) {
      for (const [name, page_, reference] of [["consent", consentShot, headless.consent],
                                              ["level 1", level1Shot, headless.level1]]) {
        const d = compare(page_, reference);
        check(d.mean < 4 && d.farShare < 0.01,
              `the page's ${name} matches the headless picture (mean difference ${d.mean.toFixed(2)}, ` +
              `${(100 * d.farShare).toFixed(2)} % of pixels far apart)`);
      }
    } else {
      console.log("skip the comparison with the headless game (no --game given)");
    }

    const files = measure.firstLoadFiles(webDir);
    console.log(`figures: first frame ${firstFrame.toFixed(0)} ms on loopback; frame interval median ` +
                `${frameTimes[60].toFixed(1)} ms, p95 ${frameTimes[114].toFixed(1)} ms; frame cost ` +
                `median ${percentile(0.5).toFixed(2)} ms, p95 ${percentile(0.95).toFixed(2)} ms, ` +
                `max ${costs[costs.length - 1].toFixed(2)} ms over ${costs.length} frames`);
    for (const line of measure.describe({ files, transfer: firstTransfer, firstFrames: throttled, rest })) {
      console.log("figures: " + line);
    }
    // Bytes do not depend on the machine's load: the size target is checked, the times are
    // figures (on a loaded machine the loopback figure alone went from 0.45 to 1.36 s).
    check(Number.isFinite(firstFrame) && firstFrame > 0,
          `the first frame is drawn (${firstFrame.toFixed(0)} ms after navigation)`);
    const firstLoad = files.reduce((sum, f) => sum + f.gzip, 0);
    check(firstLoad < measure.TARGET_FIRST_LOAD_BYTES && firstTransfer < measure.TARGET_FIRST_LOAD_BYTES * 1.05,
          `a Latin-script player's first load is under ${measure.TARGET_FIRST_LOAD_BYTES / 1e6} MB gzip ` +
          `(${(firstLoad / 1e6).toFixed(3)} MB; the browser received ${(firstTransfer / 1e6).toFixed(3)} MB)`);
  } finally {
    if (context) await context.close().catch(() => {});
    await browser.close();
    await stopServer(server);
    fs.rmSync(profile, { recursive: true, force: true });
    if (!keepDir) fs.rmSync(work, { recursive: true, force: true });
  }
}

// Other browser tests of the page drive it with the same helpers.
module.exports = { ROOT, WIDTH, HEIGHT, webDir, fail, check, serve, stopServer, driver };

if (require.main === module) {
  main().then(() => console.log("web test passed"), (error) => {
    console.error("FAIL " + error.message);
    process.exit(1);
  });
}
