// The APK's request handling and shell, taken from its dex, in front of Debian's Chromium:
// the page loads from https://appassets.androidplatform.net (that name mapped to the
// harness on 127.0.0.1, its throwaway certificate trusted by its key's hash for this browser
// only), the wasm comes as application/wasm, the service worker takes the page over, and the
// shell's back key, pause and resume reach the game. What the shell does to its WebView is
// carried out in the page here; what the page posts to the shell is carried back.
//
//   ANDROID_APK=build/android/match3.apk ANDROID_HARNESS_CP=... node --test tests/android
// (ANDROID_SCREENSHOT=FILE.png keeps a picture of the Menu as the shell served it.)
"use strict";
const { test } = require("node:test");
const assert = require("node:assert");
const { spawn, execFileSync } = require("child_process");
const crypto = require("crypto");
const fs = require("fs");
const os = require("os");
const path = require("path");
const readline = require("readline");
const web = require("../web/support.js");
const puppeteer = require("../web/node_modules/puppeteer-core");

const ORIGIN = "https://appassets.androidplatform.net";
const LEADERBOARD = "https://scores.example.net";

// The harness: the shell's classes from the dex behind an HTTPS server of its own.
async function startHarness(dir) {
  const password = crypto.randomBytes(12).toString("hex");
  const store = path.join(dir, "tls.p12");
  execFileSync("keytool", ["-genkeypair", "-storetype", "PKCS12", "-keystore", store, "-storepass", password,
    "-alias", "site", "-keyalg", "EC", "-groupname", "secp256r1", "-validity", "2",
    "-dname", "CN=appassets.androidplatform.net", "-ext", "SAN=dns:appassets.androidplatform.net,dns:scores.example.net"], { stdio: "ignore" });
  const child = spawn("java", ["-cp", process.env.ANDROID_HARNESS_CP, "ShellHarness", process.env.ANDROID_APK, store, password, LEADERBOARD],
                      { stdio: ["pipe", "pipe", "inherit"] });
  const harness = { child, lines: [], waiters: [], send: (line) => child.stdin.write(line + "\n") };
  readline.createInterface({ input: child.stdout }).on("line", (line) => {
    harness.lines.push(line);
    for (const waiter of harness.waiters.slice()) waiter(line);
  });
  harness.next = (test, what, timeout = 15000) => new Promise((resolve, reject) => {
    const found = harness.lines.find(test);
    if (found) return resolve(found);
    const timer = setTimeout(() => reject(new Error("waited in vain for " + what + "; harness said:\n" + harness.lines.slice(-30).join("\n"))), timeout);
    const waiter = (line) => {
      if (!test(line)) return;
      clearTimeout(timer);
      harness.waiters.splice(harness.waiters.indexOf(waiter), 1);
      resolve(line);
    };
    harness.waiters.push(waiter);
  });
  const ready = await harness.next((line) => line.startsWith("ready "), "the harness to listen");
  [, harness.port, harness.pin] = ready.split(" ");
  harness.state = async () => {
    harness.lines = harness.lines.filter((line) => !line.startsWith("state "));
    harness.send("state");
    const line = await harness.next((l) => l.startsWith("state "), "the shell's state");
    return { screenOn: line.includes("screenOn=true"), finished: line.includes("finished=true") };
  };
  return harness;
}

// What the shell asks of its WebView, done in the page.
function bridge(harness, page) {
  const pending = [];
  harness.waiters.push((line) => {
    if (!line.startsWith("framework ")) return;
    const event = line.slice("framework ".length);
    if (event.startsWith("WebView.postWebMessage match3-shell to " + ORIGIN + " handing the page's end")) {
      pending.push(page.evaluate(() => {
        const channel = new MessageChannel();
        window.shellPort = channel.port1;
        channel.port1.onmessage = (message) => window.toShell(String(message.data));
        window.postMessage("match3-shell", location.origin, [channel.port2]);
      }));
    } else if (/^WebMessagePort\.postMessage shell\d+ /.test(event)) {
      const text = event.replace(/^WebMessagePort\.postMessage shell\d+ /, "");
      pending.push(page.evaluate((t) => window.shellPort.postMessage(t), text));
    } else if (event === "WebView.goBack") {
      pending.push(page.evaluate(() => history.back()));
    }
  });
  return () => Promise.all(pending);
}

