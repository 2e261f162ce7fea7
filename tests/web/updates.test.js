// The web game across builds and storage faults: a new build taking over from the one a
// player has kept offline, a damaged record in the browser's storage, and storage that
// fills up while the game runs.
"use strict";
const { test } = require("node:test");
const assert = require("node:assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const s = require("./support.js");

const pageDir = path.resolve(__dirname, "../../src/backends/web/page");

// A copy of the build whose page and script say which build they are, with its own service
// worker (a new file list's hash, as a real new build has).
function markedBuild(name) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "match3-build-" + name + "-"));
  for (const file of ["index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest", "icons"])
    fs.cpSync(path.join(s.root, file), path.join(dir, file), { recursive: true });
  const html = path.join(dir, "index.html");
  fs.writeFileSync(html, fs.readFileSync(html, "utf8").replace("</head>", '<meta name="match3-build" content="' + name + '"></head>'));
  fs.appendFileSync(path.join(dir, "index.js"), "\nwindow.match3ScriptBuild = " + JSON.stringify(name) + ";\n");
  const out = execFileSync("node", [path.join(pageDir, "make-site.js"), dir, pageDir, dir], { encoding: "utf8" });
  return { dir, name, cache: "match3-" + /build (\w+)/.exec(out)[1] };
}

// Which build the page runs: its page's and its script's own word.
const running = (page) => page.evaluate(() => ({
  page: document.querySelector('meta[name="match3-build"]').content, script: window.match3ScriptBuild,
}));
// The caches the page's origin keeps, each with what its page and script say.
const cached = (page) => page.evaluate(async () => {
  const out = {};
  for (const name of await caches.keys()) {
    const cache = await caches.open(name);
    const text = async (file) => { const r = await cache.match(file); return r ? r.text() : null; };
    const [html, script] = [await text("./index.html"), await text("./index.js")];
    out[name] = {
      page: html && /name="match3-build" content="(\w+)"/.exec(html)[1],
      script: script && /match3ScriptBuild = "(\w+)"/.exec(script)[1],
      files: (await cache.keys()).length,
    };
  }
  return out;
});
async function until(page, check, what, timeout = 20000) {
  const start = Date.now();
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() - start > timeout) throw new Error("waited in vain for " + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

test("a new build takes over on the next visits without a mix of the two builds' files", { timeout: 120000 }, async () => {
  const a = markedBuild("A"), b = markedBuild("B");
  // A host that lets browsers keep its files for an hour, as many do: the new build's
  // service worker must not take the old build's files from the browser's cache.
  const server = await s.serve({ root: a.dir, maxAge: 3600 });
  const browser = await s.launch();
  try {
    const page = await s.open(browser, server.url);
    assert.deepStrictEqual(await running(page), { page: "A", script: "A" });
    await until(page, async () => (await cached(page))[a.cache]?.files === 10, "build A kept whole");

    server.site.root = b.dir;
    // The visit after the new build went up: whichever build it runs, it runs all of it,
    // and the new one takes over, whole, in the background.
    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
    const second = await running(page);
    assert.strictEqual(second.page, second.script, "the page and its script are of one build");
    await until(page, async () => { const c = await cached(page); return Object.keys(c).length === 1 && c[b.cache]; }, "build B alone kept");
    assert.deepStrictEqual(await cached(page), { [b.cache]: { page: "B", script: "B", files: 10 } }, "nothing of build A is kept");

    await page.reload({ waitUntil: "load" });
    await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
    assert.deepStrictEqual(await running(page), { page: "B", script: "B" });
    assert.strictEqual((await s.state(page)).scene, "Menu");
    assert.deepStrictEqual(page.logs.filter((line) => /page error/.test(line)), []);
  } finally {
    await browser.close();
    server.close();
    for (const build of [a, b]) fs.rmSync(build.dir, { recursive: true, force: true });
  }
});

// The data folder's records as the page keeps them in IndexedDB, read or changed from a page
// of the game's origin that does not run the game. A change gives a record new contents (text,
// or an array of bytes), and with `to` moves it to another path.
function records(page, change) {
  return page.evaluate((change) => new Promise((resolve, reject) => {
    const open = indexedDB.open("/data");
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const db = open.result;
      const store = db.transaction(["FILE_DATA"], "readwrite").objectStore("FILE_DATA");
      const keys = store.getAllKeys();
      keys.onsuccess = () => {
        if (change) {
          const entry = store.get(change.path);
          entry.onsuccess = () => {
            const value = entry.result;
            value.contents = typeof change.contents === "string" ? new TextEncoder().encode(change.contents) : new Uint8Array(change.contents);
            value.timestamp = new Date();
            if (change.to) store.delete(change.path);
            store.put(value, change.to || change.path).onsuccess = () => { db.close(); resolve(keys.result); };
          };
        } else {
          db.close();
          resolve(keys.result);
        }
      };
    };
  }), change);
}

