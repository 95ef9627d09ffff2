#!/usr/bin/env node
// The page's weight and cost, as a player on a phone meets them: what the first load sends
// (gzip, as tests/web/serve.py and a web host send it), the first frame on a throttled phone
// network (the median of several fresh visits) and what resting on level 1 costs the browser
// next to a page that only clears its canvas, measured side by side. The browser test
// (play.test.js) prints these figures; run alone it prints them for any build of the page:
//
//   node tests/web/measure.js [--web build/web] [--runs 5] [--rests 3] [--gl-calls]
//                             [--vs OTHER-BUILD]
//
// --gl-calls adds the WebGL calls of a drawn frame at rest on level 1, by name. --vs times the
// first frames and the rest of another build of the page (another branch's build/web) in turn
// with this one's.
"use strict";

const { spawn } = require("child_process");
const fs = require("fs");
const os = require("os");
const path = require("path");
const zlib = require("zlib");

// A phone's network for a measured first load.
const THROTTLE = { downBitsPerSecond: 9e6, upBitsPerSecond: 3e6, latencyMs: 60 };
const TARGET_FIRST_FRAME_MS = 1500;
const TARGET_FIRST_LOAD_BYTES = 1.5e6;
const TARGET_REST_RATIO = 1.5;
// How long each page rests while its cost is measured.
const REST_SECONDS = 5;

// What a Latin-script player's first visit downloads before the game draws (the page, its
// script, wasm and data, the icon and the manifest the browser asks for), each file gzipped as
// serve.py sends it (level 6).
function firstLoadFiles(webDir) {
  const files = ["index.html", "index.js", "index.wasm", "index.data", "icon-192.png", "manifest.webmanifest"];
  return files.map((name) => {
    const body = fs.readFileSync(path.join(webDir, name));
    return { name, bytes: body.length, gzip: zlib.gzipSync(body, { level: 6 }).length };
  });
}

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function loadAverage() {
  return os.loadavg().map((v) => v.toFixed(1)).join(" ");
}

// Waits in the page until `predicate` holds.
function waitIn(page, what, predicate, timeout = 30000, arg = null) {
  return page.waitForFunction(predicate, arg, { timeout, polling: 50 }).catch(() => {
    throw new Error("timed out waiting for " + what);
  });
}

async function gameSeconds(page, seconds) {
  const start = await page.evaluate(() => window.vorlix.state().time);
  await waitIn(page, seconds + " s of game time", (end) => window.vorlix.state().time >= end, 30000,
               start + seconds);
}

// One first visit in a fresh context on the throttled network: the milliseconds from the
// navigation to the first frame, and the bytes the responses said they carried.
async function throttledVisit(browser, options, url) {
  const context = await browser.newContext(options);
  try {
    const page = await context.newPage();
    let transfer = 0;
    page.on("response", (response) => {
      if (!/^(blob|data):/.test(response.url())) transfer += Number(response.headers()["content-length"] || 0);
    });
    const cdp = await context.newCDPSession(page);
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false, latency: THROTTLE.latencyMs,
      downloadThroughput: THROTTLE.downBitsPerSecond / 8, uploadThroughput: THROTTLE.upBitsPerSecond / 8,
    });
    await page.goto(url);
    await waitIn(page, "the first frame on the throttled network", () => window.vorlix && window.vorlix.frames > 0,
                 60000);
    const firstFrame = await page.evaluate(() => window.vorlix.firstFrameAt);
    // Where the time went: the page's own marks and the wasm's last byte.
    const steps = await page.evaluate(() => {
      const at = {};
      for (const mark of performance.getEntriesByType("mark")) {
        if (mark.name.startsWith("vorlix-")) at[mark.name.slice(7)] = mark.startTime;
      }
      const wasm = performance.getEntriesByType("resource").find((entry) => /\/index\.wasm$/.test(entry.name));
      if (wasm) at["wasm in"] = wasm.responseEnd;
      return at;
    });
    return { firstFrame, transfer, steps };
  } finally {
    await context.close();
  }
}

// The first frame of `runs` fresh visits, sorted, and their median.
async function throttledFirstFrames(browser, options, url, runs) {
  const times = [];
  const steps = {};
  let transfer = 0;
  for (let i = 0; i < runs; ++i) {
    const visit = await throttledVisit(browser, options, url);
    times.push(visit.firstFrame);
    for (const [step, at] of Object.entries(visit.steps)) (steps[step] = steps[step] || []).push(at);
    transfer = visit.transfer;
  }
  times.sort((a, b) => a - b);
  const stepMedians = Object.entries(steps).map(([step, at]) => [step, median(at)]).sort((a, b) => a[1] - b[1]);
  return { times, median: median(times), transfer, steps: stepMedians };
}

