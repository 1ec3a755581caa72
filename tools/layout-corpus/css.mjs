// Scene nodes as HTML and CSS, with the mapping the code exporter writes for
// automatic layout, so that a browser lays the page out as the canvas should.
// Every element carries data-k with its node's uid; the page reads their boxes.

const px = (n) => `${n}px`;

function esc(s) {
  return String(s).replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');
}

const justifyMap = {
  start: 'flex-start', center: 'center', end: 'flex-end',
  between: 'space-between', around: 'space-around', evenly: 'space-evenly',
};
const alignMap = { start: 'flex-start', center: 'center', end: 'flex-end', stretch: 'stretch', baseline: 'baseline' };
const alignContentMap = { ...justifyMap, stretch: 'stretch' };

function sizeOf(s) {
  if (s === undefined || s === null) return { t: 'fit' };
  if (typeof s === 'number') return { t: 'fixed', v: s };
  return s;
}

function layoutOf(n) {
  const l = n.layout;
  if (l === 'column' || l === 'vertical') return 'column';
  if (l === 'grid') return 'grid';
  if (l === 'none' || l === 'free') return 'none';
  return 'row';
}

function padding(n) {
  const p = n.pad;
  if (p === undefined) return [0, 0, 0, 0];
  if (typeof p === 'number') return [p, p, p, p];
  if (p.length === 1) return [p[0], p[0], p[0], p[0]];
  if (p.length === 2) return [p[0], p[1], p[0], p[1]];
  if (p.length === 4) return p;
  return [0, 0, 0, 0];
}

function strokeInset(n) {
  if (!n.includeStroke) return [0, 0, 0, 0];
  const share = n.strokeAlign === 'inner' ? 1 : n.strokeAlign === 'outer' ? 0 : 0.5;
  const sides = n.strokeSides || [n.strokeWidth ?? 1, n.strokeWidth ?? 1, n.strokeWidth ?? 1, n.strokeWidth ?? 1];
  return sides.map((s) => s * share);
}

function track(t) {
  const size = t.size ?? 1;
  const unit = t.unit || 'fr';
  if (unit === 'px') return `${size}px`;
  if (unit === 'auto') return 'auto';
  return `${size}fr`;
}

