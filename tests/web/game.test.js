// The web game in Debian's Chromium with a phone's profile, checked through the state view
// that the page offers (window.match3State), never through its pixels, except that the
// first frame is looked at to see it is not blank.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert");
const s = require("./support.js");

async function withGame(body, serving = {}) {
  const server = await s.serve(serving);
  const browser = await s.launch();
  try {
    const page = await s.open(browser, server.url);
    await body({ server, browser, page });
  } finally {
    await browser.close();
    server.close();
  }
}

test("the page loads and its first frame is drawn", () => withGame(async ({ page }) => {
  const colours = await page.evaluate(() => {
    const canvas = document.getElementById("game");
    const pixels = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    const seen = new Set();
    for (let i = 0; i < pixels.length; i += 4 * 997) seen.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
    return { count: seen.size, width: canvas.width, height: canvas.height };
  });
  assert.deepStrictEqual([colours.width, colours.height], [390 * 2, 844 * 2], "the canvas has 2 pixels a point on a phone of 3");
  assert.ok(colours.count > 20, "a drawn frame has many colours, not " + colours.count);
  assert.strictEqual((await s.state(page)).scene, "Menu");
}));

test("a touch swipe swaps two tiles and starts a cascade; the back gesture goes to the Menu", () => withGame(async ({ page }) => {
  const before = await s.startGame(page);
  await s.swipe(page, before.swap.from, before.swap.to);
  const after = await s.until(page, (t) => t.moves === before.moves - 1, "the move to count");
  await s.until(page, (t) => t.score > before.score, "the cascade to score");
  assert.notDeepStrictEqual(after.board, before.board, "the board changed");

  await page.evaluate(() => history.back());
  await s.until(page, (t) => t.scene === "Menu", "the Menu after the back gesture");
}));

// The game's state as its first frame shows it, kept by a page as that frame is marked.
function keepTheFirstFramesState() {
  let firstFrameMs;
  window.Module = {
    get match3FirstFrameMs() { return firstFrameMs; },
    set match3FirstFrameMs(ms) {
      firstFrameMs = ms;
      if (ms !== undefined) window.firstFrameState = window.match3State();
    },
  };
}

test("the music switch, a spent heart and a best score survive a reload; the Menu's first frame shows the first two, " +
     "though the records were read while the program downloaded", { timeout: 120000 }, () => withGame(async ({ page }) => {
  await s.until(page, (t) => t.scene === "Menu" && t.music === "ON", "the Menu with music on");
  await s.tapControl(page, "MusicButton", (t) => t.music === "OFF", "the music switched off");
  const game = await s.startGame(page);
  await s.swipe(page, game.swap.from, game.swap.to);
  await s.until(page, (t) => t.score > 0, "a score");
  // The clock runs out after a minute; the best score is stored at game over.
  const over = await s.until(page, (t) => t.gameOver && t.bestScore > 0, "game over with a best score", 90000);
  await s.stored(page);
  // From the server, not the offline copy or the browser's cache, so that the program takes a while to come.
  await page.setBypassServiceWorker(true);
  await page.setCacheEnabled(false);
  await page.evaluateOnNewDocument(keepTheFirstFramesState);
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2);
  const [read, fetched] = await page.evaluate(() =>
    ["match3-folder-read", "match3-wasm-fetched"].map((name) => performance.getEntriesByName(name)[0].startTime));
  assert.ok(read < fetched, "the records were read before the program had come");
  const first = await page.evaluate(() => window.firstFrameState);
  assert.deepStrictEqual([first.scene, first.music, first.hearts], ["Menu", "OFF", 4], "the Menu's first frame shows them");
  const again = await s.until(page, (t) => t.scene === "Menu" && t.hearts !== null, "the Menu again");
  assert.strictEqual(again.music, "OFF");
  assert.strictEqual(again.hearts, 4);
  // The Game scene reads the best score as it starts.
  const next = await s.startGame(page);
  assert.strictEqual(next.bestScore, over.bestScore);
}, { trickle: 40 }));

