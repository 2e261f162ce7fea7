// What the browser tests share: a static server for the site (build/web-site) on 127.0.0.1, and Debian's
// Chromium in a phone's profile (touch, 3 device pixels to a CSS pixel, a portrait screen).
"use strict";
const http = require("http");
const fs = require("fs");
const path = require("path");
const puppeteer = require("puppeteer-core");

const root = path.resolve(__dirname, "../../build/web-site");
const types = {
  ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm", ".data": "application/octet-stream",
  ".webmanifest": "application/manifest+json", ".png": "image/png",
};

// Serves the site (or `options.root`, which may be changed while it serves) as a static
// host would, sending a file's brotli or gzip copy made by the build to a browser that takes
// it; `served` counts the bytes put on the wire, by file (`firstServed` those of each file's
// first answer, before the service worker fetches its own copies). Each file is revalidated on every
// load unless `options.maxAge` lets browsers keep it that many seconds, as many hosts do.
// The types are those a host must send (the program as application/wasm, so that the browser
// compiles it as it arrives).
function serve(options = {}) {
  const served = new Map(), firstServed = new Map();
  const site = { root: options.root || root };
  const caching = options.maxAge ? "max-age=" + options.maxAge : "no-cache";
  const server = http.createServer((request, response) => {
    const base = site.root;
    let file = decodeURIComponent(new URL(request.url, "http://x").pathname);
    if (file.endsWith("/")) file += "index.html";
    const full = path.join(base, path.normalize(file));
    if (!full.startsWith(base) || !fs.existsSync(full) || fs.statSync(full).isDirectory()) {
      response.writeHead(404);
      response.end();
      return;
    }
    // Revalidated by a tag of the file's size and time.
    const stat = fs.statSync(full);
    const tag = '"' + stat.size.toString(16) + "-" + Math.floor(stat.mtimeMs).toString(16) + '"';
    if (request.headers["if-none-match"] === tag) {
      response.writeHead(304, { ETag: tag, "Cache-Control": caching });
      response.end();
      return;
    }
    const headers = { "Content-Type": types[path.extname(full)] || "application/octet-stream", "Cache-Control": caching, ETag: tag,
      Vary: "Accept-Encoding" };
    const accepted = request.headers["accept-encoding"] || "";
    let body = null;
    for (const [name, suffix] of [["br", ".br"], ["gzip", ".gz"]]) {
      if (body || !new RegExp("\\b" + name + "\\b").test(accepted) || !fs.existsSync(full + suffix)) continue;
      body = fs.readFileSync(full + suffix);
      headers["Content-Encoding"] = name;
    }
    if (!body) body = fs.readFileSync(full);
    served.set(file, (served.get(file) || 0) + body.length);
    if (!firstServed.has(file)) firstServed.set(file, body.length);
    headers["Content-Length"] = body.length;
    response.writeHead(200, headers);
    // `options.trickle` sends the program in pieces, a piece every so many milliseconds, as a
    // slow network would.
    if (!options.trickle || !file.endsWith(".wasm")) {
      response.end(body);
      return;
    }
    const piece = 32 * 1024;
    let at = 0;
    const next = () => {
      if (response.destroyed) return;
      response.write(body.subarray(at, at + piece));
      at += piece;
      if (at < body.length) setTimeout(next, options.trickle); else response.end();
    };
    next();
  });
  return new Promise((resolve) => server.listen(0, "127.0.0.1", () => {
    resolve({
      site, url: "http://127.0.0.1:" + server.address().port + "/", served, firstServed,
      close: () => server.close(), closeAll: () => server.closeAllConnections(),
    });
  }));
}

const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: false };

async function launch(userDataDir) {
  const args = ["--no-sandbox", "--disable-gpu", "--autoplay-policy=no-user-gesture-required", "--mute-audio"];
  if (userDataDir) args.push("--user-data-dir=" + userDataDir);
  return puppeteer.launch({ executablePath: "/usr/bin/chromium", headless: true, args });
}

