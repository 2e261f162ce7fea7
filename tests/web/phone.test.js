// The web game as a phone player meets it: the first load, the deployable site, sound that
// starts without a stall, the back gesture, the install prompt's manifest.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const path = require("path");
const s = require("./support.js");

const { withBrowser } = s;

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

test("the page paints at 2 pixels a point at most and reuses the canvases of pictures let go", { timeout: 90000 }, () =>
  withBrowser({}, async ({ server, browser }) => {
    const page = await s.open(browser, server.url);
    const pixels = await page.evaluate(() => [document.getElementById("game").width, devicePixelRatio]);
    assert.deepStrictEqual(pixels, [s.phone.width * 2, 3]);
    // Games and Menus one after the other, on the virtual clock: art of many sizes comes
    // and goes (the pulsing play button, tiles growing in, the last seconds' numbers).
    await page.evaluate(() => window.match3Virtual(true));
    const counts = await page.evaluate(() => {
      const press = (name) => {
        const s = window.match3State(), at = s.controls[name];
        const x = (at[0] / s.screen[0]) * innerWidth, y = (1 - at[1] / s.screen[1]) * innerHeight;
        Module._match3_pointer(0, x, y);
        window.match3Step(2);
        Module._match3_pointer(2, x, y);
      };
      for (let round = 0; round < 3; ++round) {
        window.match3Step(90);
        press("PlayButton");
        window.match3Step(60 * 64);
        window.match3State().controls.MenuButton && press("MenuButton");
        window.match3Step(120);
      }
      return { made: Module.match3Canvas.made(), uploads: Module.match3Canvas.uploads() };
    });
    assert.ok(counts.uploads > 300, "pictures came and went: " + JSON.stringify(counts));
    // Without reuse every picture and every tint made a canvas of its own.
    assert.ok(counts.made < counts.uploads * 0.6, "pictures take canvases let go: " + JSON.stringify(counts));
  }));

// The text of each frame: its lines, their glyphs, the drawing calls they take, and the
// lines drawn glyph by glyph.
function textOfFrames(page, n) {
  return page.evaluate((n) => {
    const frames = [];
    for (let i = 0; i < n; ++i) {
      window.match3Step(1);
      frames.push(window.match3Figures().text);
    }
    return frames;
  }, n);
}

test("a line of text is drawn with one call once it has shown for a frame, in the Menu and in a game", { timeout: 60000 }, () =>
  withBrowser({}, async ({ server, browser }) => {
    const page = await s.open(browser, server.url);
    await page.evaluate(() => window.match3Virtual(true));
    await page.evaluate(() => window.match3Step(30));
    const menu = await textOfFrames(page, 10);
    for (const frame of menu) {
      assert.ok(frame.lines >= 5 && frame.glyphs >= 3 * frame.lines, "the Menu shows text: " + JSON.stringify(frame));
      assert.strictEqual(frame.byGlyph, 0, "every line of the Menu is whole: " + JSON.stringify(frame));
      assert.ok(frame.ops <= 2 * frame.lines, "a line and its shadow, a call each: " + JSON.stringify(frame));
    }
    await page.evaluate(() => {
      const s = window.match3State(), at = s.controls.PlayButton;
      const x = (at[0] / s.screen[0]) * innerWidth, y = (1 - at[1] / s.screen[1]) * innerHeight;
      Module._match3_pointer(0, x, y);
      window.match3Step(2);
      Module._match3_pointer(2, x, y);
      window.match3Step(120);
    });
    assert.strictEqual((await s.state(page)).scene, "Game");
    // A second of play at rest: the clock changes its line once a second.
    const game = await textOfFrames(page, 60);
    const sum = (key) => game.reduce((total, frame) => total + frame[key], 0);
    assert.ok(sum("ops") < sum("glyphs") / 2, "far fewer calls than glyphs: " + sum("ops") + " for " + sum("glyphs"));
    assert.ok(game.every((frame) => frame.byGlyph <= 1), "at most the line that changed this frame: " + JSON.stringify(game));
  }));

