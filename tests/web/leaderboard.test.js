// The shared leaderboard in two phones' browsers (two profiles, two players) against one
// match3-server that serves the game and its API: each plays, and each sees the other on the
// board; one goes offline, scores, comes back online, and that score reaches the server once.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const s = require("./support.js");

const kOffline = "offline: your scores on this device";

// A game from the Menu to its game-over panel, with one line made or none, then the Menu.
async function playGame(page, swipe) {
  const game = await s.startGame(page);
  if (swipe) {
    await s.swipe(page, game.swap.from, game.swap.to);
    await s.until(page, (t) => t.score > 0, "a score");
  }
  const over = await s.until(page, (t) => t.gameOver, "the game's end", 120000);
  await s.tapControl(page, "MenuButton", (t) => t.scene === "Menu", "the Menu after the game");
  return over;
}
async function openBoard(page, shown, what) {
  await s.until(page, (t) => t.scene === "Menu" && !t.fading, "the Menu");
  return (await s.tapControl(page, "MenuLeaderboardButton", (t) => t.leaderboard && shown(t.leaderboard), what)).leaderboard;
}
async function closeBoard(page) {
  await s.tapControl(page, "LeaderboardCloseButton", (t) => !t.leaderboard, "the board closed");
}
const hasRow = (board, name, score) => board.rows.concat(board.around).some((row) => row.endsWith(" " + name + " " + score));

test("two players see each other on the shared board; a score made offline arrives once", { timeout: 480000 }, async () => {
  const server = await s.startServer();
  const profiles = [0, 1].map(() => fs.mkdtempSync(path.join(os.tmpdir(), "match3-profile-")));
  const browsers = [];
  try {
    for (const dir of profiles) browsers.push(await s.launch(dir));
    const [alice, bob] = await Promise.all(browsers.map((browser) => s.open(browser, server.url)));
    alice.on("dialog", (dialog) => dialog.accept("Alice"));

    // Alice makes a line; Bob lets his clock run out without one.
    const [aliceGame] = await Promise.all([playGame(alice, true), playGame(bob, false)]);
    const aliceBest = aliceGame.bestScore;
    assert.ok(aliceBest > 0);

    let board = await openBoard(alice, (b) => b.yourRank.startsWith("Your rank"), "Alice's rank");
    await s.tapControl(alice, "LeaderboardRenameButton", (t) => t.leaderboard && t.leaderboard.name === "Name: Alice", "the new name");
    board = await openBoard(bob, (b) => hasRow(b, "Alice", aliceBest) && b.yourRank.startsWith("Your rank"), "Alice and Bob on Bob's board");
    const bobName = board.name.replace(/^Name: /, "");
    assert.ok(hasRow(board, bobName, 0), "Bob's own row: " + JSON.stringify(board) + "\n" + bob.logs.join("\n"));

    await s.until(alice, (t) => t.leaderboard, "Alice's board");
    await closeBoard(alice);
    board = await openBoard(alice, (b) => hasRow(b, bobName, 0), "Bob on Alice's board");
    assert.ok(hasRow(board, "Alice", aliceBest));

    // Bob, offline, scores; the board shows his own scores; online again, the score goes.
    await closeBoard(bob);
    await bob.setOfflineMode(true);
    const offlineGame = await playGame(bob, true);
    const bobBest = offlineGame.bestScore;
    assert.ok(bobBest > 0);
    board = await openBoard(bob, (b) => b.notice === kOffline, "Bob's offline board");
    assert.deepStrictEqual(board.rows, ["1. You " + bobBest], JSON.stringify(board));
    await closeBoard(bob);
    await bob.setOfflineMode(false);

    const top = async () => (await (await fetch(server.url + "v1/boards/main/top?span=all&limit=10")).json()).entries;
    const start = Date.now();
    for (;;) {
      const entry = (await top()).find((e) => e.name === bobName);
      if (entry && entry.score === bobBest) break;
      if (Date.now() - start > 40000) throw new Error("Bob's score never arrived: " + JSON.stringify(await top()) + "\nthe server said:\n" + server.output() +
        "\nBob's page said:\n" + bob.logs.join("\n"));
      await new Promise((r) => setTimeout(r, 200));
    }
    // The page hears of it once its answer comes (a send on the way back online may lose its
    // answer: it is tried again after a while, and counted once).
    const reached = (line) => line.includes("Leaderboard: the score " + bobBest + " reached");
    for (const began = Date.now(); !bob.logs.some(reached); ) {
      if (Date.now() - began > 30000) throw new Error("Bob's page never heard that the score arrived:\n" + bob.logs.join("\n"));
      await new Promise((r) => setTimeout(r, 200));
    }
    const arrivals = bob.logs.filter(reached);
    assert.strictEqual(arrivals.length, 1, bob.logs.join("\n"));
    assert.strictEqual((await top()).filter((e) => e.name === bobName).length, 1);
    board = await openBoard(bob, (b) => hasRow(b, bobName, bobBest), "Bob's score on his board");
    assert.ok(hasRow(board, "Alice", aliceBest));
  } finally {
    for (const browser of browsers) await browser.close();
    await server.close();
    for (const dir of profiles) fs.rmSync(dir, { recursive: true, force: true });
  }
});
