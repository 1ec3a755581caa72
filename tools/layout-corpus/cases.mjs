// The cases of the layout corpus: scenes as the scene builder writes them.
// Each case is {name, about, scene} where scene is one root or a list of roots.
// Every node has a uid; the recorded boxes are keyed by it.

let counter = 0;
const uid = (prefix) => `${prefix}${++counter}`;

const fixed = (v) => ({ t: 'fixed', v });
const fit = { t: 'fit' };
const fill = { t: 'fill' };
const sz = (s) => (s === undefined ? fit : typeof s === 'number' ? fixed(s) : s === 'fill' ? fill : s === 'fit' ? fit : s);

function frame(props, children = []) {
  const { w, h, ...rest } = props;
  return { uid: uid('f'), kind: 'frame', w: sz(w), h: sz(h), ...rest, children };
}
const row = (props, children) => frame({ layout: 'row', ...props }, children);
const col = (props, children) => frame({ layout: 'column', ...props }, children);
const grid = (props, children) => frame({ layout: 'grid', ...props }, children);
const free = (props, children) => frame({ layout: 'none', ...props }, children);
function rect(w, h, props = {}) {
  return { uid: uid('r'), kind: 'rect', w: sz(w), h: sz(h), ...props };
}
function group(props, children) {
  return { uid: uid('g'), kind: 'group', ...props, children };
}
function text(content, t = {}, props = {}) {
  const { w, h, ...rest } = props;
  return { uid: uid('t'), kind: 'text', w: sz(w), h: sz(h), ...rest, text: { content, font: 'normal 400', family: 'Inter', size: 14, ...t } };
}
const tr = (size, unit = 'fr') => ({ size, unit });

const lorem = 'The quick brown fox jumps over the lazy dog while the cat watches from the window';
const words = 'Design systems keep screens consistent';

export const cases = [];
function add(name, about, scene) {
  counter = 0;
  cases.push({ name, about, scene: typeof scene === 'function' ? scene() : scene });
}

// ---------------------------------------------------------------- stacks
add('row-fixed-gap-padding', 'fixed children with gap and padding in a hugging row', () =>
  row({ gap: 10, pad: [8, 12, 8, 12] }, [rect(40, 20), rect(60, 30), rect(20, 10)]));
add('row-fill-1164', 'a fixed 260 and a fill child in a 1440 row with gap 16', () =>
  row({ w: 1440, h: 100, gap: 16 }, [rect(260, 50), rect('fill', 50)]));
add('row-grow-1-2', 'two fills with grow 1 and 2 split the space one to two', () =>
  row({ w: 600, h: 80, gap: 0 }, [rect('fill', 40, { grow: 1 }), rect('fill', 40, { grow: 2 })]));
add('row-grow-ignores-content', 'fill children with texts of different widths share by grow only', () =>
  row({ w: 500, gap: 10 }, [text('Short', {}, { w: 'fill' }), text('A much longer label here', {}, { w: 'fill' })]));
add('row-fill-min-overflow', 'a fill with minWidth 200 keeps 200 although the row is too small', () =>
  row({ w: 300, h: 50 }, [rect(150, 20), rect('fill', 20, { minW: 200 }), rect(80, 20)]));
add('row-fill-max', 'a fill with a maximum stops growing, the other takes the rest', () =>
  row({ w: 600, h: 40, gap: 8 }, [rect('fill', 20, { maxW: 100 }), rect('fill', 20)]));
add('row-grow-zero', 'a fill with grow 0 keeps its basis', () =>
  row({ w: 400, h: 40 }, [rect('fill', 20, { grow: 0 }), rect('fill', 20, { grow: 1 }), rect(50, 20)]));
add('row-grow-fraction', 'grow factors below one leave space unused', () =>
  row({ w: 400, h: 40 }, [rect('fill', 20, { grow: 0.25 }), rect('fill', 20, { grow: 0.25 })]));
add('row-fill-min-grow', 'fill basis is its minimum when it has one', () =>
  row({ w: 500, h: 40 }, [rect('fill', 20, { minW: 100 }), rect('fill', 20, { minW: 300 })]));
for (const justify of ['start', 'center', 'end', 'between', 'around', 'evenly']) {
  add(`row-justify-${justify}`, `justify ${justify} in a fixed row`, () =>
    row({ w: 400, h: 60, gap: 10, pad: 10, justify }, [rect(50, 20), rect(70, 30), rect(30, 40)]));
}
for (const justify of ['between', 'around', 'evenly', 'center']) {
  add(`row-justify-${justify}-single`, `justify ${justify} with one child`, () =>
    row({ w: 300, h: 40, justify }, [rect(60, 20)]));
}
add('row-justify-center-overflow', 'centred children wider than the row overflow both sides', () =>
  row({ w: 100, h: 40, justify: 'center' }, [rect(80, 20), rect(80, 20)]));
add('row-justify-end-overflow', 'end-justified overflow goes out at the start', () =>
  row({ w: 100, h: 40, justify: 'end', gap: 5 }, [rect(80, 20), rect(80, 20)]));
