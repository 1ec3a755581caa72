// The little scripts a page carries where CSS cannot do the job, and the
// style rules of screen transitions. Each script reads the data attributes the
// writer puts on elements and nothing else, so a page works without Vexa.
#include "editor/codegen/writer.h"

namespace vexa::codegen::detail {

namespace {

// A click plays the animation again: the class comes off and back on.
constexpr const char* kClick = R"JS(document.addEventListener('click', (event) => {
  const target = event.target.closest('[data-click-motion]');
  if (!target) return;
  target.classList.remove('is-playing');
  void target.offsetWidth;
  target.classList.add('is-playing');
});
)JS";

// Scroll-triggered motion starts when the layer first enters the view.
constexpr const char* kScroll = R"JS((() => {
  const seen = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      if (!entry.isIntersecting) continue;
      entry.target.classList.add('is-playing');
      seen.unobserve(entry.target);
    }
  });
  for (const el of document.querySelectorAll('[data-scroll-motion]')) seen.observe(el);
})();
)JS";

// Wide fixed blocks zoom out to fit their parent (and the window's height).
constexpr const char* kFit = R"JS((() => {
  const fit = () => {
    for (const el of document.querySelectorAll('[data-fit]')) {
      const design = Number(el.dataset.fit);
      const parent = el.parentElement;
      const style = getComputedStyle(parent);
      const room = parent.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      let zoom = Math.min(1, room / design);
      if (el.dataset.fitH) zoom = Math.min(zoom, innerHeight / Number(el.dataset.fitH));
      el.style.zoom = String(zoom);
    }
  };
  addEventListener('resize', fit);
  fit();
})();
)JS";

// Scroll effects: one paused additive animation per layer, its time set from
// the page's scroll. Where a layer enters is measured once, at the top.
constexpr const char* kScrollFx = R"JS((() => {
  const layers = [...document.querySelectorAll('[data-scroll-fx]')];
  if (!layers.length) return;
  const kept = scrollY;
  scrollTo(0, 0);
  const items = layers.map((el) => {
    const fx = JSON.parse(el.dataset.scrollFx);
    const turns = fx.turns || {};
    const entry = el.getBoundingClientRect().top + scrollY - innerHeight;
    const rest = 'translate3d(0px, 0px, 0px) rotateX(0deg) rotateY(0deg) rotate(0deg) scale(1)';
    const moved = `translate3d(${fx.x}px, ${fx.y}px, ${fx.z}px) rotateX(${turns.x}deg) ` +
      `rotateY(${turns.y}deg) rotate(${turns.z}deg) scale(${fx.scale})`;
    // Opacity adds, so the layer's own opacity o goes to o * opacity.
    const anim = el.animate([
      { transform: rest, opacity: 0 },
      { transform: moved, opacity: fx.baseOpacity * (fx.opacity - 1) },
    ], { duration: 1000, fill: 'both', easing: 'linear', composite: 'add' });
    anim.pause();
    return { el, fx, entry, anim };
  });
  scrollTo(0, kept);
  const update = () => {
    for (const it of items) {
      const s = scrollY - it.entry - it.fx.start;
      const p = it.fx.distance > 0 ? Math.min(1, Math.max(0, s / it.fx.distance)) : (s >= 0 ? 1 : 0);
      it.anim.currentTime = p * 1000;
      it.el.vexaScrollProgress = p;
    }
    document.dispatchEvent(new Event('vexa-scroll-fx'));
  };
  addEventListener('scroll', update, { passive: true });
  addEventListener('resize', update);
  update();
})();
)JS";

// Snapping: once scrolling has stopped for 160 ms, the nearest snapping layer
// eases to the window's top when it is near (more than 1 px and at most a
// third of the window away), unless the reader touched the input since; a
// smooth scroll that was dropped is finished at once after 700 ms.
constexpr const char* kSnap = R"JS((() => {
  let timer = 0;
  let touched = false;
  let snapping = false;
  const settle = () => {
    if (touched) return;
    let nearest = null;
    for (const el of document.querySelectorAll('[data-snap]')) {
      const d = el.getBoundingClientRect().top;
      if (nearest === null || Math.abs(d) < Math.abs(nearest)) nearest = d;
    }
    if (nearest === null || Math.abs(nearest) <= 1 || Math.abs(nearest) > innerHeight / 3) return;
    const goal = Math.round(scrollY + nearest);
    snapping = true;
    scrollTo({ top: goal, behavior: 'smooth' });
    setTimeout(() => {
      snapping = false;
      if (!touched && Math.abs(scrollY - goal) > 1) scrollTo({ top: goal, behavior: 'instant' });
    }, 700);
  };
  addEventListener('scroll', () => {
    if (snapping) return;
    touched = false;
    clearTimeout(timer);
    timer = setTimeout(settle, 160);
  }, { passive: true });
  for (const type of ['wheel', 'touchstart', 'pointerdown', 'keydown']) {
    addEventListener(type, () => { touched = true; }, { passive: true });
  }
})();
)JS";

