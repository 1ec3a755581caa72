#!/usr/bin/env node
// Records the layout corpora: each case becomes HTML and CSS (the exporter's
// mapping, css.mjs), headless Chromium lays it out, and the boxes read with
// getBoundingClientRect are kept with the scene for test_layout, which checks
// the engine against them without a browser.
//
//   node tools/layout-corpus/record.mjs                  # the hand-written cases (cases.mjs)
//   node tools/layout-corpus/record.mjs grid-            # those whose name contains "grid-"
//   node tools/layout-corpus/record.mjs --generated      # the generated cases (generate.mjs)
//   node tools/layout-corpus/record.mjs --generated g-0  # some of them, the others kept
//
// Hand-written cases go to tests/render/layout/corpus/<name>.json, generated
// ones to tests/render/layout/generated.jsonl (one case a line). A full run
// drops the records of cases that are gone. Re-run it after changing a case,
// css.mjs or the generator.
//
// Needs Chromium (bash scripts/setup.sh --record); it sees only the fonts the
// set-up installs, through Vexa's font configuration (chromium.mjs), so that a
// recording does not depend on the machine's other fonts.
import { mkdtempSync, rmSync, writeFileSync, mkdirSync, readdirSync, unlinkSync, readFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { cases as handCases } from './cases.mjs';
import { casesPageHtml } from './css.mjs';
import { openBrowser } from './chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const layoutTests = join(here, '..', '..', 'tests', 'render', 'layout');
const args = process.argv.slice(2);
const generated = args.includes('--generated');
const filter = args.find((a) => !a.startsWith('--')) || '';
const perPage = 60;

function unescape(s) {
  return s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
}

function round(v) {
  return Math.round(v * 1000) / 1000;
}

// The boxes of a page of cases: {case name: {uid: [x, y, width, height]}}.
async function boxesOf(browser, file) {
  const dom = await browser.dumpDom(file);
  const m = dom.match(/<pre id="vexa-boxes">([\s\S]*?)<\/pre>/);
  if (!m || !m[1]) throw new Error(`no boxes in the page ${file}`);
  return JSON.parse(unescape(m[1]));
}

async function record(todo, browser) {
  const work = mkdtempSync(join(tmpdir(), 'vexa-layout-corpus-'));
  const pages = [];
  for (let i = 0; i < todo.length; i += perPage) pages.push(todo.slice(i, i + perPage));
  const results = new Map();
  let next = 0;
  let failed = 0;
  async function worker() {
    while (next < pages.length) {
      const index = next++;
      const page = join(work, `page-${index}.html`);
      const batch = pages[index].map((c) => ({ name: c.name, roots: Array.isArray(c.scene) ? c.scene : [c.scene] }));
      writeFileSync(page, casesPageHtml(batch));
      try {
        const raw = await boxesOf(browser, page);
        for (const c of batch) {
          const boxes = {};
          for (const [k, b] of Object.entries(raw[c.name] || {})) boxes[k] = b.map(round);
          results.set(c.name, { roots: c.roots, boxes });
        }
        process.stdout.write(`recorded ${batch.length} cases (${batch[0].name} …)\n`);
      } catch (e) {
        failed += batch.length;
        process.stderr.write(`failed a page of ${batch.length} cases from ${batch[0].name}: ${e.message}\n`);
      }
    }
  }
  await Promise.all([worker(), worker()]);
  rmSync(work, { recursive: true, force: true });
  return { results, failed };
}

function checkNames(cases) {
  const names = new Set();
  for (const c of cases) {
    if (names.has(c.name)) throw new Error(`two cases named ${c.name}`);
    names.add(c.name);
  }
  return names;
}

async function main() {
  const all = generated ? (await import('./generate.mjs')).generatedCases() : handCases;
  const names = checkNames(all);
  const todo = all.filter((c) => c.name.includes(filter));
  const browser = await openBrowser();
  let outcome;
  try {
    outcome = await record(todo, browser);
  } finally {
    browser.close();
  }
  const { results, failed } = outcome;

  if (generated) {
    // One line per case in the generator's order; cases not recorded this time keep their line.
    const file = join(layoutTests, 'generated.jsonl');
    const kept = new Map();
    if (existsSync(file)) {
      for (const line of readFileSync(file, 'utf8').split('\n')) {
        if (!line.trim()) continue;
        const r = JSON.parse(line);
        if (names.has(r.name)) kept.set(r.name, line);
      }
    }
    const lines = [];
    for (const c of all) {
      const got = results.get(c.name);
      if (got) {
        lines.push(JSON.stringify({ name: c.name, features: c.features, browser: browser.version, scene: got.roots, boxes: got.boxes }));
      } else if (kept.has(c.name)) {
        lines.push(kept.get(c.name));
      }
    }
    writeFileSync(file, lines.join('\n') + '\n');
  } else {
    const out = join(layoutTests, 'corpus');
    mkdirSync(out, { recursive: true });
    if (!filter) {
      for (const f of readdirSync(out)) if (f.endsWith('.json') && !names.has(f.slice(0, -5))) unlinkSync(join(out, f));
    }
    for (const c of todo) {
      const got = results.get(c.name);
      if (!got) continue;
      const record = { name: c.name, about: c.about, browser: browser.version, scene: got.roots, boxes: got.boxes };
      writeFileSync(join(out, `${c.name}.json`), JSON.stringify(record, null, 1) + '\n');
    }
  }
  process.stdout.write(`${todo.length - failed} recorded, ${failed} failed, with ${browser.version}\n`);
  if (failed) process.exit(1);
}

main().catch((e) => {
  process.stderr.write(`${e.message}\n`);
  process.exit(1);
});
