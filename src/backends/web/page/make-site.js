// node make-site.js BUILD_DIR PAGE_DIR: the manifest, and the service worker with the list
// of the build's files and a hash of them all as its cache's name.
"use strict";
const fs = require("fs");
const path = require("path");
const crypto = require("crypto");
const zlib = require("zlib");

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

const [out, page] = process.argv.slice(2);
for (const icon of fs.readdirSync(path.join(out, "icons"))) if (icon.endsWith(".png")) deflatePng(path.join(out, "icons", icon));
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
