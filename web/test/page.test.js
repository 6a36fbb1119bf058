// The page played in headless Chromium through its own keys, as a player
// plays it: the demo to both of its endings, an episode's screens against the
// native model's cell by cell, a folder opened from a .zip with its hand-off
// read back, a reload that continues from storage, and Ctrl-C.
//   WEB_SITE=build-web/site WEB_SCREEN_MODEL=.../web_screen_model node --test web/test
'use strict';

const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const fflate = require('fflate');

const site = path.resolve(process.env.WEB_SITE || path.join(__dirname, '../../build-web/site'));
const screenModel = process.env.WEB_SCREEN_MODEL;
const types = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css' };

let server, origin, browser, profile, scratch;

// ---- The page served, and one browser with a fresh profile ----

before(async () => {
  server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
    const file = path.join(site, path.normalize(name));
    if (!file.startsWith(site) || !fs.existsSync(file)) { response.writeHead(404).end(); return; }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  profile = fs.mkdtempSync(path.join(os.tmpdir(), 'adventure-chromium-'));
  scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'adventure-files-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'];
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', userDataDir: profile, args, headless: true });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  for (const folder of [profile, scratch]) if (folder) fs.rmSync(folder, { recursive: true, force: true });
});

// ---- Playing ----

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// A page in a browser context of its own (storage of its own).
async function openPage(address) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewport({ width: 1000, height: 700 });
  await page.goto(address);
  await waitFor(page, () => page.evaluate(() => /^Playing /.test(document.getElementById('status').textContent)));
  page.errors = errors;
  return page;
}

async function waitFor(page, condition, what = 'the page', ms = 30000) {
  const start = Date.now();
  while (Date.now() - start < ms) {
    if (await condition()) return;
    await sleep(100);
  }
  throw new Error(`timed out waiting for ${what}; the screen:\n${await screenText(page).catch(() => '?')}`);
}

const screen = (page) => page.evaluate(() => window.adventure.screen());
const screenText = async (page) => (await screen(page)).rows.map((row) => row.trimEnd()).join('\n');

function waitForText(page, text, ms) {
  return waitFor(page, async () => (await screenText(page)).includes(text), JSON.stringify(text), ms);
}

// Keys as the keyboard types them: "\r" is Enter.
async function typeKeys(page, keys) {
  for (const key of keys) {
    if (key === '\r') await page.keyboard.press('Enter');
    else await page.keyboard.type(key);
  }
}

async function pressCtrlC(page) {
  await page.keyboard.down('Control');
  await page.keyboard.press('KeyC');
  await page.keyboard.up('Control');
}

// Drawn and still: the terminal has drawn all it was sent, and the screen
// stays the same for a while.
async function settled(page) {
  let last = '';
  let still = 0;
  await waitFor(page, async () => {
    const now = JSON.stringify(await screen(page));
    still = now === last ? still + 1 : 0;
    last = now;
    return still >= 3;
  }, 'a still screen');
  return JSON.parse(last);
}

const text = (bytes) => Buffer.from(bytes).toString('latin1');

// A .zip of `files` (path to text) written to the scratch folder.
function zipOf(name, files) {
  const entries = {};
  for (const [file, content] of Object.entries(files)) entries[file] = Buffer.from(content, 'latin1');
  const zip = path.join(scratch, name);
  fs.writeFileSync(zip, fflate.zipSync(entries));
  return zip;
}

async function openZip(page, zip) {
  const navigation = page.waitForNavigation();
  await (await page.$('#zip-picker')).uploadFile(zip);
  await navigation;
  await waitFor(page, () => page.evaluate(() => /^Playing /.test(document.getElementById('status').textContent)));
}

// Types `keys` once the screen shows every one of `shown`.
async function answer(page, shown, keys) {
  await waitFor(page, async () => {
    const now = await screenText(page);
    return shown.every((words) => now.includes(words));
  }, JSON.stringify(shown));
  await typeKeys(page, keys);
}

const pause = 'Press any key to continue';

// The demo up to the repair's menu: the search answered, the pause passed.
async function toTheRepair(page, search) {
  await answer(page, ['[Y,N]?'], search);
  await answer(page, ['At each of its menus', pause], ' ');
  await waitForText(page, 'POWER UP COMMUNICATOR.');
}

// The rest of the demo with the episodes' hidden shortcuts: the repair works
// at once, Orun is stunned at once; each pause on an episode's last words
// passed.
async function toTheEnd(page) {
  await typeKeys(page, '47\r');
  await answer(page, ['POWER UP COMMUNICATOR.', pause], ' ');
  await answer(page, ['Orun blocks the corridor', pause], ' ');
  await answer(page, ['End Turn'], '47\r');
  await answer(page, ['End Turn', pause], ' ');
  await waitForText(page, '== The end. ==');
}

// ---- The demo ----

test('the demo, opened from file://, reaches its rescued ending', async () => {
  const page = await openPage('file://' + path.join(site, 'index.html') + '?speed=10');
  await toTheRepair(page, 'n');
  await toTheEnd(page);
  const story = await screenText(page);
  assert.match(story, /Orun falls\. The way to the docking bay is open\./);
  assert.match(story, /The rescue ship docks before the reactor fails\. You are saved\.\n\n== The end\. ==/);
  assert.doesNotMatch(story, /time ran out/);
  assert.deepEqual(Object.keys(await page.evaluate(() => window.adventure.disk())).sort(), ['ADVENT.BAT', 'QUIT.BAT']);
  assert.deepEqual(page.errors, []);
  await page.browserContext().close();
});