// Declarations a child gets from its parent's kind of layout.
function childDeclarations(n, parent, css) {
  const w = sizeOf(n.w);
  const h = sizeOf(n.h);
  const isGroup = n.kind === 'group';
  const parentLayout = parent ? (parent.kind === 'group' ? 'group' : layoutOf(parent)) : 'root';

  if (parentLayout === 'root') {
    // A group's box is its children's union, which starts at their smallest x, y.
    const ox = isGroup ? n.groupLeft : 0;
    const oy = isGroup ? n.groupTop : 0;
    css.push('position:absolute', `left:${px((n.x || 0) + ox)}`, `top:${px((n.y || 0) + oy)}`);
    if (!isGroup) {
      if (w.t === 'fixed') css.push(`width:${px(w.v)}`);
      else if (w.t === 'fill' && n.fillW !== undefined) css.push(`width:${px(n.fillW)}`);
      if (h.t === 'fixed') css.push(`height:${px(h.v)}`);
      else if (h.t === 'fill' && n.fillH !== undefined) css.push(`height:${px(h.v ?? n.fillH)}`);
    }
  } else if (parentLayout === 'none' || parentLayout === 'group' || n.abs) {
    css.push('position:absolute');
    const inFree = parentLayout === 'none';
    // Pins measure from the padding box, inside the borders, as the frame was designed.
    const parentStroke = inFree ? strokeInset(parent) : [0, 0, 0, 0];
    const refW = inFree ? (parent.refW ?? parent.designW) - parentStroke[1] - parentStroke[3] : undefined;
    const refH = inFree ? (parent.refH ?? parent.designH) - parentStroke[0] - parentStroke[2] : undefined;
    const x = (n.x || 0) - (parent.kind === 'group' ? parent.groupLeft : 0) + (isGroup ? n.groupLeft : 0);
    const y = (n.y || 0) - (parent.kind === 'group' ? parent.groupTop : 0) + (isGroup ? n.groupTop : 0);
    const pinX = inFree && !n.abs ? n.pinX || 'left' : 'left';
    const pinY = inFree && !n.abs ? n.pinY || 'top' : 'top';
    const wv = w.t === 'fixed' ? w.v : n.designW;
    const hv = h.t === 'fixed' ? h.v : n.designH;
    let widthSet = false;
    let heightSet = false;
    if (pinX === 'right') css.push(`right:${px(refW - x - wv)}`);
    else if (pinX === 'left_right') {
      css.push(`left:${px(x)}`, `right:${px(refW - x - wv)}`);
      widthSet = true;
    } else if (pinX === 'center') css.push(`left:calc(50% - ${px(refW / 2 - x)})`);
    else if (pinX === 'scale' && refW > 0) {
      css.push(`left:${(x / refW) * 100}%`, `width:${(wv / refW) * 100}%`);
      widthSet = true;
    } else css.push(`left:${px(x)}`);
    if (pinY === 'bottom') css.push(`bottom:${px(refH - y - hv)}`);
    else if (pinY === 'top_bottom') {
      css.push(`top:${px(y)}`, `bottom:${px(refH - y - hv)}`);
      heightSet = true;
    } else if (pinY === 'center') css.push(`top:calc(50% - ${px(refH / 2 - y)})`);
    else if (pinY === 'scale' && refH > 0) {
      css.push(`top:${(y / refH) * 100}%`, `height:${(hv / refH) * 100}%`);
      heightSet = true;
    } else css.push(`top:${px(y)}`);
    if (!isGroup) {
      if (!widthSet) {
        if (w.t === 'fixed') css.push(`width:${px(w.v)}`);
        else if (w.t === 'fill') css.push(parentLayout === 'group' && n.fillW !== undefined ? `width:${px(n.fillW)}` : 'width:100%');
      }
      if (!heightSet) {
        if (h.t === 'fixed') css.push(`height:${px(h.v)}`);
        else if (h.t === 'fill') css.push(parentLayout === 'group' && n.fillH !== undefined ? `height:${px(n.fillH)}` : 'height:100%');
      }
    }
  } else if (parentLayout === 'row' || parentLayout === 'column') {
    const row = parentLayout === 'row';
    css.push('flex-shrink:0');
    const main = row ? w : h;
    const cross = row ? h : w;
    const mainProp = row ? 'width' : 'height';
    const crossProp = row ? 'height' : 'width';
    const mainMin = row ? n.minW : n.minH;
    const crossMax = row ? n.maxH : n.maxW;
    if (!isGroup) {
      if (main.t === 'fixed') css.push(`${mainProp}:${px(main.v)}`);
      else if (main.t === 'fill') {
        const grow = n.grow ?? 1;
        if (mainMin !== undefined) css.push(`flex:${grow} 1 ${px(mainMin)}`);
        else css.push(`flex:${grow} 1 0px`, `min-${mainProp}:0`);
      }
      if (cross.t === 'fixed') css.push(`${crossProp}:${px(cross.v)}`);
      else if (cross.t === 'fill') {
        if (crossMax !== undefined) css.push(`${crossProp}:100%`);
        else css.push('align-self:stretch');
      }
    }
  } else if (parentLayout === 'grid') {
    if (!isGroup) {
      if (w.t === 'fixed') css.push(`width:${px(w.v)}`);
      else if (w.t === 'fill') css.push('justify-self:stretch');
      if (h.t === 'fixed') css.push(`height:${px(h.v)}`);
      else if (h.t === 'fill') css.push('align-self:stretch');
    }
    const span = (start, count) => `${start ?? 'auto'}${count && count > 1 ? ` / span ${count}` : ''}`;
    if (n.col || n.colSpan > 1) css.push(`grid-column:${span(n.col, n.colSpan)}`);
    if (n.row || n.rowSpan > 1) css.push(`grid-row:${span(n.row, n.rowSpan)}`);
  }
  if (!isGroup) {
    if (n.minW !== undefined) css.push(`min-width:${px(n.minW)}`);
    if (n.maxW !== undefined) css.push(`max-width:${px(n.maxW)}`);
    if (n.minH !== undefined) css.push(`min-height:${px(n.minH)}`);
    if (n.maxH !== undefined) css.push(`max-height:${px(n.maxH)}`);
  }
  if (n.alignSelf) css.push(`align-self:${alignMap[n.alignSelf]}`);
  if (n.justifySelf) css.push(`justify-self:${alignMap[n.justifySelf]}`);
}