// Videos: "settled" ones play once the scroll effects around them have run
// to their end; seek links jump a video to a time; clocked motion follows a
// video's time.
constexpr const char* kVideo = R"JS((() => {
  const byLayer = (uid) => document.querySelector(`video[data-layer="${CSS.escape(uid)}"]`);
  const settled = [...document.querySelectorAll('video[data-start="settled"]')];
  const check = () => {
    for (const video of settled) {
      let done = true;
      for (let el = video.parentElement; el; el = el.parentElement) {
        if (el.dataset && el.dataset.scrollFx && (el.vexaScrollProgress ?? 0) < 1) done = false;
      }
      if (done && video.paused) video.play().catch(() => {});
      if (!done && !video.paused) video.pause();
    }
  };
  document.addEventListener('vexa-scroll-fx', check);
  check();
  document.addEventListener('click', (event) => {
    const link = event.target.closest('[data-seek]');
    if (!link) return;
    const video = byLayer(link.dataset.seek);
    if (!video) return;
    event.preventDefault();
    video.currentTime = Number(link.dataset.seekTime) || 0;
    video.play().catch(() => {});
  });
  for (const el of document.querySelectorAll('[data-clock]')) {
    const video = byLayer(el.dataset.clock);
    if (!video) continue;
    const follow = () => {
      for (const anim of el.getAnimations({ subtree: true })) {
        anim.pause();
        anim.currentTime = video.currentTime * 1000;
      }
      if (!video.paused) requestAnimationFrame(follow);
    };
    for (const type of ['play', 'seeked', 'timeupdate']) video.addEventListener(type, follow);
    follow();
  }
})();
)JS";

// Screen transitions with the View Transitions API: around the jump for links
// within the page; across pages the transition is kept in the tab's session
// storage for 5 seconds and played when the next page is revealed. Smart
// transitions name the paired layers of the old screen, then of the new one.
constexpr const char* kTransitions = R"JS((() => {
  const KEY = 'vexa-transition';
  const root = document.documentElement;
  const read = (link) => ({
    type: link.dataset.transition,
    x: link.dataset.transitionX || '0',
    y: link.dataset.transitionY || '0',
    duration: link.dataset.transitionDuration || '300ms',
    easing: link.dataset.transitionEasing || 'ease',
  });
  const name = (scope) => {
    for (const el of document.querySelectorAll('[data-vt-name]')) {
      el.style.viewTransitionName = scope && scope.contains(el) ? el.dataset.vtName : '';
    }
  };
  const begin = (t) => {
    root.dataset.vexaVt = t.type;
    root.style.setProperty('--vexa-vt-x', t.x);
    root.style.setProperty('--vexa-vt-y', t.y);
    root.style.setProperty('--vexa-vt-duration', t.duration);
    root.style.setProperty('--vexa-vt-easing', t.easing);
  };
  const end = () => {
    delete root.dataset.vexaVt;
    for (const p of ['x', 'y', 'duration', 'easing']) root.style.removeProperty(`--vexa-vt-${p}`);
    name(null);
  };
  const kept = (remove) => {
    try {
      const t = JSON.parse(sessionStorage.getItem(KEY));
      if (remove) sessionStorage.removeItem(KEY);
      return t && Date.now() - t.at <= 5000 ? t : null;
    } catch {
      return null;
    }
  };
  document.addEventListener('click', (event) => {
    const link = event.target.closest('a[data-transition]');
    if (!link || event.defaultPrevented || event.button !== 0) return;
    if (event.metaKey || event.ctrlKey || event.shiftKey || event.altKey) return;
    const href = link.getAttribute('href') || '';
    const t = read(link);
    if (!href.startsWith('#')) {
      try { sessionStorage.setItem(KEY, JSON.stringify({ ...t, at: Date.now() })); } catch {}
      return;
    }
    const goal = document.getElementById(decodeURIComponent(href.slice(1)));
    if (!goal || !document.startViewTransition) return;
    event.preventDefault();
    begin(t);
    if (t.type === 'smart') name(link.closest('body > *'));
    const vt = document.startViewTransition(() => {
      if (t.type === 'smart') name(goal);
      history.pushState(null, '', href);
      goal.scrollIntoView();
    });
    vt.finished.finally(end);
  });
  addEventListener('pageswap', (event) => {
    if (!event.viewTransition) return;
    const t = kept(false);
    if (!t) return event.viewTransition.skipTransition();
    begin(t);
    if (t.type === 'smart') name(document.body);
  });
  addEventListener('pagereveal', (event) => {
    if (!event.viewTransition) return;
    const t = kept(true);
    if (!t) return event.viewTransition.skipTransition();
    begin(t);
    if (t.type === 'smart') name(document.body);
    event.viewTransition.finished.finally(end);
  });
})();
)JS";