for (const align of ['start', 'center', 'end', 'stretch']) {
  add(`row-align-${align}`, `align ${align} across a fixed row`, () =>
    row({ w: 300, h: 100, gap: 10, pad: [10, 0, 20, 0], align }, [rect(50, 20), rect(50, 'fit'), rect(50, 60)]));
}
add('row-align-stretch-hug', 'stretch in a hugging row takes the tallest child', () =>
  row({ gap: 4, align: 'stretch' }, [rect(30, 70), rect(30, 'fit'), rect(30, 'fit', { maxH: 40 })]));
add('row-align-self', 'alignSelf overrides the row alignment', () =>
  row({ w: 300, h: 100, align: 'start' }, [rect(40, 20, { alignSelf: 'end' }), rect(40, 20, { alignSelf: 'center' }), rect(40, 'fit', { alignSelf: 'stretch' }), rect(40, 20)]));
add('row-fill-cross', 'fill height stretches across the row', () =>
  row({ w: 300, h: 80, pad: 10, align: 'center' }, [rect(40, 'fill'), rect(40, 20)]));
add('row-fill-cross-max', 'fill height with a maximum is 100 % clamped', () =>
  row({ w: 300, h: 80, align: 'center' }, [rect(40, 'fill', { maxH: 50 }), rect(40, 'fill', { maxH: 200 })]));
add('row-fill-cross-hug', 'fill height in a hugging row stretches to the line', () =>
  row({ gap: 5 }, [rect(40, 'fill'), rect(40, 60), rect(40, 'fill', { minH: 10 })]));
add('row-min-max-children', 'minimum and maximum clamp fixed sizes', () =>
  row({ gap: 5 }, [rect(20, 20, { minW: 50 }), rect(200, 20, { maxW: 80 }), rect(30, 10, { minH: 30, maxH: 5 })]));
add('row-absolute-child', 'an absolute child takes no space and sits at its x, y', () =>
  row({ w: 300, h: 100, gap: 10, pad: 10 }, [rect(50, 50), rect(40, 40, { abs: true, x: 200, y: 30 }), rect(50, 50)]));
add('row-absolute-fill', 'an absolute fill child covers the frame', () =>
  row({ w: 200, h: 80, pad: 10 }, [rect(50, 50), rect('fill', 'fill', { abs: true, x: 0, y: 0 })]));
add('row-hug-min-max', 'a hugging row is clamped by its own limits', () =>
  row({ minW: 200, maxH: 30, gap: 5, pad: 5 }, [rect(40, 20), rect(40, 60)]));
add('row-fixed-smaller-than-padding', 'padding wider than a fixed size wins', () =>
  row({ w: 10, h: 10, pad: 20 }, [rect(5, 5)]));
add('row-stroke-included', 'include-stroke pads the content by the stroke inside the edge', () =>
  row({ w: 200, h: 60, includeStroke: true, strokes: [{ color: '#000' }], strokeWidth: 4, strokeAlign: 'inner', pad: 6 }, [rect('fill', 'fill')]));
add('row-stroke-center', 'a centred stroke pads by half its width', () =>
  row({ includeStroke: true, strokes: [{ color: '#000' }], strokeWidth: 6, strokeAlign: 'center', gap: 3 }, [rect(20, 20), rect(20, 20)]));
add('row-stroke-sides', 'per-side stroke widths pad each side', () =>
  col({ w: 120, includeStroke: true, strokes: [{ color: '#000' }], strokeSides: [2, 4, 6, 8], strokeAlign: 'inner' }, [rect('fill', 30)]));

add('column-basic', 'a hugging column of fixed children', () =>
  col({ gap: 12, pad: 16 }, [rect(100, 20), rect(50, 40), rect(80, 10)]));
add('column-center', 'centred both ways in a fixed column', () =>
  col({ w: 300, h: 300, justify: 'center', align: 'center', gap: 10 }, [rect(100, 20), rect(50, 40)]));
add('column-fill-heights', 'fill heights share a fixed column', () =>
  col({ w: 100, h: 400, gap: 10, pad: 10 }, [rect('fill', 50), rect('fill', 'fill'), rect('fill', 'fill', { grow: 3 })]));
add('column-fill-hug-collapses', 'a fill height in a hugging column gets its basis, 0', () =>
  col({ w: 100, gap: 10 }, [rect(50, 30), rect(50, 'fill'), rect(50, 20)]));
add('column-stretch-default-fit', 'hugging children stretch across with align stretch', () =>
  col({ w: 200, align: 'stretch', gap: 4 }, [rect('fit', 20), rect(50, 20), rect('fit', 20, { maxW: 120 })]));
add('column-fill-width-max', 'fill width with a maximum is 100 % clamped', () =>
  col({ w: 300, align: 'end', gap: 4, pad: 10 }, [rect('fill', 20, { maxW: 150 }), rect('fill', 20), rect(40, 20)]));
add('column-justify-between', 'between spreads children down a column', () =>
  col({ w: 100, h: 300, justify: 'between' }, [rect(50, 20), rect(50, 20), rect(50, 20)]));