function containerDeclarations(n, css) {
  const pad = padding(n);
  if (pad.some((v) => v !== 0)) css.push(`padding:${pad.map(px).join(' ')}`);
  const stroke = strokeInset(n);
  if (stroke.some((v) => v !== 0)) {
    css.push('border-style:solid', 'border-color:transparent', `border-width:${stroke.map(px).join(' ')}`);
  }
  css.push('position:' + (css.includes('position:absolute') ? 'absolute' : 'relative'));
  const kind = layoutOf(n);
  if (kind === 'row' || kind === 'column') {
    css.push('display:flex');
    if (kind === 'column') css.push('flex-direction:column');
    if (n.wrap) {
      // The gap between items runs along the main axis, the cross gap between lines.
      css.push('flex-wrap:wrap');
      if (kind === 'row') css.push(`column-gap:${px(n.gap || 0)}`, `row-gap:${px(n.crossGap || 0)}`);
      else css.push(`row-gap:${px(n.gap || 0)}`, `column-gap:${px(n.crossGap || 0)}`);
      css.push(`align-content:${alignContentMap[n.alignContent || 'start']}`);
    } else if (n.gap) css.push(`gap:${px(n.gap)}`);
    if (n.justify && n.justify !== 'start') css.push(`justify-content:${justifyMap[n.justify]}`);
    css.push(`align-items:${alignMap[n.align || 'start']}`);
  } else if (kind === 'grid') {
    css.push('display:grid');
    if (n.cols && n.cols.length) css.push(`grid-template-columns:${n.cols.map(track).join(' ')}`);
    if (n.rows && n.rows.length) css.push(`grid-template-rows:${n.rows.map(track).join(' ')}`);
    css.push(`row-gap:${px(n.crossGap || 0)}`, `column-gap:${px(n.gap || 0)}`);
    css.push(`justify-items:${justifyMap[n.justify || 'start']}`);
    css.push(`align-items:${alignMap[n.align || 'start']}`);
  }
}

function fontOf(font) {
  const parts = String(font || 'normal 400').split(/\s+/);
  return { italic: parts.includes('italic'), weight: parts.find((p) => /^\d+$/.test(p)) || '400' };
}

function textDeclarations(t, css) {
  const { italic, weight } = fontOf(t.font);
  css.push(`font-family:'${t.family || 'Inter'}', sans-serif`, `font-size:${px(t.size ?? 14)}`);
  if (weight !== '400') css.push(`font-weight:${weight}`);
  if (italic) css.push('font-style:italic');
  if (t.lineHeight) css.push(`line-height:${t.lineHeight}`);
  if (t.letterSpacing) css.push(`letter-spacing:${px(t.letterSpacing)}`);
  if (t.align && t.align !== 'left') css.push(`text-align:${t.align}`);
  css.push(`white-space:${(t.growth || 'auto') === 'auto' ? 'pre' : 'pre-wrap'}`);
  if (t.wrap === 'balance') css.push('text-wrap:balance');
  const deco = [t.underline && 'underline', t.strike && 'line-through'].filter(Boolean);
  if (deco.length) css.push(`text-decoration:${deco.join(' ')}`);
  if (t.maxLines > 0) {
    css.push('display:-webkit-box', '-webkit-box-orient:vertical', `-webkit-line-clamp:${t.maxLines}`, 'overflow:hidden');
  } else if (t.growth === 'fixed' && (t.valign === 'middle' || t.valign === 'bottom')) {
    css.push('display:flex', 'flex-direction:column', `justify-content:${t.valign === 'middle' ? 'center' : 'flex-end'}`);
  }
}

function spanStyle(s) {
  const css = [];
  if (s.family) css.push(`font-family:'${s.family}', sans-serif`);
  if (s.font) {
    const { italic, weight } = fontOf(s.font);
    css.push(`font-weight:${weight}`, `font-style:${italic ? 'italic' : 'normal'}`);
  }
  if (s.size) css.push(`font-size:${px(s.size)}`);
  if (s.letterSpacing !== undefined) css.push(`letter-spacing:${px(s.letterSpacing)}`);
  if (s.lineHeight) css.push(`line-height:${s.lineHeight}`);
  if (s.color) css.push(`color:${s.color}`);
  return css.join(';');
}

function textContent(t) {
  const content = t.content ?? '';
  if (t.list === 'bullet' || t.list === 'number') {
    return content.split('\n').map((line) => `<li>${esc(line)}</li>`).join('');
  }
  if (t.paragraphSpacing > 0) {
    return content
      .split('\n')
      .map((line) => `<span style="display:block;margin-bottom:${px(t.paragraphSpacing)}">${line === '' ? '&nbsp;' : esc(line)}</span>`)
      .join('');
  }
  if (content === '') return '&#8203;';
  const joined = (t.spans || []).map((s) => s.text).join('');
  if (t.spans && joined === content) {
    return t.spans.map((s) => `<span style="${spanStyle(s)}">${esc(s.text).replace(/\n/g, '<br>')}</span>`).join('');
  }
  return esc(content).replace(/\n/g, '<br>');
}

