// The generated layout corpus: random scenes from a fixed seed, over every
// layout input whose CSS form the exporter has settled (css.mjs). Hand-picked
// cases miss what random ones find; the seed keeps the set the same on every
// machine, so a recording can be repeated and a difference traced to a case.
//
//   node tools/layout-corpus/record.mjs --generated      # records them
//   node tools/layout-corpus/generate.mjs                # prints the count per feature
//
// Each case is {name, features, scene}; `features` names what the case
// exercises, so a report can say how often each input was tried.
//
// Left out, because the layout rules leave their CSS form open or the exporter
// writes them otherwise: a grid without crossGap (its row gap is 0 on the
// canvas and `gap` in the exporter), hug(N), rotation, a free-layout frame
// that hugs (the exporter writes its size), a root that fills.

// Each set is its own seed; a new set adds cases without changing the names
// or scenes of the ones recorded before.
const sets = [
  { prefix: 'g', seed: 20, count: 600 },
  { prefix: 'g21', seed: 21, count: 400 },
  { prefix: 'g22', seed: 22, count: 400 },
];

// mulberry32: small, fast and the same in every JavaScript engine.
function random(state) {
  let s = state >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const justifies = ['start', 'center', 'end', 'between', 'around', 'evenly'];
const aligns = ['start', 'center', 'end', 'stretch', 'baseline'];
const alignContents = ['start', 'center', 'end', 'between', 'around', 'evenly', 'stretch'];
const pinsX = ['left', 'right', 'left_right', 'center', 'scale'];
const pinsY = ['top', 'bottom', 'top_bottom', 'center', 'scale'];
const words = ['Save', 'Cancel', 'Design system', 'Layout rules', 'A longer label that wraps', 'Hi'];

function caseOf(seed, index, name) {
  const rnd = random(seed * 100003 + index);
  const int = (lo, hi) => lo + Math.floor(rnd() * (hi - lo + 1));
  const pick = (list) => list[Math.floor(rnd() * list.length)];
  const chance = (p) => rnd() < p;
  const features = new Set();
  let uids = 0;
  const uid = (prefix) => `${prefix}${++uids}`;
  const fixed = (v) => ({ t: 'fixed', v });

  function padding(n) {
    if (!chance(0.5)) return;
    const form = int(1, 3);
    if (form === 1) n.pad = int(1, 16);
    else if (form === 2) n.pad = [int(0, 12), int(0, 12)];
    else n.pad = [int(0, 12), int(0, 12), int(0, 12), int(0, 12)];
    features.add(`padding-${form === 3 ? 4 : form}`);
  }

  function limits(n, axes) {
    for (const axis of axes) {
      if (chance(0.15)) {
        n[`min${axis}`] = int(5, 60);
        features.add('min');
      }
      if (chance(0.15)) {
        n[`max${axis}`] = int(5, 90);
        features.add('max');
      }
    }
  }

  function stroke(n) {
    if (!chance(0.12)) return;
    n.includeStroke = true;
    n.strokeAlign = pick(['inner', 'center', 'outer']);
    // Browsers draw borders in whole pixels: half of an odd centred stroke
    // has no CSS form.
    n.strokeWidth = n.strokeAlign === 'center' ? pick([2, 4]) : int(1, 4);
    features.add('include-stroke');
  }

  // A size for a child of a `parentKind` parent on one axis.
  function size(parentKind, main) {
    const r = rnd();
    if (parentKind === 'free' || parentKind === 'group') {
      if (r < 0.8 || parentKind === 'group') return fixed(int(5, 80));
      features.add('fill-free');
      return { t: 'fill' };
    }
    if (r < 0.5) return fixed(int(5, 80));
    if (r < 0.8) {
      features.add(main ? 'fill-main' : parentKind === 'grid' ? 'fill-cell' : 'fill-cross');
      return { t: 'fill' };
    }
    features.add('hug');
    return { t: 'fit' };
  }

  function placeFreely(n, parentKind) {
    n.x = int(0, 60);
    n.y = int(0, 60);
    // A pin follows the size the child was drawn at; one that fills or hugs
    // has none to follow.
    // One smaller than its padding has two sizes, as drawn and as laid out.
    const padded = n.pad !== undefined || n.includeStroke;
    if (parentKind === 'free' && n.w.t === 'fixed' && n.h.t === 'fixed' && !padded && chance(0.5)) {
      n.pinX = pick(pinsX);
      n.pinY = pick(pinsY);
      // Whether a pin keeps the distance of the designed size or of the size
      // its limits give is open: pinned children have none.
      for (const k of ['minW', 'maxW', 'minH', 'maxH']) delete n[k];
      features.add('pins');
    }
  }

  function sizes(n, parentKind, parentLayout) {
    const row = parentLayout === 'row';
    n.w = size(parentKind, parentKind === 'stack' && row);
    n.h = size(parentKind, parentKind === 'stack' && !row);
    if (parentKind === 'stack' && (row ? n.w : n.h).t === 'fill' && chance(0.4)) {
      n.grow = pick([0, 0.5, 2, 3]);
      features.add('grow');
    }
    limits(n, ['W', 'H']);
  }

  function leaf(parentKind, parentLayout) {
    const r = rnd();
    if (r < 0.2 && parentKind !== 'group') {
      features.add('text');
      const growth = chance(0.5) ? 'auto' : 'fixed-width';
      const n = { uid: uid('t'), kind: 'text' };
      sizes(n, parentKind, parentLayout);
      if (growth === 'auto') {
        n.w = { t: 'fit' };
        n.h = { t: 'fit' };
      } else if (n.w.t === 'fit') n.w = fixed(int(40, 120));
      if (n.h.t === 'fill' && parentKind !== 'stack') n.h = { t: 'fit' };
      n.text = { content: pick(words), font: 'normal 400', family: 'Inter', size: pick([12, 14, 16]), growth };
      return n;
    }
    if (r < 0.28 && parentKind !== 'group') {
      // The scene gives an icon its set size.
      features.add('icon');
      const side = pick([16, 20, 24, 32]);
      return { uid: uid('i'), kind: 'icon', w: fixed(side), h: fixed(side) };
    }
    const n = { uid: uid('r'), kind: 'rect' };
    // A group's box is the union of its children as designed: they keep their sizes.
    if (parentKind === 'group') {
      n.w = fixed(int(5, 80));
      n.h = fixed(int(5, 80));
      return n;
    }
    sizes(n, parentKind, parentLayout);
    if (chance(0.1)) padding(n);
    return n;
  }

  function group(parentKind) {
    features.add('group');
    const g = { uid: uid('g'), kind: 'group', children: [] };
    for (let i = int(1, 3); i > 0; i--) {
      const c = leaf('group');
      c.x = int(0, 40);
      c.y = int(0, 40);
      g.children.push(c);
    }
    if (parentKind === 'free') {
      g.x = int(0, 40);
      g.y = int(0, 40);
    }
    return g;
  }

  function children(n, kind, depth) {
    const parentKind = kind === 'none' ? 'free' : kind === 'grid' ? 'grid' : 'stack';
    const list = [];
    for (let i = int(1, 5); i > 0; i--) {
      let c;
      const r = rnd();
      if (depth < 2 && r < 0.22) c = frame(parentKind, kind, depth + 1);
      else if (r < 0.27 && kind !== 'grid') c = group(parentKind);
      else c = leaf(parentKind, kind);
      if (parentKind === 'free' && c.kind !== 'group') placeFreely(c, parentKind);
      if (parentKind !== 'free' && c.kind !== 'group' && chance(0.07)) {
        c.abs = true;
        c.x = int(0, 40);
        c.y = int(0, 40);
        if (c.w.t === 'fill') c.w = fixed(int(5, 40));
        if (c.h.t === 'fill') c.h = fixed(int(5, 40));
        features.add('absolute');
      }
      if (parentKind === 'stack' && c.kind !== 'group' && !c.abs && chance(0.15)) {
        c.alignSelf = pick(aligns.filter((a) => a !== 'baseline' || kind === 'row'));
        features.add('align-self');
      }
      if (parentKind === 'grid' && !c.abs) {
        if (chance(0.3)) {
          c.col = int(1, (n.cols || []).length + 1);
          c.row = int(1, 3);
          features.add('grid-placement');
        }
        if (chance(0.2)) {
          c.colSpan = int(2, 3);
          features.add('grid-span');
        }
        if (chance(0.15)) {
          c.rowSpan = 2;
          features.add('grid-span');
        }
        if (chance(0.15)) {
          c.justifySelf = pick(aligns.slice(0, 4));
          c.alignSelf = pick(aligns.slice(0, 4));
          features.add('align-self');
        }
      }
      list.push(c);
    }
    n.children = list;
  }

  function tracks() {
    const out = [];
    for (let i = int(1, 3); i > 0; i--) {
      const unit = pick(['fr', 'px', 'auto']);
      features.add(`track-${unit}`);
      out.push(unit === 'px' ? { size: int(10, 80), unit } : unit === 'fr' ? { size: pick([1, 1, 2, 0.5]), unit } : { unit });
    }
    return out;
  }

  function frame(parentKind, parentLayout, depth) {
    const kind = pick(['row', 'row', 'column', 'column', 'grid', 'none']);
    const n = { uid: uid('f'), kind: 'frame', layout: kind };
    if (parentKind === 'root') {
      n.x = 0;
      n.y = 0;
      n.w = kind === 'none' || chance(0.5) ? fixed(int(60, 400)) : { t: 'fit' };
      n.h = kind === 'none' || chance(0.5) ? fixed(int(40, 300)) : { t: 'fit' };
      if (n.w.t === 'fit' || n.h.t === 'fit') features.add('hug');
    } else {
      sizes(n, parentKind, parentLayout);
      // A free-layout frame has the size it was drawn at (the exporter writes
      // it); one that hugs or fills has no design size for pins to follow.
      if (kind === 'none') {
        n.w = fixed(int(40, 160));
        n.h = fixed(int(30, 120));
        for (const k of ['minW', 'maxW', 'minH', 'maxH']) delete n[k];
      }
    }
    padding(n);
    stroke(n);
    if (kind === 'row' || kind === 'column') {
      features.add(kind);
      if (chance(0.6)) {
        n.gap = int(0, 16);
        features.add('gap');
      }
      n.justify = pick(justifies);
      n.align = pick(aligns.filter((a) => a !== 'baseline' || kind === 'row'));
      features.add(`justify-${n.justify}`);
      features.add(`align-${n.align}`);
      if (chance(0.35)) {
        n.wrap = true;
        n.crossGap = int(0, 12);
        features.add(`${kind}-wrap`);
        if (chance(0.5)) {
          n.alignContent = pick(alignContents);
          features.add('align-content');
        }
      }
    } else if (kind === 'grid') {
      features.add('grid');
      n.cols = tracks();
      if (chance(0.5)) n.rows = tracks();
      n.gap = int(0, 12);
      n.crossGap = int(0, 12);
      n.justify = pick(justifies);
      n.align = pick(aligns.slice(0, 4));
      features.add(`grid-justify-${n.justify}`);
      features.add(`grid-align-${n.align}`);
    } else {
      features.add('free');
      if (chance(0.5) && n.w.t === 'fixed' && n.h.t === 'fixed') {
        // As an instance resized from its component: pins follow the change.
        n.refW = Math.max(1, n.w.v + int(-30, 30));
        n.refH = Math.max(1, n.h.v + int(-30, 30));
        features.add('resized');
      }
    }
    children(n, kind, depth);
    return n;
  }

  const scene = frame('root', null, 0);
  return { name, features: [...features].sort(), scene };
}

export function generatedCases() {
  const out = [];
  for (const { prefix, seed, count } of sets) {
    for (let i = 0; i < count; i++) out.push(caseOf(seed, i, `${prefix}-${String(i).padStart(4, '0')}`));
  }
  return out;
}

export function featureCounts(cases) {
  const counts = {};
  for (const c of cases) for (const f of c.features) counts[f] = (counts[f] || 0) + 1;
  return Object.fromEntries(Object.entries(counts).sort());
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const cases = generatedCases();
  process.stdout.write(`${cases.length} cases\n`);
  for (const [f, n] of Object.entries(featureCounts(cases))) process.stdout.write(`${f}\t${n}\n`);
}
