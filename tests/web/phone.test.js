// The web game as a phone player meets it: the first load, the deployable site, sound that
// starts without a stall, the back gesture, the install prompt's manifest.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const path = require("path");
const s = require("./support.js");

async function withBrowser(options, body) {
  const server = await s.serve(options);
  const browser = await s.launch();
  try {
    await body({ server, browser });
  } finally {
    await browser.close();
    server.close();
  }
}

test("the loading screen shows the game's name and the bytes fetched, never a bare canvas, until the first frame", () =>
  withBrowser({ trickle: 60 }, async ({ server, browser }) => {
    const page = await browser.newPage();
    await page.emulate({ viewport: s.phone, userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile" });
    // What the page shows, sampled every frame from the first script on.
    await page.evaluateOnNewDocument(() => {
      window.loadingSeen = [];
      const look = () => {
        const box = document.getElementById("loading"), canvas = document.getElementById("game");
        if (canvas) {
          const shown = getComputedStyle(canvas).visibility !== "hidden";
          const rect = canvas.getBoundingClientRect();
          window.loadingSeen.push({
            loading: !!box && box.textContent.includes("Match Three"),
            bar: box ? parseFloat(box.querySelector(".fill").style.width) || 0 : null,
            canvas: shown ? [Math.round(rect.width), Math.round(rect.height)] : null,
          });
        }
        if (!window.match3Ready || window.loadingSeen.length < 2) requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await page.goto(server.url, { waitUntil: "load" });
    await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 30000 });
    const seen = await page.evaluate(() => window.loadingSeen);
    const before = seen.filter((look) => look.canvas === null);
    assert.ok(before.length > 3 && before.every((look) => look.loading), "the loading screen until the game shows");
    const bars = before.map((look) => look.bar);
    assert.ok(bars.some((w) => w > 0 && w < 100), "the bar moves with the bytes: " + bars.join(" "));
    assert.deepStrictEqual([...bars].sort((a, b) => a - b), bars, "the bar never goes back");
    for (const look of seen.filter((look) => look.canvas))
      assert.deepStrictEqual(look.canvas, [s.phone.width, s.phone.height], "the canvas shows only at the page's size");
    assert.strictEqual(await page.$("#loading"), null, "the loading screen is gone once the game shows");
  }));

test("the site is served compressed as the build wrote it, with the program as application/wasm", () =>
  withBrowser({}, async ({ server, browser }) => {
    const page = await browser.newPage();
    const answers = new Map();
    page.on("response", (response) => answers.set(new URL(response.url()).pathname, response.headers()));
    await page.goto(server.url, { waitUntil: "load" });
    await page.waitForFunction(() => window.match3Ready === true, { timeout: 30000 });
    for (const file of ["/", "/index.js", "/index.wasm", "/index.data"]) {
      const headers = answers.get(file);
      assert.ok(headers, "fetched " + file);
      assert.strictEqual(headers["content-encoding"], "br", file);
      assert.match(headers.vary || "", /Accept-Encoding/i, file);
    }
    assert.strictEqual(answers.get("/index.wasm")["content-type"], "application/wasm");
  }));

test("the site folder holds the site alone, each file beside its brotli and gzip copies", () => {
  const listed = [];
  const walk = (dir) => {
    for (const entry of fs.readdirSync(dir, { withFileTypes: true })) {
      const full = path.join(dir, entry.name);
      if (entry.isDirectory()) walk(full); else listed.push(path.relative(s.root, full));
    }
  };
  walk(s.root);
  const site = listed.filter((file) => !/\.(br|gz)$/.test(file));
  const expected = ["index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest", "sw.js",
    "icons/icon-192.png", "icons/icon-512.png", "icons/maskable-512.png", "icons/apple-touch-icon.png"];
  for (const file of expected) assert.ok(site.includes(file), "the site has " + file);
  assert.deepStrictEqual(site.filter((file) => !expected.includes(file) && !file.startsWith("screenshots/")), [],
    "nothing of the build tree");
  for (const file of site.filter((f) => !f.endsWith(".png"))) {
    assert.ok(listed.includes(file + ".br") && listed.includes(file + ".gz"), "compressed copies of " + file);
    const raw = fs.readFileSync(path.join(s.root, file));
    assert.ok(require("zlib").brotliDecompressSync(fs.readFileSync(path.join(s.root, file + ".br"))).equals(raw), file + ".br");
    assert.ok(require("zlib").gunzipSync(fs.readFileSync(path.join(s.root, file + ".gz"))).equals(raw), file + ".gz");
  }
});

test("sound is made suspended at boot, resumed by the first touch, and asleep while both switches are off", () =>
  withBrowser({}, async ({ server, browser }) => {
    // The tests' browser would let a page play without a gesture: the page must not.
    const page = await s.open(browser, server.url);
    const audio = () => page.evaluate(() => Module.match3Audio.context && Module.match3Audio.context.state);
    await new Promise((r) => setTimeout(r, 300));
    assert.strictEqual(await audio(), "suspended", "made at boot, and waiting for a gesture");
    await s.until(page, (t) => t.scene === "Menu" && !t.fading, "the Menu");
    await s.tapControl(page, "MusicButton", (t) => t.music === "OFF", "the music switched off");
    await page.waitForFunction(() => Module.match3Audio.context.state === "running");
    await s.tapControl(page, "SoundButton", (t) => t.sfx === "OFF", "the sound switched off");
    await page.waitForFunction(() => Module.match3Audio.context.state === "suspended");
    await s.tapControl(page, "SoundButton", (t) => t.sfx === "ON", "the sound switched on");
    await page.waitForFunction(() => Module.match3Audio.context.state === "running");
  }));

test("reloads add no history entries, and the back gesture in the Menu leaves the page", () =>
  withBrowser({}, async ({ server, browser }) => {
    const before = server.url + "manifest.webmanifest";
    const page = await browser.newPage();
    await page.goto(before);
    await page.emulate({ viewport: s.phone, userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile" });
    await page.goto(server.url, { waitUntil: "load" });
    await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
    const length = await page.evaluate(() => history.length);
    for (let i = 0; i < 2; ++i) {
      await page.reload({ waitUntil: "load" });
      await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
    }
    assert.strictEqual(await page.evaluate(() => history.length), length, "a reload pushes nothing more");
    await s.startGame(page);
    await page.evaluate(() => history.back());
    await s.until(page, (t) => t.scene === "Menu" && !t.fading, "the Menu after one back gesture in a game");
    await page.evaluate(() => history.back());
    for (const start = Date.now(); page.url() !== before && Date.now() - start < 10000;) await new Promise((r) => setTimeout(r, 50));
    assert.strictEqual(page.url(), before, "one more back gesture in the Menu left the page");
  }));

test("the manifest names the app by an id and shows an install prompt its screenshots", () =>
  withBrowser({}, async ({ server, browser }) => {
    const page = await browser.newPage();
    await page.goto(server.url + "manifest.webmanifest");
    const manifest = JSON.parse(await page.evaluate(() => document.body.innerText));
    assert.strictEqual(manifest.id, "./");
    assert.ok(manifest.screenshots.length >= 1);
    for (const shot of manifest.screenshots) {
      const size = await page.evaluate(async (src) => {
        const image = new Image();
        image.src = src;
        await image.decode();
        return image.naturalWidth + "x" + image.naturalHeight;
      }, shot.src);
      assert.strictEqual(size, shot.sizes, shot.src);
    }
  }));
