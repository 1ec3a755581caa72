#!/usr/bin/env node
// Records the code corpus: each design of tests/editor/codegen/corpus/<name>.json
// is written as a page by `vexa code --fixed --layer-ids -o`, headless Chromium
// lays it out and draws it, and the recording beside the design keeps
//   <name>.page.html   the page as exported (the test checks it is still what
//                      the exporter writes, so a stale recording fails),
//   <name>.boxes.json  every element's box from getBoundingClientRect, relative
//                      to the screen, with turns and animations switched off,
//   <name>.png         Chromium's picture of the page at the screen's size.
//
//   node tools/code-corpus/record.mjs [name-filter]
//
// Needs Chromium (bash scripts/setup.sh --record) and a built build/vexa (VEXA=…
// to use another). Chromium sees only the fonts the set-up installs, through
// Vexa's font configuration, as the layout corpus is recorded
// (tools/layout-corpus/chromium.mjs).
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, readFileSync, readdirSync, copyFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { recordingEnvironment } from '../layout-corpus/chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const corpus = join(root, 'tests', 'editor', 'codegen', 'corpus');
const vexa = process.env.VEXA || join(root, 'build', 'vexa');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const filter = process.argv[2] || '';

function run(program, args, options = {}) {
  return new Promise((resolve, reject) => {
    execFile(program, args, { maxBuffer: 64 << 20, timeout: 120000, ...options }, (error, stdout, stderr) => {
      if (error) return reject(new Error(`${program} ${args.join(' ')}: ${error.message}\n${stderr}`));
      resolve(stdout);
    });
  });
}

function chromiumArgs(profile, width, height) {
  return [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--force-prefers-reduced-motion', '--font-render-hinting=none',
    `--user-data-dir=${profile}`, `--window-size=${width},${height}`, '--force-device-scale-factor=1',
    '--hide-scrollbars', '--virtual-time-budget=2000',
  ];
}

// Measures every [data-vexa] element with turns and animations off, relative
// to the first screen.
const measure = `
<script>
for (const el of document.querySelectorAll('*')) { el.style.transform = 'none'; el.style.animation = 'none'; }
const screen = document.querySelector('body > [data-vexa]').getBoundingClientRect();
const boxes = {};
for (const el of document.querySelectorAll('[data-vexa]')) {
  const r = el.getBoundingClientRect();
  boxes[el.dataset.vexa] = [r.x - screen.x, r.y - screen.y, r.width, r.height];
}
const pre = document.createElement('pre');
pre.id = 'vexa-boxes';
pre.textContent = JSON.stringify(boxes);
document.body.appendChild(pre);
</script>`;

function unescape(s) {
  return s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
}

const round = (v) => Math.round(v * 1000) / 1000;

async function recordCase(name, work, profile, env) {
  const design = join(corpus, `${name}.json`);
  const doc = JSON.parse(readFileSync(design, 'utf8'));
  const screen = doc.children[0];
  const width = Math.ceil(screen.width);
  const height = Math.ceil(screen.height);
  const dir = join(work, name);
  const file = join(work, `${name}.vexa`);
  await run(vexa, ['convert', design, file]);
  await run(vexa, ['code', file, '--fixed', '--layer-ids', '-o', dir]);
  const page = readFileSync(join(dir, 'index.html'), 'utf8');
  writeFileSync(join(corpus, `${name}.page.html`), page);

  // Boxes: the page with the measuring script, its DOM dumped.
  const measured = join(dir, 'measure.html');
  writeFileSync(measured, page.replace('</body>', `${measure}\n</body>`));
  const dom = await run(chromium, [...chromiumArgs(profile, width, height), '--dump-dom', `file://${measured}`], { env });
  const m = dom.match(/<pre id="vexa-boxes">([\s\S]*?)<\/pre>/);
  if (!m) throw new Error(`no boxes in ${measured}`);
  const raw = JSON.parse(unescape(m[1]));
  const boxes = {};
  for (const [k, b] of Object.entries(raw)) boxes[k] = b.map(round);
  writeFileSync(join(corpus, `${name}.boxes.json`), JSON.stringify(boxes, null, 1) + '\n');

  // The picture.
  const shot = join(dir, 'shot.png');
  await run(chromium, [...chromiumArgs(profile, width, height), `--screenshot=${shot}`, `file://${join(dir, 'index.html')}`], { cwd: dir, env });
  copyFileSync(shot, join(corpus, `${name}.png`));
}

async function main() {
  const names = readdirSync(corpus)
    .filter((f) => f.endsWith('.json') && !f.endsWith('.boxes.json'))
    .map((f) => f.slice(0, -5))
    .filter((n) => n.includes(filter))
    .sort();
  const work = mkdtempSync(join(tmpdir(), 'vexa-code-corpus-'));
  const env = recordingEnvironment(work);
  let next = 0;
  let failed = 0;
  async function worker(id) {
    const profile = join(work, `profile-${id}`);
    while (next < names.length) {
      const name = names[next++];
      try {
        await recordCase(name, work, profile, env);
        process.stdout.write(`recorded ${name}\n`);
      } catch (e) {
        failed++;
        process.stderr.write(`failed ${name}: ${e.message}\n`);
      }
    }
  }
  await Promise.all([worker(0), worker(1)]);
  rmSync(work, { recursive: true, force: true });
  process.stdout.write(`${names.length - failed} recorded, ${failed} failed\n`);
  if (failed) process.exit(1);
}

main();