// Fresh visits to two builds of the page in turn (A B A B ...), so that both meet the same load
// on the shared machine: each one's first frames and median, and the median of the pairs' ratios.
async function sideBySideFirstFrames(browser, options, url, otherUrl, runs) {
  const ours = [];
  const theirs = [];
  const ratios = [];
  for (let i = 0; i < runs; ++i) {
    const a = (await throttledVisit(browser, options, url)).firstFrame;
    const b = (await throttledVisit(browser, options, otherUrl)).firstFrame;
    ours.push(a);
    theirs.push(b);
    ratios.push(a / b);
  }
  const sorted = (values) => values.slice().sort((x, y) => x - y);
  return { times: sorted(ours), median: median(ours), other: { times: sorted(theirs), median: median(theirs) },
           ratio: median(ratios) };
}

// The CPU the renderer and GPU processes have used so far, in seconds, each.
async function browserCpu(cdp) {
  const { processInfo } = await cdp.send("SystemInfo.getProcessInfo");
  const sum = (type) => processInfo.filter((p) => p.type === type).reduce((s, p) => s + p.cpuTime, 0);
  return { renderer: sum("renderer"), gpu: sum("GPU") };
}

// The share of a core each process uses over `seconds`.
async function cpuOver(cdp, page, seconds) {
  const before = await browserCpu(cdp);
  await page.waitForTimeout(seconds * 1000);
  const after = await browserCpu(cdp);
  const renderer = (after.renderer - before.renderer) / seconds;
  const gpu = (after.gpu - before.gpu) / seconds;
  return { renderer, gpu, total: renderer + gpu };
}

// Accepts the consent screen with a click on its button; the canvas's box on the page.
async function clickAccept(page) {
  const at = await page.evaluate(() => window.vorlix.locate("AcceptButton"));
  const box = await page.evaluate(() => {
    const canvas = document.getElementById("canvas");
    const r = canvas.getBoundingClientRect();
    return { left: r.left, top: r.top, width: canvas.width, height: canvas.height };
  });
  await page.mouse.click(box.left + at.x + at.width / 2, box.top + at.y + at.height / 2);
  return box;
}

// A page of the canvas's size that clears its WebGL canvas on every animation frame.
function clearOnlyPage(width, height) {
  return `<body style="margin:0;background:#1E2235"><canvas width="${width}" height="${height}"></canvas>
    <script>
    const gl = document.querySelector("canvas").getContext("webgl2");
    (function frame() { gl.clearColor(0.12, 0.13, 0.21, 1); gl.clear(gl.COLOR_BUFFER_BIT);
      requestAnimationFrame(frame); })();
    </script></body>`;
}

// One visit that rests on level 1: its cost, what it drew meanwhile, the canvas's box, and
// whether the consent screen, once still, drew nothing at all.
async function restOnLevelOne(browser, options, url, cdp) {
  const context = await browser.newContext(options);
  try {
    const page = await context.newPage();
    await page.goto(url);
    await waitIn(page, "the game for the rest measure", () => window.vorlix && window.vorlix.frames > 2);
    // The consent screen, once its entrance is over, does not change at all.
    await gameSeconds(page, 3);
    const drawing = async () => (await page.evaluate(() => window.vorlix.state())).drawing;
    const before = await drawing();
    await gameSeconds(page, 1);
    const after = await drawing();
    const stillDrawsNothing = before.fullFrames === after.fullFrames && before.redrawnPixels === after.redrawnPixels;
    const box = await clickAccept(page);
    await waitIn(page, "level 1", () => window.vorlix.state().level === 1);
    await gameSeconds(page, 4);
    const framesBefore = await page.evaluate(() => window.vorlix.state().drawing);
    const cost = await cpuOver(cdp, page, REST_SECONDS);
    const framesAfter = await page.evaluate(() => window.vorlix.state().drawing);
    const restingFrames = {
      drawn: (framesAfter.partialFrames + framesAfter.fullFrames -
              framesBefore.partialFrames - framesBefore.fullFrames) / REST_SECONDS,
      pixels: (framesAfter.redrawnPixels - framesBefore.redrawnPixels) / REST_SECONDS,
      canvas: box.width * box.height,
    };
    return { cost, restingFrames, box, stillDrawsNothing };
  } finally {
    await context.close();
  }
}