test("a damaged preference file in the browser's storage is said once, kept aside, and the game goes on", { timeout: 60000 }, () => s.withBrowser({}, async ({ server, browser }) => {
  const first = await s.open(browser, server.url);
  await s.startGame(first);
  await s.stored(first);
  await first.close();

  const aside = await browser.newPage();
  await aside.goto(server.url + "manifest.webmanifest");
  assert.ok((await records(aside)).includes("/data/prefs.store"), "the store was kept in IndexedDB");
  await records(aside, { path: "/data/prefs.store", contents: "this is not a store of records at all".repeat(40) });
  await aside.close();

  const page = await s.open(browser, server.url);
  const said = page.logs.filter((line) => /prefs\.store/.test(line));
  assert.strictEqual(said.length, 1, page.logs.join("\n"));
  assert.match(said[0], /damaged.*kept it as .*started a new one/);
  const game = await s.startGame(page);
  assert.ok(game.swap, "the game plays");
  await s.stored(page);
  const kept = await records(page);
  assert.ok(kept.some((key) => /prefs\.store.*damaged/.test(key)), "the damaged file is kept in the browser too: " + kept);
}));

// An earlier build kept the records in an SQLite file (prefs.db); this one keeps them in a file
// of its own. The file here was written by the desktop's SQLite as that build wrote it.
test("a player of an earlier build starts with the best score, hearts and settings of its SQLite file", { timeout: 60000 }, () => s.withBrowser({}, async ({ server, browser }) => {
  const first = await s.open(browser, server.url);
  await s.startGame(first);
  await s.stored(first);
  await first.close();

  const aside = await browser.newPage();
  await aside.goto(server.url + "manifest.webmanifest");
  const earlier = Array.from(fs.readFileSync(path.resolve(__dirname, "../data/stores/earlier-web-prefs.db")));
  await records(aside, { path: "/data/prefs.store", to: "/data/prefs.db", contents: earlier });
  await aside.close();

  const page = await s.open(browser, server.url);
  const menu = await s.until(page, (t) => t.scene === "Menu" && t.hearts !== null, "the Menu with its hearts");
  assert.strictEqual(menu.hearts, 2, "the hearts");
  assert.deepStrictEqual([menu.music, menu.sfx], ["OFF", "OFF"], "the settings");
  const said = page.logs.filter((line) => /prefs\.db/.test(line));
  assert.strictEqual(said.length, 1, page.logs.join("\n"));
  assert.match(said[0], /carried the 7 rows of the earlier build's prefs\.db into \/data\/prefs\.store; the old file is left as it is/);
  const game = await s.startGame(page);
  assert.strictEqual(game.bestScore, 4321, "the best score, as the game's HUD reads it");
  await s.stored(page);
  const kept = await records(page);
  assert.ok(kept.includes("/data/prefs.store") && kept.includes("/data/prefs.db"), "the new file is kept, and the old one left: " + kept);
}));

test("storage that fills up while the game runs is said once and the game goes on in memory", { timeout: 60000 }, () => s.withBrowser({}, async ({ server, browser }) => {
  const page = await s.open(browser, server.url);
  await s.stored(page);
  // From now on every write is refused as a full quota refuses it. DevTools' quota override
  // does not do it reliably: once the service worker's cache holds the site, the browser
  // let the records' writes through under a quota of one byte.
  await page.evaluate(() => {
    IDBObjectStore.prototype.put = function () {
      throw new DOMException("the origin's quota is full", "QuotaExceededError");
    };
  });
  const game = await s.startGame(page);
  await s.swipe(page, game.swap.from, game.swap.to);
  await s.until(page, (t) => t.score > 0, "a score");
  await page.evaluate(() => history.back());
  await s.until(page, (t) => t.scene === "Menu" && !t.fading, "the Menu");
  await s.stored(page);
  const refused = page.logs.filter((line) => /Storage: the browser refused/.test(line));
  assert.strictEqual(refused.length, 1, page.logs.join("\n"));
  assert.match(refused[0], /kept in memory only/);
  const again = await s.startGame(page);
  assert.ok(again.swap, "the game plays on");
}));
