// node screenshots.js: docs/screenshots/web-menu.png and web-game.png, the page as a phone's
// browser shows it (390 x 844 points at 3 pixels a point), each scene once its fade is over;
// web-tablet.png, a game on a 768 x 1024 tablet; web-landscape.png, a game on the phone
// turned on its side, and web-landscape-menu.png, its Menu.
"use strict";
const path = require("path");
const s = require("./support.js");

const out = path.resolve(__dirname, "../../docs/screenshots");

// A game on a screen of that shape; `menuFile`, when given, takes its Menu first.
async function game(browser, url, viewport, file, menuFile) {
  const page = await browser.newPage();
  await page.emulate({ viewport, userAgent: "Mozilla/5.0 (Linux; Android 14) Mobile" });
  await page.goto(url, { waitUntil: "load" });
  await page.waitForFunction(() => window.match3Ready === true && window.match3Figures().frames > 2, { timeout: 20000 });
  if (menuFile) {
    await s.until(page, (t) => t.scene === "Menu" && !t.fading && t.banner, "the Menu with its banner");
    await new Promise((r) => setTimeout(r, 500));
    await page.screenshot({ path: path.join(out, menuFile) });
  }
  const at = await s.startGame(page);
  await s.swipe(page, at.swap.from, at.swap.to);
  await s.until(page, (t) => t.score > 0 && !t.busy, "a first move scored");
  await page.screenshot({ path: path.join(out, file) });
  await page.close();
}

(async () => {
  const server = await s.serve();
  const browser = await s.launch();
  try {
    const page = await s.open(browser, server.url);
    await s.until(page, (t) => t.scene === "Menu" && !t.fading && t.banner, "the Menu with its banner");
    await new Promise((r) => setTimeout(r, 500));
    await page.screenshot({ path: path.join(out, "web-menu.png") });
    const at = await s.startGame(page);
    await s.swipe(page, at.swap.from, at.swap.to);
    await s.until(page, (t) => t.score > 0 && !t.busy, "a first move scored");
    await page.screenshot({ path: path.join(out, "web-game.png") });
    // One tab holds the game at a time: the next one plays only once this one is gone.
    await page.close();
    await game(browser, server.url, { width: 768, height: 1024, deviceScaleFactor: 2, isMobile: true, hasTouch: true }, "web-tablet.png");
    await game(browser, server.url, { ...s.phone, width: 844, height: 390, isLandscape: true }, "web-landscape.png", "web-landscape-menu.png");
  } finally {
    await browser.close();
    server.close();
  }
})().catch((e) => { console.error(e); process.exit(1); });
