#!/usr/bin/env node
// The page against the online server, in Debian's chromium: the page's own config.json (in its
// data folder) names the server; the page signs in with a device key it makes and keeps in
// IndexedDB, wins level 1 with a drag, and the server holds the proven score. The page's remote
// configuration is the server's: it holds the value `vorlix-server config set` put there
// (--greeting), kept with its ETag, and after a reload the page asks with If-None-Match and
// gets 304. A reload keeps the account; a second browser, in German, opened with ?link=CODE
// (the player agreeing to the question in German) joins it and picks up the first one's
// progress. A third plays through a proxy that first never answers (the sign-in and the remote configuration give up after 10 s while
// the game plays on, on its defaults; the win waits), then cuts every connection (status 0),
// then answers the proof once with 429 and Retry-After (the page waits as told) and the
// remote configuration with 503.
//
//   node tests/online/page.test.js --server URL [--greeting TEXT] [--web build/web]
//        [--page-port PORT]
//
// The server must allow the page's origin (http://127.0.0.1:PORT) with --cors-origin. Prints
// one line per step; exits 1 on the first failure.
"use strict";

const fs = require("fs");
const http = require("http");
const path = require("path");
const web = require("../web/play.test.js");
const { chromium } = require(require.resolve("playwright-core", { paths: [path.join(__dirname, "..", "web")] }));

const { fail, check, driver } = web;

function option(name, fallback) {
  const at = process.argv.indexOf(name);
  return at >= 0 && at + 1 < process.argv.length ? process.argv[at + 1] : fallback;
}

const servicesUrl = option("--server", "").replace(/\/+$/, "");
const pagePort = Number(option("--page-port", "0"));
const greeting = option("--greeting", "");
const KEPT = "/data/remote-config.kept.json";

