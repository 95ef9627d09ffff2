#!/usr/bin/env node
// The page in a real browser: serves build/web on 127.0.0.1, opens it in Debian's chromium
// (headless, through its DevTools protocol) and plays it with real input events: the consent
// screen accepted with a click, levels 1 and 2 won with mouse drags and a touch tap, the back
// button and Escape, the state read as tests read the headless game's, a reload that finds
// the progress kept, and the page's pictures compared with the headless game's.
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

const ROOT = path.resolve(__dirname, "..", "..");
const WIDTH = 540;
const HEIGHT = 960;
// A swipe as the headless `swipe` makes it: 0.8 inch at 96 CSS pixels an inch, in a quarter
// of a second, from the middle of the canvas.
const SWIPE = 0.8 * 96;
const TARGET_FIRST_FRAME_MS = 1500;
const TARGET_TRANSFER_BYTES = 4 * 1024 * 1024;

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

function serve() {
  return new Promise((resolve, reject) => {
    const server = spawn("python3", [path.join(__dirname, "serve.py"), webDir], {
      stdio: ["ignore", "pipe", "inherit"],
    });
    server.once("error", reject);
    server.stdout.once("data", (chunk) => resolve({ server, url: chunk.toString().trim() }));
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

async function main() {
  for (const file of ["index.html", "index.js", "index.wasm", "index.data"]) {
    if (!fs.existsSync(path.join(webDir, file))) fail(`${webDir}/${file} is missing (run scripts/web)`);
  }
  if (keepDir) fs.mkdirSync(keepDir, { recursive: true });
  const work = keepDir || fs.mkdtempSync(path.join(os.tmpdir(), "vorlix-web-test-"));
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "vorlix-chromium-"));
  const { server, url } = await serve();
  const args = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
    "--disable-background-networking", "--disable-component-update", "--disable-sync",
    "--autoplay-policy=user-gesture-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.VORLIX_CHROMIUM || "/usr/bin/chromium",
    headless: true, args, viewport: { width: WIDTH, height: HEIGHT }, deviceScaleFactor: 1,
    hasTouch: true, locale: "en-US",
  });
  try {
    const page = context.pages()[0] || (await context.newPage());
    const errors = [];
    page.on("pageerror", (error) => errors.push(error.message));
    let transfer = 0;
    page.on("response", async (response) => {
      const size = Number(response.headers()["content-length"] || 0);
      transfer += size;
    });
    const state = () => page.evaluate(() => window.vorlix.state());
    const waitFor = (what, predicate, timeout = 20000) =>
      page.waitForFunction(predicate, null, { timeout, polling: 50 })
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
    const shot = async (name) => {
      const file = path.join(work, name);
      await page.locator("#canvas").screenshot({ path: file });
      return decodePng(file);
    };

    // The first start: the consent screen, drawn soon after navigation.
    await page.goto(url);
    await waitFor("the first frame", () => window.vorlix && window.vorlix.frames > 0);
    const firstFrame = await page.evaluate(() => window.vorlix.firstFrameAt);
    await gameSeconds(2);
    let s = await state();
    check(s.scene === "Consent Screen Scene" && s.consent.asked === false, "the consent screen opens on a first start");
    const consentShot = await shot("page-consent.png");
    const firstTransfer = transfer;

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
    await waitFor("the game after consent", () => window.vorlix.state().level === 1);
    check(await page.evaluate(() => Module.SDL2.audioContext.state === "running"),
          "the sound output runs after the first gesture");
    await gameSeconds(3);
    s = await state();
    check(s.consent.accepted === true && s.prefs["ads-consent"] === 1, "consent is accepted and stored");
    const level1Shot = await shot("page-level1.png");

    // Level 1: one drag up wins it; a touch tap goes on to level 2.
    await drag(0, -1);
    await waitFor("the win of level 1", () => window.vorlix.state().hud.winState === true);
    check((await state()).fillRate === 1, "level 1 is won with a drag");
    await gameSeconds(1.2);
    const c = await centre();
    await page.touchscreen.tap(c.x, c.y);
    await waitFor("level 2", () => window.vorlix.state().level === 2);
    await gameSeconds(1.5);

    // The back button is Escape: the dialog that asks whether to stop, closed with Escape.
    await page.goBack();
    await waitFor("the dialog from the back button", () => window.vorlix.state().dialog !== null);
    check(true, "the back button asks whether to stop playing");
    await page.keyboard.press("Escape");
    await waitFor("the dialog to close", () => window.vorlix.state().dialog === null);
    check(true, "Escape goes on playing");
    await gameSeconds(0.5);

    // Level 2: up, right, up.
    for (const [dx, dy] of [[0, -1], [1, 0], [0, -1]]) {
      await drag(dx, dy);
      await gameSeconds(0.4);
    }
    await waitFor("the win of level 2", () => window.vorlix.state().hud.winState === true);
    s = await state();
    check(s.level === 2 && s.fillRate === 1, "level 2 is won with drags");
    // What the frames of the play cost (the fold, the moves, the win marks among them).
    const costs = (await page.evaluate(() => window.vorlix.frameCosts.slice())).sort((a, b) => a - b);
    const percentile = (p) => costs[Math.min(costs.length - 1, Math.floor(p * costs.length))];
    const kept = s.prefs;
    check(kept.savedLevel >= 3, "the progress reaches level 3 (savedLevel " + kept.savedLevel + ")");

    // Everything written is flushed to IndexedDB right after the frame that wrote it.
    await waitFor("the storage flush", () => window.vorlix.flushes() > 0 && !window.vorlix.flushing());
    await page.reload();
    await waitFor("the game after the reload", () => window.vorlix && window.vorlix.state() && window.vorlix.state().frame > 2);
    await gameSeconds(1);
    s = await state();
    check(s.scene !== "Consent Screen Scene" && s.consent.accepted === true, "consent is not asked again after a reload");
    check(s.prefs.savedLevel === kept.savedLevel && s.prefs.currentLevel === kept.currentLevel,
          `the progress is kept over the reload (level ${s.prefs.currentLevel}, saved ${s.prefs.savedLevel})`);
    check(s.level === kept.currentLevel, "the game opens on the level in play");
    const stored = await page.evaluate(() => FS.readdir("/data"));
    check(stored.includes("services.db") && stored.includes("prefs.json"), "the leaderboard and the preferences are in the browser's storage");
    check(errors.length === 0, "no script errors on the page" + (errors.length ? ": " + errors.join("; ") : ""));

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

    check(firstFrame < TARGET_FIRST_FRAME_MS, `the first frame is drawn ${firstFrame.toFixed(0)} ms after navigation`);
    console.log(`figures: first frame ${firstFrame.toFixed(0)} ms; frame interval median ` +
                `${frameTimes[60].toFixed(1)} ms, p95 ${frameTimes[114].toFixed(1)} ms; frame cost ` +
                `median ${percentile(0.5).toFixed(2)} ms, p95 ${percentile(0.95).toFixed(2)} ms, ` +
                `max ${costs[costs.length - 1].toFixed(2)} ms over ${costs.length} frames; ` +
                `transfer ${(firstTransfer / 1024).toFixed(0)} KiB (compressed, first load)`);
    check(firstTransfer > 0 && firstTransfer < TARGET_TRANSFER_BYTES, "the page's transfer is under 4 MiB");
  } finally {
    await context.close();
    server.kill();
    fs.rmSync(profile, { recursive: true, force: true });
    if (!keepDir) fs.rmSync(work, { recursive: true, force: true });
  }
}

main().then(() => console.log("web test passed"), (error) => {
  console.error("FAIL " + error.message);
  process.exit(1);
});
