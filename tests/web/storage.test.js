// The records in the browser's storage: one tab plays at a time, every commit of either store
// is copied, and a copy that fails does not stop the ones after it.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert");
const s = require("./support.js");

const { withBrowser } = s;

// The bytes the browser keeps for one of the game's files, or null.
const keptFile = (page, name) => page.evaluate((name) => new Promise((resolve, reject) => {
  const open = indexedDB.open("/data");
  open.onerror = () => reject(open.error);
  open.onsuccess = () => {
    const db = open.result;
    const get = db.transaction("FILE_DATA").objectStore("FILE_DATA").get("/data/" + name);
    get.onsuccess = () => {
      db.close();
      resolve(get.result && get.result.contents ? Array.from(get.result.contents) : null);
    };
    get.onerror = () => reject(get.error);
  };
}), name);

test("one tab plays at a time: a second tab says so, takes the game over when asked, and the first then says so",
  () => withBrowser({}, async ({ server, browser }) => {
    const first = await s.open(browser, server.url);
    await s.startGame(first);  // a heart spent
    await s.stored(first);
    const second = await s.openElsewhere(browser, server.url);
    assert.notStrictEqual(await second.evaluate(() => window.match3Ready), true, "the second tab did not start a game of its own");

    await s.playHere(second);
    const there = await s.until(second, (t) => t.hearts !== null, "the hearts in the second tab");
    assert.strictEqual(there.hearts, 4, "it reads what the first tab kept");
    await s.elsewhereShown(first);
    const stopped = (await s.state(first)).clockMs;
    await new Promise((r) => setTimeout(r, 500));
    assert.strictEqual((await s.state(first)).clockMs, stopped, "the first tab plays no more");

    // The first tab takes it back: it reads what the second kept meanwhile.
    await s.startGame(second);
    await s.stored(second);
    await first.bringToFront();
    await Promise.all([first.waitForNavigation({ waitUntil: "load" }), first.evaluate(() => document.getElementById("play-here").click())]);
    await first.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
    assert.strictEqual((await s.until(first, (t) => t.hearts !== null, "the hearts in the first tab")).hearts, 3);
    await s.elsewhereShown(second);
  }));

test("a leaderboard score reaches the browser's storage with its own commit", () => withBrowser({}, async ({ server, browser }) => {
  const page = await s.open(browser, server.url);
  await s.until(page, (t) => t.scene === "Menu" && !t.fading, "the Menu");
  assert.strictEqual(await keptFile(page, "leaderboard.store"), null, "no score yet");
  const state = await s.state(page);
  await s.tap(page, state.controls.MenuLeaderboardButton);
  await page.waitForFunction(() => !window.match3Figures().syncing);
  const deadline = Date.now() + 10000;
  let kept = null;
  while (!kept && Date.now() < deadline) {
    kept = await keptFile(page, "leaderboard.store");
    if (!kept) await new Promise((r) => setTimeout(r, 100));
  }
  assert.ok(kept, "the score's file is in the browser's storage without a preference saved after it");
  assert.ok(Buffer.from(kept).includes(Buffer.from("local-player")), "with the score's row");
}));

test("the copy recovers after site data is cleared mid-game, and a stray record does not stop it",
  () => withBrowser({}, async ({ server, browser }) => {
    const page = await s.open(browser, server.url);
    await s.until(page, (t) => t.scene === "Menu" && t.music === "ON" && !t.fading, "the Menu");
    const client = await page.target().createCDPSession();
    await client.send("Storage.clearDataForOrigin", { origin: server.url.replace(/\/$/, ""), storageTypes: "indexeddb" });
    await s.tapControl(page, "MusicButton", (t) => t.music === "OFF", "the music switched off");
    // The first copy may meet the closed connection; the one after opens a new one.
    await page.waitForFunction(() => !window.match3Figures().syncing, { timeout: 20000 });
    await new Promise((r) => setTimeout(r, 3000));
    await page.waitForFunction(() => !window.match3Figures().syncing, { timeout: 20000 });
    const told = await page.evaluate(() => document.querySelectorAll(".match3-notice").length);
    assert.ok(told <= 1, "the player is told at most once");

    // A record that is neither a file nor a folder, as another build might leave.
    await page.evaluate(() => new Promise((resolve, reject) => {
      const open = indexedDB.open("/data");
      open.onsuccess = () => {
        const put = open.result.transaction("FILE_DATA", "readwrite").objectStore("FILE_DATA")
          .put({ timestamp: new Date(), contents: "stray" }, "/data/stray");
        put.onsuccess = () => { open.result.close(); resolve(); };
        put.onerror = () => reject(put.error);
      };
      open.onerror = () => reject(open.error);
    }));
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
    const again = await s.until(page, (t) => t.scene === "Menu", "the Menu again");
    assert.strictEqual(again.music, "OFF", "the switch made after the clearing was kept");
    assert.ok(!page.logs.some((line) => /keeps no records/.test(line)), page.logs.join("\n"));
  }));