async function open(browser, url) {
  const page = await browser.newPage();
  await page.emulate({
    viewport: phone,
    userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120 Mobile Safari/537.36",
  });
  page.logs = [];
  page.on("console", (message) => page.logs.push(message.text()));
  page.on("pageerror", (error) => page.logs.push("page error: " + error.message));
  await page.goto(url, { waitUntil: "load" });
  try {
    await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
  } catch (error) {
    throw new Error("the game did not start: " + error.message + "\n" + page.logs.join("\n"));
  }
  return page;
}

// A phone's page loaded over slow 4G (150 ms a request, 1.6 Mbit/s down, 0.75 up) with the CPU
// throttled `rate` times; `beforeLoad(cdp)` runs just before the page is asked for.
async function slowPage(server, browser, rate, beforeLoad) {
  const page = await browser.newPage();
  await page.emulate({ viewport: phone, userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile" });
  const cdp = await page.createCDPSession();
  await cdp.send("Network.enable");
  await cdp.send("Network.emulateNetworkConditions", { offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8 });
  await cdp.send("Emulation.setCPUThrottlingRate", { rate });
  if (beforeLoad) await beforeLoad(cdp);
  await page.goto(server.url, { waitUntil: "load", timeout: 60000 });
  return page;
}

const state = (page) => page.evaluate(() => window.match3State());
async function until(page, test, what, timeout = 15000) {
  const start = Date.now();
  for (;;) {
    const s = await state(page);
    if (test(s)) return s;
    if (Date.now() - start > timeout) throw new Error("waited in vain for " + what + "; state " + JSON.stringify(s));
    await new Promise((r) => setTimeout(r, 50));
  }
}

module.exports = { root, serve, launch, open, slowPage, state, until, phone };

// A point of the engine's screen (y up) in CSS pixels of the page.
async function cssPoint(page, point) {
  const s = await state(page);
  const view = await page.evaluate(() => [window.innerWidth, window.innerHeight]);
  return { x: (point[0] / s.screen[0]) * view[0], y: (1 - point[1] / s.screen[1]) * view[1] };
}
// A finger's tap lasts some frames.
async function tap(page, point) {
  const p = await cssPoint(page, point);
  await page.touchscreen.touchStart(p.x, p.y);
  await new Promise((r) => setTimeout(r, 80));
  await page.touchscreen.touchEnd();
}
// A finger drawn from one screen point to another over some frames.
async function swipe(page, fromPoint, toPoint) {
  const from = await cssPoint(page, fromPoint), to = await cssPoint(page, toPoint);
  const pause = () => new Promise((r) => setTimeout(r, 50));
  await page.touchscreen.touchStart(from.x, from.y);
  await pause();
  for (const t of [0.25, 0.5, 0.75, 1]) {
    await page.touchscreen.touchMove(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t);
    await pause();
  }
  await page.touchscreen.touchEnd();
}
module.exports.swipe = swipe;

// Taps the control until the state shows it took (a scene takes taps once it has faded in).
async function tapControl(page, name, took, what) {
  for (let tries = 0; ; ++tries) {
    const s = await until(page, (s) => !s.fading && s.controls && s.controls[name], "the control " + name);
    await tap(page, s.controls[name]);
    try {
      return await until(page, took, what, 1500);
    } catch (error) {
      if (tries >= 8) throw error;
    }
  }
}
// Into a game from the Menu, by its play control, once the board is dealt and at rest.
async function startGame(page) {
  await until(page, (s) => s.scene === "Menu" && !s.fading && s.controls.PlayButton, "the Menu");
  await tapControl(page, "PlayButton", (s) => s.scene === "Game", "the Game scene");
  return until(page, (s) => s.scene === "Game" && !s.fading && s.playState === 1 && !s.busy && s.swap, "a game at rest");
}
// Waits until the page has copied its records to the browser's storage.
async function stored(page) {
  await page.waitForFunction(() => !window.match3Figures().syncing, { timeout: 10000 });
}
// A tab opened while another holds the game: it says so and waits to be asked to play here.
async function openElsewhere(browser, url) {
  const page = await browser.newPage();
  await page.emulate({ viewport: phone, userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile" });
  page.logs = [];
  page.on("console", (message) => page.logs.push(message.text()));
  page.on("pageerror", (error) => page.logs.push("page error: " + error.message));
  await page.goto(url, { waitUntil: "load" });
  await elsewhereShown(page);
  return page;
}
// The page says the game is in another tab, and has not started (or has stopped) there.
async function elsewhereShown(page) {
  await page.waitForFunction(() => {
    const box = document.getElementById("elsewhere");
    return box && getComputedStyle(box).display !== "none" && /The game is open in another tab/.test(box.textContent);
  }, { timeout: 20000 });
}
async function playHere(page) {
  await page.click("#play-here");
  await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
}
module.exports.openElsewhere = openElsewhere;
module.exports.elsewhereShown = elsewhereShown;
module.exports.playHere = playHere;
module.exports.cssPoint = cssPoint;
module.exports.tap = tap;
module.exports.tapControl = tapControl;
module.exports.startGame = startGame;
module.exports.stored = stored;

// A test's own page server and browser, both closed however the test ends.
async function withBrowser(options, body) {
  const server = await serve(options);
  const browser = await launch();
  try {
    await body({ server, browser });
  } finally {
    await browser.close();
    server.close();
  }
}
module.exports.withBrowser = withBrowser;

// The leaderboard server (match3-server from the release build) on a free loopback port,
// serving the web build too, its records in a folder of its own; `close` stops it and
// removes the folder, and a test process that ends any other way takes it along. It replays
// every submit's record (match3-replayer, two of them) before the score counts, as in service,
// and the top entries keep their games; `{ replay: false }` takes scores unreplayed.
// `setClock(date)` sets the server's time (a Date, or null for the real time) through its
// clock file.
const { spawn } = require("child_process");
const os = require("os");
const serverBinary = path.resolve(__dirname, "../../build/release/match3-server");
function startServer(options = {}) {
  if (!fs.existsSync(serverBinary)) throw new Error("no " + serverBinary + ": build the release preset first (scripts/test)");
  const data = fs.mkdtempSync(path.join(os.tmpdir(), "match3-server-"));
  const clockFile = path.join(data, "clock");
  const replay = options.replay === false ? ["--replay", "off"] : ["--replay", "on", "--replayers", "2"];
  const child = spawn(serverBinary, ["--listen", "127.0.0.1:0", "--data", data, "--static", root, "--clock-file", clockFile].concat(replay),
    { stdio: ["ignore", "pipe", "pipe"] });
  const stop = () => { if (child.exitCode === null && child.signalCode === null) child.kill("SIGTERM"); };
  process.on("exit", stop);
  let output = "";
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { stop(); reject(new Error("match3-server did not start:\n" + output)); }, 15000);
    const hear = (chunk) => {
      output += chunk;
      const port = /listening on 127\.0\.0\.1:(\d+)/.exec(output);
      if (!port) return;
      clearTimeout(timer);
      resolve({
        url: "http://127.0.0.1:" + port[1] + "/",
        output: () => output,
        setClock: (date) => (date ? fs.writeFileSync(clockFile, String(date.getTime()) + "\n") : fs.rmSync(clockFile, { force: true })),
        close: () => new Promise((done) => {
          process.removeListener("exit", stop);
          const finish = () => { fs.rmSync(data, { recursive: true, force: true }); done(); };
          if (child.exitCode !== null || child.signalCode !== null) return finish();
          child.once("exit", finish);
          stop();
        }),
      });
    };
    child.stdout.on("data", hear);
    child.stderr.on("data", hear);
    child.once("exit", (code) => { clearTimeout(timer); reject(new Error("match3-server stopped (" + code + "):\n" + output)); });
  });
}
module.exports.startServer = startServer;
