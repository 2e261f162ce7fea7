// node make-site.js BUILD_DIR PAGE_DIR SITE_DIR: the deployable site, alone in SITE_DIR (which
// may be BUILD_DIR itself): the page, its script, program and data, the manifest, the icons
// and the screenshots the manifest names, and the service worker with the list of these files
// and a hash of them all as its cache's name. Beside each file its brotli and gzip copies
// (FILE.br, FILE.gz), for a host that serves them as they are to a browser that takes them.
"use strict";
const fs = require("fs");
const path = require("path");
const crypto = require("crypto");
const zlib = require("zlib");
const { execFileSync } = require("child_process");

// The icon painter writes its PNGs uncompressed (it has no deflate of its own): they are
// deflated here, which takes a 512-pixel icon from a megabyte to a few dozen kilobytes.
function crc32(bytes) {
  let crc = 0xFFFFFFFF;
  for (const byte of bytes) {
    crc ^= byte;
    for (let k = 0; k < 8; ++k) crc = (crc >>> 1) ^ (0xEDB88320 & -(crc & 1));
  }
  return (crc ^ 0xFFFFFFFF) >>> 0;
}
function chunk(type, data) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(data.length, 0);
  head.write(type, 4, "latin1");
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])), 0);
  return Buffer.concat([head, data, crc]);
}
function deflatePng(file) {
  const png = fs.readFileSync(file);
  const parts = [png.subarray(0, 8)];
  const idat = [];
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at), type = png.toString("latin1", at + 4, at + 8);
    const data = png.subarray(at + 8, at + 8 + length);
    if (type === "IDAT") idat.push(data);
    else if (type === "IEND") parts.push(chunk("IDAT", zlib.deflateSync(zlib.inflateSync(Buffer.concat(idat)), { level: 9 })), chunk("IEND", data));
    else parts.push(chunk(type, data));
    at += 12 + length;
  }
  fs.writeFileSync(file, Buffer.concat(parts));
}

const [build, page, out] = process.argv.slice(2);
if (!build || !page || !out) {
  console.error("make-site: usage: node make-site.js BUILD_DIR PAGE_DIR SITE_DIR");
  process.exit(2);
}
const files = ["index.html", "index.js", "index.wasm", "index.data", "manifest.webmanifest",
  "icons/icon-192.png", "icons/icon-512.png", "icons/maskable-512.png", "icons/apple-touch-icon.png",
  "screenshots/phone.png", "screenshots/landscape.png"];
fs.mkdirSync(path.join(out, "icons"), { recursive: true });
fs.mkdirSync(path.join(out, "screenshots"), { recursive: true });
const same = path.resolve(build) === path.resolve(out);
for (const file of ["index.js", "index.wasm", "index.data", ...files.filter((f) => f.startsWith("icons/"))])
  if (!same) fs.copyFileSync(path.join(build, file), path.join(out, file));
for (const icon of fs.readdirSync(path.join(out, "icons"))) if (icon.endsWith(".png")) deflatePng(path.join(out, "icons", icon));
// The screenshots an install prompt shows come from the docs (scripts/web-screenshots); a
// checkout without them still gets a site. Only an install prompt fetches them: the service
// worker does not keep them.
for (const [shot, from] of [["phone.png", "web-menu.png"], ["landscape.png", "web-landscape.png"]]) {
  const source = path.join(page, "../../../../docs/screenshots", from);
  if (fs.existsSync(source)) fs.copyFileSync(source, path.join(out, "screenshots", shot));
}
// The page learns the program's and the data's sizes, for its progress bar: a host that
// sends them compressed says only the compressed length.
const html = fs.readFileSync(path.join(build, "index.html"), "utf8").replace("@SIZES@", JSON.stringify({
  wasm: fs.statSync(path.join(build, "index.wasm")).size, data: fs.statSync(path.join(build, "index.data")).size,
}));
fs.writeFileSync(path.join(out, "index.html"), html);
const manifest = JSON.parse(fs.readFileSync(path.join(page, "manifest.webmanifest"), "utf8"));
manifest.screenshots = manifest.screenshots.filter((shot) => fs.existsSync(path.join(out, shot.src)));
fs.writeFileSync(path.join(out, "manifest.webmanifest"), JSON.stringify(manifest, null, 2) + "\n");
const hash = crypto.createHash("sha256");
const present = files.filter((file) => fs.existsSync(path.join(out, file)));
for (const file of present) {
  hash.update(file);
  hash.update(fs.readFileSync(path.join(out, file)));
}
const cacheName = hash.digest("hex").slice(0, 16);
const worker = fs.readFileSync(path.join(page, "sw.js"), "utf8")
  .replace("@BUILD@", cacheName)
  .replace("@FILES@", JSON.stringify(["./", ...present.filter((f) => !f.startsWith("screenshots/")).map((f) => "./" + f)]));
fs.writeFileSync(path.join(out, "sw.js"), worker);

// Debian's brotli and gzip, at their best (the files change only with a build). -n keeps the
// gzip copy free of a time, so that the same build gives the same bytes. PNGs are compressed
// already.
for (const file of [...present, "sw.js"].filter((f) => !f.endsWith(".png"))) {
  const full = path.join(out, file);
  execFileSync("brotli", ["--best", "--force", "--output=" + full + ".br", full]);
  fs.writeFileSync(full + ".gz", execFileSync("gzip", ["-9", "-n", "-c", full], { maxBuffer: 1 << 26 }));
}
console.log("web: build " + cacheName + " in " + out);
