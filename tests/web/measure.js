// node measure.js: the web game's figures in a phone-profile headless Chromium on 127.0.0.1,
// each cold (a new browser profile): the first download as the site sends it (brotli), the
// first frame after navigation (median of 5), the loading screen and the first frame over a
// slow 4G link (150 ms round trip, 1.6 Mbit/s) at CPU throttle 1, 4 and 6, the C++ work and
// the canvas painting of cascade frames (and, throttled 4 and 6, the share over 33 ms, the
// slowest frame of the change to the Game scene, first and after the Menu has idled, and the
// drawing calls a frame of the Menu and of a cascade), frames while hidden, and the heap over
// 100 games. Benchmarks, not tests: they print figures against their targets.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const s = require("./support.js");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const percentile = (xs, p) => { const v = [...xs].sort((a, b) => a - b); return v[Math.min(v.length - 1, Math.ceil(p * v.length) - 1)]; };

async function cold(body) {
  const server = await s.serve({ root: process.env.SITE });
  const browser = await s.launch();
  try { return await body(server, browser); } finally { await browser.close(); server.close(); }
}

// Frames on the virtual clock, with pointer events straight into the game.
async function step(page, n, collect) {
  return page.evaluate((n, collect) => {
    const work = collect ? [] : null;
    const going = window.match3Step(n, work);
    return { going, work };
  }, n, collect);
}
async function press(page, from, to) {
  await page.evaluate((from, to) => {
    const view = [window.innerWidth, window.innerHeight], s = window.match3State();
    const css = (p) => [(p[0] / s.screen[0]) * view[0], (1 - p[1] / s.screen[1]) * view[1]];
    const a = css(from), b = css(to || from);
    Module._match3_pointer(0, a[0], a[1]);
    window.match3Step(2);
    if (to) { Module._match3_pointer(1, (a[0] + b[0]) / 2, (a[1] + b[1]) / 2); window.match3Step(1); Module._match3_pointer(1, b[0], b[1]); window.match3Step(2); }
    Module._match3_pointer(2, b[0], b[1]);
    window.match3Step(2);
  }, from, to);
}

// MEASURE=download,slow,frames,games (the default: all) measures only the parts named; SITE=folder
// measures another copy of the site.
const parts = new Set((process.env.MEASURE || "download,slow,frames,games").split(","));