// The game resting on level 1 and the clear-only page, each open alone in the same browser,
// one after the other, `rounds` times: their costs and the ratio of the medians. Also whether
// the consent screen, once still, drew nothing at all. With `otherUrl`, another build of the
// page rests in each round too, between the two, so that all three meet the same load.
async function restCost(browser, options, url, rounds = 1, otherUrl = null) {
  const cdp = await browser.newBrowserCDPSession();
  const games = [];
  const others = [];
  const clears = [];
  let stillDrawsNothing = true;
  let restingFrames = null;
  try {
    for (let round = 0; round < rounds; ++round) {
      const ours = await restOnLevelOne(browser, options, url, cdp);
      games.push(ours.cost);
      restingFrames = ours.restingFrames;
      stillDrawsNothing = stillDrawsNothing && ours.stillDrawsNothing;
      if (otherUrl) others.push((await restOnLevelOne(browser, options, otherUrl, cdp)).cost);
      const plain = await browser.newContext(options);
      const clearing = await plain.newPage();
      await clearing.setContent(clearOnlyPage(ours.box.width, ours.box.height));
      await clearing.waitForTimeout(1000);
      clears.push(await cpuOver(cdp, clearing, REST_SECONDS));
      await plain.close();
    }
  } finally {
    await cdp.detach();
  }
  const game = median(games.map((g) => g.total));
  const clearOnly = median(clears.map((c) => c.total));
  const other = others.length ? { games: others, ratio: median(others.map((g) => g.total)) / clearOnly,
                                  pairs: median(games.map((g, i) => g.total / others[i].total)) } : null;
  return { games, clears, game, clearOnly, ratio: game / clearOnly, stillDrawsNothing, restingFrames, other,
           load: loadAverage() };
}

// Counts every WebGL call the page makes, by name, once `window.vorlixGlCount` is an object
// (installed before the page's script runs; it costs a wrapper call per GL call, so it is never
// on while CPU is measured).
function countGlCalls() {
  for (const type of [window.WebGLRenderingContext, window.WebGL2RenderingContext]) {
    if (!type) continue;
    for (const name of Object.getOwnPropertyNames(type.prototype)) {
      const descriptor = Object.getOwnPropertyDescriptor(type.prototype, name);
      if (typeof descriptor.value !== "function" || name === "constructor") continue;
      const call = descriptor.value;
      type.prototype[name] = function (...args) {
        const counts = window.vorlixGlCount;
        if (counts) counts[name] = (counts[name] || 0) + 1;
        return call.apply(this, args);
      };
    }
  }
}

// The GL calls of a drawn frame resting on level 1 (its specks drifting): each call's count
// over `seconds`, divided by the frames the game drew meanwhile.
async function restGlCalls(browser, options, url, seconds = 3) {
  const context = await browser.newContext(options);
  try {
    await context.addInitScript(countGlCalls);
    const page = await context.newPage();
    await page.goto(url);
    await waitIn(page, "the game for the GL count", () => window.vorlix && window.vorlix.frames > 2);
    await gameSeconds(page, 3);
    await clickAccept(page);
    await waitIn(page, "level 1", () => window.vorlix.state().level === 1);
    await gameSeconds(page, 4);
    const drawn = (d) => d.partialFrames + d.fullFrames;
    const before = await page.evaluate(() => { window.vorlixGlCount = {}; return window.vorlix.state().drawing; });
    await page.waitForTimeout(seconds * 1000);
    const { counts, after } = await page.evaluate(() => {
      const taken = window.vorlixGlCount;
      window.vorlixGlCount = null;
      return { counts: taken, after: window.vorlix.state().drawing };
    });
    const frames = drawn(after) - drawn(before);
    const perFrame = {};
    for (const name of Object.keys(counts).sort()) perFrame[name] = counts[name] / Math.max(1, frames);
    return { frames, perFrame, total: Object.values(counts).reduce((s, n) => s + n, 0) / Math.max(1, frames) };
  } finally {
    await context.close();
  }
}

function percent(share) {
  return (100 * share).toFixed(0) + " %";
}

