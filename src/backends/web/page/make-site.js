// node make-site.js BUILD_DIR PAGE_DIR: the manifest, and the service worker with the list
// of the build's files and a hash of them all as its cache's name.
"use strict";
const fs = require("fs");
const path = require("path");
const crypto = require("crypto");

const [out, page] = process.argv.slice(2);
fs.copyFileSync(path.join(page, "manifest.webmanifest"), path.join(out, "manifest.webmanifest"));
const files = ["index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest",
  "icons/icon-192.png", "icons/icon-512.png", "icons/maskable-512.png", "icons/apple-touch-icon.png"];
const hash = crypto.createHash("sha256");
for (const file of files) {
  hash.update(file);
  hash.update(fs.readFileSync(path.join(out, file)));
}
const build = hash.digest("hex").slice(0, 16);
const worker = fs.readFileSync(path.join(page, "sw.js"), "utf8")
  .replace("@BUILD@", build)
  .replace("@FILES@", JSON.stringify(["./", ...files.map((f) => "./" + f)]));
fs.writeFileSync(path.join(out, "sw.js"), worker);
console.log("web: build " + build);