add('column-justify-evenly', 'evenly in a column with padding', () =>
  col({ w: 100, h: 300, justify: 'evenly', pad: 20 }, [rect(50, 20), rect(50, 40)]));
add('column-min-height', 'a hugging column with a minimum height', () =>
  col({ minH: 200, justify: 'end', gap: 5 }, [rect(40, 20), rect(40, 20)]));
add('column-absolute', 'an absolute child of a column', () =>
  col({ w: 100, h: 100, pad: 10 }, [rect(30, 30), rect(30, 30, { abs: true, x: 60, y: 5 })]));

add('nested-hug', 'rows in a column in a row, all hugging', () =>
  row({ gap: 20, pad: 10 }, [
    col({ gap: 5 }, [row({ gap: 3 }, [rect(10, 10), rect(20, 10)]), rect(50, 15)]),
    col({ gap: 5, align: 'end' }, [rect(30, 30), rect(60, 10)]),
  ]));
add('nested-fill-chain', 'fills pass a fixed width down through nested stacks', () =>
  row({ w: 600, h: 200, gap: 10, pad: 10 }, [
    rect(100, 'fill'),
    col({ w: 'fill', h: 'fill', gap: 10 }, [row({ w: 'fill', gap: 10 }, [rect('fill', 30), rect('fill', 30, { grow: 2 })]), rect('fill', 'fill')]),
  ]));
add('nested-row-hug-fill-child', 'a hugging row holding a fill child hugs the child content', () =>
  col({ w: 400, align: 'start' }, [row({ gap: 10, pad: 5 }, [rect(40, 20), row({ w: 'fill', gap: 4 }, [rect(30, 20), rect(30, 20)])])]));
add('nested-column-stretch-nested', 'a stretched column child gives its children a definite width', () =>
  col({ w: 300, align: 'stretch', pad: 10 }, [row({ justify: 'between' }, [rect(20, 20), rect(20, 20)]), row({ justify: 'center' }, [rect(40, 20)])]));
add('row-hug-fill-texts-grow', 'a hugging row with two fill texts of grow 1 and 2', () =>
  row({ gap: 10 }, [text('Alpha', {}, { w: 'fill', grow: 1 }), text('Beta gamma', {}, { w: 'fill', grow: 2 })]));
add('row-baseline-texts', 'baseline alignment of texts of different sizes', () =>
  row({ gap: 10, align: 'baseline', pad: 10 }, [text('Title', { size: 32 }), text('subtitle', { size: 14 }), text('Mid', { size: 20 })]));
add('row-baseline-mixed', 'baseline with a box without text (bottom edge is its baseline)', () =>
  row({ w: 400, h: 120, align: 'baseline', gap: 8 }, [rect(30, 50), text('Label', { size: 24 }), rect(30, 10)]));
add('row-baseline-nested', 'a nested column gives its first text baseline', () =>
  row({ align: 'baseline', gap: 12 }, [col({ pad: [14, 0, 0, 0] }, [text('Head', { size: 18 }), text('more', { size: 12 })]), text('side', { size: 11 })]));
add('row-baseline-self', 'alignSelf baseline in a centred row', () =>
  row({ w: 300, h: 80, align: 'center' }, [text('Big', { size: 30 }, { alignSelf: 'baseline' }), text('small', { size: 12 }, { alignSelf: 'baseline' }), rect(20, 20)]));
add('row-baseline-below-item', 'a baseline below its own item: the part under it counts as negative', () =>
  row({ align: 'end' }, [col({ w: 40, h: 60, alignSelf: 'baseline' }, [row({ w: 40, h: 20 }, [rect(10, 80)])])]));

// ---------------------------------------------------------------- wrapping
add('wrap-row-basic', 'fixed items wrap with gap and cross gap', () =>
  row({ w: 250, wrap: true, gap: 10, crossGap: 20, pad: 5 }, [rect(60, 20), rect(60, 30), rect(60, 20), rect(60, 40), rect(60, 20), rect(100, 10)]));
add('wrap-row-hug-height', 'a wrapping row hugs the height of its lines', () =>
  row({ w: 200, wrap: true, gap: 8, crossGap: 8 }, [rect(90, 20), rect(90, 20), rect(90, 50), rect(40, 20)]));
for (const alignContent of ['start', 'center', 'end', 'between', 'around', 'evenly', 'stretch']) {
  add(`wrap-align-content-${alignContent}`, `lines distributed with align content ${alignContent}`, () =>
    row({ w: 200, h: 300, wrap: true, gap: 10, crossGap: 10, alignContent }, [rect(80, 30), rect(80, 30), rect(80, 50), rect(80, 20), rect(150, 20)]));
}
add('wrap-align-center-lines', 'items centred within their lines', () =>
  row({ w: 200, wrap: true, align: 'center', gap: 5, crossGap: 5 }, [rect(60, 10), rect(60, 40), rect(60, 20), rect(60, 30), rect(60, 10)]));
