// node screenshots.js: docs/screenshots/web-menu.png and web-game.png, the page as a phone's
// browser shows it (390 x 844 points at 3 pixels a point), each scene once its fade is over.
"use strict";
const path = require("path");
const s = require("./support.js");

(async () => {
  const out = path.resolve(__dirname, "../../docs/screenshots");
  const server = await s.serve();
  const browser = await s.launch();
  try {
    const page = await s.open(browser, server.url);
    await s.until(page, (t) => t.scene === "Menu" && !t.fading, "the Menu");
    await new Promise((r) => setTimeout(r, 500));
    await page.screenshot({ path: path.join(out, "web-menu.png") });
    const game = await s.startGame(page);
    await s.swipe(page, game.swap.from, game.swap.to);
    await s.until(page, (t) => t.score > 0 && !t.busy, "a first move scored");
    await page.screenshot({ path: path.join(out, "web-game.png") });
  } finally {
    await browser.close();
    server.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
