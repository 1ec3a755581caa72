#!/usr/bin/env node
// Records what exported pages do in headless Chromium: each design of
// tests/editor/codegen/behaviour/<name>.json is written by
// `vexa code --layer-ids -o` (responsive, as get_code writes it), a probe for
// that case scrolls, clicks and reads the page, and beside the design go
//   <name>.page.html      the page as exported (the test checks it is still
//                         what the exporter writes, so a stale recording fails),
//   <name>.observed.json  what the probe saw (scroll positions, computed
//                         transforms and opacities, zooms, animations).
// test_codegen_behaviour compares the observations with what Vexa's own
// evaluators (scroll progress, poses, snapping and fitting rules) say.
//
//   node tools/code-corpus/behaviour.mjs [name-filter]
//
// Needs Chromium (bash scripts/setup.sh --record) and a built build/vexa.
import { execFile } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync, readFileSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { recordingEnvironment } from '../layout-corpus/chromium.mjs';

const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, '..', '..');
const cases = join(root, 'tests', 'editor', 'codegen', 'behaviour');
const vexa = process.env.VEXA || join(root, 'build', 'vexa');
const chromium = process.env.CHROMIUM || '/usr/bin/chromium';
const filter = process.argv[2] || '';

// The window every case runs in.
const WIDTH = 360;
const HEIGHT = 600;

function run(program, args, options = {}) {
  return new Promise((resolve, reject) => {
    execFile(program, args, { maxBuffer: 64 << 20, timeout: 120000, ...options }, (error, stdout, stderr) => {
      if (error) return reject(new Error(`${program} ${args.join(' ')}: ${error.message}\n${stderr}`));
      resolve(stdout);
    });
  });
}

const helpers = `
// Headless Chromium under virtual time draws frames only now and then, so the
// probes wait on timers and deliver the scroll event themselves.
const wait = (ms) => new Promise((r) => setTimeout(r, ms));
const frames = (n) => wait(20 * n);
const scrollToY = (y) => {
  scrollTo({ top: y, behavior: 'instant' });
  dispatchEvent(new Event('scroll'));
};
const report = (o) => {
  const pre = document.createElement('pre');
  pre.id = 'vexa-observed';
  pre.textContent = JSON.stringify(o);
  document.body.appendChild(pre);
};
const probe = async (steps) => {
  try { report(await steps()); } catch (e) { report({ error: String(e && e.stack || e) }); }
};
const pseudoAnimations = () => document.getAnimations()
  .filter((a) => a.effect && a.effect.pseudoElement)
  .map((a) => ({ pseudo: a.effect.pseudoElement, name: a.animationName,
                 duration: a.effect.getTiming().duration }));
`;