add('wrap-justify-between', 'between within each wrapped line', () =>
  row({ w: 230, wrap: true, justify: 'between', crossGap: 4 }, [rect(70, 20), rect(70, 20), rect(70, 20), rect(70, 20), rect(70, 20)]));
add('wrap-fill-items', 'fill items in a wrapping row grow within their line', () =>
  row({ w: 300, wrap: true, gap: 10, crossGap: 10 }, [rect('fill', 20, { minW: 120 }), rect('fill', 20, { minW: 120 }), rect('fill', 20, { minW: 120 }), rect(50, 20)]));
add('wrap-column', 'a wrapping column with a fixed height', () =>
  col({ w: 300, h: 120, wrap: true, gap: 10, crossGap: 20 }, [rect(40, 50), rect(60, 50), rect(50, 30), rect(30, 40), rect(40, 40)]));
add('wrap-stretch-lines', 'stretch items take their line height', () =>
  row({ w: 200, wrap: true, align: 'stretch', gap: 6, crossGap: 6 }, [rect(90, 'fit'), rect(90, 40), rect(90, 25), rect(90, 'fit')]));
add('wrap-texts', 'tag-like texts wrapping in a fixed-width row', () =>
  row({ w: 220, wrap: true, gap: 6, crossGap: 6, pad: 8 }, ['alpha', 'beta', 'gamma delta', 'epsilon', 'zeta', 'eta theta iota', 'kappa'].map((s) =>
    row({ pad: [4, 8, 4, 8] }, [text(s, { size: 12 })]))));
add('wrap-baseline', 'baseline alignment per wrapped line', () =>
  row({ w: 160, wrap: true, align: 'baseline', gap: 4, crossGap: 4 }, [text('Aa', { size: 28 }), text('bb', { size: 12 }), text('Cc', { size: 20 }), text('dd', { size: 16 })]));
add('wrap-column-hug-width', 'a wrapping column that hugs is as wide as its lines side by side', () =>
  col({ h: 10, wrap: true }, [rect(10, 10), rect(10, 10)]));
add('wrap-column-hug-in-row', 'a hugging row grows with a wrapping column of uneven lines', () =>
  row({ pad: 4 }, [col({ h: 40, wrap: true, gap: 5, crossGap: 3, pad: [2, 6] }, [rect(10, 20), rect(30, 10), rect(15, 20), rect(20, 5)])]));
add('wrap-column-max-height', 'a wrapping column breaks its lines at its maximum height', () =>
  row({}, [col({ wrap: true, maxH: 25, crossGap: 2 }, [rect(10, 10), rect(30, 10), rect(10, 10)])]));
add('wrap-column-hug-texts', 'a wrapping column of texts', () =>
  col({ h: 40, wrap: true, crossGap: 8 }, [text('One'), text('Two words'), text('Three')]));
add('wrap-row-hug-fill-content', 'a hugging wrapping row is as wide as a fill that may not grow needs at its narrowest', () =>
  row({ wrap: true, gap: 5, pad: [0, 10, 0, 3] }, [text(words, { growth: 'fixed-width' }, { w: 'fill', h: 20, grow: 0 }), rect(30, 10)]));
add('wrap-column-fill-in-column', 'a hugging wrapping column squeezed to no height by its column puts each item on a line', () =>
  col({ w: 151, align: 'center' }, [col({ wrap: true, crossGap: 2, h: 'fill' }, [rect(10, 10), rect(30, 10)])]));

// ---------------------------------------------------------------- padding
add('padding-over-fill-max', 'a filled height with a maximum below its padding keeps its padding', () =>
  row({ w: 100, h: 50 }, [frame({ w: 40, h: 'fill', maxH: 10, pad: 15 })]));
add('padding-over-stretch', 'a stretched width in a narrower column keeps its padding', () =>
  col({ w: 5 }, [frame({ w: 'fill', h: 10, pad: [0, 10] })]));
add('padding-over-max-width', 'a fixed width with a maximum below its padding', () =>
  row({}, [rect(30, 10, { maxW: 4, pad: [0, 8] }), rect('fill', 10, { maxW: 2, pad: [0, 3] })]));

// ---------------------------------------------------------------- grids
add('grid-three-fr', 'three equal fr columns with auto-placed items', () =>
  grid({ w: 320, gap: 10, crossGap: 10, cols: [tr(1), tr(1), tr(1)] }, [rect(40, 30), rect(40, 50), rect(40, 20), rect(40, 20), rect(40, 20)]));
add('grid-px-fr-auto', 'px, fr and auto columns', () =>
  grid({ w: 400, gap: 8, cols: [tr(100, 'px'), tr(1), tr(1, 'auto')] }, [rect(50, 20), rect(50, 20), rect(70, 20), text('label text'), rect('fill', 20), rect(20, 20)]));
add('grid-fr-rows-fixed-height', 'fr rows in a fixed-height grid', () =>
  grid({ w: 200, h: 300, cols: [tr(1), tr(1)], rows: [tr(1), tr(2)], gap: 10, crossGap: 10 }, [rect('fill', 'fill'), rect('fill', 'fill'), rect('fill', 'fill'), rect(30, 30)]));
