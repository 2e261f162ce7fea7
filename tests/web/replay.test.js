// A real game played with touch in the phone's browser: its record replays in the leaderboard's
// replayer (the server's own rules, the desktop compiler's build) to the score the browser
// reached, and "Watch" on its top entry of the shared board plays it back in the page to that
// score, keeping nothing.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { spawn } = require("child_process");
const s = require("./support.js");

const replayer = path.resolve(__dirname, "../../build/release/match3-replayer");

// One request to match3-replayer: the claim (8 bytes) and the record's length (4), little-endian.
function replay(record, claimed) {
  return new Promise((resolve, reject) => {
    const child = spawn(replayer, [], { stdio: ["pipe", "pipe", "pipe"] });
    let out = "";
    child.stdout.on("data", (chunk) => (out += chunk));
    child.once("error", reject);
    child.once("exit", () => resolve(out.trim()));
    const head = Buffer.alloc(12);
    head.writeBigInt64LE(BigInt(claimed), 0);
    head.writeUInt32LE(record.length, 8);
    child.stdin.end(Buffer.concat([head, record]));
  });
}

test("a touch game's record replays in the server's replayer, and Watch plays it back", { timeout: 420000 }, async () => {
  const server = await s.startServer({ replay: true });
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "match3-profile-"));
  const browser = await s.launch(profile);
  try {
    const page = await s.open(browser, server.url);
    // Lines made by touch while the clock runs, then the clock left to run out.
    let game = await s.startGame(page);
    for (let lines = 0; lines < 4 && !game.gameOver; ++lines) {
      await s.swipe(page, game.swap.from, game.swap.to);
      game = await s.until(page, (t) => t.gameOver || (!t.busy && t.swap && t.playState === 1), "the board at rest", 30000);
    }
    const over = await s.until(page, (t) => t.gameOver && t.score > 0, "the game's end", 150000);
    const best = over.bestScore;
    assert.strictEqual(best, over.score);

    const record = Buffer.from(await page.evaluate(() => window.match3BestRecord()), "base64");
    assert.ok(record.length > 100, "the best's record is kept");
    assert.match(await replay(record, best), new RegExp("^accepted score=" + best + " "));
    assert.match(await replay(record, best + 1), /^refused .*not the/);

    // The best goes to the shared board with its record; the board keeps the top entries' games.
    await s.tapControl(page, "MenuButton", (t) => t.scene === "Menu", "the Menu after the game");
    await s.until(page, (t) => t.scene === "Menu" && !t.fading, "the Menu");
    const board = (await s.tapControl(page, "MenuLeaderboardButton",
      (t) => t.leaderboard && t.leaderboard.watchable.includes("LeaderboardRow1"), "the top entry to watch")).leaderboard;
    assert.ok(board.rows[0].endsWith(" " + best), JSON.stringify(board));
    const hearts = (await s.state(page)).hearts;
    await s.tapControl(page, "LeaderboardRow1Watch", (t) => t.watch !== null, "the watch");
    let last = null;
    const shown = await s.until(page, (t) => {
      if (t.watch) last = t.watch;
      return !t.watch && t.leaderboard;
    }, "the watched game's end and the board again", 240000);
    assert.ok(last && last.ended, JSON.stringify(last));
    assert.strictEqual(last.score, best);
    assert.strictEqual(shown.scene, "Menu");
    assert.strictEqual(shown.bestScore, best, "the watched game stores no best");
    assert.strictEqual(shown.hearts, hearts, "and spends no heart");
  } finally {
    await browser.close();
    await server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
});
