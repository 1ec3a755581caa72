#!/usr/bin/env node
// Records the layout corpus: each case of cases.mjs becomes an HTML page (the
// exporter's CSS mapping, css.mjs), headless Chromium lays it out, and the
// boxes read with getBoundingClientRect are written with the scene to
// tests/render/layout/corpus/<name>.json. Re-run it after changing a case:
//
//   node tools/layout-corpus/record.mjs            # every case
//   node tools/layout-corpus/record.mjs grid-      # cases whose name contains "grid-"
//
// Needs Debian's chromium and the Inter font (fonts-inter); nothing else.
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, mkdirSync, readdirSync, unlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { cases } from './cases.mjs';
import { pageHtml } from './css.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const out = join(here, '..', '..', 'tests', 'render', 'layout', 'corpus');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const filter = process.argv[2] || '';

function unescape(s) {
  return s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
}

function run(file, profile) {
  const args = [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, '--window-size=4000,3000', '--force-device-scale-factor=1',
    '--hide-scrollbars', '--dump-dom', `file://${file}`,
  ];
  return new Promise((resolve, reject) => {
    execFile(chromium, args, { maxBuffer: 64 << 20, timeout: 60000 }, (error, stdout) => {
      if (error) return reject(error);
      const m = stdout.match(/<pre id="vexa-boxes">([\s\S]*?)<\/pre>/);
      if (!m || !m[1]) return reject(new Error(`no boxes in the page ${file}`));
      resolve(JSON.parse(unescape(m[1])));
    });
  });
}

function round(v) {
  return Math.round(v * 1000) / 1000;
}

async function main() {
  const names = new Set();
  for (const c of cases) {
    if (names.has(c.name)) throw new Error(`two cases named ${c.name}`);
    names.add(c.name);
  }
  mkdirSync(out, { recursive: true });
  if (!filter) {
    // A full run rewrites the corpus: cases that were removed go too.
    for (const f of readdirSync(out)) if (f.endsWith('.json') && !names.has(f.slice(0, -5))) unlinkSync(join(out, f));
  }
  const work = mkdtempSync(join(tmpdir(), 'vexa-layout-corpus-'));
  const todo = cases.filter((c) => c.name.includes(filter));
  let next = 0;
  let failed = 0;
  async function worker(id) {
    const profile = join(work, `profile-${id}`);
    while (next < todo.length) {
      const c = todo[next++];
      const page = join(work, `${c.name}.html`);
      const roots = Array.isArray(c.scene) ? c.scene : [c.scene];
      writeFileSync(page, pageHtml(roots));
      try {
        const raw = await run(page, profile);
        const boxes = {};
        for (const [k, b] of Object.entries(raw)) boxes[k] = b.map(round);
        const record = { name: c.name, about: c.about, scene: roots, boxes };
        writeFileSync(join(out, `${c.name}.json`), JSON.stringify(record, null, 1) + '\n');
        process.stdout.write(`recorded ${c.name}\n`);
      } catch (e) {
        failed++;
        process.stderr.write(`failed ${c.name}: ${e.message}\n`);
      }
    }
  }
  await Promise.all([worker(0), worker(1)]);
  rmSync(work, { recursive: true, force: true });
  process.stdout.write(`${todo.length - failed} recorded, ${failed} failed\n`);
  if (failed) process.exit(1);
}

main();