test("the change to a game spreads its art's painting over its first frames, and after the Menu has idled paints none", { timeout: 60000 }, () =>
  withBrowser({}, async ({ server, browser }) => {
    const page = await s.open(browser, server.url);
    await page.evaluate(() => window.match3Virtual(true));
    // Pictures of art painted in each of the Game scene's first 60 frames (its change in and
    // its first second; the timer bar's glow is painted anew as it shrinks, later).
    const intoAGame = () => page.evaluate(() => {
      const s = window.match3State(), at = s.controls.PlayButton;
      const x = (at[0] / s.screen[0]) * innerWidth, y = (1 - at[1] / s.screen[1]) * innerHeight;
      Module._match3_pointer(0, x, y);
      window.match3Step(2);
      Module._match3_pointer(2, x, y);
      const painted = [];
      for (let i = 0; i < 300 && painted.length < 60; ++i) {
        const before = window.match3Figures().artPainted;
        window.match3Step(1);
        if (window.match3State().scene === "Game") painted.push(window.match3Figures().artPainted - before);
      }
      return painted;
    });
    await page.evaluate(() => window.match3Step(120));
    const first = await intoAGame();
    assert.strictEqual(first.length, 60, "in the game");
    const all = first.reduce((a, b) => a + b, 0);
    assert.ok(all >= 8, "the game's art was new: " + first.join(" "));
    assert.ok(Math.max(...first) <= 2, "a picture or two a frame: " + first.join(" "));

    // Back in the Menu for longer than unused art is kept, then into a game again.
    await page.evaluate(() => {
      Module._match3_back(0);
      window.match3Step(600);
    });
    assert.strictEqual((await s.state(page)).scene, "Menu");
    const again = await intoAGame();
    assert.strictEqual(again.length, 60, "in the game again");
    assert.deepStrictEqual(again.filter((n) => n > 0), [], "the Menu's idle frames painted the game's art ahead");
  }));

// Each shown control's target in CSS pixels of the page: [left, top, right, bottom].
async function targets(page) {
  const t = await s.state(page);
  const view = await page.evaluate(() => [innerWidth, innerHeight]);
  const out = {};
  for (const [name, [l, b, r, top]] of Object.entries(t.hitAreas)) {
    out[name] = [(l / t.screen[0]) * view[0], (1 - top / t.screen[1]) * view[1], (r / t.screen[0]) * view[0], (1 - b / t.screen[1]) * view[1]];
  }
  return out;
}
function expectThumbSized(found, where) {
  const names = Object.keys(found);
  assert.ok(names.length > 0, where);
  for (const name of names) {
    const [l, t, r, b] = found[name];
    assert.ok(r - l >= 44 && b - t >= 44, where + ": " + name + " is " + (r - l).toFixed(0) + " x " + (b - t).toFixed(0) + " CSS px");
  }
  for (let i = 0; i < names.length; ++i)
    for (let j = i + 1; j < names.length; ++j) {
      const [a, c] = [found[names[i]], found[names[j]]];
      const overlap = Math.min(a[2], c[2]) - Math.max(a[0], c[0]) > 0.5 && Math.min(a[3], c[3]) - Math.max(a[1], c[1]) > 0.5;
      assert.ok(!overlap, where + ": " + names[i] + " and " + names[j] + " overlap");
    }
}

// Only the controls whose names start so: those of what stands over the scene.
const only = (found, prefix) => Object.fromEntries(Object.entries(found).filter(([name]) => name.startsWith(prefix)));