test("hiding the page pauses the clock and stores the hearts", () => withGame(async ({ browser, server, page }) => {
  await s.startGame(page);
  const hide = (hidden) => page.evaluate((h) => {
    Object.defineProperty(document, "hidden", { value: h, configurable: true });
    Object.defineProperty(document, "visibilityState", { value: h ? "hidden" : "visible", configurable: true });
    document.dispatchEvent(new Event("visibilitychange"));
  }, hidden);
  await hide(true);
  const hidden = await s.state(page);
  assert.strictEqual(hidden.focus, false);
  await new Promise((r) => setTimeout(r, 1000));
  assert.strictEqual((await s.state(page)).clockMs, hidden.clockMs, "the clock stands still while hidden");
  await s.stored(page);
  await hide(false);
  await s.until(page, (t) => t.focus && t.clockMs < hidden.clockMs, "the clock running again");
  // Another tab of the same browser, taking the game over as after the hidden one was
  // discarded, finds them.
  const other = await s.openElsewhere(browser, server.url);
  await s.playHere(other);
  const there = await s.until(other, (t) => t.hearts !== null, "the hearts in another tab");
  assert.strictEqual(there.hearts, 4, "the heart the game took is still spent");
  assert.ok(other.logs.some((line) => /TimeDifference In Sec/.test(line)), "the quit time was stored and read");
  await other.close();
}));

test("rotating to landscape lays the screen out again", () => withGame(async ({ page }) => {
  const portrait = await s.state(page);
  assert.ok(portrait.screen[1] > portrait.screen[0]);
  await page.setViewport({ ...s.phone, width: 844, height: 390, isLandscape: true });
  const landscape = await s.until(page, (t) => t.screen[0] > t.screen[1], "a landscape screen");
  const canvas = await page.evaluate(() => [document.getElementById("game").width, document.getElementById("game").height]);
  assert.deepStrictEqual(canvas, [844 * 2, 390 * 2]);
  assert.ok(landscape.controls.PlayButton, "the Menu still shows its play control");
}));

test("after one visit the page loads with the network off", () => withGame(async ({ page, server }) => {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(async () => (await caches.keys()).some((k) => k.startsWith("match3-")) &&
    (await (await caches.open((await caches.keys()).find((k) => k.startsWith("match3-")))).keys()).length >= 9);
  server.close();
  server.closeAll();
  await page.setOfflineMode(true);
  await page.reload({ waitUntil: "load" });
  await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
  assert.strictEqual((await s.state(page)).scene, "Menu");
}));

test("a browser that refuses its storage says so once and the game plays in memory", async () => {
  const server = await s.serve();
  const browser = await s.launch();
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => Object.defineProperty(window, "indexedDB", { value: undefined }));
    await page.emulate({ viewport: s.phone, userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile" });
    page.logs = [];
    page.on("console", (message) => page.logs.push(message.text()));
    await page.goto(server.url, { waitUntil: "load" });
    await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
    const refusals = page.logs.filter((line) => /Storage: the browser keeps no records/.test(line));
    assert.strictEqual(refusals.length, 1, page.logs.join("\n"));
    const game = await s.startGame(page);
    assert.ok(game.swap, "the game plays");
  } finally {
    await browser.close();
    server.close();
  }
});

test("the Menu's exit stores everything and leaves a screen that starts the game again on a tap", () => withGame(async ({ browser, server, page }) => {
  await s.startGame(page);
  await page.evaluate(() => history.back());
  await s.until(page, (t) => t.scene === "Menu" && !t.fading, "the Menu");
  await s.tapControl(page, "ExitButton", (t) => t.quit, "the game to quit");
  await page.waitForFunction(() => getComputedStyle(document.getElementById("again")).display !== "none");
  await s.stored(page);
  const other = await s.open(browser, server.url);
  const there = await s.until(other, (t) => t.hearts !== null, "the hearts in a new tab");
  assert.strictEqual(there.hearts, 4);
  await other.close();
  await page.bringToFront();
  await page.touchscreen.tap(195, 400);
  await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
  assert.strictEqual((await s.state(page)).scene, "Menu");
}));