// The server as a test client of its own sees it, with the device key the page made.
async function api(method, route, body, token) {
  const headers = { "Content-Type": "application/json" };
  if (token) headers.Authorization = "Bearer " + token;
  const response = await fetch(servicesUrl + route, {
    method, headers, body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await response.text();
  return { status: response.status, body: text ? JSON.parse(text) : null };
}

// A page of the game in `context`, past a first visit that wrote the data folder's
// config.json naming the server (what a player's own file does on a desktop), then opened at
// `address`.
async function openOnline(context, url, address, errors, lines, server = servicesUrl) {
  const page = await context.newPage();
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("console", (message) => lines.push(message.text()));
  const g = driver(page);
  await page.goto(url);
  await g.started("the page's first visit");
  await page.evaluate((config) => {
    FS.writeFile("/data/config.json", config);
    Module.vorlixSync();
  }, JSON.stringify({ servicesUrl: server }));
  await g.settled();
  await page.goto(address);
  await g.started("the page with its config.json");
  return g;
}

// The server's count of answers to GET /v1/config with `status`.
async function configAnswers(status) {
  const metrics = await (await fetch(servicesUrl + "/metrics")).text();
  const series = `vorlix_http_requests_total{route="GET /v1/config",status="${status}"} `;
  const at = metrics.indexOf(series);
  return at < 0 ? 0 : parseInt(metrics.slice(at + series.length), 10);
}

// What the page keeps of its remote configuration; null for nothing.
const keptConfig = (g) => g.page.evaluate((file) => {
  try {
    return JSON.parse(new TextDecoder().decode(FS.readFile(file)));
  } catch (error) {
    return null;
  }
}, KEPT);

// The page's log lines from `from` on that match `pattern`, once there are any (or after
// `timeout` ms, none).
async function logged(lines, from, pattern, timeout = 20000) {
  const end = Date.now() + timeout;
  for (;;) {
    const found = lines.slice(from).filter((line) => pattern.test(line));
    if (found.length > 0 || Date.now() > end) return found;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

// In front of the server: forwards everything, unless `hang` (requests never answered),
// `down` (connections cut), `tooMany` (the next proofs answered 429, Retry-After 2, with the
// CORS headers a browser needs to read them) or `configStatus` (the remote configuration
// answered with that status). What came in is kept.
function proxy() {
  const target = new URL(servicesUrl);
  const state = { hang: false, down: false, tooMany: 0, configStatus: 0, seen: [] };
  const server = http.createServer((request, response) => {
    if (state.hang) return undefined;
    if (state.down) return request.socket.destroy();
    state.seen.push({ method: request.method, url: request.url, headers: request.headers });
    const cors = { "Access-Control-Allow-Origin": request.headers.origin || "*" };
    if (state.tooMany > 0 && request.method === "POST" && request.url === "/v1/proofs") {
      --state.tooMany;
      response.writeHead(429, { "Content-Type": "application/json", "Retry-After": "2", ...cors,
        "Access-Control-Expose-Headers": "Retry-After" });
      return response.end('{"error":"rate_limited"}');
    }
    if (state.configStatus && request.method === "GET" && request.url === "/v1/config") {
      response.writeHead(state.configStatus, { "Content-Type": "application/json", ...cors });
      return response.end('{"error":"unavailable"}');
    }
    const onward = http.request({ host: target.hostname, port: target.port, method: request.method,
                                  path: request.url, headers: request.headers }, (answer) => {
      response.writeHead(answer.statusCode, answer.headers);
      answer.pipe(response);
    });
    onward.on("error", () => request.socket.destroy());
    request.pipe(onward);
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () =>
    resolve({ state, server, url: "http://127.0.0.1:" + server.address().port })));
}

const signedIn = (g, what) => g.waitFor(what, () => {
  const online = window.vorlix.state().services.online;
  return online && online.account !== null;
});

async function main() {
  if (!servicesUrl) fail("--server URL is missing");
  if (!fs.existsSync(path.join(web.webDir, "index.wasm"))) fail(`${web.webDir}/index.wasm is missing (run scripts/web)`);
  const { server, url } = await web.serve(pagePort);
  const args = ["--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
    "--disable-component-update", "--disable-sync"];
  if (process.getuid && process.getuid() === 0) args.push("--no-sandbox");
  const browser = await chromium.launch({
    executablePath: process.env.VORLIX_CHROMIUM || "/usr/bin/chromium", headless: true, args,
  });
  const desktop = { viewport: { width: web.WIDTH, height: web.HEIGHT }, deviceScaleFactor: 1, hasTouch: true, locale: "en-US" };
  const errors = [];
  const lines = [];
  try {
    // The first device: signs in on the consent screen's answer and proves level 1.
    const one = await browser.newContext(desktop);
    const g = await openOnline(one, url, url, errors, lines);
    let s = await g.state();
    check(s.services.online && s.services.online.url === servicesUrl,
          "the data folder's servicesUrl gives the page the online services");
    await g.acceptAndWinLevel1();
    await signedIn(g, "the sign-in");
    await g.waitFor("the proof to reach the server", () => {
      const online = window.vorlix.state().services.online;
      return online.pendingProofs === 0 && online.rank !== null;
    });
    s = await g.state();
    const account = s.services.online.account;
    check(s.services.signedIn === true && Number.isInteger(account),
          `the page signed in (account ${account}) and its proof went up`);

    // The remote configuration: the server's, since the data folder names it, kept with its tag.
    const configUrl = servicesUrl + "/v1/config";
    const fetched = await logged(lines, 0, /Remote configuration: fetched \d+ values from /);
    const kept = await keptConfig(g);
    check(fetched.length === 1 && fetched[0].includes(configUrl) && kept && kept.address === configUrl &&
          kept.etag && JSON.parse(kept.body).greeting === greeting && s.services.fetches >= 1,
          `the page's remote configuration is the server's, with the value config set put there (${fetched[0]})`);

    const key = await g.page.evaluate(() => {
      const file = "/data/online/device-key";
      return { text: new TextDecoder().decode(FS.readFile(file)).trim(), mode: FS.stat(file).mode & 0o777 };
    });
    check(/^[A-Za-z0-9_-]{43}$/.test(key.text) && key.mode === 0o600,
          "the device key is 256 random bits in the data folder, mode 0600");
    const session = await api("POST", "/v1/auth/device", { deviceKey: key.text });
    check(session.status === 200 && session.body.accountId === account, "the server knows the page's key as its account");
    const me = await api("GET", "/v1/accounts/me", undefined, session.body.token);
    check(me.status === 200 && me.body.score === 1,
          "the server's leaderboard holds the page's proven score: " + JSON.stringify(me.body));

    // The key lives in IndexedDB with the rest of the data folder: a reload is the same player.
    await g.settled();
    const wholeBefore = await configAnswers(200);
    let from = lines.length;
    await g.reload();
    await g.started("the page after a reload");
    await signedIn(g, "the sign-in after the reload");
    s = await g.state();
    check(s.services.online.account === account, "after a reload the page signs in to the same account");
    const unchanged = await logged(lines, from, /is unchanged; the kept document stands/);
    const refetched = await logged(lines, from, /Remote configuration: fetched \d+ values from /);
    check(unchanged.length === 1 && refetched.length === 1 && (await configAnswers(304)) === 1 &&
          (await configAnswers(200)) === wholeBefore && (await keptConfig(g)).etag === kept.etag,
          "the second visit asks with If-None-Match, gets 304 and takes the kept document");

    // The second device: a code from the first one's account, in the address.
    const link = await api("POST", "/v1/link", {}, session.body.token);
    if (link.status !== 201) fail("no link code: " + JSON.stringify(link.body));
    const code = link.body.code;
    // It speaks German: the question comes from the label tables, in the player's language.
    const two = await browser.newContext({ ...desktop, locale: "de-DE" });
    const asked = [];
    two.on("page", (p) => p.on("dialog", (dialog) => { asked.push(dialog.message()); dialog.accept(); }));
    const h = await openOnline(two, url, url + "?link=" + code, errors, lines);
    const german = fs.readFileSync(path.join(__dirname, "..", "..", "assets", "Labels", "de.txt"), "utf8")
      .split("\n").find((line) => line.startsWith("LINK_JOIN_QUESTION,"));
    const question = german.slice(german.indexOf(",") + 1).replace(/"/g, "").replace("{code}", code);
    check(asked.length === 1 && asked[0] === question,
          "the page asks, in the player's language, before it joins the code's account: " + JSON.stringify(asked));
    check(!h.page.url().includes(code), "the code is taken out of the page's address");
    await h.clickNamed("AcceptButton");
    await signedIn(h, "the linked device's sign-in");
    await h.waitFor("the first device's progress", () => window.vorlix.state().prefs.savedLevel >= 2);
    s = await h.state();
    const otherKey = await h.page.evaluate(() => new TextDecoder().decode(FS.readFile("/data/online/device-key")).trim());
    check(s.services.online.account === account && otherKey !== key.text,
          "the linked device has a key of its own, the same account and the first one's progress");

    // The third device: a server that never answers, one out of reach, then a busy one.
    const relay = await proxy();
    relay.state.hang = true;
    const three = await browser.newContext(desktop);
    const k = await openOnline(three, url, url, errors, lines, relay.url);
    const configFailed = /Remote configuration: the fetch from .* failed \((.*)\); the current values stay/;
    from = lines.length;
    await k.clickNamed("AcceptButton");
    const framesAsked = (await k.page.evaluate(() => window.vorlix.frames));
    await k.waitFor("the sign-in alert", () => window.vorlix.state().dialog !== null, 30000);
    const framesWaited = (await k.page.evaluate(() => window.vorlix.frames)) - framesAsked;
    check(lines.slice(from).some((line) => /sign-in at .* failed: the server cannot be reached \(no answer within 10 s\)/.test(line)) &&
          framesWaited > 100,
          `a sign-in that hears nothing back gives up after 10 s, the game drawing meanwhile (${framesWaited} frames)`);
    const silent = await logged(lines, from, configFailed);
    const framesSilent = (await k.page.evaluate(() => window.vorlix.frames)) - framesAsked;
    check(silent.length === 1 && silent[0].includes("no answer within 10 s") && framesSilent > 100 &&
          (await keptConfig(k)) === null,
          `a remote configuration that hears nothing back gives up after 10 s with one line, the game ` +
          `drawing meanwhile (${framesSilent} frames) on its defaults`);
    const alert = (await k.state()).dialog;
    await k.page.keyboard.press("Enter");
    await k.waitFor("the alert to close", () => window.vorlix.state().dialog === null);
    await k.gameSeconds(2);
    await k.drag(0, -1);
    await k.waitFor("the win of level 1 offline", () => window.vorlix.state().hud.winState === true);
    await k.gameSeconds(1);
    s = await k.state();
    check(s.services.signedIn === false && s.services.online.pendingProofs === 1,
          `with the server out of reach the sign-in fails ("${alert.title}") and the win waits in the data folder`);
    relay.state.hang = false;
    relay.state.down = true;
    from = lines.length;
    await k.settled();
    await k.reload();
    await k.started("the third page with the server out of reach");
    await k.waitFor("the sign-in alert", () => window.vorlix.state().dialog !== null);
    check(lines.slice(from).some((line) => /sign-in at .* failed: the server cannot be reached \(Failed to fetch\)/.test(line)),
          "a server out of reach fails the sign-in at once (status 0)");
    const cut = await logged(lines, from, configFailed);
    check(cut.length === 1 && cut[0].includes("(Failed to fetch)"),
          "a remote configuration out of reach fails at once, with one line");
    relay.state.down = false;
    relay.state.tooMany = 1;
    relay.state.configStatus = 503;
    const busyFrom = lines.length;
    await k.reload();
    await k.started("the third page after a reload");
    await signedIn(k, "the third device's sign-in");
    await k.waitFor("the proof after the server's 429", () => window.vorlix.state().services.online.pendingProofs === 0, 30000);
    const waited = lines.slice(busyFrom).find((line) => /proof of level 1 waits/.test(line));
    check(waited && /waits 2(\.0*)? s/.test(waited) && relay.state.tooMany === 0,
          "a 429 makes the proof wait as long as its Retry-After says, then it goes up" + (waited ? ` (${waited.trim()})` : ""));
    const refused = await logged(lines, busyFrom, configFailed);
    check(refused.length === 1 && refused[0].includes("(HTTP status 503)") && (await keptConfig(k)) === null,
          "a remote configuration answered 503 fails with one line, and the game plays on its defaults");
    // The remote configuration is public: it goes without the token.
    const signedRoutes = relay.state.seen.filter((r) => r.method !== "OPTIONS" && !r.url.startsWith("/v1/auth/") &&
                                                        r.url !== "/v1/config");
    const configAsks = relay.state.seen.filter((r) => r.url === "/v1/config");
    check(configAsks.length > 0 && configAsks.every((r) => !r.headers.authorization && !r.headers.cookie && !r.headers.referer),
          `the remote configuration is asked for with no token, cookie or referrer (${configAsks.length})`);
    check(signedRoutes.length > 0 && signedRoutes.every((r) => /^Bearer \S+$/.test(r.headers.authorization || "") &&
                                                          !r.headers.cookie && !r.headers.referer),
          `the token goes in the Authorization header of every request past the sign-in (${signedRoutes.length}), ` +
          "with no cookie or referrer");
    relay.server.close();

    check(!lines.some((line) => line.includes(key.text) || line.includes(otherKey)),
          "no device key in the page's log");
    check(errors.length === 0, "no script errors on the pages" + (errors.length ? ": " + errors.join("; ") : ""));
  } finally {
    await browser.close();
    await web.stopServer(server);
  }
}

main().then(() => console.log("page online test passed"), (error) => {
  console.error("FAIL " + error.message);
  process.exit(1);
});
