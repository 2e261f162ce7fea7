// The daily deal in two phones' browsers against one match3-server that replays every game:
// both players play the day's deal with touch and get the same board, their scores reach the
// day's board and each sees the other there; once the server's clock has passed 00:00 UTC the
// deal is another.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const s = require("./support.js");

// The day's game from the Menu, one line made with a swipe; the board as dealt, and the state
// at the game's end, back in the Menu after.
async function playDaily(page) {
  await s.until(page, (t) => t.scene === "Menu" && !t.fading && t.dailyReady, "the day's deal held in the Menu");
  await s.tapControl(page, "DailyButton", (t) => t.scene === "Game", "the daily game");
  const start = await s.until(page, (t) => t.scene === "Game" && !t.fading && t.playState === 1 && !t.busy && t.swap, "a daily game at rest");
  await s.swipe(page, start.swap.from, start.swap.to);
  await s.until(page, (t) => t.score > 0, "a score");
  const over = await s.until(page, (t) => t.gameOver && !t.busy, "the game's end", 120000);
  await s.tapControl(page, "MenuButton", (t) => t.scene === "Menu", "the Menu after the game");
  return { start, over };
}
async function dailyBoard(page, shown, what) {
  await s.until(page, (t) => t.scene === "Menu" && !t.fading, "the Menu");
  await s.tapControl(page, "MenuLeaderboardButton", (t) => t.leaderboard, "the board");
  return (await s.tapControl(page, "LeaderboardSpanDaily", (t) => t.leaderboard && t.leaderboard.title === "Daily deal" && shown(t.leaderboard), what))
    .leaderboard;
}
const hasRow = (board, name, score) => board.rows.some((row) => row.endsWith(" " + name + " " + score));

test("two players play the same daily deal, see each other on its board, and the next day deals another", { timeout: 600000 }, async () => {
  const server = await s.startServer();
  const profiles = [0, 1].map(() => fs.mkdtempSync(path.join(os.tmpdir(), "match3-profile-")));
  const browsers = [];
  try {
    server.setClock(new Date("2027-03-14T12:00:00Z"));
    for (const dir of profiles) browsers.push(await s.launch(dir));
    const players = await Promise.all(browsers.map((browser) => s.open(browser, server.url)));
    const games = await Promise.all(players.map(playDaily));

    for (const { start } of games) {
      assert.strictEqual(start.deal.board, "daily");
      assert.strictEqual(start.deal.serverDealt, true);
      assert.strictEqual(start.deal.day, "2027-03-14");
    }
    assert.strictEqual(games[0].start.deal.seed, games[1].start.deal.seed);
    assert.deepStrictEqual(games[0].start.board, games[1].start.board, "both were dealt the same board");

    // Both scores reach the day's board, replayed, and each player sees the other there.
    const top = async () => (await (await fetch(server.url + "v1/boards/daily/top?span=day&limit=10")).json());
    const began = Date.now();
    let day;
    for (;;) {
      day = await top();
      const scores = (day.entries || []).map((e) => e.score).sort();
      if (scores.length === 2 && scores.join() === games.map((g) => g.over.score).sort().join()) break;
      if (Date.now() - began > 20000) throw new Error("the daily scores never arrived: " + JSON.stringify(day) + "\nthe server said:\n" + server.output());
      await new Promise((r) => setTimeout(r, 200));
    }
    assert.strictEqual(day.period, "2027-03-14");
    const names = [];
    for (const page of players) {
      const board = await dailyBoard(page, (b) => b.rows.length === 2, "both players on the daily board");
      names.push(board.name.replace(/^Name: /, ""));
    }
    for (const [i, page] of players.entries()) {
      const other = 1 - i;
      const board = await s.until(page, (t) => t.leaderboard && t.leaderboard.title === "Daily deal" && t.leaderboard.rows.length === 2, "the daily board");
      assert.ok(hasRow(board.leaderboard, names[other], games[other].over.score), JSON.stringify(board.leaderboard));
      assert.ok(hasRow(board.leaderboard, names[i], games[i].over.score), JSON.stringify(board.leaderboard));
    }
    // The ordinary best is not the daily deal's.
    for (const { over } of games) assert.strictEqual(over.bestScore, 0);

    // Past midnight UTC the day's deal is another: a player who comes back plays it.
    server.setClock(new Date("2027-03-15T00:00:30Z"));
    await players[0].reload({ waitUntil: "load" });
    await players[0].waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
    const next = await playDaily(players[0]);
    assert.strictEqual(next.start.deal.day, "2027-03-15");
    assert.notStrictEqual(next.start.deal.seed, games[0].start.deal.seed);
    assert.notDeepStrictEqual(next.start.board, games[0].start.board);
  } finally {
    for (const browser of browsers) await browser.close();
    await server.close();
    for (const dir of profiles) fs.rmSync(dir, { recursive: true, force: true });
  }
});
