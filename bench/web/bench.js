// The web page's figures, printed beside what they are measured against:
// the page's size as served and gzip-compressed; the time from loading to
// the first line drawn against a bare page that shows one line in the same
// browser terminal; bytes written to the terminal per frame against the
// native renderer's for the same screens; CPU while an episode waits.
// Figures only, never asserted: the machine is shared and noisy.
//   node bench/web/bench.js SITE WEB_SCREEN_MODEL
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const modules = path.join(__dirname, '../../web/node_modules');
const puppeteer = require(path.join(modules, 'puppeteer-core'));
const fflate = require(path.join(modules, 'fflate'));

const site = path.resolve(process.argv[2] || 'build-web/site');
const screenModel = process.argv[3];
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];
const kb = (bytes) => (bytes / 1024).toFixed(1) + ' KB';

// ---- Size ----

function sizes() {
  let raw = 0, gzip = 0;
  for (const name of fs.readdirSync(site)) {
    const bytes = fs.readFileSync(path.join(site, name));
    raw += bytes.length;
    gzip += zlib.gzipSync(bytes, { level: 9 }).length;
  }
  return { raw, gzip };
}

// ---- A server and a browser ----

// The bare page: the same terminal, one line written, nothing else.
const barePage = `<!DOCTYPE html><html><head><meta charset="utf-8"><link rel="stylesheet" href="xterm.css"></head>
<body style="background:#000"><div id="screen"></div><script src="xterm.js"></script><script src="xterm-addon-canvas.js"></script>
<script>const term = window.term = new Terminal({cols: 80, rows: 25, scrollback: 0});
term.open(document.getElementById('screen'));
try { term.loadAddon(new CanvasAddon.CanvasAddon()); } catch (e) {}
term.write('== OSTREL STATION ==');</script></body></html>`;

function serve() {
  return new Promise((resolve) => {
    const server = http.createServer((request, response) => {
      const name = new URL(request.url, 'http://x').pathname.replace(/^\/+/, '') || 'index.html';
      if (name === 'bare.html') { response.writeHead(200, { 'Content-Type': 'text/html' }).end(barePage); return; }
      const file = path.join(site, path.normalize(name));
      if (!file.startsWith(site) || !fs.existsSync(file)) { response.writeHead(404).end(); return; }
      const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };
      response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      fs.createReadStream(file).pipe(response);
    });
    server.listen(0, '127.0.0.1', () => resolve(server));
  });
}

async function launch(profile) {
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  return puppeteer.launch({ executablePath: '/usr/bin/chromium', userDataDir: profile, args, headless: true });
}

// Milliseconds from the start of navigation to the first row with text.
async function firstLine(browser, address) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(address, { waitUntil: 'domcontentloaded' });
  const at = await page.evaluate(async () => {
    const drawn = () => {
      if (window.adventure) return window.adventure.screen().rows.some((row) => row.trim() !== '');
      const line = window.term && window.term.buffer.active.getLine(0);
      return Boolean(line && line.translateToString(true) !== '');
    };
    while (!drawn()) await new Promise((resolve) => setTimeout(resolve, 2));
    return performance.now();
  });
  await context.close();
  return at;
}

// ---- Playing ----

async function screenText(page) {
  return (await page.evaluate(() => window.adventure.screen())).rows.join('\n');
}

async function waitForText(page, text) {
  for (let i = 0; i < 300; i++) {
    if ((await screenText(page)).includes(text)) return;
    await sleep(100);
  }
  throw new Error('timed out waiting for ' + text);
}