add('grid-spans', 'items spanning columns and rows', () =>
  grid({ w: 300, gap: 5, crossGap: 5, cols: [tr(1), tr(1), tr(1)] }, [rect('fill', 40, { colSpan: 2 }), rect('fill', 'fill', { rowSpan: 2 }), rect('fill', 30), rect('fill', 30), rect('fill', 20, { colSpan: 3 })]));
add('grid-explicit-placement', 'items placed at given lines', () =>
  grid({ w: 300, gap: 5, crossGap: 5, cols: [tr(1), tr(1), tr(1)], rows: [tr(40, 'px'), tr(40, 'px'), tr(40, 'px')] }, [
    rect('fill', 'fill', { col: 3, row: 1 }), rect('fill', 'fill', { col: 1, row: 2, colSpan: 2 }), rect('fill', 'fill'), rect('fill', 'fill', { row: 3 }),
  ]));
add('grid-locked-row', 'items locked to a row fill it from the left', () =>
  grid({ w: 200, cols: [tr(1), tr(1), tr(1)], gap: 2, crossGap: 2 }, [rect('fill', 20, { row: 2 }), rect('fill', 20, { row: 2 }), rect('fill', 20), rect('fill', 20, { col: 2, row: 1 })]));
add('grid-column-only', 'items with only a column move down to a free row', () =>
  grid({ w: 240, cols: [tr(1), tr(1), tr(1)], gap: 4, crossGap: 4 }, [rect('fill', 20), rect('fill', 20, { col: 1 }), rect('fill', 20), rect('fill', 20, { col: 3 })]));
add('grid-implicit-rows', 'more items than explicit rows add auto rows', () =>
  grid({ w: 200, cols: [tr(1), tr(1)], rows: [tr(30, 'px')], gap: 6, crossGap: 6 }, [rect('fill', 'fill'), rect('fill', 'fill'), rect('fill', 40), rect('fill', 25), rect(30, 10)]));
add('grid-implicit-columns', 'a column past the template adds an auto column', () =>
  grid({ w: 300, cols: [tr(100, 'px')], gap: 10 }, [rect(50, 20), rect(60, 20, { col: 3 })]));
add('grid-gap-vs-crossgap', 'the column gap is gap and the row gap is crossGap', () =>
  grid({ w: 200, cols: [tr(1), tr(1)], gap: 30, crossGap: 5 }, [rect('fill', 20), rect('fill', 20), rect('fill', 20), rect('fill', 20)]));
add('grid-justify-center-align-end', 'items centred and at the bottom of their cells', () =>
  grid({ w: 300, cols: [tr(1), tr(1)], justify: 'center', align: 'end', gap: 10, crossGap: 10 }, [rect(40, 40), rect(60, 20), rect(20, 20), rect(80, 60)]));
add('grid-justify-end', 'items at the end of their cells', () =>
  grid({ w: 300, cols: [tr(1), tr(2)], justify: 'end' }, [rect(40, 40), rect(60, 20)]));
add('grid-justify-between-normal', 'a distribution value leaves items stretched', () =>
  grid({ w: 300, cols: [tr(1), tr(1)], justify: 'between' }, [rect('fit', 20), rect(50, 20)]));
add('grid-align-stretch', 'align stretch fills the row height', () =>
  grid({ w: 200, cols: [tr(1), tr(1)], align: 'stretch', gap: 10 }, [rect('fill', 'fit'), rect('fill', 60)]));
add('grid-auto-columns-stretch', 'auto columns share the spare width', () =>
  grid({ w: 400, cols: [tr(1, 'auto'), tr(1, 'auto'), tr(50, 'px')], gap: 10 }, [rect(40, 20), rect(100, 20), rect(30, 20)]));
add('grid-hug-auto', 'a hugging grid sizes auto columns to their content', () =>
  grid({ cols: [tr(1, 'auto'), tr(1, 'auto')], gap: 12, crossGap: 6, pad: 8 }, [text('Name'), text('Value of the field'), text('Longer name here'), text('v')]));
add('grid-hug-fr', 'a hugging grid gives fr columns the largest share any item needs', () =>
  grid({ cols: [tr(1), tr(2)], gap: 10 }, [rect(60, 20), rect(50, 20), rect(10, 20), rect(180, 20)]));
add('grid-fr-rows-hug', 'fr rows of a hugging grid are as tall as the tallest', () =>
  grid({ w: 200, cols: [tr(1), tr(1)], rows: [tr(1), tr(1)], gap: 4, crossGap: 4 }, [rect(20, 20), rect(20, 50), rect(20, 10), rect(20, 30)]));
add('grid-fr-min-content', 'an fr column is no narrower than its longest word', () =>
  grid({ w: 200, cols: [tr(1), tr(1), tr(1)], gap: 5 }, [text('Incomprehensibilities', {}, { w: 'fill' }), text('a b', {}, { w: 'fill' }), text('c', {}, { w: 'fill' })]));