// The figures as lines of text.
function describe({ files, transfer, firstFrames, rest, glCalls }) {
  const lines = [];
  if (files) {
    const total = files.reduce((s, f) => s + f.gzip, 0);
    lines.push("first load, gzip: " + files.map((f) => `${f.name} ${(f.gzip / 1000).toFixed(1)} kB`).join(", ") +
               `; total ${(total / 1e6).toFixed(3)} MB (target < ${TARGET_FIRST_LOAD_BYTES / 1e6} MB)` +
               (transfer ? `; the browser received ${(transfer / 1e6).toFixed(3)} MB` : ""));
  }
  if (firstFrames) {
    lines.push(`first frame at ${THROTTLE.downBitsPerSecond / 1e6} Mbit/s with ${THROTTLE.latencyMs} ms latency: ` +
               `median ${firstFrames.median.toFixed(0)} ms of ${firstFrames.times.length} fresh visits ` +
               `(${firstFrames.times.map((t) => t.toFixed(0)).join(", ")}; target < ${TARGET_FIRST_FRAME_MS} ms)`);
  }
  if (firstFrames && firstFrames.steps) {
    lines.push("first frame's steps, medians: " +
               firstFrames.steps.map(([step, at]) => `${step} ${at.toFixed(0)} ms`).join(", ") +
               ` (data: the game's script and data package are in; storage: the saved folder is open; main: the game ` +
               "starts)");
  }
  if (firstFrames && firstFrames.other) {
    lines.push(`side by side, the other build's first frame: median ${firstFrames.other.median.toFixed(0)} ms ` +
               `(${firstFrames.other.times.map((t) => t.toFixed(0)).join(", ")}); this build's over the other's, ` +
               `median of the pairs: ${firstFrames.ratio.toFixed(3)}`);
  }
  if (rest) {
    const each = (costs) => costs.map((c) => `${percent(c.total)} (renderer ${percent(c.renderer)}, GPU ${percent(c.gpu)})`)
      .join(", ");
    lines.push(`at rest on level 1: ${each(rest.games)}; clear-only page: ${each(rest.clears)}; ratio of the medians ` +
               `${rest.ratio.toFixed(2)} (target <= ${TARGET_REST_RATIO}); the game drew ` +
               `${rest.restingFrames.drawn.toFixed(1)} frames/s, ` +
               `${(100 * rest.restingFrames.pixels / rest.restingFrames.canvas).toFixed(0)} % of the canvas a second; ` +
               `load average ${rest.load}`);
    if (rest.other) {
      lines.push(`side by side, the other build at rest on level 1: ${each(rest.other.games)}; its ratio to the ` +
                 `clear-only page ${rest.other.ratio.toFixed(2)}; this build's cost over the other's, median of the ` +
                 `rounds: ${rest.other.pairs.toFixed(2)}`);
    }
  }
  if (glCalls) {
    lines.push(`GL calls per drawn frame at rest on level 1 (${glCalls.frames} frames): ${glCalls.total.toFixed(1)}: ` +
               Object.entries(glCalls.perFrame).map(([name, n]) => `${name} ${n.toFixed(1)}`).join(", "));
  }
  return lines;
}

module.exports = {
  THROTTLE, TARGET_FIRST_FRAME_MS, TARGET_FIRST_LOAD_BYTES, TARGET_REST_RATIO,
  firstLoadFiles, throttledFirstFrames, restCost, restGlCalls, describe, loadAverage,
};

async function main() {
  const { chromium } = require("playwright-core");
  const option = (name, fallback) => {
    const at = process.argv.indexOf(name);
    return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
  };
  const webDir = path.resolve(option("--web", path.join(__dirname, "..", "..", "build", "web")));
  const runs = Number(option("--runs", "5"));
  const rests = Number(option("--rests", "3"));
  const vsDir = option("--vs", "");
  const servers = [];
  const serve = (dir) => {
    const server = spawn("python3", [path.join(__dirname, "serve.py"), dir], { stdio: ["ignore", "pipe", "inherit"] });
    servers.push(server);
    return new Promise((resolve) => server.stdout.once("data", (chunk) => resolve(chunk.toString().trim())));
  };
  const url = await serve(webDir);
  const otherUrl = vsDir ? await serve(path.resolve(vsDir)) : null;
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync", "--autoplay-policy=user-gesture-required"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await chromium.launch({
    executablePath: process.env.VORLIX_CHROMIUM || "/usr/bin/chromium", headless: true, args,
  });
  const desktop = { viewport: { width: 540, height: 960 }, deviceScaleFactor: 1, hasTouch: true, locale: "en-US" };
  try {
    const files = firstLoadFiles(webDir);
    const firstFrames = runs <= 0 ? null : otherUrl ? await sideBySideFirstFrames(browser, desktop, url, otherUrl, runs)
      : await throttledFirstFrames(browser, desktop, url, runs);
    const rest = rests > 0 ? await restCost(browser, desktop, url, rests, otherUrl) : null;
    const glCalls = process.argv.includes("--gl-calls") ? await restGlCalls(browser, desktop, url) : null;
    console.log(`figures for ${webDir} (load average ${loadAverage()}):`);
    for (const line of describe({ files, transfer: firstFrames && firstFrames.transfer, firstFrames, rest, glCalls })) {
      console.log("  " + line);
    }
  } finally {
    await browser.close();
    for (const server of servers) server.kill();
  }
}

if (require.main === module) {
  main().catch((error) => {
    console.error("FAIL " + error.message);
    process.exit(1);
  });
}