async function openRepair(browser, address, scratch) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.goto(address);
  await waitForText(page, '[Y,N]?');
  const zip = path.join(scratch, 'repair.zip');
  fs.writeFileSync(zip, fflate.zipSync({ 'REPAIR.BAT': Buffer.from('@echo off\r\ncommrepair\r\n') }));
  // Every write to the terminal of the next page, its size: the module's
  // host is wrapped as the page's script hands it over.
  await page.evaluateOnNewDocument(() => {
    window.benchWrites = [];
    let module;
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get: () => module,
      set(value) {
        module = value;
        const host = value && value.adventureHost;
        if (!host || host.benchWrapped) return;
        const write = host.write.bind(host);
        host.write = (bytes) => { window.benchWrites.push(bytes.length); write(bytes); };
        host.benchWrapped = true;
      },
    });
  });
  const navigation = page.waitForNavigation();
  await (await page.$('#zip-picker')).uploadFile(zip);
  await navigation;
  return page;
}

function processCpuSeconds(pids) {
  let ticks = 0;
  for (const pid of pids) {
    try {
      const fields = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch (e) { /* ended */ }
  }
  return ticks / 100;
}

function browserProcesses(root) {
  const all = fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name));
  const parent = {};
  for (const pid of all) {
    try { parent[pid] = fs.readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ')[1]; } catch (e) { /* gone */ }
  }
  const tree = new Set([String(root)]);
  for (let grew = true; grew;) {
    grew = false;
    for (const pid of Object.keys(parent)) {
      if (!tree.has(pid) && tree.has(parent[pid])) { tree.add(pid); grew = true; }
    }
  }
  return [...tree];
}

// ---- The figures ----

async function main() {
  const size = sizes();
  const server = await serve();
  const origin = `http://127.0.0.1:${server.address().port}`;
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'adventure-bench-'));
  const browser = await launch(profile);
  try {
    const bare = [], page = [];
    for (let i = 0; i < 5; i++) {
      bare.push(await firstLine(browser, origin + '/bare.html'));
      page.push(await firstLine(browser, origin + '/index.html'));
    }

    const seconds = 40000;
    const keys = '2\r1\r0\r3\r5\r6\r0\r';
    const repair = await openRepair(browser, `${origin}/index.html?time=${seconds}`, profile);
    await waitForText(repair, 'POWER UP COMMUNICATOR.');
    await sleep(500);
    // CPU while the repair waits at its menu, no key typed: the browser's
    // processes together, against the time that passed.
    const pids = browserProcesses(browser.process().pid);
    const cpuBefore = processCpuSeconds(pids);
    const metricsBefore = await repair.metrics();
    const waitStart = Date.now();
    await sleep(10000);
    const waited = (Date.now() - waitStart) / 1000;
    const cpu = (processCpuSeconds(pids) - cpuBefore) / waited;
    const pageCpu = ((await repair.metrics()).TaskDuration - metricsBefore.TaskDuration) / waited;

    for (const key of keys) {
      if (key === '\r') await repair.keyboard.press('Enter');
      else await repair.keyboard.type(key);
      await sleep(400);
    }
    const writes = await repair.evaluate(() => window.benchWrites);
    const native = screenModel ? JSON.parse(execFileSync(screenModel, ['--bytes', 'commrepair', String(seconds), keys], { encoding: 'utf8' })) : null;

    const sum = (values) => values.reduce((a, b) => a + b, 0);
    const ratio = median(page) / median(bare);
    console.log('web page benchmark');
    console.log(`  size as served:          ${kb(size.raw)} raw, ${kb(size.gzip)} gzip (goal: at most 600 KB gzip)`);
    console.log(`  first line drawn:        ${median(page).toFixed(0)} ms, bare terminal page ${median(bare).toFixed(0)} ms: ${ratio.toFixed(2)}x (goal: at most 1.5x)`);
    console.log(`  repair, bytes per frame: page ${(sum(writes) / writes.length).toFixed(0)} (${writes.length} writes, ${sum(writes)} bytes)` +
      (native ? `, native renderer ${(native.bytes / native.frames).toFixed(0)} (${native.frames} frames, ${native.bytes} bytes)` : ''));
    console.log(`  CPU while the repair waits: ${(cpu * 100).toFixed(2)} % of a core for the whole browser, ${(pageCpu * 100).toFixed(2)} % on the page's main thread (goal: under 1 %)`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((error) => { console.error(error); process.exit(1); });