add('grid-text-wrap-cells', 'fixed-width texts wrap in fr cells', () =>
  grid({ w: 360, cols: [tr(1), tr(1)], gap: 16, crossGap: 8 }, [
    text(lorem, { growth: 'fixed-width' }, { w: 'fill' }), text(words, { growth: 'fixed-width', size: 18 }, { w: 'fill' }), text('short', { growth: 'fixed-width' }, { w: 'fill' }),
  ]));
add('grid-span-auto-tracks', 'an item spanning two auto columns grows them evenly', () =>
  grid({ cols: [tr(1, 'auto'), tr(1, 'auto')], gap: 10 }, [rect(30, 20), rect(40, 20), rect(200, 20, { colSpan: 2 })]));
add('grid-no-columns', 'a grid without columns stacks items in one column', () =>
  grid({ w: 120, crossGap: 6 }, [rect(50, 20), rect('fill', 20), rect(80, 20)]));
add('grid-absolute', 'an absolute child of a grid', () =>
  grid({ w: 200, h: 100, cols: [tr(1), tr(1)] }, [rect('fill', 'fill'), rect(20, 20, { abs: true, x: 170, y: 70 })]));
add('grid-padding-min-max', 'padding with minimum and maximum item sizes', () =>
  grid({ w: 300, pad: [10, 20, 10, 20], cols: [tr(1), tr(1)], gap: 10, crossGap: 10 }, [rect('fill', 30, { maxW: 60 }), rect('fill', 30, { minW: 200 }), rect(20, 20)]));
add('grid-align-self-justify-self', 'an item aligned by itself in its cell', () =>
  grid({ w: 200, h: 120, cols: [tr(1), tr(1)], rows: [tr(1)] }, [rect(30, 30, { alignSelf: 'center', justifySelf: 'end' }), rect(30, 30)]));
add('grid-fr-fractional', 'fractional fr factors', () =>
  grid({ w: 300, cols: [tr(0.5), tr(1.5), tr(1)], gap: 0 }, [rect('fill', 10), rect('fill', 10), rect('fill', 10)]));
add('grid-in-row', 'a hugging grid inside a row next to a fill', () =>
  row({ w: 500, gap: 10 }, [grid({ cols: [tr(1, 'auto'), tr(1, 'auto')], gap: 4 }, [rect(30, 30), rect(50, 30)]), rect('fill', 20)]));
add('grid-span-leaves-free-tracks', 'a span over a px and two implicit columns grows the one no item limits', () =>
  grid({ w: 200, h: 60, cols: [tr(1), tr(30, 'px')], gap: 2, crossGap: 2 }, [rect(60, 10, { col: 2, row: 2, colSpan: 3 }), rect('fill', 10, { col: 3, row: 1 })]));
add('grid-hug-span-shares', 'a hugging grid: a span shares what it needs with a column whose text could wrap', () =>
  grid({ cols: [tr(1, 'auto')], gap: 10, crossGap: 4 }, [text(words, { growth: 'fixed-width' }, { w: 'fill' }), rect(100, 10, { col: 1, row: 2, colSpan: 2 })]));
add('grid-hug-span-minimum', 'a hugging grid: a text with a small minimum leaves a span its share', () =>
  grid({ cols: [tr(1, 'auto'), tr(1, 'auto')], gap: 10, crossGap: 4 }, [text(words, { growth: 'fixed-width' }, { w: 'fill', minW: 10 }), rect(100, 10, { col: 1, row: 2, colSpan: 2 })]));
add('grid-hug-span-fr-auto', 'a hugging grid: a text spanning a 0.5fr and an auto column', () =>
  grid({ cols: [tr(0.5), tr(1, 'auto')], gap: 2 }, [text('Design system', { size: 16 }, { colSpan: 2 })]));
add('grid-min-content-fr', 'a hugging grid in a narrow column: an fr column down to its item\'s minimum', () =>
  col({ w: 10, h: 60 }, [grid({ cols: [tr(1)] }, [text('Design system', { size: 16 }, { minW: 10 })])]));

// ---------------------------------------------------------------- free layout
add('free-positions', 'children of a free frame at their x, y', () =>
  free({ w: 300, h: 200 }, [rect(50, 50, { x: 10, y: 20 }), rect(80, 30, { x: 200, y: 150 }), text('Free text', {}, { x: 40, y: 100 })]));
add('free-pin-right-bottom', 'right and bottom pins keep their distances in a wider instance', () =>
  free({ w: 400, h: 300, refW: 300, refH: 200 }, [rect(50, 50, { x: 240, y: 140, pinX: 'right', pinY: 'bottom' }), rect(40, 40, { x: 10, y: 10 })]));
add('free-pin-stretch', 'left_right and top_bottom stretch with the parent', () =>
  free({ w: 500, h: 260, refW: 300, refH: 200 }, [rect(280, 30, { x: 10, y: 10, pinX: 'left_right' }), rect(30, 160, { x: 20, y: 20, pinY: 'top_bottom' })]));
add('free-pin-center', 'centre pins keep the offset from the centre', () =>
  free({ w: 360, h: 240, refW: 300, refH: 200 }, [rect(100, 50, { x: 100, y: 75, pinX: 'center', pinY: 'center' })]));