test("every control has a thumb's target, apart from the others, on a 320-point phone either way up; the play button's does not pulse", { timeout: 90000 }, () =>
  withBrowser({}, async ({ server, browser }) => {
    for (const viewport of [{ ...s.phone, width: 320, height: 568, deviceScaleFactor: 2 },
      { ...s.phone, width: 568, height: 320, deviceScaleFactor: 2, isLandscape: true }]) {
      const where = viewport.width + "x" + viewport.height + " ";
      const page = await browser.newPage();
      await page.emulate({ viewport, userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile" });
      await page.goto(server.url, { waitUntil: "load" });
      await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
      await s.until(page, (t) => t.scene === "Menu" && !t.fading && t.hitAreas.PlayButton, "the Menu");
      const first = await targets(page);
      expectThumbSized(first, where + "the Menu");
      await new Promise((r) => setTimeout(r, 700));
      assert.deepStrictEqual((await targets(page)).PlayButton, first.PlayButton, "the play button's target holds still while it pulses");
      await s.tapControl(page, "GetItemsButton", (t) => t.popup, "the item popup");
      const popup = await targets(page);
      expectThumbSized({ WatchAdButton: popup.WatchAdButton, PopupCloseButton: popup.PopupCloseButton }, where + "the item popup");
      // What the services put up later, over the scene: the rewarded ad, the leaderboard.
      await s.tapControl(page, "WatchAdButton", (t) => t.hitAreas.HouseAdSkipButton, "the rewarded ad");
      expectThumbSized(only(await targets(page), "HouseAd"), where + "the rewarded ad");
      await s.tapControl(page, "HouseAdSkipButton", (t) => !t.hitAreas.HouseAdSkipButton, "the ad skipped");
      if ((await s.state(page)).popup) await s.tapControl(page, "PopupCloseButton", (t) => !t.popup, "the popup closed");
      await s.tapControl(page, "MenuLeaderboardButton", (t) => t.leaderboard, "the leaderboard");
      expectThumbSized(only(await targets(page), "Leaderboard"), where + "the leaderboard");
      await s.tapControl(page, "LeaderboardCloseButton", (t) => !t.leaderboard, "the leaderboard closed");
      await s.startGame(page);
      expectThumbSized(await targets(page), where + "a game");
      await page.close();
    }
  }));

// Every control and the board lie inside the safe area (insets in CSS px) and above the
// banner, whose text clears the home indicator.
async function expectInsideTheSafeArea(page, insets, where) {
  const t = await s.state(page);
  const view = await page.evaluate(() => [innerWidth, innerHeight]);
  const cssX = (x) => (x / t.screen[0]) * view[0], cssY = (y) => (1 - y / t.screen[1]) * view[1];
  const bannerTop = cssY(t.banner[3]), bannerBottom = cssY(t.banner[1]);
  assert.ok(bannerBottom <= view[1] - insets.bottom + 0.5, where + ": the banner's text clears the home indicator (" + bannerBottom + ")");
  for (const [name, [l, b, r, top]] of Object.entries(t.hitAreas)) {
    if (name.startsWith("HouseAd")) continue;
    assert.ok(cssY(top) >= insets.top - 0.5, where + ": " + name + " clears the notch");
    assert.ok(cssX(l) >= insets.left - 0.5 && cssX(r) <= view[0] - insets.right + 0.5, where + ": " + name + " keeps inside the sides");
    assert.ok(cssY(b) <= bannerTop + 0.5, where + ": " + name + " lies above the banner");
  }
  if (t.boardRect) assert.ok(cssY(t.boardRect[1]) <= bannerTop + 0.5, where + ": the board lies above the banner");
}

async function openWithInsets(browser, url, viewport, insets) {
  const page = await browser.newPage();
  await page.emulate({ viewport, userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile" });
  const cdp = await page.createCDPSession();
  await cdp.send("Emulation.setSafeAreaInsetsOverride", { insets });
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
  await s.until(page, (t) => t.scene === "Menu" && !t.fading && t.banner, "the Menu with its banner");
  return page;
}

test("the layout keeps inside the notch's and the home indicator's insets, and nothing lies under the banner", () =>
  withBrowser({}, async ({ server, browser }) => {
    const insets = { top: 47, bottom: 34, left: 0, right: 0 };
    const page = await openWithInsets(browser, server.url, s.phone, insets);
    await expectInsideTheSafeArea(page, insets, "the Menu");
    await s.startGame(page);
    await expectInsideTheSafeArea(page, insets, "a game");
  }));

test("in landscape the head-up display stands beside the board, whose tiles are large", { timeout: 60000 }, () =>
  withBrowser({}, async ({ server, browser }) => {
    // A phone on its side, its notch to the left, and a tablet; the tall layout gave them
    // tiles of 28 and 52 CSS px.
    const shapes = [
      { viewport: { ...s.phone, width: 844, height: 390, isLandscape: true }, insets: { top: 0, bottom: 21, left: 47, right: 47 }, tile: 32 },
      { viewport: { width: 1024, height: 768, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true },
        insets: { top: 0, bottom: 0, left: 0, right: 0 }, tile: 64 },
    ];
    for (const { viewport, insets, tile } of shapes) {
      const where = viewport.width + "x" + viewport.height;
      const page = await openWithInsets(browser, server.url, viewport, insets);
      await expectInsideTheSafeArea(page, insets, where + " the Menu");
      expectThumbSized(await targets(page), where + " the Menu");
      await s.startGame(page);
      await expectInsideTheSafeArea(page, insets, where + " a game");
      const t = await s.state(page);
      const found = await targets(page);
      expectThumbSized(found, where + " a game");
      const view = await page.evaluate(() => [innerWidth, innerHeight]);
      const [l, b, r, top] = t.boardRect;
      const board = [(l / t.screen[0]) * view[0], (1 - top / t.screen[1]) * view[1], (r / t.screen[0]) * view[0], (1 - b / t.screen[1]) * view[1]];
      const edge = (board[2] - board[0]) / t.board[0].length;
      assert.ok(edge >= tile, where + ": tiles of " + edge.toFixed(1) + " CSS px");
      for (const [name, [cl, , cr]] of Object.entries(found))
        assert.ok(cr <= board[0] || cl >= board[2], where + ": " + name + " lies beside the board");
      await page.close();
    }
  }));

test("on a slow phone a fade lasts its 25 steps' time, and a game's clock is nearly whole when it first takes a swipe", { timeout: 90000 }, () =>
  withBrowser({}, async ({ server, browser }) => {
    const page = await s.open(browser, server.url);
    await s.until(page, (t) => t.scene === "Menu" && !t.fading, "the Menu");
    const cdp = await page.createCDPSession();
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 6 });
    // What every frame shows from here on: the scene, its fader, the game's clock.
    await page.evaluate(() => {
      window.fadeSeen = [];
      const look = () => {
        const t = window.match3State();
        window.fadeSeen.push({ at: performance.now(), scene: t.scene, fading: t.fading, clock: t.clockMs });
        requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await s.tapControl(page, "PlayButton", (t) => t.scene === "Game", "the Game scene");
    const rest = await s.until(page, (t) => t.scene === "Game" && !t.fading && t.playState === 1 && !t.busy && t.swap, "a game at rest", 30000);
    await s.swipe(page, rest.swap.from, rest.swap.to);
    await s.until(page, (t) => t.moves < 5, "the first swipe taken", 30000);
    const seen = await page.evaluate(() => window.fadeSeen);
    await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    const fadingIn = seen.filter((f) => f.scene === "Game" && f.fading);
    const open = seen.find((f) => f.scene === "Game" && !f.fading);
    assert.ok(fadingIn.length > 1 && open, "the game faded in: " + JSON.stringify(seen.slice(-5)));
    // The game's clock runs from the scene's start, under the fade: what it lost is the
    // fade-in's length, 25 steps of 0.02 s, stretched by a long frame or two at most (not
    // the seconds of a step to each slow frame), and never cut short.
    const seconds = (60000 - open.clock) / 1000;
    assert.ok(seconds >= 0.45 && seconds <= 1, "the fade-in took " + seconds.toFixed(2) + " s over " + fadingIn.length + " frames");
    assert.ok(open.clock >= 59000, "the clock read " + open.clock + " ms as the fade lifted and swipes were first taken");
  }));