test('searching the quarters first, the clock runs out during the duel (QUIT.BAT through COMSPEC)', async () => {
  const page = await openPage(origin + '/index.html?speed=20');
  await toTheRepair(page, 'y');
  await toTheEnd(page);
  const story = await screenText(page);
  assert.match(story, /\*\*\* The station clock has run down\. The reactor goes critical\. \*\*\*\n\*\*\* Your adventure is over: time ran out\. +\*\*\*\n\n== The end\. ==/);
  assert.doesNotMatch(story, /You are saved/);
  const disk = await page.evaluate(() => Object.fromEntries(Object.entries(window.adventure.disk()).map(([k, v]) => [k, [...v]])));
  assert.deepEqual(Object.keys(disk).sort(), ['ADVENT.BAT', 'QUIT.BAT', 'QUIT.TXT']);
  assert.equal(text(disk['QUIT.TXT']), 'timeover\r\n');
  await page.browserContext().close();
});

// ---- Screens ----

// A row's foregrounds where a glyph shows them: a blank's is never seen, and
// the renderer does not spend bytes on it.
function seen(screen, row) {
  const glyphs = [...screen.rows[row]];
  return screen.fg[row].map((colour, column) => (glyphs[column] === ' ' ? null : colour));
}

test('the repair\'s screens are the native model\'s, cell by cell, text and colours', { skip: !screenModel }, async () => {
  const seconds = 40000;
  const keys = '2\r1\r0\r3\r5\r6\r0\r';
  const frames = JSON.parse(execFileSync(screenModel, ['commrepair', String(seconds), keys], { encoding: 'utf8' }));
  const page = await openPage(`${origin}/index.html?speed=10&time=${seconds}`);
  await openZip(page, zipOf('repair.zip', { 'REPAIR.BAT': '@echo off\r\ncommrepair\r\n' }));
  await waitForText(page, 'POWER UP COMMUNICATOR.');
  for (let i = 0; i <= keys.length; i++) {
    const drawn = await settled(page);
    const model = frames[i];
    assert.ok(model, `the model shows a screen before key ${i}`);
    for (let row = 0; row < 25; row++) {
      const where = `before key ${i} (${JSON.stringify(keys.slice(0, i))}), row ${row + 1}`;
      assert.equal(drawn.rows[row], model.rows[row], `text ${where}`);
      assert.deepEqual(seen(drawn, row), seen(model, row), `foregrounds ${where}`);
      assert.deepEqual(drawn.bg[row], model.bg[row], `backgrounds ${where}`);
    }
    if (i < keys.length) await typeKeys(page, keys[i]);
  }
  await page.browserContext().close();
});

// ---- A folder of one's own ----

test('a folder from a .zip plays, reads its hand-off back, continues after a reload and starts over', async () => {
  const zip = zipOf('own.zip', {
    'OWN/GAME.BAT': '@echo off\r\necho visit>>VISITS.TXT\r\ntype VISITS.TXT\r\npause\r\nshootout\r\ncall TEMP.BAT\r\necho Orun: %ORUN%.\r\n',
    'OWN/DATA/NOTE.TXT': 'kept\r\n',
  });
  const page = await openPage(origin + '/index.html?speed=10');
  await openZip(page, zip);
  assert.equal(await page.$eval('#batch', (select) => select.value), 'GAME.BAT');
  await waitForText(page, 'visit\nPress any key to continue');
  await typeKeys(page, ' ');
  await waitForText(page, 'End Turn');
  await typeKeys(page, '47\r');
  await waitForText(page, 'Orun: F1 .');
  await waitFor(page, () => page.evaluate(() => /has ended/.test(document.getElementById('status').textContent)));
  const disk = await page.evaluate(() => Object.fromEntries(Object.entries(window.adventure.disk()).map(([k, v]) => [k, [...v]])));
  assert.deepEqual(Object.keys(disk).sort(), ['DATA\\NOTE.TXT', 'GAME.BAT', 'TEMP.BAT', 'VISITS.TXT']);
  assert.equal(text(disk['TEMP.BAT']), 'set ORUN=F1 \r\n');

  // The files as the adventure left them come back from storage.
  await page.reload();
  await waitForText(page, 'visit\nvisit\nPress any key to continue');

  // Start over puts back the folder as it was opened.
  const navigation = page.waitForNavigation();
  await page.click('#start-over');
  await navigation;
  await waitForText(page, 'visit\nPress any key to continue');
  assert.doesNotMatch(await screenText(page), /visit\nvisit/);
  assert.deepEqual(page.errors, []);
  await page.browserContext().close();
});

// ---- Ctrl-C ----

test('Ctrl-C in an episode ends it without a hand-off; N goes on with the batch, Y ends it', async () => {
  for (const answer of ['n', 'y']) {
    const page = await openPage(origin + '/index.html?speed=10');
    await toTheRepair(page, 'n');
    await pressCtrlC(page);
    await waitForText(page, 'Terminate batch job (Y/N)?');
    await typeKeys(page, answer);
    await waitFor(page, () => page.evaluate(() => /has ended/.test(document.getElementById('status').textContent)));
    const story = await screenText(page);
    assert.equal(/The episode was broken off; the adventure stops here\./.test(story), answer === 'n', story);
    assert.equal(/== The end\. ==/.test(story), answer === 'n', story);
    const disk = await page.evaluate(() => Object.keys(window.adventure.disk()));
    assert.ok(!disk.includes('TEMP.BAT'), `no hand-off: ${disk}`);
    await page.browserContext().close();
  }
});
