#!/usr/bin/env node
// The script examples of the agent guide: every ```js block of guide/*.md.
//
//   node tools/guide-examples.mjs            lists the pages and their examples
//   node tools/guide-examples.mjs --check    also fails when a page the other
//                                           texts rely on is missing, the
//                                           overview lacks a page or its
//                                           "Motion pass", or an example is not
//                                           valid JavaScript
//   node tools/guide-examples.mjs --json     the examples as JSON, for a runner
//
// The examples are parsed, not run: running them needs the script runner.
import { readFileSync, readdirSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const folder = join(here, '..', 'guide');
const required = ['SKILL.md', 'schema.md', 'execute.md', 'components.md', 'prototype.md',
  '3d-and-effects.md', 'code-to-design.md', 'design-to-code.md'];

export function examples(text) {
  const out = [];
  const fence = /^```js\n([\s\S]*?)^```$/gm;
  for (let m; (m = fence.exec(text));) out.push({ line: text.slice(0, m.index).split('\n').length + 1, code: m[1] });
  return out;
}

const problems = [];
const pages = readdirSync(folder).filter((f) => f.endsWith('.md')).sort();
for (const name of required) if (!existsSync(join(folder, name))) problems.push(`${name} is missing`);
const overview = existsSync(join(folder, 'SKILL.md')) ? readFileSync(join(folder, 'SKILL.md'), 'utf8') : '';
if (!/^## Motion pass$/m.test(overview)) problems.push('SKILL.md has no "Motion pass" section');
for (const name of pages) if (name !== 'SKILL.md' && !overview.includes(`\`${name}\``)) problems.push(`SKILL.md does not list ${name}`);

const all = [];
for (const name of pages) {
  const list = examples(readFileSync(join(folder, name), 'utf8'));
  if (!process.argv.includes('--json')) console.log(`${name}: ${list.length} example(s)${list.length ? ' at lines ' + list.map((e) => e.line).join(', ') : ''}`);
  for (const e of list) {
    all.push({ page: name, ...e });
    if (!e.code.trim()) problems.push(`${name}:${e.line}: an empty example`);
    try {
      // Parsed as a script body (the runner wraps scripts the same way).
      new Function('document', e.code);
    } catch (err) {
      problems.push(`${name}:${e.line}: ${err.message}`);
    }
  }
}
if (process.argv.includes('--json')) console.log(JSON.stringify(all, null, 2));
if (process.argv.includes('--check')) {
  for (const p of problems) console.error(p);
  if (problems.length) process.exit(1);
  console.log(`${all.length} examples in ${pages.length} pages parse`);
}
