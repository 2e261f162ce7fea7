// The page's side of the web game: the canvas, input, sound and storage that the C++ back end
// (src/backends/web) calls or is called by. Emitted after the module's own code, in its scope.
(function () {
  "use strict";
  const canvas = document.getElementById("game");
  const context = canvas.getContext("2d", { alpha: false });
  const backdrop = "rgb(20, 16, 48)";

  // Pictures, by number: each an offscreen canvas, with its tinted copies made as needed
  // (a 2D canvas cannot multiply a picture by a colour as it draws it).
  const pictures = new Map();
  let nextPicture = 1;
  const kMostTints = 24;

  // The tints are kept least recently used first (a Map keeps the order of insertion); a
  // colour that changes every frame (a pulse, a fade) takes the oldest tint's canvas over
  // rather than making a new one each frame.
  function tinted(picture, r, g, b) {
    if (r === 255 && g === 255 && b === 255) return picture.canvas;
    const key = (r << 16) | (g << 8) | b;
    let tint = picture.tints.get(key);
    if (tint) {
      picture.tints.delete(key);
      picture.tints.set(key, tint);
      return tint;
    }
    let c;
    if (picture.tints.size >= kMostTints) {
      const [oldest, reused] = picture.tints.entries().next().value;
      picture.tints.delete(oldest);
      tint = reused;
      c = tint.getContext("2d");
      c.globalCompositeOperation = "copy";
    } else {
      tint = canvasOf(picture.canvas.width, picture.canvas.height);
      c = tint.getContext("2d");
    }
    c.drawImage(picture.canvas, 0, 0);
    c.globalCompositeOperation = "multiply";
    c.fillStyle = "rgb(" + r + "," + g + "," + b + ")";
    c.fillRect(0, 0, tint.width, tint.height);
    c.globalCompositeOperation = "destination-in";
    c.drawImage(picture.canvas, 0, 0);
    picture.tints.set(key, tint);
    return tint;
  }

  // Canvases let go, kept by size for the next picture of that size: a game lets go of
  // thousands (art of sizes passed through, glyphs, lines of text, tints), and a browser's
  // canvases are costly to make and slow to be collected. A few dozen of each size at most,
  // and a bounded number of pixels in all: beyond it, sizes never asked for again (a glyph of
  // the swelling last seconds, a line of text once) go first, then the sizes let go first.
  const spare = new Map();  // by size, in the order first let go: { canvases, taken }
  const kSparePerSize = 32;
  const kSparePixels = 32 * 1024 * 1024;
  let sparePixels = 0;
  let canvasesMade = 0, uploads = 0, drawCalls = 0;
  function canvasOf(width, height) {
    const kept = spare.get(width * 65536 + height);
    if (kept && kept.canvases.length) {
      ++kept.taken;
      sparePixels -= width * height;
      return kept.canvases.pop();
    }
    ++canvasesMade;
    const made = document.createElement("canvas");
    made.width = width;
    made.height = height;
    return made;
  }
  function keepCanvas(canvas) {
    const key = canvas.width * 65536 + canvas.height, pixels = canvas.width * canvas.height;
    if (!spare.has(key)) spare.set(key, { canvases: [], taken: 0 });
    const kept = spare.get(key);
    if (kept.canvases.length >= kSparePerSize || pixels > kSparePixels) return;
    const c = canvas.getContext("2d");
    c.globalCompositeOperation = "copy";
    c.globalAlpha = 1;
    kept.canvases.push(canvas);
    sparePixels += pixels;
    for (const reusedOnly of [false, true]) {
      for (const size of spare.keys()) {
        if (sparePixels <= kSparePixels) return;
        const group = spare.get(size);
        if (group.taken && !reusedOnly) continue;
        while (group.canvases.length && sparePixels > kSparePixels) {
          const gone = group.canvases.pop();
          sparePixels -= gone.width * gone.height;
        }
        if (!group.taken && !group.canvases.length) spare.delete(size);
      }
    }
  }

  Module.match3Canvas = {
    upload(pointer, width, height, smooth) {
      const image = canvasOf(width, height);
      const bytes = new Uint8ClampedArray(HEAPU8.buffer, pointer, width * height * 4).slice();
      image.getContext("2d").putImageData(new ImageData(bytes, width, height), 0, 0);
      const id = nextPicture++;
      ++uploads;
      pictures.set(id, { canvas: image, smooth: smooth, tints: new Map() });
      return id;
    },
    // A line of text put together from its glyphs' pictures: 3 numbers a piece (picture, x,
    // y), each drawn at its own size.
    compose(piecesPointer, count, width, height) {
      const pieces = HEAP32.subarray(piecesPointer >> 2, (piecesPointer >> 2) + count * 3);
      const image = canvasOf(width, height);
      const c = image.getContext("2d");
      c.globalCompositeOperation = "source-over";
      c.globalAlpha = 1;
      c.clearRect(0, 0, width, height);
      for (let i = 0; i < count; ++i) {
        const glyph = pictures.get(pieces[i * 3]);
        if (glyph) c.drawImage(glyph.canvas, pieces[i * 3 + 1], pieces[i * 3 + 2]);
      }
      const id = nextPicture++;
      ++uploads;
      pictures.set(id, { canvas: image, smooth: true, tints: new Map() });
      return id;
    },
    release(id) {
      const picture = pictures.get(id);
      if (!picture) return;
      pictures.delete(id);
      keepCanvas(picture.canvas);
      for (const tint of picture.tints.values()) keepCanvas(tint);
    },
    size(width, height) {
      if (canvas.width !== width) canvas.width = width;
      if (canvas.height !== height) canvas.height = height;
    },
    // 14 numbers an operation (see WebCanvas.cpp); 4 a rectangle.
    paint(opsPointer, opCount, rectsPointer, rectCount) {
      const start = performance.now();
      const ops = HEAPF32.subarray(opsPointer >> 2, (opsPointer >> 2) + opCount * 14);
      const rects = HEAP32.subarray(rectsPointer >> 2, (rectsPointer >> 2) + rectCount * 4);
      for (let k = 0; k < rectCount; ++k) {
        const rx = rects[k * 4], ry = rects[k * 4 + 1], rw = rects[k * 4 + 2], rh = rects[k * 4 + 3];
        context.save();
        context.beginPath();
        context.rect(rx, ry, rw, rh);
        context.clip();
        context.globalAlpha = 1;
        context.fillStyle = backdrop;
        context.fillRect(rx, ry, rw, rh);
        for (let i = 0; i < opCount; ++i) {
          const o = i * 14;
          const tx = ops[o + 5], ty = ops[o + 6], tw = ops[o + 7], th = ops[o + 8];
          const aw = Math.abs(tw), ah = Math.abs(th);
          // As DrawOp::Bounds: its target grown to whole pixels and one more.
          if (Math.floor(tx) - 1 >= rx + rw || Math.ceil(tx + aw) + 1 <= rx ||
              Math.floor(ty) - 1 >= ry + rh || Math.ceil(ty + ah) + 1 <= ry) continue;
          const id = ops[o], r = ops[o + 9], g = ops[o + 10], b = ops[o + 11], a = ops[o + 12], flip = ops[o + 13];
          if (id === 0) {
            ++drawCalls;
            context.globalAlpha = 1;
            context.fillStyle = "rgba(" + r + "," + g + "," + b + "," + a / 255 + ")";
            context.fillRect(tx, ty, tw, th);
            continue;
          }
          const picture = pictures.get(id);
          if (!picture) continue;
          const image = tinted(picture, r, g, b);
          context.globalAlpha = a / 255;
          context.imageSmoothingEnabled = picture.smooth;
          const sw = ops[o + 3], sh = ops[o + 4];
          if (sw <= 0 || sh <= 0) continue;
          ++drawCalls;
          if (flip === 0) {
            context.drawImage(image, ops[o + 1], ops[o + 2], sw, sh, tx, ty, tw, th);
          } else {
            context.save();
            context.translate(tx + ((flip & 1) ? tw : 0), ty + ((flip & 2) ? th : 0));
            context.scale((flip & 1) ? -1 : 1, (flip & 2) ? -1 : 1);
            context.drawImage(image, ops[o + 1], ops[o + 2], sw, sh, 0, 0, tw, th);
            context.restore();
          }
        }
        context.restore();
      }
      this.paintMs += performance.now() - start;
    },
    // Time in paint() since the measurement last cleared it: the page's drawing calls, which
    // the C++ frame waits for.
    paintMs: 0,
    // Canvases made so far, and pictures the game has handed over or had put together, for
    // the measurements.
    made: () => canvasesMade,
    // Pixels of the canvases kept for reuse.
    spare: () => sparePixels,
    uploads: () => uploads,
    // Drawing calls on the page's canvas so far (a picture or a rectangle each).
    drawCalls: () => drawCalls,
  };

  // Sound: Web Audio. The context is made at boot, suspended, so that the first touch only
  // resumes it (making one inside a touch handler stalls the page); a browser may refuse a
  // resume that is not a gesture's, or take it late, so every gesture asks again until it
  // runs. While both switches are off (or the page is hidden) it is suspended again.
  Module.match3Audio = {
    context: null,
    buffers: [],
    loops: new Map(),
    silent: false,
    create() {
      if (this.context) return this.context;
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return null;
      try {
        this.context = new Context();
      } catch (error) {
        return null;
      }
      if (this.context.state !== "suspended") this.context.suspend();
      return this.context;
    },
    // Whether sound should be running now: after a gesture, with a switch on, page shown.
    wanted() { return soundUnlocked && !this.silent && !isHidden; },
    settle() {
      const audio = this.context;
      if (!audio) return;
      if (this.wanted()) {
        if (audio.state !== "running") audio.resume().catch(() => { /* asked again at the next gesture */ });
      } else if (audio.state === "running") {
        audio.suspend();
      }
    },
    setSilent(silent) {
      this.silent = silent;
      this.settle();
    },
    buffer(pointer, frames, rate) {
      const audio = this.context;
      if (!audio || frames <= 0) return 0;
      const buffer = audio.createBuffer(2, frames, rate);
      const left = buffer.getChannelData(0), right = buffer.getChannelData(1);
      const samples = HEAP16.subarray(pointer >> 1, (pointer >> 1) + frames * 2);
      for (let i = 0; i < frames; ++i) {
        left[i] = samples[i * 2] / 32768;
        right[i] = samples[i * 2 + 1] / 32768;
      }
      this.buffers.push(buffer);
      return this.buffers.length;
    },
    play(id, loop, volume, source) {
      const audio = this.context;
      if (!audio || !id) return;
      const node = audio.createBufferSource();
      node.buffer = this.buffers[id - 1];
      node.loop = loop;
      const gain = audio.createGain();
      gain.gain.value = volume;
      node.connect(gain).connect(audio.destination);
      node.start();
      if (loop) {
        if (!this.loops.has(source)) this.loops.set(source, []);
        this.loops.get(source).push(node);
      }
    },
    stop(source) {
      const nodes = this.loops.get(source);
      if (!nodes) return;
      for (const node of nodes) { try { node.stop(); } catch (e) { /* already stopped */ } }
      this.loops.delete(source);
    },
  };
  let soundUnlocked = false;
  function unlockSound() {
    const audio = Module.match3Audio.context;
    if (!audio) return;
    if (!soundUnlocked) {
      soundUnlocked = true;
      Module._match3_audio_unlocked();
    }
    Module.match3Audio.settle();
  }

  // Storage: the data folder in IndexedDB, copied back after every commit (WebStorage.h). A
  // copy that fails for any reason (site data cleared under the game, a full quota, a record
  // the file system cannot read, a copy that never answers) leaves nothing busy: the closed
  // or broken connection is dropped, and the next commit opens a new one and copies again.
  const kCopyGivesUpMs = 15000;
  const kCopyRetryMs = 2000;
  Module.match3Storage = {
    kept: false,
    busy: false,
    again: false,
    refused: false,
    retry: null,
    sync() {
      if (!this.kept) return;
      if (this.busy) { this.again = true; return; }
      this.busy = true;
      let answered = false;
      const done = (error) => {
        if (answered) return;
        answered = true;
        clearTimeout(watch);
        this.busy = false;
        if (error) {
          delete IDBFS.dbs["/data"];
          // Once more a little later, so that what failed is copied even if nothing changes.
          if (!this.retry) this.retry = setTimeout(() => { this.retry = null; this.sync(); }, kCopyRetryMs);
          if (!this.refused) {
            this.refused = true;
            storageFailed("the browser refused to keep the game's records (" + describe(error) +
                          "); until it takes them again, what changes is kept in memory only");
            tellThePlayer("Your progress cannot be saved in this browser right now.");
          }
        } else {
          this.refused = false;
        }
        if (this.again) { this.again = false; this.sync(); }
      };
      const watch = setTimeout(() => done(new Error("the copy to the browser's storage never finished")), kCopyGivesUpMs);
      try {
        FS.syncfs(false, done);
      } catch (error) {
        done(error);
      }
    },
  };
  // The shared leaderboard (WebNetwork.h): requests through fetch, the device's key through
  // Web Crypto's Ed25519, the player's name through the browser's own prompt. Every answer
  // goes back to C++ by the request's number.
  function withText(text, use) {
    const bytes = lengthBytesUTF8(text) + 1;
    const pointer = _malloc(bytes);
    stringToUTF8(text, pointer, bytes);
    try { use(pointer); } finally { _free(pointer); }
  }
  // Bytes for C++ in a buffer of their own, wiped and freed once read.
  function withBytes(bytes, use) {
    const view = new Uint8Array(bytes);
    const pointer = _malloc(Math.max(1, view.length));
    HEAPU8.set(view, pointer);
    try { use(pointer, view.length); } finally { HEAPU8.fill(0, pointer, pointer + view.length); _free(pointer); }
  }
  // PKCS #8 holding an Ed25519 seed: a fixed header, then the 32 bytes.
  const kSeedHeader = [0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20];
  const kAnswerMs = 8000;
  Module.match3Network = {
    fetch(id, method, url, headers, body) {
      const init = { method, headers: JSON.parse(headers), cache: "no-store", credentials: "same-origin" };
      if (method !== "GET") init.body = body;
      const abort = new AbortController();
      init.signal = abort.signal;
      const timer = setTimeout(() => abort.abort(), kAnswerMs);
      fetch(url, init)
        .then((response) => response.text().then((text) => {
          const wait = response.headers.get("Retry-After");
          const seconds = wait === null || !isFinite(Number(wait)) ? -1 : Number(wait);
          withText(text, (p) => withText("", (f) => Module._match3_http_done(id, response.status, p, seconds, f)));
        }))
        .catch((error) => withText("", (p) => withText("no answer (" + describe(error) + ")",
                                                      (f) => Module._match3_http_done(id, 0, p, -1, f))))
        .finally(() => clearTimeout(timer));
    },
    newKey(id) {
      const fail = () => Module._match3_key_made(id, 0, 0, 0, 0);
      if (!self.crypto || !crypto.subtle) return void fail();  // not a secure page
      crypto.subtle.generateKey({ name: "Ed25519" }, true, ["sign", "verify"])
        .then(async (pair) => {
          const publicKey = await crypto.subtle.exportKey("raw", pair.publicKey);
          const pkcs8 = new Uint8Array(await crypto.subtle.exportKey("pkcs8", pair.privateKey));
          const seed = pkcs8.slice(pkcs8.length - 32);
          withBytes(seed, (s, sl) => withBytes(publicKey, (k, kl) => Module._match3_key_made(id, s, sl, k, kl)));
          seed.fill(0);
          pkcs8.fill(0);
        })
        .catch(fail);
    },
    sign(id, seed, text) {
      const fail = () => Module._match3_signed(id, 0, 0);
      if (!self.crypto || !crypto.subtle) return void fail();
      const pkcs8 = new Uint8Array([...kSeedHeader, ...seed]);
      seed.fill(0);
      crypto.subtle.importKey("pkcs8", pkcs8, { name: "Ed25519" }, false, ["sign"])
        .then((key) => crypto.subtle.sign({ name: "Ed25519" }, key, new TextEncoder().encode(text)))
        .then((signature) => withBytes(signature, (g, gl) => Module._match3_signed(id, g, gl)))
        .catch(fail)
        .finally(() => pkcs8.fill(0));
    },
    ask(question, initial) { return window.prompt(question, initial); },
  };

  function describe(error) { return (error && (error.message || error.name || error.code)) || String(error); }
  function storageFailed(message) {
    const bytes = lengthBytesUTF8(message) + 1;
    const pointer = _malloc(bytes);
    stringToUTF8(message, pointer, bytes);
    Module._match3_storage_failed(pointer);
    _free(pointer);
  }
  // A browser that finds the quota full gives up a write transaction as it commits: the
  // transaction aborts with no failed request, and the file system's copy, which hears only
  // failed requests and completion, would wait for ever (and every later copy behind it).
  // Its copy is told of the abort too.
  function hearAborts() {
    const reconcile = IDBFS.reconcile;
    IDBFS.reconcile = (src, dst, callback) => {
      let told = false;
      const once = (error) => { if (!told) { told = true; callback(error); } };
      const db = src.type === "remote" ? src.db : dst.db;
      if (!db) return reconcile(src, dst, once);
      db.transaction = function (...args) {
        const transaction = IDBDatabase.prototype.transaction.apply(this, args);
        transaction.addEventListener("abort", () =>
          once(transaction.error || new DOMException("the browser gave up the write", "AbortError")));
        return transaction;
      };
      try {
        return reconcile(src, dst, once);
      } finally {
        delete db.transaction;
      }
    };
  }
  // A record in the browser's storage that is neither a file nor a folder (left by another
  // build, or by hand) would stop every copy into the game's folder: it is passed over.
  function passOverStrayRecords() {
    const storeLocalEntry = IDBFS.storeLocalEntry;
    IDBFS.storeLocalEntry = (path, entry, callback) => {
      if (!entry || typeof entry.mode !== "number" || !(FS.isDir(entry.mode) || FS.isFile(entry.mode))) {
        callback(null);
        return;
      }
      storeLocalEntry(path, entry, callback);
    };
  }
  // The data folder, read out of IndexedDB as soon as this tab holds the game (while the
  // program is still downloading, as a rule): the same database, records and order as the
  // file system's own first copy, which would otherwise read them only once the program runs.
  const kFolder = "/data";
  function readFolderAhead() {
    return new Promise((resolve) => {
      let request;
      try {
        if (typeof indexedDB === "undefined" || !indexedDB) throw new Error("no IndexedDB");
        request = indexedDB.open(kFolder, IDBFS.DB_VERSION);
      } catch (error) {
        resolve({ error });
        return;
      }
      request.onupgradeneeded = () => {
        const transaction = request.transaction;
        const files = request.result.objectStoreNames.contains(IDBFS.DB_STORE_NAME)
          ? transaction.objectStore(IDBFS.DB_STORE_NAME) : request.result.createObjectStore(IDBFS.DB_STORE_NAME);
        if (!files.indexNames.contains("timestamp")) files.createIndex("timestamp", "timestamp", { unique: false });
      };
      request.onerror = (event) => {
        event.preventDefault();
        resolve({ error: request.error });
      };
      request.onsuccess = () => {
        const db = request.result;
        try {
          // What the file system's copy reads: the records its index of times holds.
          const byTime = db.transaction([IDBFS.DB_STORE_NAME], "readonly").objectStore(IDBFS.DB_STORE_NAME).index("timestamp");
          const paths = byTime.getAllKeys(), records = byTime.getAll();
          records.onsuccess = () => {
            performance.mark("match3-folder-read");
            resolve({ db, paths: paths.result, records: records.result });
          };
          records.onerror = (event) => {
            event.preventDefault();
            resolve({ error: records.error });
          };
        } catch (error) {
          resolve({ error });
        }
      };
    });
  }
  function openStorage(folder, then) {
    try {
      if (folder.error) throw folder.error;
      hearAborts();
      passOverStrayRecords();
      FS.mkdir(kFolder);
      FS.mount(IDBFS, {}, kFolder);
      // The file system's later copies use the connection the folder was read through.
      IDBFS.dbs[kFolder] = folder.db;
      // Folders before the files in them, as the file system's own copy writes them.
      const order = folder.paths.map((path, i) => i).sort((a, b) => (folder.paths[a] < folder.paths[b] ? -1 : 1));
      for (const i of order) {
        IDBFS.storeLocalEntry(folder.paths[i], folder.records[i], (error) => { if (error) throw error; });
      }
    } catch (error) {
      then(false, error);
      return;
    }
    then(true);
  }

  // Size: the viewport at the screen's pixel density, at most 2 pixels a point: at 3 the
  // browser rasterises 2.25 times the pixels of 2 in every frame, which a mid-range phone
  // cannot do 60 times a second, for a sharpness few eyes can tell at arm's length.
  const kMostPixelsAPoint = 2;
  const pixelRatio = () => Math.min(kMostPixelsAPoint, window.devicePixelRatio || 1);
  function cssSize() {
    const view = window.visualViewport;
    return { width: view ? view.width : window.innerWidth, height: view ? view.height : window.innerHeight };
  }
  function resize() {
    const size = cssSize();
    canvas.style.width = size.width + "px";
    canvas.style.height = size.height + "px";
    Module._match3_resize(size.width, size.height, pixelRatio());
    safeArea();
  }
  // The notch and the home indicator: the browser's safe-area insets, read from an element
  // padded by them (the page asks for them with viewport-fit=cover).
  const probe = document.createElement("div");
  probe.style.cssText = "position:fixed;visibility:hidden;pointer-events:none;left:0;top:0;" +
    "padding:env(safe-area-inset-top) env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left)";
  document.body.appendChild(probe);
  function safeArea() {
    const style = getComputedStyle(probe);
    const px = (side) => parseFloat(style["padding" + side]) || 0;
    Module._match3_insets(px("Left"), px("Top"), px("Right"), px("Bottom"));
  }

  // Input: the first finger, or the mouse, is the pointer.
  let finger = null;
  let mouseDown = false;
  function at(event) {
    const box = canvas.getBoundingClientRect();
    return [event.clientX - box.left, event.clientY - box.top];
  }
  function touchOf(event) {
    for (const touch of event.changedTouches) if (touch.identifier === finger) return touch;
    return null;
  }
  function listen() {
    canvas.addEventListener("touchstart", (event) => {
      event.preventDefault();
      unlockSound();
      if (finger !== null) return;
      const touch = event.changedTouches[0];
      finger = touch.identifier;
      Module._match3_pointer(0, ...at(touch));
    }, { passive: false });
    canvas.addEventListener("touchmove", (event) => {
      event.preventDefault();
      const touch = touchOf(event);
      if (touch) Module._match3_pointer(1, ...at(touch));
    }, { passive: false });
    const touchEnd = (event) => {
      event.preventDefault();
      const touch = touchOf(event);
      if (!touch) return;
      finger = null;
      // A cancelled touch ends the press where it was.
      Module._match3_pointer(2, ...at(touch));
    };
    canvas.addEventListener("touchend", touchEnd, { passive: false });
    canvas.addEventListener("touchcancel", touchEnd, { passive: false });
    canvas.addEventListener("mousedown", (event) => {
      if (event.button !== 0) return;
      unlockSound();
      mouseDown = true;
      Module._match3_pointer(0, ...at(event));
    });
    window.addEventListener("mousemove", (event) => { if (mouseDown) Module._match3_pointer(1, ...at(event)); });
    window.addEventListener("mouseup", (event) => {
      if (event.button !== 0 || !mouseDown) return;
      mouseDown = false;
      Module._match3_pointer(2, ...at(event));
    });
    canvas.addEventListener("contextmenu", (event) => event.preventDefault());
    window.addEventListener("keydown", (event) => {
      unlockSound();
      if (event.key === "Backspace" || event.key === "Escape") event.preventDefault();
    });
    window.addEventListener("keyup", (event) => {
      if (event.key === "Escape") Module._match3_back(0);
      if (event.key === "Backspace") Module._match3_back(1);
    });
    // The phone's back gesture is the browser's back: an entry of our own on top catches it.
    // A reload finds ours on top already and adds none, so leaving never takes more than
    // one gesture more than it would without the game. In the Menu the gesture leaves the
    // page, as the back key there quits the game: the game quits (everything is stored) and
    // the browser goes on back to the page before, where there is one.
    const ours = () => history.state && history.state.match3 === true;
    if (!ours()) history.pushState({ match3: true }, "");
    window.addEventListener("popstate", () => {
      if (quit || ours()) return;
      const now = window.match3State();
      Module._match3_back(0);
      if (now.scene === "Menu" && !now.popup) {
        history.back();
        return;
      }
      history.pushState({ match3: true }, "");
    });
    window.addEventListener("resize", resize);
    window.addEventListener("orientationchange", resize);
    if (window.visualViewport) window.visualViewport.addEventListener("resize", resize);
    window.addEventListener("blur", () => Module._match3_focus(0));
    window.addEventListener("focus", () => Module._match3_focus(1));
    // Scores held back while the network was gone may go now.
    window.addEventListener("online", () => Module._match3_online());
    // A phone's browser may discard a hidden page without warning: hidden is when the game
    // stores what it keeps at quit.
    document.addEventListener("visibilitychange", () => {
      if (document.hidden) hidden(); else shown();
    });
    window.addEventListener("pagehide", hidden);
  }
  let isHidden = false;
  function hidden() {
    if (isHidden) return;
    isHidden = true;
    Module._match3_page_hidden();
    Module.match3Audio.settle();
  }
  function shown() {
    if (!isHidden) return;
    isHidden = false;
    Module._match3_page_shown();
    Module.match3Audio.settle();
  }

  // An app that hosts the page tells it of its own going to the background (host.js).
  Module.match3Page = { hidden: hidden, shown: shown };

  // Frames: one a display refresh while the page shows (a hidden page gets none).
  let quit = false;
  Module.match3Frames = 0;
  // Measurements drive the frames themselves, on a clock of whole 1/60 s (match3Step).
  let virtualNow = null;
  function frame(now) {
    if (virtualNow !== null || Module.match3Elsewhere) return;
    if (!Module._match3_frame(now)) {
      quit = true;
      releaseTheGame();
      showAgain();
      return;
    }
    ++Module.match3Frames;
    if (Module.match3FirstFrameMs === undefined) firstFrameShown();
    requestAnimationFrame(frame);
  }
  // The loading screen gives way to the game's first frame.
  function firstFrameShown() {
    Module.match3FirstFrameMs = performance.now();
    performance.mark("match3-first-frame");
    canvas.style.visibility = "visible";
    document.getElementById("loading").remove();
    match3Loading.afterFirstFrame();
  }
  // The Menu's exit and back key quit the game as on a phone: everything is stored, and a
  // plain screen starts it again on a tap.
  function showAgain() {
    const again = document.getElementById("again");
    again.style.display = "flex";
    again.addEventListener("click", () => location.reload(), { once: true });
  }

  // What the browser tests read: the game's state, never its pixels.
  window.match3State = () => JSON.parse(UTF8ToString(Module._match3_state()));
  window.match3BestRecord = () => UTF8ToString(Module._match3_best_record());
  window.match3Virtual = (on) => {
    if (on === (virtualNow !== null)) return;
    virtualNow = on ? performance.now() : null;
    if (!on) requestAnimationFrame(frame);
  };
  // Runs n frames at once on the virtual clock; for each, `work` gets [the frame's time in
  // _match3_frame (ms), whether the board was cascading, the part of it in the page's drawing
  // calls, the time the canvas then took to carry them out, how many drawing calls it made].
  // The browser defers a 2D canvas's drawing until it shows the frame or the recording grows
  // too long; frames run back to back here are never shown, so the canvas is made to finish
  // each frame's drawing at its end, as a shown frame would, and that frame is charged with it
  // (else one frame in eighty or so pays for the eighty before it).
  window.match3Step = (n, work) => {
    for (let i = 0; i < n; ++i) {
      virtualNow += 1000 / 60;
      Module.match3Canvas.paintMs = 0;
      const callsBefore = drawCalls;
      if (!Module._match3_frame(virtualNow)) return false;
      if (!work) continue;
      const start = performance.now();
      context.getImageData(0, 0, 1, 1);
      const rasterMs = performance.now() - start;
      work.push([Module._match3_frame_work(), Module._match3_cascading(), Module.match3Canvas.paintMs, rasterMs,
                 drawCalls - callsBefore]);
    }
    return true;
  };
  // Until the game has started (the program may still be on its way) there is nothing to ask.
  window.match3Figures = () => !window.match3Ready ? { frames: 0 } : ({
    frames: Module.match3Frames,
    firstFrameMs: Module.match3FirstFrameMs,
    frameWorkMs: Module._match3_frame_work(),
    presents: { whole: Module._match3_presents(0), parts: Module._match3_presents(1), unchanged: Module._match3_presents(2) },
    heapBytes: HEAPU8.length,
    heapUsed: Module._match3_heap_used(),
    artPainted: Module._match3_art_painted(),
    text: { lines: Module._match3_text_counts(0), glyphs: Module._match3_text_counts(1), ops: Module._match3_text_counts(2),
            byGlyph: Module._match3_text_counts(3) },
    syncing: Module.match3Storage.busy || Module.match3Storage.again,
  });

  // A line for the player over the game, said once, for a few seconds.
  function tellThePlayer(text) {
    const line = document.createElement("div");
    line.className = "match3-notice";
    line.textContent = text;
    line.style.cssText = "position:fixed;left:8px;right:8px;bottom:16px;padding:10px;border-radius:8px;" +
                         "background:rgba(0,0,0,.8);color:#fff;font:16px sans-serif;text-align:center;z-index:3";
    document.body.appendChild(line);
    setTimeout(() => line.remove(), 6000);
  }

  // One tab at a time: two tabs would each write their own records over the other's. The tab
  // that holds the lock plays; another says so and can take the game over, which stops the
  // first one. A tab that takes over reads the records only once it holds the lock.
  const kTabLock = "match3-game";
  let tabLockHeld = false;
  let letTabLockGo = null;
  function holdTheGame(start) {
    if (!navigator.locks) { start(); return; }
    const take = (steal) => navigator.locks.request(kTabLock, steal ? { steal: true } : { ifAvailable: true }, (lock) => {
      if (!lock) { showElsewhere(false); return null; }
      tabLockHeld = true;
      hideElsewhere();
      // A copy the other tab had under way lands before this one reads the records.
      setTimeout(start, steal ? 300 : 0);
      return new Promise((release) => { letTabLockGo = release; });
    }).catch((error) => {
      if (error && error.name === "AbortError" && tabLockHeld) lostTheGame();
    });
    Module.match3PlayHere = () => take(true);
    take(sessionStorage.getItem("match3-play-here") === "1");
    sessionStorage.removeItem("match3-play-here");
  }
  function lostTheGame() {
    tabLockHeld = false;
    Module.match3Storage.kept = false;  // nothing of this tab reaches the storage any more
    Module.match3Elsewhere = true;
    showElsewhere(true);
  }
  function releaseTheGame() {
    if (letTabLockGo) letTabLockGo();
    letTabLockGo = null;
    tabLockHeld = false;
  }
  function showElsewhere(started) {
    let box = document.getElementById("elsewhere");
    if (!box) {
      box = document.createElement("div");
      box.id = "elsewhere";
      box.style.cssText = "position:fixed;inset:0;display:flex;flex-direction:column;align-items:center;justify-content:center;" +
                          "gap:24px;background:#141030;color:#fff;font:bold 22px sans-serif;text-align:center;z-index:2";
      const text = document.createElement("div");
      text.textContent = "The game is open in another tab";
      const button = document.createElement("button");
      button.id = "play-here";
      button.textContent = "Play here";
      button.style.cssText = "font:bold 20px sans-serif;padding:12px 28px;border:0;border-radius:12px;background:#f5b700;color:#141030";
      box.append(text, button);
      document.body.appendChild(box);
    }
    // A tab that played reloads to read what the other tab kept.
    document.getElementById("play-here").onclick = started
      ? () => { sessionStorage.setItem("match3-play-here", "1"); location.reload(); }
      : () => Module.match3PlayHere();
    box.style.display = "flex";
  }
  function hideElsewhere() {
    const box = document.getElementById("elsewhere");
    if (box) box.style.display = "none";
  }

  // What the start needs besides the program is under way as this script runs, while the
  // program still downloads: the sound's context (made suspended) and, once this tab holds the
  // game, the data folder. The game starts when the program's main and those have all come.
  let folderRead = null, mainReached = false, booted = false;
  function bootWhenReady() {
    if (booted || !mainReached || !folderRead) return;
    booted = true;
    boot(folderRead);
  }
  setTimeout(() => Module.match3Audio.create(), 0);
  holdTheGame(() => readFolderAhead().then((folder) => {
    folderRead = folder;
    bootWhenReady();
  }));
  Module.match3Boot = () => {
    performance.mark("match3-main");
    mainReached = true;
    bootWhenReady();
  };
  function boot(folder) {
    Module.match3Audio.create();
    openStorage(folder, (kept, error) => {
      performance.mark("match3-storage-open");
      Module.match3Storage.kept = kept;
      const size = cssSize();
      canvas.style.width = size.width + "px";
      canvas.style.height = size.height + "px";
      Module._match3_start(kept ? 1 : 0, Date.now(), size.width, size.height, pixelRatio());
      performance.mark("match3-started");
      safeArea();
      if (!kept) {
        storageFailed("the browser keeps no records for this page (" + describe(error) +
                      "); this game is kept in memory only");
      }
      listen();
      canvas.focus();
      window.match3Ready = true;
      requestAnimationFrame(frame);
    });
  }
})();
