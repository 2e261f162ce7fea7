// node profile-start.js: a CPU profile of one cold load over slow 4G at CPU throttle 4 (RATE to
// change it), summed by function for each stretch of the start: the page's own work, main, the
// game's start, each of the first frames and the frames after. SITE=folder names a site whose
// program keeps its functions' names (a web build configured with
// -DCMAKE_EXE_LINKER_FLAGS=--profiling-funcs); TOP=n the functions listed, TREE=ms the call
// tree down to calls of at least that many milliseconds. A finding, not a test.
"use strict";
const path = require("path");
const s = require("./support.js");

const rate = Number(process.env.RATE || 4);
(async () => {
  const server = await s.serve({ root: process.env.SITE && path.resolve(process.env.SITE) });
  const browser = await s.launch();
  try {
    let cdp;
    const page = await s.slowPage(server, browser, rate, async (session) => {
      cdp = session;
      await cdp.send("Profiler.enable");
      await cdp.send("Profiler.setSamplingInterval", { interval: 100 });
      await cdp.send("Profiler.start");
    });
    await page.waitForFunction(() => window.match3Figures().frames > 3, { timeout: 60000 });
    const { profile } = await cdp.send("Profiler.stop");
    const marks = await page.evaluate(() => Object.fromEntries(performance.getEntriesByType("mark").map((m) => [m.name, m.startTime])));
    console.log(JSON.stringify(marks));
    const byId = new Map(profile.nodes.map((n) => [n.id, n]));
    const parent = new Map();
    for (const n of profile.nodes) for (const c of n.children || []) parent.set(c, n.id);
    const stack = (id) => { const out = []; for (let at = id; at !== undefined; at = parent.get(at)) out.push(byId.get(at).callFrame.functionName || "(anon " + byId.get(at).callFrame.url.split("/").pop() + ":" + byId.get(at).callFrame.lineNumber + ")"); return out; };
    // Which stretch a sample is in, by the outermost of our entry points on its stack.
    const stretchOf = (names) => {
      if (names.includes("match3_frame")) return "frame";
      if (names.includes("match3_start")) return "start";
      if (names.includes("main") || names.includes("__wasm_call_ctors") || names.includes("callMain")) return "main";
      return "other";
    };
    // Each call of an entry point is a run of samples; frames are numbered.
    const self = {}, total = {}, span = {}, trees = {};
    let t = profile.startTime, frames = 0, last = null;
    for (let i = 0; i < profile.samples.length; ++i) {
      t += profile.timeDeltas[i];
      const dt = (profile.timeDeltas[i + 1] || 0) / 1000;
      const names = stack(profile.samples[i]);
      let where = stretchOf(names);
      if (where === "frame") { if (last !== "frame") ++frames; where = "frame " + frames; }
      if (names[0] === "(idle)" || names[0] === "(program)" || names[0] === "(garbage collector)") {
        const k = (last || "") + " " + names[0];
        self[k] = (self[k] || 0) + dt;
        continue;
      }
      last = where.startsWith("frame") ? "frame" : where;
      if (where.startsWith("frame") && frames > 3) where = "frames after";
      span[where] = span[where] || [t, t];
      span[where][1] = t;
      self[where] = self[where] || {};
      total[where] = total[where] || {};
      self[where][names[0]] = (self[where][names[0]] || 0) + dt;
      for (const name of new Set(names)) total[where][name] = (total[where][name] || 0) + dt;
      // The call tree, from the outermost frame.
      let node = trees[where] = trees[where] || { ms: 0, kids: {} };
      node.ms += dt;
      for (const name of [...names].reverse()) {
        node = node.kids[name] = node.kids[name] || { ms: 0, kids: {} };
        node.ms += dt;
      }
    }
    const short = (name) => name.replace(/std::__2::/g, "").replace(/basic_string<char, char_traits<char>, allocator<char> >/g, "string").slice(0, 150);
    const printTree = (node, depth, floor) => {
      for (const [name, kid] of Object.entries(node.kids).sort((a, b) => b[1].ms - a[1].ms)) {
        if (kid.ms < floor) continue;
        console.log("  ".repeat(depth) + kid.ms.toFixed(1) + " " + short(name));
        printTree(kid, depth + 1, floor);
      }
    };
    const top = (m, n) => Object.entries(m).sort((a, b) => b[1] - a[1]).slice(0, n).map(([k, v]) => "  " + v.toFixed(1).padStart(7) + "  " + short(k)).join("\n");
    for (const where of Object.keys(total)) {
      const first = span[where];
      console.log("\n== " + where + " (" + ((first[1] - first[0]) / 1000).toFixed(0) + " ms of wall time, " + trees[where].ms.toFixed(0) + " ms sampled)");
      console.log(" self:\n" + top(self[where], Number(process.env.TOP || 25)));
      if (process.env.TREE) printTree(trees[where], 1, Number(process.env.TREE));
    }
    console.log(Object.entries(self).filter(([k]) => k.includes("(")).map(([k, v]) => k + " " + v.toFixed(0)).join(", "));
  } finally {
    await browser.close();
    server.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