add('free-pin-scale', 'scale pins keep position and size proportional', () =>
  free({ w: 600, h: 100, refW: 300, refH: 200 }, [rect(100, 50, { x: 30, y: 40, pinX: 'scale', pinY: 'scale' })]));
add('free-pin-smaller', 'pins in an instance made smaller than its main', () =>
  free({ w: 200, h: 150, refW: 300, refH: 200 }, [rect(60, 40, { x: 220, y: 140, pinX: 'right', pinY: 'bottom' }), rect(100, 20, { x: 50, y: 10, pinX: 'left_right' })]));
add('free-fill-child', 'fill in a free frame is 100 % of it', () =>
  free({ w: 250, h: 120 }, [rect('fill', 'fill', { x: 0, y: 0 }), rect(20, 20, { x: 10, y: 10 })]));
add('free-nested-stack', 'a stack inside a free frame hugs its content', () =>
  free({ w: 400, h: 300 }, [row({ x: 20, y: 30, gap: 10, pad: 10 }, [rect(40, 40), text('hello')]), col({ x: 200, y: 50, w: 150, gap: 4 }, [rect('fill', 20), rect(30, 20)])]));
add('free-group', 'a group in a free frame is the union of its children', () =>
  free({ w: 300, h: 300 }, [group({ x: 50, y: 60 }, [rect(40, 40, { x: 10, y: 0 }), rect(30, 60, { x: 60, y: 20 })])]));
add('group-in-row', 'a group takes its union size in a row', () =>
  row({ gap: 10, align: 'center', pad: 5 }, [rect(20, 20), group({}, [rect(30, 30, { x: 0, y: 0 }), rect(20, 20, { x: 40, y: 30 })]), rect(20, 20)]));
add('free-stroke-inset', 'include-stroke moves free children inside the border', () =>
  free({ w: 200, h: 100, includeStroke: true, strokes: [{ color: '#000' }], strokeWidth: 6, strokeAlign: 'inner' }, [rect(20, 20, { x: 10, y: 10 })]));
add('roots-positions', 'several roots at their canvas positions', () => [
  row({ x: 100, y: 50, gap: 4 }, [rect(20, 20), rect(20, 20)]),
  col({ x: 400, y: 10, w: 120, h: 90, justify: 'end' }, [rect(30, 30)]),
  rect(60, 60, { x: 20, y: 300 }),
]);
add('root-fill-n', 'a fill root uses its fill fallback', () =>
  row({ w: 'fill', h: 'fill', fillW: 320, fillH: 100, x: 10, y: 10, justify: 'end' }, [rect(40, 40)]));

// ---------------------------------------------------------------- text
for (const size of [11, 12, 13, 14, 16, 18, 24, 32, 48]) {
  add(`text-size-${size}`, `auto text at ${size} px`, () => text('Hamburgefonstiv 0123', { size }));
}
for (const weight of ['300', '500', '600', '700', '900']) {
  add(`text-weight-${weight}`, `weight ${weight}`, () => text('Quarterly revenue', { font: `normal ${weight}`, size: 16 }));
}
add('text-italic', 'italic', () => text('Italic emphasis', { font: 'italic 400', size: 18 }));
add('text-bold-italic', 'bold italic', () => text('Bold italic', { font: 'italic 700', size: 18 }));
for (const lh of [1, 1.2, 1.5, 2]) {
  add(`text-line-height-${lh}`, `line height ${lh} over three lines`, () => text('One\nTwo lines\nThree', { size: 15, lineHeight: lh }));
}
for (const ls of [-0.5, 1, 3]) {
  add(`text-letter-spacing-${ls}`, `letter spacing ${ls}`, () => text('Letter spacing', { size: 14, letterSpacing: ls }));
}
for (const width of [80, 150, 260, 400]) {
  add(`text-wrap-${width}`, `fixed-width text wrapping at ${width}`, () => text(lorem, { growth: 'fixed-width', size: 14 }, { w: width }));
}
add('text-wrap-line-height', 'wrapped lines with a line height', () => text(lorem, { growth: 'fixed-width', size: 16, lineHeight: 1.4 }, { w: 220 }));
add('text-wrap-long-word', 'a word longer than the width overflows', () => text('Supercalifragilisticexpialidocious word', { growth: 'fixed-width' }, { w: 100 }));
add('text-wrap-center', 'centred wrapped text', () => text(words, { growth: 'fixed-width', align: 'center', size: 20 }, { w: 180 }));
add('text-wrap-justify', 'justified wrapped text', () => text(lorem, { growth: 'fixed-width', align: 'justify' }, { w: 200 }));
add('text-newlines', 'hard line breaks in auto text', () => text('First line\nSecond, longer line\n\nFourth', { size: 14 }));
add('text-trailing-newline', 'a break at the very end adds no line', () => text('Ends with a break\n', { size: 14 }));
add('text-empty', 'an empty text is one line high', () => text('', { size: 20 }));
add('text-spaces-pre', 'spaces are kept in auto text', () => text('  two  spaces  ', { size: 14 }));
add('text-paragraph-spacing', 'paragraph spacing below each line', () => text('Para one\nPara two\n\nPara four', { size: 14, paragraphSpacing: 10 }));
add('text-paragraph-spacing-wrap', 'paragraph spacing with wrapping', () => text(`${lorem}\n${words}`, { size: 14, paragraphSpacing: 6, growth: 'fixed-width' }, { w: 200 }));
add('text-list-bullet', 'a bullet list', () => text('Apples\nOranges\nPears', { size: 14, list: 'bullet' }));
add('text-list-number-wrap', 'a numbered list that wraps', () => text(`${words}\n${lorem}`, { size: 14, list: 'number', growth: 'fixed-width' }, { w: 220 }));
add('text-max-lines', 'two lines of many with an ellipsis', () => text(lorem, { growth: 'fixed-width', maxLines: 2, ellipsis: true }, { w: 160 }));
add('text-max-lines-auto', 'maximum lines of unwrapped text', () => text('a\nbb\nccc\ndddd', { maxLines: 2, ellipsis: true, size: 16 }));
add('text-spans-sizes', 'a larger span makes its line taller', () =>
  text('Small and Large text', { size: 14, spans: [{ text: 'Small and ' }, { text: 'Large', size: 28, font: 'normal 700' }, { text: ' text' }] }));
