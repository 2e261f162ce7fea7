// The loading screen's side of the page (emitted before the module's own code, in its scope).
// The page itself shows the loading screen and starts the program's download (its preload
// link), with no script before its first paint: the first script a page runs costs a phone
// a few hundred milliseconds of setting up. From here the bar shows the bytes so far and the
// program is compiled as they arrive. The sizes are the files' own, written into the page by
// the build: a host that compresses them says only the compressed length.
var match3Loading = (function () {
  var box = document.getElementById("loading");
  var sizes = JSON.parse(box.getAttribute("data-sizes"));
  var fill = box.querySelector(".fill"), what = box.querySelector(".what");
  function show(bytes) {
    var share = Math.min(1, bytes / sizes.wasm);
    fill.style.width = (share * 100).toFixed(1) + "%";
    box.setAttribute("aria-valuenow", Math.round(share * 100));
  }
  function failed(error) {
    what.textContent = "The game could not be loaded (" + ((error && error.message) || error) +
                       "). Check the connection, then reload the page.";
    fill.style.background = "#e0605a";
  }
  // The same request as the page's preload link (a CORS request with same-origin
  // credentials), so that the browser answers it with the download already under way.
  var counted = fetch("index.wasm", { credentials: "same-origin", mode: "cors" }).then(function (response) {
    if (!response.ok) throw new Error("the server answered " + response.status + " for index.wasm");
    var seen = 0;
    if (!response.body || typeof TransformStream === "undefined") return response;
    var counting = new TransformStream({
      transform: function (chunk, controller) {
        seen += chunk.byteLength;
        show(seen);
        controller.enqueue(chunk);
      },
      flush: function () { performance.mark("match3-wasm-fetched"); },
    });
    // Our own type, so that the browser compiles as it downloads whatever type a host sends.
    return new Response(response.body.pipeThrough(counting), { headers: { "Content-Type": "application/wasm" } });
  });
  counted.catch(failed);
  // After the game's first frame: what a first visit would otherwise fetch while the player
  // waits for the program. The service worker keeps this build for offline play (only where
  // a page may have one: HTTPS or localhost); its copy of the build would share the link with
  // the download. The tab's icon and the manifest's likewise.
  function afterFirstFrame() {
    if ("serviceWorker" in navigator && (location.protocol === "https:" || location.hostname === "localhost" ||
                                         location.hostname === "127.0.0.1")) {
      navigator.serviceWorker.register("sw.js");
    }
    document.querySelector("link[rel=icon]").href = "icons/icon-192.png";
    var manifest = document.createElement("link");
    manifest.rel = "manifest";
    manifest.href = "manifest.webmanifest";
    document.head.appendChild(manifest);
  }
  return {
    program: counted, failed: failed, afterFirstFrame: afterFirstFrame,
    done: function () { performance.mark("match3-compiled"); show(sizes.wasm); what.textContent = "Starting…"; },
  };
})();

Module.instantiateWasm = function (imports, receive) {
  match3Loading.program.then(function (response) {
    return WebAssembly.instantiateStreaming
      ? WebAssembly.instantiateStreaming(response, imports)
      : response.arrayBuffer().then(function (bytes) { return WebAssembly.instantiate(bytes, imports); });
  }).then(function (result) {
    match3Loading.done();
    receive(result.instance, result.module);
  }, match3Loading.failed);
  return {};
};