// Before the page is written, free-layout and group children need their
// design sizes (the sizes pins are measured against) and groups their union.
function prepare(n) {
  for (const c of n.children || []) prepare(c);
  const w = sizeOf(n.w);
  const h = sizeOf(n.h);
  n.designW = w.t === 'fixed' ? w.v : n.designW;
  n.designH = h.t === 'fixed' ? h.v : n.designH;
  if (n.kind === 'group') {
    const kids = n.children || [];
    n.groupLeft = Math.min(...kids.map((c) => c.x || 0));
    n.groupTop = Math.min(...kids.map((c) => c.y || 0));
  }
}

export function nodeHtml(n, parent) {
  const css = [];
  childDeclarations(n, parent, css);
  const attrs = `data-k="${esc(n.uid)}"`;
  if (n.kind === 'text' && n.text) {
    const t = n.text;
    const list = t.list === 'bullet' || t.list === 'number';
    const tag = list ? (t.list === 'bullet' ? 'ul' : 'ol') : 'p';
    const own = [];
    textDeclarations(t, own);
    if (list) own.push('padding-left:1.4em');
    const pad = padding(n);
    if (pad.some((v) => v !== 0)) own.push(`padding:${pad.map(px).join(' ')}`);
    return `<${tag} ${attrs} style="${esc([...css, ...own].join(';'))}">${textContent(t)}</${tag}>`;
  }
  if (n.kind === 'group') {
    const kids = n.children || [];
    // A group is sized from its children's boxes, which the page only knows
    // after layout: its children are placed inside a shrink-wrapped box.
    css.push('position:' + (css.includes('position:absolute') ? 'absolute' : 'relative'));
    const right = Math.max(...kids.map((c) => (c.x || 0) + c.designW));
    const bottom = Math.max(...kids.map((c) => (c.y || 0) + c.designH));
    css.push(`width:${px(right - n.groupLeft)}`, `height:${px(bottom - n.groupTop)}`);
    return `<div ${attrs} style="${esc(css.join(';'))}">${kids.map((c) => nodeHtml(c, n)).join('')}</div>`;
  }
  if (n.kind === 'frame') {
    containerDeclarations(n, css);
    const kids = n.children || [];
    return `<div ${attrs} style="${esc(css.join(';'))}">${kids.map((c) => nodeHtml(c, n)).join('')}</div>`;
  }
  // Shapes and icons: a plain box.
  if (n.kind === 'icon') {
    const w = sizeOf(n.w);
    const h = sizeOf(n.h);
    if (w.t === 'fit') css.push('width:24px');
    if (h.t === 'fit') css.push('height:24px');
  }
  const pad = padding(n);
  if (pad.some((v) => v !== 0)) css.push(`padding:${pad.map(px).join(' ')}`);
  return `<div ${attrs} style="${esc(css.join(';'))}"></div>`;
}

function bodyHtml(roots) {
  const copies = JSON.parse(JSON.stringify(roots));
  for (const r of copies) prepare(r);
  return copies.map((r) => nodeHtml(r, null)).join('\n');
}

const head = `<!doctype html>
<html lang="en"><head><meta charset="utf-8">
<style>
*,*::before,*::after{box-sizing:border-box}
html{overflow:hidden}
body,p,ul,ol{margin:0}
</style></head><body>`;

// One page for many cases: each case's roots sit in a box of the window's
// size (4000 by 3000, the size the recorder gives the browser), which is
// their containing block as the window is on a page of its own; boxes are
// read relative to it, per case. `cases` is a list of {name, roots}.
export function casesPageHtml(cases) {
  const sections = cases.map(
    (c) => `<div data-case="${esc(c.name)}" style="position:relative;width:4000px;height:3000px;overflow:hidden">
${bodyHtml(c.roots)}
</div>`,
  );
  return `${head}
${sections.join('\n')}
<pre id="vexa-boxes"></pre>
<script>
const cases = {};
for (const section of document.querySelectorAll('[data-case]')) {
  const o = section.getBoundingClientRect();
  const boxes = {};
  for (const el of section.querySelectorAll('[data-k]')) {
    const r = el.getBoundingClientRect();
    boxes[el.dataset.k] = [r.x - o.x, r.y - o.y, r.width, r.height];
  }
  cases[section.dataset.case] = boxes;
}
document.getElementById('vexa-boxes').textContent = JSON.stringify(cases);
</script></body></html>
`;
}
