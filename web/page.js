// The adventure's page: the browser terminal the module draws into, the keys
// it types, Web Audio for its tones, drive C: kept in IndexedDB, and the
// page's controls. The module (adventure.js) is the four programs; this
// script is everything the browser adds around them.
'use strict';

(function () {
  // ---- Settings the page remembers, and the ones a test gives ----

  const query = new URLSearchParams(location.search);
  const clockSpeed = Math.max(1, Number(query.get('speed')) || 1);
  const timeOfDay = query.has('time') ? Math.max(0, Math.floor(Number(query.get('time')) || 0)) : -1;
  const remembered = {
    get: (name) => { try { return localStorage.getItem('adventure.' + name); } catch (e) { return null; } },
    set: (name, value) => { try { localStorage.setItem('adventure.' + name, value); } catch (e) { /* private mode */ } },
  };
  const statusLine = document.getElementById('status');
  const say = (text) => { statusLine.textContent = text; };

  // ---- The browser terminal ----

  // The VGA palette in ANSI order; light grey on black is the terminal's own.
  const vga = ['#000000', '#aa0000', '#00aa00', '#aa5500', '#0000aa', '#aa00aa', '#00aaaa', '#aaaaaa',
    '#555555', '#ff5555', '#55ff55', '#ffff55', '#5555ff', '#ff55ff', '#55ffff', '#ffffff'];
  const names = ['black', 'red', 'green', 'yellow', 'blue', 'magenta', 'cyan', 'white'];
  const theme = { foreground: vga[7], background: vga[0], cursor: vga[7], cursorAccent: vga[0] };
  names.forEach((name, i) => {
    theme[name] = vga[i];
    theme['bright' + name[0].toUpperCase() + name.slice(1)] = vga[i + 8];
  });

  const term = new Terminal({
    cols: 80,
    rows: 25,
    scrollback: 0,
    theme,
    fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Consolas, Menlo, monospace',
    fontSize: 16,
    lineHeight: 1,
    letterSpacing: 0,
    customGlyphs: true,
    drawBoldTextInBrightColors: false,
    cursorBlink: false,  // a blinking cursor costs more CPU than the whole wait
    cursorStyle: 'underline',
    screenReaderMode: remembered.get('reader') === 'on',
  });
  const frame = document.getElementById('screen-frame');
  term.open(document.getElementById('screen'));
  // The canvas renderer draws the block and line glyphs itself, solid and
  // joined; without a canvas the terminal falls back to its DOM renderer.
  // Phones' browsers keep the DOM renderer, whose font they size reliably.
  if (!matchMedia('(pointer: coarse)').matches) {
    try { term.loadAddon(new CanvasAddon.CanvasAddon()); } catch (e) { /* DOM rendering */ }
  }

  // The whole 80x25 screen is always shown: the font is sized so that it
  // fits what the controls leave of the window, a small window's smaller.
  function fitScreen() {
    const stage = document.getElementById('stage');
    const size = term.options.fontSize;
    const width = frame.offsetWidth / size, height = frame.offsetHeight / size;
    if (!width || !height) return;
    const fitting = Math.max(4, Math.floor(Math.min(stage.clientWidth / width, stage.clientHeight / height)));
    if (fitting !== size) term.options.fontSize = fitting;
    frame.style.left = Math.max(0, (stage.clientWidth - frame.offsetWidth) / 2) + 'px';
  }
  // Fitted again whenever the window, the controls or the drawn terminal
  // change size (fonts load late, a phone's keyboard comes and goes).
  window.addEventListener('resize', fitScreen);
  if (window.ResizeObserver) {
    const observer = new ResizeObserver(fitScreen);
    observer.observe(document.getElementById('stage'));
    observer.observe(document.getElementById('screen'));
  }
  requestAnimationFrame(fitScreen);

  // ---- What the module calls (console/web/src/bridge.js) ----

  let writesInFlight = 0;
  let diskFiles = null;  // filled while the module hands the disk over
  const host = {
    write(bytes) {
      writesInFlight++;
      term.write(bytes, () => { writesInFlight--; });
    },
    settled: () => writesInFlight === 0,
    cursor() {
      const buffer = term.buffer.active;
      return (buffer.cursorY + 1) * 256 + buffer.cursorX + 1;
    },
    play: (samples, rate, delay) => sound.play(samples, rate, delay),
    silence: () => sound.silence(),
    diskChanged: () => storage.soon(),
    diskFile(path, bytes) { if (diskFiles) diskFiles[path] = bytes; },
  };

  // ---- Sound ----

  // Browsers let a page sound only after a key or a click: the first one
  // makes the audio context, and notes before it are silent.
  const sound = {
    context: null,
    sources: [],
    muted: remembered.get('mute') === 'on',
    unlock() {
      if (this.context) return;
      const Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      this.context = new Context();
      if (this.context.state === 'suspended') this.context.resume();
    },
    play(samples, rate, delay) {
      if (this.muted || !this.context || this.context.state !== 'running') return;
      const buffer = this.context.createBuffer(1, samples.length, rate);
      const channel = buffer.getChannelData(0);
      for (let i = 0; i < samples.length; i++) channel[i] = samples[i] / 32768;
      const source = this.context.createBufferSource();
      source.buffer = buffer;
      source.connect(this.context.destination);
      source.onended = () => { this.sources = this.sources.filter((s) => s !== source); };
      this.sources.push(source);
      source.start(this.context.currentTime + Math.max(0, delay) / 1000);
    },
    silence() {
      for (const source of this.sources) { try { source.stop(); } catch (e) { /* not started */ } }
      this.sources = [];
    },
  };

  // ---- Keys ----

  const pendingKeys = [];
  const encoder = new TextEncoder();
  function type(text) {
    sound.unlock();
    if (!module.ready) { pendingKeys.push(text); return; }
    const bytes = encoder.encode(text);
    const at = Module._malloc(bytes.length);
    Module.HEAPU8.set(bytes, at);
    Module._adventure_keys(at, bytes.length);
    Module._free(at);
    if (host.onInput) host.onInput();
  }
  term.onData(type);
  term.onBinary((data) => type(data));
  // Ctrl-C copies when text is selected; otherwise it goes to the program.
  term.attachCustomKeyEventHandler((event) => {
    if (event.type === 'keydown' && event.ctrlKey && !event.shiftKey && event.key === 'c' && term.hasSelection()) {
      if (navigator.clipboard) navigator.clipboard.writeText(term.getSelection());
      return false;
    }
    return true;
  });
  document.getElementById('screen').addEventListener('pointerdown', () => { sound.unlock(); term.focus(); });
  for (const button of document.querySelectorAll('#keys button')) {
    button.addEventListener('click', () => { type(button.dataset.key); term.focus(); });
  }

  // ---- Drive C: in the browser's storage ----

  // One record: the folder as opened (for "Start over"), its files as the
  // adventure left them, and the batch file to play.
  const storage = {
    database: null,
    timer: 0,
    replaced: false,  // a new record is stored and the page reloads: the old disk is not saved over it
    open() {
      return new Promise((resolve) => {
        let request;
        try { request = indexedDB.open('episodes-adventure', 1); } catch (e) { resolve(null); return; }
        request.onupgradeneeded = () => request.result.createObjectStore('folders');
        request.onsuccess = () => { this.database = request.result; resolve(this.database); };
        request.onerror = () => resolve(null);
      });
    },
    read() {
      return new Promise((resolve) => {
        if (!this.database) { resolve(null); return; }
        const request = this.database.transaction('folders').objectStore('folders').get('current');
        request.onsuccess = () => resolve(request.result || null);
        request.onerror = () => resolve(null);
      });
    },
    write(record) {
      return new Promise((resolve) => {
        if (!this.database) { resolve(); return; }
        const transaction = this.database.transaction('folders', 'readwrite');
        transaction.objectStore('folders').put(record, 'current');
        transaction.oncomplete = () => resolve();
        transaction.onerror = () => resolve();
      });
    },
    // The page starts again from `record`, with nothing of this disk saved.
    async restart(record) {
      this.replaced = true;
      clearTimeout(this.timer);
      await this.write(record);
      location.reload();
    },
    // Written a moment after the last change, so a burst of writes is one.
    soon() {
      clearTimeout(this.timer);
      this.timer = setTimeout(() => this.save(), 200);
    },
    save() {
      clearTimeout(this.timer);
      if (!module.ready || !current || this.replaced) return Promise.resolve();
      current.files = readDisk();
      return this.write(current);
    },
  };

  function readDisk() {
    diskFiles = {};
    Module._adventure_send_disk();
    const files = diskFiles;
    diskFiles = null;
    return files;
  }

  // ---- Opening a folder ----

  // Paths as drive C: has them: "\" between folders; a folder whose files
  // all sit in one top folder opens that folder.
  function asDrive(entries) {
    let paths = entries.map(([path]) => path.replace(/\\/g, '/').replace(/^\/+/, ''));
    const tops = new Set(paths.map((p) => (p.includes('/') ? p.slice(0, p.indexOf('/')) : '')));
    const strip = tops.size === 1 && !tops.has('') ? [...tops][0].length + 1 : 0;
    const files = {};
    entries.forEach(([, bytes], i) => {
      const path = paths[i].slice(strip);
      if (path && !path.endsWith('/')) files[path.replace(/\//g, '\\')] = bytes;
    });
    return files;
  }

  function batchFiles(files) {
    return Object.keys(files).filter((p) => /\.bat$/i.test(p)).sort();
  }

  function defaultBatch(files) {
    const batches = batchFiles(files);
    return batches.find((p) => p.toUpperCase() === 'ADVENT.BAT') || batches[0] || 'ADVENT.BAT';
  }

  async function openFiles(name, files) {
    if (!Object.keys(files).length) { say('That folder has no files.'); return; }
    if (!storage.database) { say('This browser keeps no storage here, so the folder cannot be opened.'); return; }
    await storage.restart({ name, batch: defaultBatch(files), original: files, files });
  }

  function fileBytes(file) {
    return file.arrayBuffer().then((buffer) => new Uint8Array(buffer));
  }

  async function openZip(file) {
    let unzipped;
    try { unzipped = fflate.unzipSync(await fileBytes(file)); } catch (e) { say('That .zip file cannot be read.'); return; }
    await openFiles(file.name.replace(/\.zip$/i, ''), asDrive(Object.entries(unzipped)));
  }

  async function openPicked(fileList) {
    const entries = [];
    for (const file of fileList) entries.push([file.webkitRelativePath || file.name, await fileBytes(file)]);
    const first = fileList[0] && (fileList[0].webkitRelativePath || '').split('/')[0];
    await openFiles(first || 'folder', asDrive(entries));
  }

  // A dropped folder is read through its entries, its subfolders too.
  function readEntry(entry, entries) {
    if (entry.isFile) {
      return new Promise((resolve) => entry.file(async (file) => {
        entries.push([entry.fullPath, await fileBytes(file)]);
        resolve();
      }, resolve));
    }
    return new Promise((resolve) => {
      const reader = entry.createReader();
      const all = [];
      const more = () => reader.readEntries(async (batch) => {
        if (batch.length) { all.push(...batch); more(); return; }
        for (const child of all) await readEntry(child, entries);
        resolve();
      }, resolve);
      more();
    });
  }

  async function openDropped(transfer) {
    const items = [...transfer.items].map((item) => item.webkitGetAsEntry && item.webkitGetAsEntry()).filter(Boolean);
    const folder = items.find((entry) => entry.isDirectory);
    if (folder) {
      const entries = [];
      await readEntry(folder, entries);
      await openFiles(folder.name, asDrive(entries));
      return;
    }
    const zip = [...transfer.files].find((file) => /\.zip$/i.test(file.name));
    if (zip) { await openZip(zip); return; }
    say('Drop a folder or a .zip file to play it.');
  }

  document.getElementById('open-folder').addEventListener('click', () => document.getElementById('folder-picker').click());
  document.getElementById('open-zip').addEventListener('click', () => document.getElementById('zip-picker').click());
  document.getElementById('folder-picker').addEventListener('change', (e) => openPicked(e.target.files));
  document.getElementById('zip-picker').addEventListener('change', (e) => e.target.files[0] && openZip(e.target.files[0]));
  document.addEventListener('dragover', (e) => { e.preventDefault(); document.body.classList.add('dropping'); });
  document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
  document.addEventListener('drop', (e) => {
    e.preventDefault();
    document.body.classList.remove('dropping');
    openDropped(e.dataTransfer);
  });

  // ---- The other controls ----

  const batchChoice = document.getElementById('batch');
  batchChoice.addEventListener('change', async () => {
    if (!current) return;
    current.files = readDisk();
    current.batch = batchChoice.value;
    await storage.restart(current);
  });

  document.getElementById('start-over').addEventListener('click', async () => {
    if (!current) { location.reload(); return; }
    await storage.restart({ ...current, files: current.original });
  });

  document.getElementById('download').addEventListener('click', () => {
    if (!module.ready) return;
    const files = {};
    for (const [path, bytes] of Object.entries(readDisk())) files[path.replace(/\\/g, '/')] = bytes;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([fflate.zipSync(files)], { type: 'application/zip' }));
    link.download = ((current && current.name) || 'adventure') + '.zip';
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });

  function toggle(id, name, on, words, apply) {
    const button = document.getElementById(id);
    const show = () => {
      button.setAttribute('aria-pressed', String(on));
      button.textContent = words[on ? 1 : 0];
    };
    show();
    button.addEventListener('click', () => {
      on = !on;
      remembered.set(name, on ? 'on' : 'off');
      apply(on);
      show();
      term.focus();
    });
  }
  toggle('mute', 'mute', sound.muted, ['Sound on', 'Sound off'], (on) => { sound.muted = on; if (on) sound.silence(); });
  toggle('reader', 'reader', term.options.screenReaderMode, ['Screen reader off', 'Screen reader on'],
    (on) => { term.options.screenReaderMode = on; });

  // ---- For tests and assistive tools: what is drawn, and drive C: ----

  function colourOf(cell, foreground) {
    const rgb = foreground ? cell.isFgRGB() : cell.isBgRGB();
    const palette = foreground ? cell.isFgPalette() : cell.isBgPalette();
    const value = foreground ? cell.getFgColor() : cell.getBgColor();
    if (rgb) return '#' + value.toString(16).padStart(6, '0');
    if (palette && value < 16) return vga[value];
    return foreground ? theme.foreground : theme.background;
  }

  window.adventure = Object.freeze({
    // The 25 rows as drawn, and each cell's colours as #rrggbb.
    screen() {
      const buffer = term.buffer.active;
      const rows = [], fg = [], bg = [];
      const cell = buffer.getNullCell();
      for (let y = 0; y < 25; y++) {
        const line = buffer.getLine(buffer.viewportY + y);
        const fgRow = [], bgRow = [];
        let text = '';
        for (let x = 0; x < 80; x++) {
          const c = line && line.getCell(x, cell);
          if (!c) { text += ' '; fgRow.push(theme.foreground); bgRow.push(theme.background); continue; }
          text += c.getChars() || ' ';
          const inverse = c.isInverse();
          fgRow.push(colourOf(c, !inverse));
          bgRow.push(colourOf(c, inverse));
        }
        rows.push(text);
        fg.push(fgRow);
        bg.push(bgRow);
      }
      return { rows, fg, bg };
    },
    // Each file of drive C: by its path ("\" between folders).
    disk: () => (module.ready ? readDisk() : {}),
  });

  // ---- Starting ----

  let current = null;
  const module = { ready: false };

  function showBatches(record) {
    batchChoice.textContent = '';
    for (const path of batchFiles(record.files)) {
      const option = document.createElement('option');
      option.value = option.textContent = path;
      option.selected = path === record.batch;
      batchChoice.appendChild(option);
    }
  }

  function putFiles(files) {
    for (const [path, bytes] of Object.entries(files)) {
      const name = encoder.encode(path + '\0');
      const at = Module._malloc(name.length + bytes.length);
      Module.HEAPU8.set(name, at);
      Module.HEAPU8.set(bytes, at + name.length);
      Module._adventure_put_file(at, at + name.length, bytes.length);
      Module._free(at);
    }
  }

  async function start() {
    current = await stored;
    Module._adventure_open(clockSpeed, timeOfDay);
    if (current) {
      putFiles(current.files);
    } else {
      Module._adventure_put_demo();
      const files = readDisk();
      current = { name: 'demo', batch: 'ADVENT.BAT', original: files, files };
      storage.write(current);  // meanwhile: the story need not wait for the storage
    }
    showBatches(current);
    module.ready = true;
    for (const text of pendingKeys.splice(0)) type(text);
    say(`Playing ${current.batch} of ${current.name === 'demo' ? 'the demo adventure' : current.name}.`);
    term.focus();
    const at = current.batch.lastIndexOf('\\');
    const folder = at < 0 ? '' : current.batch.slice(0, at).replace(/\\/g, '/');
    const status = await Module.ccall('adventure_play', 'number', ['string', 'string'],
      [folder, current.batch.slice(at + 1)], { async: true });
    module.ended = status;
    await storage.save();
    say('The adventure has ended. "Start over" plays it again from the beginning.');
  }

  // The storage is opened while the module loads, not after.
  const stored = storage.open().then(() => storage.read());
  window.Module = {
    adventureHost: host,
    onRuntimeInitialized: () => { start().catch((e) => say('The adventure stopped: ' + e)); },
    onAbort: (what) => say('The adventure stopped: ' + what),
  };
  window.addEventListener('pagehide', () => { storage.save(); });
})();