async function screen(harness, want, what) {
  for (let tries = 0; tries < 100; ++tries) {
    const s = await harness.state();
    if (want(s)) return s;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error("waited in vain for " + what);
}

test("the APK's shell serves the game to Chromium, and its back key and pause reach the game", { timeout: 180000 }, async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "match3-android-"));
  const harness = await startHarness(dir);
  // The page is the tab's first entry, as it is the WebView's: Chromium opens it at launch.
  const browser = await puppeteer.launch({
    executablePath: "/usr/bin/chromium", headless: true,
    args: ["--no-sandbox", "--disable-gpu", "--mute-audio", "--user-data-dir=" + path.join(dir, "profile"),
           "--host-resolver-rules=MAP appassets.androidplatform.net:443 127.0.0.1:" + harness.port +
             ", MAP scores.example.net:443 127.0.0.1:" + harness.port,
           "--ignore-certificate-errors-spki-list=" + harness.pin, ORIGIN + "/"],
  });
  try {
    const game = (await browser.pages())[0];
    await game.emulate({ viewport: web.phone, userAgent: "Mozilla/5.0 (Linux; Android 10; wv) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120 Mobile Safari/537.36" });
    await game.exposeFunction("toShell", (text) => harness.send("page " + text));
    const settled = bridge(harness, game);
    await game.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
    assert.strictEqual(await game.evaluate(() => history.length), 2, "the page's own entry and the one it keeps on top");

    // The WebView tells the shell the page has loaded, and how far back it can go.
    harness.send("history " + (await game.evaluate(() => history.length)));
    harness.send("loaded " + ORIGIN + "/");
    await harness.next((l) => l.startsWith("framework WebView.postWebMessage match3-shell"), "the shell to hand the page its port");

    assert.ok(harness.lines.some((l) => l === "request page GET " + ORIGIN + "/ 200 text/html"), "the page came from the shell");
    assert.ok(harness.lines.some((l) => l === "request page GET " + ORIGIN + "/index.wasm 200 application/wasm"),
              "the wasm came as application/wasm");
    assert.strictEqual(await game.evaluate(async () => (await fetch("/index.wasm")).headers.get("content-type")),
                       "application/wasm", "the browser was given the wasm's type");

    // The service worker, whose script and cache fill the worker's client answers, takes over.
    await game.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    assert.ok(harness.lines.some((l) => l.startsWith("request worker GET " + ORIGIN + "/sw.js 200 text/javascript")),
              "the worker's script came through the worker's client");
    assert.ok(harness.lines.some((l) => l.startsWith("request worker GET " + ORIGIN + "/index.wasm 200 application/wasm")),
              "the worker kept the wasm");

    // The leaderboard the build names takes the online board's requests, and the shell lets
    // them go to the network (which here is the harness again, answering 502).
    await game.waitForFunction((board) => Module.match3Host.leaderboard === board, {}, LEADERBOARD);
    await game.evaluate(() => Module.match3Network.fetch(0, "GET", "/v1/boards/all/top", "{}", ""));
    await harness.next((l) => l === "request page GET " + LEADERBOARD + "/v1/boards/all/top 502 network", "the board's request to go out");

    // Nothing outside the site, and no other method, from the page itself.
    const refusals = await game.evaluate(async () => {
      const status = async (url, init) => (await fetch(url, init)).status;
      return [await status("/%2e%2e/AndroidManifest.xml"), await status("/missing.js"), await status("/index.exe"),
              await status("/index.js", { method: "POST", body: "x" })];
    });
    assert.deepStrictEqual(refusals, [404, 404, 404, 405]);

    if (process.env.ANDROID_SCREENSHOT) await game.screenshot({ path: process.env.ANDROID_SCREENSHOT });

    // The Menu lets the screen go dark; a game keeps it on.
    assert.strictEqual((await web.state(game)).scene, "Menu");
    await screen(harness, (s) => !s.screenOn, "the screen free to go dark in the Menu");
    await web.startGame(game);
    await screen(harness, (s) => s.screenOn, "the screen kept on in a game");

    // The app to the background and back: the game loses its focus and gets it again.
    harness.send("pause");
    await web.until(game, (s) => s.focus === false, "the game to lose its focus");
    harness.send("resume");
    await web.until(game, (s) => s.focus === true, "the game to get its focus back");

    // The back key: a game goes to the Menu, and the Menu quits, which closes the app.
    harness.send("history " + (await game.evaluate(() => history.length)));
    harness.send("back");
    await web.until(game, (s) => s.scene === "Menu" && !s.fading, "the Menu after the back key");
    await screen(harness, (s) => !s.screenOn, "the screen free again in the Menu");
    harness.send("back");
    await screen(harness, (s) => s.finished, "the app to close after the Menu's back key");
    const out = harness.lines.filter((l) => / 502 network$/.test(l) && !l.includes(" " + LEADERBOARD + "/"));
    assert.deepStrictEqual(out, [], "nothing but the leaderboard's requests went to the network");
    await settled();
    if (process.env.ANDROID_TEST_LOG) console.log(harness.lines.filter((l) => !l.includes("AssetManager.open")).join("\n"));
  } finally {
    if (process.env.ANDROID_TEST_LOG) console.log(harness.lines.filter((l) => !l.includes("AssetManager.open")).slice(-25).join("\n"));
    await browser.close();
    harness.child.kill();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