// The old and new pictures of a screen move by a whole screen (or 30 % of one
// for the screen that stays behind); x and y say where the new one comes from.
constexpr const char* kTransitionRules = R"CSS(@view-transition {
  navigation: auto;
}
::view-transition-group(*),
::view-transition-old(*),
::view-transition-new(*) {
  animation-duration: var(--vexa-vt-duration, 300ms);
  animation-timing-function: var(--vexa-vt-easing, ease);
}
:root[data-vexa-vt="push"]::view-transition-old(root) {
  animation-name: vexa-vt-out;
}
:root[data-vexa-vt="push"]::view-transition-new(root) {
  animation-name: vexa-vt-in;
}
:root[data-vexa-vt="move-in"]::view-transition-old(root) {
  animation-name: none;
}
:root[data-vexa-vt="move-in"]::view-transition-new(root) {
  animation-name: vexa-vt-in;
}
:root[data-vexa-vt="move-out"]::view-transition-old(root) {
  animation-name: vexa-vt-out;
  z-index: 1;
}
:root[data-vexa-vt="move-out"]::view-transition-new(root) {
  animation-name: none;
}
:root[data-vexa-vt="slide-in"]::view-transition-old(root) {
  animation-name: vexa-vt-out-part;
}
:root[data-vexa-vt="slide-in"]::view-transition-new(root) {
  animation-name: vexa-vt-in;
}
:root[data-vexa-vt="slide-out"]::view-transition-old(root) {
  animation-name: vexa-vt-out;
  z-index: 1;
}
:root[data-vexa-vt="slide-out"]::view-transition-new(root) {
  animation-name: vexa-vt-in-part;
}
@keyframes vexa-vt-in {
  from { transform: translate(calc(var(--vexa-vt-x, 1) * 100%), calc(var(--vexa-vt-y, 0) * 100%)); }
}
@keyframes vexa-vt-out {
  to { transform: translate(calc(var(--vexa-vt-x, 1) * -100%), calc(var(--vexa-vt-y, 0) * -100%)); }
}
@keyframes vexa-vt-in-part {
  from { transform: translate(calc(var(--vexa-vt-x, 1) * 30%), calc(var(--vexa-vt-y, 0) * 30%)); }
}
@keyframes vexa-vt-out-part {
  to { transform: translate(calc(var(--vexa-vt-x, 1) * -30%), calc(var(--vexa-vt-y, 0) * -30%)); }
}
@media (prefers-reduced-motion: reduce) {
  ::view-transition-group(*),
  ::view-transition-old(*),
  ::view-transition-new(*) {
    animation: none !important;
  }
}
)CSS";

}  // namespace

std::string builtInScript(const std::string& name) {
  if (name == "click") return kClick;
  if (name == "scroll") return kScroll;
  if (name == "fit") return kFit;
  if (name == "scrollfx") return kScrollFx;
  if (name == "snap") return kSnap;
  if (name == "video") return kVideo;
  if (name == "transitions") return kTransitions;
  return {};
}

std::string transitionRules() {
  return kTransitionRules;
}

}  // namespace vexa::codegen::detail
