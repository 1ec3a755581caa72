// The style sheet (variables, theme blocks, base rules, classes, motion), the
// built-in scripts and the standalone page.
#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "base/js.h"
#include "editor/codegen/writer.h"

namespace vexa::codegen::detail {

namespace {

// Builds a quoted value for an attribute selector: a backslash goes before each quote and
// backslash, and '<' becomes "\3c " so the inline sheet cannot contain "</style>".
std::string attributeValue(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '<') {
      out += "\\3c ";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace

// pageHtml asks Google Fonts for no family these names match.
bool isGenericFamilyName(const std::string& family) {
  return family == "system-ui" || family == "sans-serif" || family == "serif" ||
         family == "monospace" || family == "-apple-system";
}

// A space becomes '+', letters, digits, '-' and '_' stay, and other bytes are percent-encoded in
// uppercase hex. "Open Sans" gives "Open+Sans", and "A&B" gives "A%26B".
std::string plusSpaces(const std::string& family) {
  std::string out;
  for (char c : family) {
    if (c == ' ')
      out += '+';
    else if (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_')
      out += c;
    else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
      out += hex;
    }
  }
  return out;
}

// Every line of a text indented; a text that ends with a line break keeps one.
std::string indentBlock(const std::string& text, const std::string& pad) {
  if (text.empty()) return {};
  std::string out;
  std::size_t start = 0;
  // Empty lines stay as a bare "\n", with no trailing pad. After a final '\n' the last piece is
  // empty and adds nothing; a text without one gains one. "a\n\nb" with pad "  " gives "  a\n\n
  // b\n".
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    // When no '\n' is left, a length of npos takes the rest of the text.
    std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    if (end == std::string::npos) {
      if (!line.empty()) out += pad + line + "\n";
      break;
    }
    out += line.empty() ? "\n" : pad + line + "\n";
    start = end + 1;
  }
  return out;
}

// ---------------------------------------------------------------------------
// Variables

std::string Writer::resolveTokenMarks(const std::string& text) const {
  std::string out;
  std::size_t i = 0;
  // Each mark is the byte 0x01, then 'L', the variable key, and a closing 0x01, and becomes
  // var(--key-slug). Keys in plainUse_ hold a unitless number, so they are wrapped as
  // calc(var(--size) * 1px) to act as lengths.
  while (i < text.size()) {
    std::size_t mark = text.find("\x01L", i);
    if (mark == std::string::npos) {
      out.append(text, i, std::string::npos);
      break;
    }
    out.append(text, i, mark - i);
    std::size_t end = text.find('\x01', mark + 2);
    std::string key = text.substr(mark + 2, end - mark - 2);
    std::string ref = "var(" + customProperty(key) + ")";
    out += plainUse_.count(key) ? "calc(" + ref + " * 1px)" : ref;
    i = end + 1;
  }
  return out;
}

namespace {

// Picks a CSS value by variable type; unknown types fall back to a quoted CSS string. Numbers get
// "px" only when lengthOnly is set.
std::string variableCss(const Value& variable, bool lengthOnly) {
  const std::string type = variable["type"].asString();
  const Value& v = variable["value"];
  if (type == "color") return colorFromResolved(v);
  if (type == "number" || type == "float") {
    double n = numberFromResolved(v, 0);
    return lengthOnly ? px(n) : num(n);
  }
  if (type == "image") return cssUrl(stringFromResolved(v));
  if (type == "timing" || type == "duration") return num(numberFromResolved(v, 0)) + "ms";
  if (type == "easing") return easingCurve(stringFromResolved(v));
  return cssString(stringFromResolved(v));
}

}  // namespace

// Writes only the used variables, sorted for stable output. A variable used only as a length is
// stored with px. One also used plainly stays unitless, and its length uses go through the calc
// wrapper in resolveTokenMarks.
std::string Writer::rootVariables() const {
  if (usedVariables_.empty()) return {};
  std::vector<std::string> keys(usedVariables_.begin(), usedVariables_.end());
  std::sort(keys.begin(), keys.end());
  std::string out = ":root {\n";
  for (const std::string& key : keys) {
    bool lengthOnly = lengthUse_.count(key) && !plainUse_.count(key);
    out += "  " + customProperty(key) + ": " + variableCss(variables_[key], lengthOnly) + ";\n";
  }
  return out + "}\n";
}

// For each theme axis, the active value is the theme's string, or the axis's first value. Every
// other value gets a rule on [data-axis="value"] that resets only the used variables whose value
// differs. It uses the same px rule as :root, and a value with no differences gets no rule.
std::string Writer::themeBlocks() const {
  if (usedVariables_.empty()) return {};
  std::string out;
  std::vector<std::string> keys(usedVariables_.begin(), usedVariables_.end());
  std::sort(keys.begin(), keys.end());
  for (const ThemeAxis& axis : themeAxes(context_.document, libraries_)) {
    std::string active = context_.theme[axis.key].isString() ? context_.theme[axis.key].asString()
                                                             : axis.values.front();
    for (const std::string& value : axis.values) {
      if (value == active) continue;
      Value theme = context_.theme.with(axis.key, value);
      Value table = variableTable(context_.document, theme, libraries_);
      std::string body;
      for (const std::string& key : keys) {
        if (table[key]["value"] == variables_[key]["value"]) continue;
        bool lengthOnly = lengthUse_.count(key) && !plainUse_.count(key);
        body += "  " + customProperty(key) + ": " + variableCss(table[key], lengthOnly) + ";\n";
      }
      if (body.empty()) continue;
      // Example: axis "Mode" with value "dark" gives [data-mode="dark"] { ... }.
      out += "[data-" + slug(axis.key) + "=" + attributeValue(value) + "] {\n" + body + "}\n";
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// Motion

namespace {

// A pose as a transform after the layer's own: perspective first (it only
// acts on what follows it), then the move, the 3D turn, the turn and scale.
std::string poseTransform(const Pose& p, const std::string& own) {
  std::vector<std::string> t;
  if (!own.empty()) t.push_back(own);
  if (p.perspective && *p.perspective > 0) t.push_back("perspective(" + px(*p.perspective) + ")");
  if (p.x != 0 || p.y != 0) t.push_back("translate(" + px(p.x) + ", " + px(p.y) + ")");
  if (p.translateZ && *p.translateZ != 0) t.push_back("translateZ(" + px(*p.translateZ) + ")");
  if (p.rotateX && *p.rotateX != 0) t.push_back("rotateX(" + num(*p.rotateX) + "deg)");
  if (p.rotateY && *p.rotateY != 0) t.push_back("rotateY(" + num(*p.rotateY) + "deg)");
  if (p.rotateZ && *p.rotateZ != 0) t.push_back("rotateZ(" + num(*p.rotateZ) + "deg)");
  // The overall scale multiplies each axis. Equal axes give one scale(), left out at 1; unequal
  // ones give two values. Scale 2 with scaleX 0.5 gives "scale(1, 2)".
  double sx = p.scale * p.scaleX.value_or(1), sy = p.scale * p.scaleY.value_or(1);
  if (sx == sy) {
    if (sx != 1) t.push_back("scale(" + num(sx) + ")");
  } else {
    t.push_back("scale(" + num(sx) + ", " + num(sy) + ")");
  }
  if (p.rotate != 0) t.push_back("rotate(" + num(p.rotate) + "deg)");
  // A pose with no parts and no own transform writes "none".
  return t.empty() ? std::string("none") : join(t, " ");
}

}  // namespace

// The keyframes of a motion. Presets and custom keyframes are written at their
// stops with the motion's easing between them; tracks (each key easing towards
// the next) are sampled at 49 evenly spaced times with the motion's easing
// applied to the whole run, so the page follows the same curve.
std::string Writer::motionKeyframes(const Value& n, const Motion& m, const std::string& name,
                                    const std::string& own, bool& sampled, bool& fadeOnly) {
  std::string out = "@keyframes " + name + " {\n";
  // fadeOnly goes false as soon as a frame moves, scales or turns; motion uses it to choose the
  // reduced-motion rule.
  fadeOnly = true;
  sampled = !m.tracks.empty();
  if (!sampled) {
    std::vector<Keyframe> frames = m.keyframes;
    if (frames.empty()) frames = presetKeyframes(m.preset);
    // No custom keyframes and a preset with none gives "", which makes motion write nothing.
    if (frames.empty()) return {};
    for (const Keyframe& k : frames) {
      std::vector<std::string> t;
      if (!own.empty()) t.push_back(own);
      if (k.x != 0 || k.y != 0) t.push_back("translate(" + px(k.x) + ", " + px(k.y) + ")");
      if (k.scale != 1) t.push_back("scale(" + num(k.scale) + ")");
      if (k.rotate != 0) t.push_back("rotate(" + num(k.rotate) + "deg)");
      fadeOnly = fadeOnly && t.size() == (own.empty() ? 0u : 1u);
      // Opacity is multiplied by --o, which defaults to 1 when unset.
      out += "  " + num(k.at * 100) + "% { opacity: calc(var(--o, 1) * " + num(k.opacity) +
             "); transform: " + (t.empty() ? std::string("none") : join(t, " ")) + "; }\n";
    }
    return out + "}\n";
  }
  // The easing is resolved to CSS text and then to a function applied to time before poseAt, so
  // the curve is built into the stops; motion then plays sampled keyframes linearly.
  std::string css = m.easing == "spring"    ? easingCurve("spring", m.bounce.value_or(0.3))
                    : isCssEasing(m.easing) ? m.easing
                                            : easingCurve(m.easing);
  std::function<double(double)> ease = easingFunction(css);
  std::optional<geometry::Rect> box = boxOf(n);
  // 48 intervals give 49 stops at i/48; i = 12 lands at 25%.
  constexpr int kSamples = 48;
  for (int i = 0; i <= kSamples; ++i) {
    double at = static_cast<double>(i) / kSamples;
    Pose p = poseAt(m, ease(at));
    std::string transform = poseTransform(p, own);
    fadeOnly = fadeOnly && transform == (own.empty() ? "none" : own);
    out += "  " + num(at * 100) + "% { opacity: calc(var(--o, 1) * " + num(p.opacity) +
           "); transform: " + transform + ";";
    // Width and height are factors of the layer's box, and are left out when boxOf finds no box.
    if (p.width && box) out += " width: " + px(box->width * *p.width) + ";";
    if (p.height && box) out += " height: " + px(box->height * *p.height) + ";";
    if (p.gap) out += " gap: " + px(*p.gap) + ";";
    out += " }\n";
  }
  return out + "}\n";
}

std::string Writer::motion(const Value& n, const Value& source, const std::string& cls,
                           std::size_t childCount, const std::string& own) {
  // No usable motion in the source metadata, or no keyframes, gives "", so the layer gets no
  // animation.
  std::optional<Motion> m = normalizeMotion(source["metadata"]["motion"], variables_);
  if (!m) return {};
  std::string name = cls + "-motion";
  bool sampled = false, fadeOnly = true;
  std::string out = motionKeyframes(n, *m, name, own, sampled, fadeOnly);
  if (out.empty()) return {};
  // Only unsampled springs use the spring curve, because a sampled spring's curve already lies in
  // its stops.
  bool spring = m->easing == "spring" && !sampled;
  std::string easing = sampled  ? "linear"
                       : spring ? easingCurve("spring", m->bounce.value_or(0.3))
                                : (isCssEasing(m->easing) ? m->easing : easingCurve(m->easing));
  auto animation = [&](double delay, const std::string& timing) {
    // The duration is at least 1 ms. "infinite" comes only with loop, and "alternate" only with
    // loop plus pingPong. "both" keeps the first frame during the delay and the last after the
    // end.
    std::string a =
        name + " " + num(std::max(1.0, m->duration)) + "ms " + timing + " " + num(delay) + "ms";
    if (m->loop) a += " infinite";
    if (m->loop && m->pingPong) a += " alternate";
    return a + " both";
  };
  std::string selector = "." + cls;
  if (m->trigger == "hover") selector += ":hover";
  if (m->trigger == "click") selector += ".is-playing";
  std::vector<std::pair<std::string, double>> targets;
  // Staggering gives each child its own rule. A delay of 100, a stagger of 50 and 3 children give
  // 100, 150 and 200 ms on :nth-child(1) to (3).
  if (m->stagger && childCount > 0) {
    for (std::size_t i = 0; i < childCount; ++i)
      targets.emplace_back(selector + " > :nth-child(" + std::to_string(i + 1) + ")",
                           m->delay + static_cast<double>(i) * *m->stagger);
  } else {
    targets.emplace_back(selector, m->delay);
  }
  for (const auto& [sel, delay] : targets) {
    out += sel + " {\n  animation: " + animation(delay, easing) + ";\n";
    // Scroll motion waits paused until the scroll script adds is-playing to the layer.
    if (m->trigger == "scroll") out += "  animation-play-state: paused;\n";
    out += "}\n";
    // Browsers without linear() easing get kFallbackEasing instead of the spring.
    if (spring)
      out += "@supports not (animation-timing-function: linear(0, 1)) {\n  " + sel +
             " { animation-timing-function: " + std::string(kFallbackEasing) + "; }\n}\n";
  }
  if (m->trigger == "scroll") {
    out +=
        "." + cls + ".is-playing, ." + cls + ".is-playing > * { animation-play-state: running; }\n";
    scriptsNeeded_.insert("scroll");
  }
  if (m->trigger == "click") scriptsNeeded_.insert("click");
  // Fade-only motion without a loop shrinks to 1 ms so it still ends in its final state; any other
  // motion is switched off.
  reducedMotion_.push_back(fadeOnly && !m->loop
                               ? "." + cls + ", ." + cls + " > * { animation-duration: 1ms; }"
                               : "." + cls + ", ." + cls + " > * { animation: none; }");
  return out;
}

// ---------------------------------------------------------------------------
// The sheet

std::string Writer::styleSheet() const {
  // The order is variables, theme overrides, resets, classes in classOrder_, motion, transitions,
  // and the reduced-motion media block last so its rules win.
  std::string css = rootVariables() + themeBlocks();
  css += "*, *::before, *::after {\n  box-sizing: border-box;\n}\n";
  css += "body, p, ul, ol {\n  margin: 0;\n}\n";
  css += "a {\n  color: inherit;\n  text-decoration: none;\n}\n";
  if (materialUsed_) {
    std::vector<std::string> sel;
    // Each material family's class slug gets a line height of 1.
    for (const std::string& f : materialFamilies_) sel.push_back("." + slug(f));
    css += join(sel, ", ") + " {\n  line-height: 1;\n}\n";
  }
  for (const auto& [name, body] : classOrder_) css += "." + name + " {\n" + body + "}\n";
  for (const std::string& rules : motionRules_) css += rules;
  if (transitionsUsed_) css += transitionRules();
  if (!reducedMotion_.empty()) {
    css += "@media (prefers-reduced-motion: reduce) {\n";
    for (const std::string& r : reducedMotion_) css += "  " + r + "\n";
    css += "}\n";
  }
  return css;
}

std::string Writer::scripts() const {
  std::string js;
  // Names builtInScript does not know add nothing.
  for (const std::string& name : scriptsNeeded_) js += builtInScript(name);
  return js;
}

// Writes one @font-face per file. The weight range 1 to 1000 lets a variable file serve every
// weight.
std::string fontFaces(const CodeResult& result) {
  std::string faces;
  for (const FontEntry& f : result.fonts)
    for (const std::string& file : f.files) {
      // "a.woff2" gives woff2, "a.woff" gives woff, and any other file, such as "a.ttf", gives
      // truetype.
      std::string format = file.size() > 6 && file.substr(file.size() - 6) == ".woff2" ? "woff2"
                           : file.size() > 5 && file.substr(file.size() - 5) == ".woff"
                               ? "woff"
                               : "truetype";
      faces += "@font-face {\n  font-family: " + cssString(f.family) + ";\n  src: " + cssUrl(file) +
               " format(\"" + format + "\");\n  font-weight: 1 1000;\n  font-display: swap;\n}\n";
    }
  return faces;
}

}  // namespace vexa::codegen::detail

namespace vexa::codegen {

std::string pageHtml(const CodeResult& result, const std::string& title, const PageLinks& links) {
  using detail::cssString;
  using detail::cssUrl;
  std::string head;
  head += "<!doctype html>\n<html lang=\"en\">\n<head>\n";
  head += "  <meta charset=\"utf-8\">\n";
  head += "  <meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  head += "  <title>" + escapeHtml(title) + "</title>\n";
  // Families without their own files come from the Google Fonts CSS API.
  std::vector<std::string> families;
  // The faces are built even when cssHref is set, but only inline styles use them.
  std::string faces = detail::fontFaces(result);
  for (const FontEntry& f : result.fonts) {
    if (!f.files.empty()) continue;
    // Generic families and "lucide" never go to Google Fonts, and families with their own files
    // were skipped just above.
    if (detail::isGenericFamilyName(f.family) || f.family == "lucide") continue;
    // Material Symbols families request their full axis ranges instead of listed weights.
    if (f.family.rfind("Material Symbols", 0) == 0) {
      families.push_back(
          "https://fonts.googleapis.com/css2?family=" + detail::plusSpaces(f.family) +
          ":opsz,wght,FILL,GRAD@20..48,100..700,0..1,-50..200&display=swap");
      continue;
    }
    std::string familyQuery = detail::plusSpaces(f.family);
    std::vector<std::string> weights;
    // With italics, each weight becomes a pair. Weights {400,700} with italic {400} for Inter give
    // "Inter:ital,wght@0,400;0,700;1,400".
    if (!f.italicWeights.empty()) {
      for (int w : f.weights) weights.push_back("0," + std::to_string(w));
      for (int w : f.italicWeights) weights.push_back("1," + std::to_string(w));
      familyQuery += ":ital,wght@" + detail::join(weights, ";");
    } else {
      for (int w : f.weights) weights.push_back(std::to_string(w));
      familyQuery += ":wght@" + detail::join(weights, ";");
    }
    families.push_back("https://fonts.googleapis.com/css2?family=" + familyQuery + "&display=swap");
  }
  if (!families.empty()) {
    head += "  <link rel=\"preconnect\" href=\"https://fonts.googleapis.com\">\n";
    head += "  <link rel=\"preconnect\" href=\"https://fonts.gstatic.com\" crossorigin>\n";
    for (const std::string& href : families)
      head += "  <link rel=\"stylesheet\" href=\"" + escapeHtml(href) + "\">\n";
  }
  // Site pages link the shared sheet; a single page inlines its faces and CSS.
  if (links.cssHref) {
    head += "  <link rel=\"stylesheet\" href=\"" + escapeHtml(*links.cssHref) + "\">\n";
  } else {
    head += "  <style>\n" + detail::indentBlock(faces + result.css, "    ") + "  </style>\n";
  }
  if (result.headJs)
    head += "  <script>\n" + detail::indentBlock(*result.headJs, "    ") + "  </script>\n";
  head += "</head>\n<body>\n";
  // links.html replaces result.html, so each site page carries only its own screen.
  std::string body = detail::indentBlock(links.html ? *links.html : result.html, "  ");
  std::string tail;
  // The main script goes at the end of the body, so the elements it queries already exist when it
  // runs.
  if (result.js) tail = "  <script>\n" + detail::indentBlock(*result.js, "    ") + "  </script>\n";
  return head + body + tail + "</body>\n</html>\n";
}

}  // namespace vexa::codegen