// What each case does and reads, by case name.
const probes = {
  'scroll-effects': `
probe(async () => {
  await frames(2);
  const out = { innerHeight, innerWidth, steps: [] };
  for (const y of [0, 80, 130, 180, 250, 280, 300, 330, 400, 500, 560, 800]) {
    scrollToY(y);
    const layers = {};
    for (const el of document.querySelectorAll('[data-scroll-fx]')) {
      const cs = getComputedStyle(el);
      layers[el.dataset.vexa] = { transform: cs.transform, opacity: Number(cs.opacity) };
    }
    out.steps.push({ scroll: scrollY, layers });
  }
  return out;
});`,
  snap: `
probe(async () => {
  await frames(2);
  const out = { innerHeight, steps: [] };
  for (const [y, touch] of [[700, false], [1000, false], [1450, false], [590, false], [690, true], [761, false]]) {
    scrollToY(y);
    await frames(2);
    if (touch) dispatchEvent(new PointerEvent('pointerdown'));
    await wait(1500);
    out.steps.push({ from: y, touched: touch, to: scrollY });
  }
  return out;
});`,
  fit: `
probe(async () => {
  await frames(2);
  const out = { innerWidth, innerHeight, layers: {} };
  for (const el of document.querySelectorAll('[data-fit]')) {
    out.layers[el.dataset.vexa] = { zoom: Number(el.style.zoom), width: el.getBoundingClientRect().width };
  }
  return out;
});`,
  video: `
probe(async () => {
  await frames(2);
  const out = { innerHeight };
  // The stand-in media cannot play: count what the page asks of the videos.
  HTMLMediaElement.prototype.play = function () {
    this.dataset.plays = String(Number(this.dataset.plays || 0) + 1);
    return Promise.resolve();
  };
  const video = (uid) => document.querySelector('video[data-layer="' + uid + '"]');
  const hero = video('be00000000000032');
  const settled = video('be00000000000037');
  out.heroAttributes = { autoplay: hero.autoplay, muted: hero.muted, loop: hero.loop, fit: getComputedStyle(hero).objectFit };
  out.settledAttributes = { autoplay: settled.autoplay, muted: settled.muted, loop: settled.loop, start: settled.dataset.start };
  out.settledPlaysAtTop = Number(settled.dataset.plays || 0);
  // The caption is drawn above the video, inside the same box.
  const caption = document.querySelector('[data-vexa="be00000000000033"]');
  const box = caption.getBoundingClientRect();
  const hit = document.elementFromPoint(box.x + box.width / 2, box.y + box.height / 2);
  out.captionHit = hit ? (hit.dataset.vexa || hit.tagName.toLowerCase()) : null;
  document.querySelector('[data-seek]').click();
  await frames(2);
  out.heroTimeAfterSeek = hero.currentTime;
  out.heroPlaysAfterSeek = Number(hero.dataset.plays || 0);
  out.seekCursor = getComputedStyle(document.querySelector('[data-seek]')).cursor;
  scrollToY(document.documentElement.scrollHeight);
  await frames(3);
  out.settledPlaysAtBottom = Number(settled.dataset.plays || 0);
  const v = hero.getBoundingClientRect();
  const h = hero.parentElement.getBoundingClientRect();
  out.videoOffsetInHost = [v.x - h.x, v.y - h.y, v.width - h.width, v.height - h.height];
  return out;
});`,
  transitions: `
probe(async () => {
  await frames(2);
  // Headless Chromium draws no frame for a view transition here, so the probe
  // keeps the transition the page starts and skips it to its end: the page's
  // own update (the jump, the names) runs, the animation does not.
  const original = document.startViewTransition.bind(document);
  let last = null;
  let inUpdate = null;
  document.startViewTransition = (update) => (last = original(async () => {
    await update();
    inUpdate = state();
  }));
  const root = document.documentElement;
  const names = () => Object.fromEntries([...document.querySelectorAll('[data-vt-name]')].map((el) =>
    [el.dataset.vexa, getComputedStyle(el).viewTransitionName]));
  const state = () => ({ type: root.dataset.vexaVt || null,
    x: root.style.getPropertyValue('--vexa-vt-x'), y: root.style.getPropertyValue('--vexa-vt-y'),
    duration: root.style.getPropertyValue('--vexa-vt-duration'),
    easing: root.style.getPropertyValue('--vexa-vt-easing'), names: names() });
  const out = { atRest: state() };
  for (const kind of ['push', 'smart']) {
    scrollToY(0);
    history.replaceState(null, '', location.pathname);
    last = null;
    inUpdate = null;
    document.querySelector('a[data-transition="' + kind + '"]').click();
    const step = { started: last !== null, during: state() };
    if (last) {
      last.skipTransition();
      await last.updateCallbackDone.catch(() => {});
      step.updated = { ...inUpdate, hash: location.hash, scroll: scrollY };
      await last.finished.catch(() => {});
      await frames(1);
      step.after = state();
    }
    out[kind] = step;
  }
  out.detailsTop = document.getElementById('details').getBoundingClientRect().top + scrollY;
  return out;
});`,
  'motion-tracks': `
probe(async () => {
  await frames(2);
  const el = document.querySelector('[data-vexa="be00000000000062"]');
  const anim = el.getAnimations()[0];
  anim.pause();
  const out = { steps: [] };
  for (const t of [0, 125, 250, 375, 500, 750, 1000]) {
    anim.currentTime = t;
    const cs = getComputedStyle(el);
    out.steps.push({ time: t, transform: cs.transform, opacity: Number(cs.opacity) });
  }
  return out;
});`,
};

function unescape(s) {
  return s.replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"').replace(/&amp;/g, '&');
}

async function recordCase(name, work, profile, env) {
  const probeText = probes[name];
  if (!probeText) throw new Error(`no probe for ${name}`);
  const design = join(cases, `${name}.json`);
  const dir = join(work, name);
  const file = join(work, `${name}.vexa`);
  await run(vexa, ['convert', design, file]);
  // Media the designs name, beside the design file; a stand-in is enough for
  // what the probes read (attributes, times set, play and pause).
  writeFileSync(join(work, 'clip.webm'), 'not a real video');
  await run(vexa, ['code', file, '--layer-ids', '-o', dir]);
  const page = readFileSync(join(dir, 'index.html'), 'utf8');
  writeFileSync(join(cases, `${name}.page.html`), page);

  const probed = join(dir, 'probe.html');
  writeFileSync(probed, page.replace('</body>', `<script>${helpers}${probeText}</script>\n</body>`));
  const args = [
    '--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--font-render-hinting=none', '--autoplay-policy=no-user-gesture-required',
    `--user-data-dir=${profile}`, `--window-size=${WIDTH},${HEIGHT}`, '--force-device-scale-factor=1',
    '--hide-scrollbars', '--virtual-time-budget=30000', '--dump-dom', `file://${probed}`,
  ];
  const dom = await run(chromium, args, { env });
  const m = dom.match(/<pre id="vexa-observed">([\s\S]*?)<\/pre>/);
  if (!m) throw new Error(`${name}: the probe did not finish`);
  const observed = JSON.parse(unescape(m[1]));
  if (observed.error) throw new Error(`${name}: ${observed.error}`);
  writeFileSync(join(cases, `${name}.observed.json`), JSON.stringify(observed, null, 1) + '\n');
}

async function main() {
  const names = readdirSync(cases)
    .filter((f) => f.endsWith('.json') && !f.endsWith('.observed.json'))
    .map((f) => f.slice(0, -5))
    .filter((n) => n.includes(filter))
    .sort();
  const work = mkdtempSync(join(tmpdir(), 'vexa-code-behaviour-'));
  const env = recordingEnvironment(work);
  let failed = 0;
  for (const [i, name] of names.entries()) {
    try {
      await recordCase(name, work, join(work, `profile-${i}`), env);
      process.stdout.write(`recorded ${name}\n`);
    } catch (e) {
      failed++;
      process.stderr.write(`failed ${name}: ${e.message}\n`);
    }
  }
  rmSync(work, { recursive: true, force: true });
  process.stdout.write(`${names.length - failed} recorded, ${failed} failed\n`);
  if (failed) process.exit(1);
}

main();
