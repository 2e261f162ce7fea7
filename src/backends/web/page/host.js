// When the page runs inside our Android app, the app hands it a message port once it has
// loaded (the message "match3-shell"). Over it the page says which scene shows ("scene Game")
// and that the game has quit ("quit"); the app says when it goes to the background and comes
// back ("hidden", "visible") and, in a build that has one, the leaderboard's address
// ("leaderboard https://..."). In a browser no port comes, and this does nothing.
(function () {
  "use strict";
  let port = null;
  let scene = null;
  let quit = false;
  function send(text) { if (port) port.postMessage(text); }

  Module.match3Host = {
    leaderboard: null,
    scene(name) { scene = name; send("scene " + name); },
    quit() { quit = true; send("quit"); },
  };

  // In a build that names a leaderboard, it stands in for the page's own server, whose place
  // (our origin in the app) only the app's files answer.
  const network = Module.match3Network;
  if (network) {
    const fetchFromPage = network.fetch;
    network.fetch = function (id, method, url, headers, body) {
      const board = Module.match3Host.leaderboard;
      if (board && url.startsWith("/")) url = board.replace(/\/+$/, "") + url;
      return fetchFromPage.call(this, id, method, url, headers, body);
    };
  }

  window.addEventListener("message", (event) => {
    // The app's message comes from no origin; no other origin shares this window.
    if (event.data !== "match3-shell" || event.ports.length !== 1) return;
    if (event.origin !== "" && event.origin !== location.origin) return;
    port = event.ports[0];
    port.onmessage = (message) => {
      const text = String(message.data);
      if (text === "hidden") Module.match3Page.hidden();
      else if (text === "visible") Module.match3Page.shown();
      else if (text.startsWith("leaderboard ")) Module.match3Host.leaderboard = text.slice("leaderboard ".length);
    };
    // What was said before the port came, said again.
    if (scene !== null) send("scene " + scene);
    if (quit) send("quit");
  });
})();
