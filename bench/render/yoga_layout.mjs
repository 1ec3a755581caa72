// The yoga-layout side of the layout bench (bench_render runs it).
//
//   node yoga_layout.mjs <scene.json> <boxes-out.json> <rounds>
//
// Reads a scene node tree as the layout engine reads it, builds the same tree
// of yoga nodes with the declarations the code exporter writes for rows and
// columns, and times calculateLayout on a fresh tree each round (the tree is
// built and freed outside the timing, so no cached layout survives). Prints
// {"yoga", "node", "rounds", "medianMs"} on stdout and writes every box
// ([x, y, width, height] relative to the parent, in pre-order) to boxes-out.
// Trees it cannot map exactly (text, grids, free layout, absolute children,
// baseline alignment, strokes that pad) are refused rather than approximated.
import { readFileSync, writeFileSync, existsSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

function fail(message) {
  process.stderr.write(`${message}\n`);
  process.exit(1);
}

const [scenePath, boxesPath, roundsArg] = process.argv.slice(2);
if (!scenePath || !boxesPath) fail('usage: node yoga_layout.mjs <scene.json> <boxes-out.json> [rounds]');
const rounds = Math.max(1, Number(roundsArg) || 15);

let Yoga;
let version = 'unknown';
try {
  Yoga = (await import('yoga-layout')).default;
  // The package's exports hide its package.json; find it above the entry file.
  let dir = dirname(fileURLToPath(import.meta.resolve('yoga-layout')));
  while (dir !== dirname(dir) && !existsSync(join(dir, 'package.json'))) dir = dirname(dir);
  version = JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8')).version;
} catch (e) {
  fail(`yoga-layout could not be loaded (run scripts/setup.sh): ${String(e.message || e).split('\n')[0]}`);
}

const scene = JSON.parse(readFileSync(scenePath, 'utf8'));

const config = Yoga.Config.create();
config.setPointScaleFactor(0);  // no rounding to a pixel grid: browsers keep fractions
config.setErrata(Yoga.ERRATA_NONE);  // the standard behaviour, not yoga's historical one
config.setUseWebDefaults(false);  // every property below is set explicitly anyway

const justifyMap = {
  start: Yoga.JUSTIFY_FLEX_START, center: Yoga.JUSTIFY_CENTER, end: Yoga.JUSTIFY_FLEX_END,
  between: Yoga.JUSTIFY_SPACE_BETWEEN, around: Yoga.JUSTIFY_SPACE_AROUND, evenly: Yoga.JUSTIFY_SPACE_EVENLY,
};
const alignMap = {
  start: Yoga.ALIGN_FLEX_START, center: Yoga.ALIGN_CENTER, end: Yoga.ALIGN_FLEX_END, stretch: Yoga.ALIGN_STRETCH,
};
const alignContentMap = {
  start: Yoga.ALIGN_FLEX_START, center: Yoga.ALIGN_CENTER, end: Yoga.ALIGN_FLEX_END, stretch: Yoga.ALIGN_STRETCH,
  between: Yoga.ALIGN_SPACE_BETWEEN, around: Yoga.ALIGN_SPACE_AROUND, evenly: Yoga.ALIGN_SPACE_EVENLY,
};

const sizeOf = (s) => (s === undefined ? { t: 'fit' } : typeof s === 'number' ? { t: 'fixed', v: s } : s);
const layoutOf = (n) => (n.layout === 'column' || n.layout === 'vertical' ? 'column' : n.layout || 'row');
const isContainer = (n) => n.kind === 'frame';

function padding(p) {
  if (p === undefined) return [0, 0, 0, 0];
  if (typeof p === 'number') return [p, p, p, p];
  if (p.length === 1) return [p[0], p[0], p[0], p[0]];
  if (p.length === 2) return [p[0], p[1], p[0], p[1]];
  return p;
}

function pick(map, value, what) {
  const v = map[value];
  if (v === undefined) fail(`${what} "${value}" has no yoga equivalent here`);
  return v;
}

function check(n) {
  const where = n.uid || '(no uid)';
  if (n.text || n.kind === 'text' || n.kind === 'group') fail(`node ${where}: texts and groups are not mapped`);
  if (n.abs || n.includeStroke) fail(`node ${where}: absolute children and include-stroke are not mapped`);
  if (isContainer(n) && !['row', 'column'].includes(layoutOf(n))) fail(`node ${where}: only rows and columns are mapped`);
  if (n.align === 'baseline' || n.alignSelf === 'baseline') fail(`node ${where}: baseline alignment is not mapped`);
  for (const c of n.children || []) check(c);
}

// A yoga node for a scene node whose parent is `parent` (undefined for the root).
function build(n, parent) {
  const y = Yoga.Node.create(config);
  const w = sizeOf(n.w);
  const h = sizeOf(n.h);
  y.setFlexShrink(0);
  if (!parent) {
    if (w.t === 'fixed') y.setWidth(w.v);
    if (h.t === 'fixed') y.setHeight(h.v);
  } else {
    const row = layoutOf(parent) === 'row';
    const main = row ? w : h;
    const cross = row ? h : w;
    const mainMin = row ? n.minW : n.minH;
    const crossMax = row ? n.maxH : n.maxW;
    const setMain = (v) => (row ? y.setWidth(v) : y.setHeight(v));
    const setCross = (v) => (row ? y.setHeight(v) : y.setWidth(v));
    if (main.t === 'fixed') setMain(main.v);
    else if (main.t === 'fill') {
      // flex: grow 1 <min or 0>, with min-size 0 when there is no minimum
      y.setFlexGrow(n.grow ?? 1);
      y.setFlexShrink(1);
      y.setFlexBasis(mainMin ?? 0);
    }
    if (cross.t === 'fixed') setCross(cross.v);
    else if (cross.t === 'fill') {
      if (crossMax !== undefined) setCross('100%');
      else y.setAlignSelf(Yoga.ALIGN_STRETCH);
    }
  }
  if (n.minW !== undefined) y.setMinWidth(n.minW);
  if (n.maxW !== undefined) y.setMaxWidth(n.maxW);
  if (n.minH !== undefined) y.setMinHeight(n.minH);
  if (n.maxH !== undefined) y.setMaxHeight(n.maxH);
  if (n.alignSelf) y.setAlignSelf(pick(alignMap, n.alignSelf, 'alignSelf'));

  if (isContainer(n)) {
    const [top, right, bottom, left] = padding(n.pad);
    y.setPadding(Yoga.EDGE_TOP, top);
    y.setPadding(Yoga.EDGE_RIGHT, right);
    y.setPadding(Yoga.EDGE_BOTTOM, bottom);
    y.setPadding(Yoga.EDGE_LEFT, left);
    const column = layoutOf(n) === 'column';
    y.setFlexDirection(column ? Yoga.FLEX_DIRECTION_COLUMN : Yoga.FLEX_DIRECTION_ROW);
    const gap = n.gap || 0;
    if (n.wrap) {
      // The gap runs between items, the cross gap between lines.
      y.setFlexWrap(Yoga.WRAP_WRAP);
      y.setGap(column ? Yoga.GUTTER_ROW : Yoga.GUTTER_COLUMN, gap);
      y.setGap(column ? Yoga.GUTTER_COLUMN : Yoga.GUTTER_ROW, n.crossGap || 0);
      y.setAlignContent(pick(alignContentMap, n.alignContent || 'start', 'alignContent'));
    } else {
      y.setFlexWrap(Yoga.WRAP_NO_WRAP);
      y.setGap(Yoga.GUTTER_ALL, gap);
      y.setAlignContent(Yoga.ALIGN_FLEX_START);
    }
    y.setJustifyContent(pick(justifyMap, n.justify || 'start', 'justify'));
    y.setAlignItems(pick(alignMap, n.align || 'start', 'align'));
    (n.children || []).forEach((c, i) => y.insertChild(build(c, n), i));
  }
  return y;
}

function collect(y, out) {
  out.push(y.getComputedLeft(), y.getComputedTop(), y.getComputedWidth(), y.getComputedHeight());
  for (let i = 0; i < y.getChildCount(); i++) collect(y.getChild(i), out);
}

check(scene);
const times = [];
let boxes = [];
for (let r = 0; r <= rounds; r++) {
  const root = build(scene, undefined);
  const t0 = performance.now();
  root.calculateLayout(undefined, undefined, Yoga.DIRECTION_LTR);
  const ms = performance.now() - t0;
  if (r > 0) times.push(ms);  // the first round warms the engine up, as on the C++ side
  if (r === rounds) collect(root, boxes);
  root.freeRecursive();
}
times.sort((a, b) => a - b);
writeFileSync(boxesPath, JSON.stringify(boxes));
process.stdout.write(
  `${JSON.stringify({ yoga: version, node: process.version, rounds, medianMs: times[Math.floor(times.length / 2)] })}\n`,
);