(async () => {
  // 1. The first download, and 2. the first frame, cold, five times.
  if (parts.has("download")) {
    const firstFrames = [];
    let download = null, everything = 0;
    for (let i = 0; i < 5; ++i) {
      await cold(async (server, browser) => {
        const page = await s.open(browser, server.url);
        firstFrames.push(await page.evaluate(() => window.match3Figures().firstFrameMs));
        if (!download) {
          download = {};
          for (const [file, bytes] of server.firstServed) download[file] = bytes;
          for (const bytes of server.served.values()) everything += bytes;
        }
      });
    }
    const firstFiles = ["/index.html", "/index.js", "/index.wasm", "/index.data"];
    const firstTotal = firstFiles.reduce((sum, f) => sum + (download[f] || 0), 0);
    console.log("first visit, everything fetched (the service worker's copy of the build and the icons included): " +
      (everything / 1024).toFixed(0) + " KB");
    console.log("first download (compressed, as the site sends it): " + (firstTotal / 1024).toFixed(0) + " KB (" +
      firstFiles.map((f) => f + " " + ((download[f] || 0) / 1024).toFixed(1) + " KB").join(", ") + "); target <= 450 KB");
    console.log("first frame after navigation: median " + median(firstFrames).toFixed(0) + " ms of " +
      firstFrames.map((x) => x.toFixed(0)).join(", ") + "; target 300 ms");
  }

  // The first load over slow 4G, CPU throttled as a mid-range (4) and a low-end (6) phone:
  // the first paint (the loading screen) and the game's first frame, after navigation.
  // Beside the loading screen, the first paint of a page of one line of text and nothing else over
  // the same link: no page paints sooner, so it is the floor for the loading screen.
  const floorSite = fs.mkdtempSync(path.join(os.tmpdir(), "match3-floor-"));
  fs.writeFileSync(path.join(floorSite, "index.html"), '<!doctype html><meta name="viewport" content="width=device-width">' +
    '<body style="background:#141030;color:#fff"><div>Match Three</div>');
  const firstPaint = (page) => page.evaluate(() => (performance.getEntriesByName("first-contentful-paint")[0] || {}).startTime);
  for (const rate of parts.has("slow") ? [1, 4, 6] : []) {
    const loads = [], paints = [], phases = [], floors = [];
    for (let i = 0; i < Number(process.env.SLOW_RUNS || 3); ++i) {
      const server = await s.serve({ root: floorSite });
      const browser = await s.launch();
      try {
        const page = await s.slowPage(server, browser, rate);
        await page.waitForFunction(() => performance.getEntriesByName("first-contentful-paint").length > 0, { timeout: 60000 });
        floors.push(await firstPaint(page));
      } finally { await browser.close(); server.close(); }
    }
    for (let i = 0; i < Number(process.env.SLOW_RUNS || 3); ++i) {
      await cold(async (server, browser) => {
        const page = await s.slowPage(server, browser, rate);
        await page.waitForFunction(() => window.match3Figures().frames > 0, { timeout: 60000 });
        loads.push(await page.evaluate(() => window.match3Figures().firstFrameMs));
        paints.push(await firstPaint(page));
        phases.push(await page.evaluate(() => {
          const at = (name) => (performance.getEntriesByName(name)[0] || {}).startTime;
          const wasm = performance.getEntriesByType("resource").find((r) => r.name.endsWith("/index.wasm"));
          const data = performance.getEntriesByType("resource").find((r) => r.name.endsWith("/index.data"));
          return {
            "page in": performance.getEntriesByType("navigation")[0].responseEnd,
            "program's first byte": wasm && wasm.responseStart, "program fetched": at("match3-wasm-fetched"),
            "compiled": at("match3-compiled"), "data fetched": data && data.responseEnd, "main": at("match3-main"),
            "folder read": at("match3-folder-read"), "storage open": at("match3-storage-open"), "scenes made": at("match3-started"), "first frame": at("match3-first-frame"),
          };
        }));
      });
    }
    // Where the time goes: each phase's end after navigation, the median of the loads.
    console.log("slow 4G, CPU throttle " + rate + ", phases (ms after navigation): " +
      Object.keys(phases[0]).map((k) => k + " " + median(phases.map((p) => p[k] || 0)).toFixed(0)).join(", ") +
      "; from the program's last byte to the first frame " + median(phases.map((p) => p["first frame"] - p["program fetched"])).toFixed(0));
    console.log("slow 4G, CPU throttle " + rate + ": loading screen at " + median(paints).toFixed(0) + " ms (target <= 200 at 4; a page of one line of text, the floor, at " +
      median(floors).toFixed(0) + " ms), first frame at " +
      median(loads).toFixed(0) + " ms of " + loads.map((x) => x.toFixed(0)).join(", ") + (rate === 4 ? " (target <= 2,500)" : ""));
  }

  fs.rmSync(floorSite, { recursive: true, force: true });

  // Cascade frames and the change to the Game scene, CPU throttled: the frames a player sees
  // take the C++ work and the canvas's painting together.
  for (const rate of parts.has("frames") ? [4, 6] : []) {
    await cold(async (server, browser) => {
      const page = await s.open(browser, server.url);
      const cdp = await page.createCDPSession();
      await page.evaluate(() => window.match3Virtual(true));
      await step(page, 120);
      await cdp.send("Emulation.setCPUThrottlingRate", { rate });
      // The Menu's drawing calls a frame (most: a frame painted whole, as after a resize) and
      // its text's.
      await page.evaluate(() => Module._match3_resize(innerWidth, innerHeight, Math.min(2, devicePixelRatio)));
      const menu = (await step(page, 120, true)).work.map((w) => w[4]);
      const menuText = await page.evaluate(() => window.match3Figures().text);
      const frames = [], calls = [];
      let change = 0;
      for (let game = 0; game < Number(process.env.THROTTLED_GAMES || 3); ++game) {
        let st = await s.state(page);
        if (st.controls.PlayButton) await press(page, st.controls.PlayButton);
        else if (st.controls.ReplayButton) await press(page, st.controls.ReplayButton);
        const into = await step(page, 60, true);
        change = Math.max(change, ...into.work.map(([ms, , , raster]) => ms + raster));
        for (let moves = 0; moves < 8; ++moves) {
          st = await s.state(page);
          if (st.swap && !st.busy) await press(page, st.swap.from, st.swap.to);
          const r = await step(page, 45, true);
          for (const [ms, busy, , raster, drawCalls] of r.work) if (busy) { frames.push(ms + raster); calls.push(drawCalls); }
        }
        for (let i = 0; i < 40 && !(await s.state(page)).gameOver; ++i) await step(page, 120);
        await step(page, 60);
      }
      const over = frames.filter((ms) => ms > 33).length;
      console.log("CPU throttle " + rate + ": cascade frames " + frames.length + ", median " + median(frames).toFixed(1) + " ms, over 33 ms " +
        (100 * over / frames.length).toFixed(1) + " % (target < " + (rate === 4 ? 1 : 5) + " %); slowest frame of the change to the Game scene " +
        change.toFixed(0) + " ms" + (rate === 4 ? " (target <= 100)" : ""));
      console.log("CPU throttle " + rate + ": drawing calls a frame: Menu median " + median(menu) + ", most " + Math.max(...menu) +
        " (its text " + menuText.ops + " calls for " + menuText.lines + " lines of " + menuText.glyphs + " glyphs); cascade median " +
        median(calls) + ", 99th percentile " + percentile(calls, 0.99) + ", most " + Math.max(...calls));
      // Back to the Menu, idle there (its idle frames paint the game's art ahead), then a game.
      await page.evaluate(() => { Module._match3_back(0); window.match3Step(600); });
      const st = await s.state(page);
      if (st.scene === "Menu" && st.controls.PlayButton) {
        await press(page, st.controls.PlayButton);
        const again = await step(page, 60, true);
        console.log("CPU throttle " + rate + ": slowest frame of the change to the Game scene after the Menu has idled " +
          Math.max(...again.work.map(([ms, , , raster]) => ms + raster)).toFixed(0) + " ms" + (rate === 4 ? " (target <= 100)" : ""));
      }
      console.log("canvases made " + (await page.evaluate(() => Module.match3Canvas.made())) + " for " +
        (await page.evaluate(() => Module.match3Canvas.uploads())) + " pictures; kept for reuse " +
        ((await page.evaluate(() => Module.match3Canvas.spare())) / 1e6).toFixed(1) + " Mpx");
      await cdp.send("Emulation.setCPUThrottlingRate", { rate: 1 });
    });
  }

  if (parts.has("games")) await cold(async (server, browser) => {
    const page = await s.open(browser, server.url);
    // 4. No frames while hidden: another tab in front hides this one.
    const other = await browser.newPage();
    await other.bringToFront();
    await sleep(300);
    const before = await page.evaluate(() => window.match3Figures().frames);
    await sleep(2000);
    const hidden = await page.evaluate(() => document.visibilityState);
    const after = await page.evaluate(() => window.match3Figures().frames);
    console.log("frames while hidden (" + hidden + ", 2 s): " + (after - before) + "; target 0");
    await other.close();
    await page.bringToFront();

    // 3. Cascade frames' C++ work, and 5. the heap over 100 games, on the virtual clock.
    await page.evaluate(() => window.match3Virtual(true));
    await step(page, 120);
    let st = await s.state(page);
    await press(page, st.controls.PlayButton);
    // A frame's C++ work (the engine's frame, the draw list, the comparison with the last one),
    // the page's painting of the changed rectangles (its drawing calls and the canvas carrying
    // them out), and the two together: what a player waits for.
    const cascade = [], painting = [], whole = [];
    const heap = [];
    // A few moves a game, then the clock runs out (a bot that keeps scoring keeps the clock
    // full with bonus time).
    const kMovesAGame = 8;
    let games = 0, lastOver = false, idle = 0, moves = 0;
    const wanted = Number(process.env.GAMES || 100);
    while (games < wanted) {
      const r = await step(page, moves < kMovesAGame ? 30 : 240, true);
      for (const [ms, busy, drawCalls, raster] of r.work) {
        if (!busy) continue;
        cascade.push(ms - drawCalls);
        painting.push(drawCalls + raster);
        whole.push(ms + raster);
      }
      st = await s.state(page);
      if (++idle % 400 === 0) console.error("measure: " + games + " games; " + JSON.stringify({ ...st, board: undefined }));
      const closer = Object.keys(st.controls).find((n) => /Close/i.test(n));
      if (st.scene === "Game" && st.gameOver && st.controls.ReplayButton) {
        if (!lastOver) {
          ++games;
          moves = 0;
          heap.push(await page.evaluate(() => window.match3Figures().heapUsed));
          lastOver = true;
        }
        await press(page, st.controls.ReplayButton);
      } else if (closer && st.popup !== true && st.scene === "Game" && !st.gameOver && !st.swap) {
        await press(page, st.controls[closer]);
      } else if (st.scene === "Game" && st.playState === 1 && !st.busy && st.swap && !st.fading) {
        lastOver = false;
        if (moves < kMovesAGame) {
          ++moves;
          await press(page, st.swap.from, st.swap.to);
        }
      } else if (closer) {
        await press(page, st.controls[closer]);
      } else if (st.scene === "Menu" && st.controls.PlayButton) {
        await press(page, st.controls.PlayButton);
      }
    }
    const kb = (b) => (b / 1024).toFixed(0) + " KB";
    const figures = (xs) => xs.length + " frames, median " + median(xs).toFixed(2) + " ms, 99th percentile " +
      percentile(xs, 0.99).toFixed(2) + " ms, 99.9th percentile " + percentile(xs, 0.999).toFixed(2) + " ms, most " +
      Math.max(...xs).toFixed(2) + " ms";
    console.log("cascade frames' C++ work: " + figures(cascade) + "; target < 1 ms at the 99.9th percentile");
    console.log("cascade frames' canvas painting: " + figures(painting));
    console.log("cascade frames in all (C++ work and painting): " + figures(whole));
    const counted = [1, 10, 50, 100].filter((n) => n <= heap.length);
    console.log("heap in use after games " + counted.join(", ") + ": " + counted.map((n) => kb(heap[n - 1])).join(", ") +
      " (wasm memory " + kb(await page.evaluate(() => window.match3Figures().heapBytes)) + "); target steady");
  });
})().catch((e) => { console.error(e); process.exit(1); });