add('text-spans-line-height', 'spans with a block line height', () =>
  text('Price 42 per month', { size: 14, lineHeight: 1.5, spans: [{ text: 'Price ' }, { text: '42', size: 24 }, { text: ' per month' }] }));
add('text-fixed-size', 'fixed text keeps both sizes', () => text('Fixed box text', { growth: 'fixed', valign: 'middle' }, { w: 200, h: 80 }));
add('text-balance', 'balanced wrapping keeps the box', () => text(lorem, { growth: 'fixed-width', wrap: 'balance', size: 16 }, { w: 300 }));
add('text-dejavu', 'a system family other than Inter', () => text('DejaVu Sans line', { family: 'DejaVu Sans', size: 15 }));
add('text-missing-family', 'a family that is not installed falls back like a browser', () => text('Fallback family', { family: 'No Such Family', size: 15 }));
add('text-fill-row', 'fixed-width texts filling a row wrap at their share', () =>
  row({ w: 400, gap: 20, pad: 10 }, [text(lorem, { growth: 'fixed-width' }, { w: 'fill' }), text(words, { growth: 'fixed-width', size: 18 }, { w: 'fill' })]));
add('text-column-hug-fixed-width', 'in a hugging column a fixed-width text hugging its width does not wrap', () =>
  col({ gap: 8 }, [text(words, { growth: 'fixed-width' }), rect(50, 10)]));
add('text-column-fixed-wraps', 'in a fixed column a hugging fixed-width text wraps at the column', () =>
  col({ w: 150, gap: 8 }, [text(lorem, { growth: 'fixed-width' }), rect(50, 10)]));
add('text-column-stretch-wraps', 'a fill-width text in a column wraps at the column width', () =>
  col({ w: 180, pad: 10, gap: 6 }, [text(lorem, { growth: 'fixed-width', size: 13 }, { w: 'fill' }), text('Caption', { size: 11 })]));
add('text-card', 'a card: title, body and a button row', () =>
  col({ w: 320, pad: 24, gap: 12 }, [
    text('Card title', { size: 20, font: 'normal 600' }),
    text(lorem, { growth: 'fixed-width', size: 14, lineHeight: 1.5 }, { w: 'fill' }),
    row({ w: 'fill', justify: 'end', gap: 8 }, [row({ pad: [8, 16, 8, 16] }, [text('Cancel')]), row({ pad: [8, 16, 8, 16] }, [text('Save', { font: 'normal 600' })])]),
  ]));
add('text-row-hug-centered', 'a button: a hugging row centring its label', () =>
  row({ h: 40, pad: [0, 16, 0, 16], align: 'center', justify: 'center' }, [text('Continue', { size: 15, font: 'normal 500' })]));
add('text-nav', 'a navigation bar with fill spacer', () =>
  row({ w: 800, h: 64, pad: [0, 24, 0, 24], align: 'center', gap: 24 }, [
    text('Brand', { size: 20, font: 'normal 700' }), rect('fill', 1), text('Products'), text('Pricing'), text('About us'),
  ]));
add('text-grid-table', 'a table of texts in auto and fr columns', () =>
  grid({ w: 500, cols: [tr(1, 'auto'), tr(1), tr(80, 'px')], gap: 16, crossGap: 10, pad: 12 }, [
    text('Name', { font: 'normal 600' }), text('Description', { font: 'normal 600' }), text('Price', { font: 'normal 600' }),
    text('Widget'), text('A small widget for everyday use', { growth: 'fixed-width' }, { w: 'fill' }), text('$12'),
    text('Gadget Pro'), text(lorem, { growth: 'fixed-width' }, { w: 'fill' }), text('$129'),
  ]));
