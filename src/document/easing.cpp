// Easing curves: springs as sampled CSS linear() curves, CSS easing checks and
// the functions CSS easings describe.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/js.h"
#include "base/number_text.h"
#include "document/document.h"

namespace vexa {

namespace {

// Strips spaces, tabs, carriage returns and newlines from both ends only; an empty or
// all-whitespace input gives an empty string.
std::string trim(std::string_view s) {
  std::size_t start = s.find_first_not_of(" \t\n\r");
  if (start == std::string_view::npos) return {};
  std::size_t end = s.find_last_not_of(" \t\n\r");
  return std::string(s.substr(start, end - start + 1));
}

// The comma-separated arguments of "name(…)", or none when `text` is not that call.
std::optional<std::vector<std::string>> callArguments(const std::string& text,
                                                      std::string_view name) {
  // The name must match at the very start, case and all, and the text must end in ')'. Only spaces
  // may sit between the name and '('.
  if (text.size() < name.size() + 2 || text.compare(0, name.size(), name) != 0) return std::nullopt;
  std::size_t open = name.size();
  while (open < text.size() && text[open] == ' ') ++open;
  if (open >= text.size() || text[open] != '(' || text.back() != ')') return std::nullopt;
  // The inner text lies between '(' and the final ')'. For "steps(4, end)" it is "4, end", which
  // splits into "4" and "end".
  std::string inner = text.substr(open + 1, text.size() - open - 2);
  std::vector<std::string> args;
  std::size_t start = 0;
  while (true) {
    std::size_t comma = inner.find(',', start);
    // Each piece is trimmed. "f()" still yields one empty argument, and a trailing comma yields an
    // empty last one. Commas inside nested parentheses are not treated specially.
    args.push_back(
        trim(inner.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return args;
}

// Characters outside digits, '.', signs and e/E are refused before conversion, so text such as
// "25%" or "abc" gives no number.
std::optional<double> parseNumber(const std::string& text) {
  if (text.empty()) return std::nullopt;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
      return std::nullopt;
  return numberFromText(text);
}

// Rounds to four decimal places: 0.123456 becomes 1234.56, then 1235, then 0.1235.
double round4(double v) {
  return js::round(v * 10000) / 10000;
}

std::string linearCurve(const std::vector<double>& values) {
  std::string out = "linear(";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out += ", ";
    out += js::numberToString(values[i]);
  }
  return out + ")";
}

// Bounce is clamped to 0..0.95, and the damping ratio zeta is one minus it, so zeta runs from 1
// down to 0.05. Because omega is 6.9 / zeta, zeta * omega is always 6.9, and the decay envelope
// e^(-6.9 t) is about 0.001 at t = 1 whatever the bounce. Only a bounce of 0 or below reaches the
// critically damped branch.
std::string springCurve(double bounce) {
  double zeta = std::max(0.05, 1 - std::clamp(bounce, 0.0, 0.95));
  double omega = 6.9 / zeta;
  auto y = [&](double t) {
    if (zeta >= 1) return 1 - (1 + omega * t) * std::exp(-omega * t);
    // This is the oscillation frequency of the underdamped spring.
    double damped = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) *
                   (std::cos(damped * t) + (zeta * omega / damped) * std::sin(damped * t));
  };
  std::vector<double> values;
  // Samples are taken at t = k/48 for k from 0 to 47. A final exact 1 is then appended, giving 49
  // stops that start at 0 and end at rest.
  for (int k = 0; k < 48; ++k) values.push_back(round4(y(k / 48.0)));
  values.push_back(1);
  return linearCurve(values);
}

// A damped spring pulled from 0 to 1, stepped with semi-implicit Euler.
std::string springPhysicsCurve(double stiffness, double damping, double mass) {
  // Stiffness is kept at 1 or more, damping at 0 or more, and mass at 0.01 or more so the division
  // stays finite. The step is 1/600 s, and 6000 steps cap the run at 10 simulated seconds.
  const double k = std::max(1.0, stiffness);
  const double c = std::max(0.0, damping);
  const double m = std::max(0.01, mass);
  const double dt = 1.0 / 600;
  double x = 0, v = 0, time = 0;
  std::vector<double> samples{x};
  for (int step = 0; step < 6000; ++step) {
    double a = (-k * (x - 1) - c * v) / m;
    // Semi-implicit Euler updates velocity first, and position then uses the new velocity.
    v += a * dt;
    x += v * dt;
    time += dt;
    samples.push_back(x);
    // The run stops once at least 0.05 s has passed and the spring is within 0.001 of the target
    // while moving slower than 0.01.
    if (time > 0.05 && std::abs(x - 1) < 0.001 && std::abs(v) < 0.01) break;
  }
  std::vector<double> values;
  // The run is resampled into 49 evenly spaced stops across however long it lasted, so the whole
  // settling time fills the animation. With 301 samples, last is 300 and stop 24 reads sample
  // round(150) = 150.
  const double last = static_cast<double>(samples.size() - 1);
  for (int i = 0; i < 49; ++i) {
    auto index = static_cast<std::size_t>(js::round(i * last / 48));
    values.push_back(round4(samples[std::min(index, samples.size() - 1)]));
  }
  // The run can end near 1 or hit the 10 s cap, so the last stop is forced to exactly 1.
  values.back() = 1;
  return linearCurve(values);
}

// Holds the CSS cubic-bezier control points (x1, y1) and (x2, y2); the end points are fixed at (0,
// 0) and (1, 1).
struct Bezier {
  double x1, y1, x2, y2;
};

std::optional<Bezier> namedBezier(const std::string& name) {
  if (name == "ease") return Bezier{0.25, 0.1, 0.25, 1};
  if (name == "ease-in") return Bezier{0.42, 0, 1, 1};
  if (name == "ease-out") return Bezier{0, 0, 0.58, 1};
  if (name == "ease-in-out") return Bezier{0.42, 0, 0.58, 1};
  return std::nullopt;
}

// Needs exactly four numbers and checks no range; isCssEasing is the caller that checks that x1
// and x2 lie in 0..1.
std::optional<Bezier> parseBezier(const std::string& text) {
  auto args = callArguments(text, "cubic-bezier");
  if (!args || args->size() != 4) return std::nullopt;
  double v[4];
  for (int i = 0; i < 4; ++i) {
    auto n = parseNumber((*args)[static_cast<std::size_t>(i)]);
    if (!n) return std::nullopt;
    v[i] = *n;
  }
  return Bezier{v[0], v[1], v[2], v[3]};
}

// Only the leading number of each stop is kept. Percentages are checked for form and then dropped,
// so stops are treated as evenly spaced: "linear(0, 0.5 25% 75%, 1)" gives 0, 0.5, 1. Words split
// on single spaces only.
std::optional<std::vector<double>> parseLinear(const std::string& text) {
  auto args = callArguments(text, "linear");
  if (!args) return std::nullopt;
  std::vector<double> values;
  for (const std::string& arg : *args) {
    // A stop is a number with up to two percentages after it.
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start < arg.size()) {
      std::size_t space = arg.find(' ', start);
      std::string part =
          arg.substr(start, space == std::string::npos ? std::string::npos : space - start);
      if (!part.empty()) parts.push_back(part);
      if (space == std::string::npos) break;
      start = space + 1;
    }
    if (parts.empty() || parts.size() > 3) return std::nullopt;
    auto n = parseNumber(parts[0]);
    if (!n) return std::nullopt;
    for (std::size_t i = 1; i < parts.size(); ++i)
      if (parts[i].back() != '%' || !parseNumber(parts[i].substr(0, parts[i].size() - 1)))
        return std::nullopt;
    values.push_back(*n);
  }
  // A curve needs at least two stops.
  if (values.size() < 2) return std::nullopt;
  return values;
}

struct Steps {
  int count;
  std::string position;
};

// The count must be plain digits with no sign or decimal point. Position names are compared
// case-sensitively, and jump-none needs at least two steps.
std::optional<Steps> parseSteps(const std::string& text) {
  if (text == "step-end") return Steps{1, "end"};
  if (text == "step-start") return Steps{1, "start"};
  auto args = callArguments(text, "steps");
  if (!args || args->empty() || args->size() > 2) return std::nullopt;
  const std::string& count = (*args)[0];
  if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  int n = std::atoi(count.c_str());
  std::string position = args->size() == 2 ? (*args)[1] : "end";
  static const char* const kPositions[] = {"jump-start", "jump-end", "jump-none",
                                           "jump-both",  "start",    "end"};
  if (std::none_of(std::begin(kPositions), std::end(kPositions),
                   [&](const char* p) { return position == p; }))
    return std::nullopt;
  if (n < 1 || (position == "jump-none" && n < 2)) return std::nullopt;
  return Steps{n, position};
}

// Bisects for the parameter t whose x equals the input; 30 halvings narrow the interval to about
// 1e-9. The y coordinate is then evaluated at that t.
double bezierAt(const Bezier& b, double x) {
  auto coordinate = [](double p1, double p2, double t) {
    double u = 1 - t;
    // Bernstein form with the first point at 0 and the last at 1, so only the two middle control
    // values appear.
    return 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t;
  };
  double lo = 0, hi = 1;
  for (int i = 0; i < 30; ++i) {
    double mid = (lo + hi) / 2;
    if (coordinate(b.x1, b.x2, mid) < x)
      lo = mid;
    else
      hi = mid;
  }
  return coordinate(b.y1, b.y2, (lo + hi) / 2);
}

}  // namespace

// Spring forms are matched without lowercasing. In spring-physics, missing or unparsable arguments
// keep the defaults 170, 26 and 1, and any arguments after the third are ignored. spring(x) needs
// exactly one numeric argument, otherwise it uses `bounce`. Any other text is returned trimmed if
// it passes isCssEasing, or is replaced by kFallbackEasing.
std::string easingCurve(std::string_view easing, double bounce) {
  std::string text = trim(easing);
  if (text == "spring") return springCurve(bounce);
  if (auto args = callArguments(text, "spring-physics")) {
    double k = 170, c = 26, m = 1;
    double* slots[] = {&k, &c, &m};
    for (std::size_t i = 0; i < args->size() && i < 3; ++i)
      if (auto n = parseNumber((*args)[i])) *slots[i] = *n;
    return springPhysicsCurve(k, c, m);
  }
  if (auto args = callArguments(text, "spring")) {
    auto b = args->size() == 1 ? parseNumber((*args)[0]) : std::nullopt;
    return springCurve(b ? *b : bounce);
  }
  return isCssEasing(text) ? text : std::string(kFallbackEasing);
}

// Lowercases before matching. For cubic-bezier only the x values are bounded, so y may overshoot,
// as in the back easings listed below.
bool isCssEasing(std::string_view easing) {
  std::string text = js::lower(trim(easing));
  if (text == "linear" || namedBezier(text) || parseSteps(text)) return true;
  if (auto b = parseBezier(text)) return b->x1 >= 0 && b->x1 <= 1 && b->x2 >= 0 && b->x2 <= 1;
  return parseLinear(text).has_value();
}

// Tries steps, then linear() with stops, then named or cubic-bezier curves. Anything else,
// including the bare "linear" keyword and spring forms, becomes the identity clamped to 0..1.
std::function<double(double)> easingFunction(std::string_view cssEasing) {
  std::string text = js::lower(trim(cssEasing));
  if (auto steps = parseSteps(text)) {
    int n = steps->count;
    bool atStart = steps->position == "start" || steps->position == "jump-start";
    // Only start and jump-start round up; jump-none and jump-both use floor like end. With n = 4
    // and x = 0.3, end gives floor(1.2) / 4 = 0.25 and start gives ceil(1.2) / 4 = 0.5. At x = 0
    // exactly, a start position already returns 1/n.
    return [n, atStart](double x) {
      if (x >= 1) return 1.0;
      if (x <= 0) return atStart && x == 0 ? 1.0 / n : 0.0;
      double step = atStart ? std::ceil(x * n) : std::floor(x * n);
      return std::min(1.0, step / n);
    };
  }
  if (auto values = parseLinear(text)) {
    // Interpolates between evenly spaced stops. With stops 0, 0.5, 1 and x = 0.75, position is
    // 1.5, so i = 1 and t = 0.5, giving 0.75. At x = 1, i reaches the last index, which returns
    // the last stop.
    return [values = *values](double x) {
      x = std::clamp(x, 0.0, 1.0);
      double position = x * static_cast<double>(values.size() - 1);
      auto i = static_cast<std::size_t>(std::floor(position));
      if (i >= values.size() - 1) return values.back();
      double t = position - static_cast<double>(i);
      return values[i] + (values[i + 1] - values[i]) * t;
    };
  }
  std::optional<Bezier> bezier = namedBezier(text);
  if (!bezier) bezier = parseBezier(text);
  if (bezier) {
    return [b = *bezier](double x) { return bezierAt(b, std::clamp(x, 0.0, 1.0)); };
  }
  return [](double x) { return std::clamp(x, 0.0, 1.0); };
}

// Pairs a label with an easing string and is built once. Spring entries are turned into linear()
// curves by easingCurve, and "Hold" stays at 0 until the end.
const std::vector<EasingChoice>& easingChoices() {
  static const std::vector<EasingChoice> choices = {
      {"Linear", "linear"},
      {"Ease in", "cubic-bezier(0.32, 0, 0.67, 0)"},
      {"Ease out", "cubic-bezier(0.22, 1, 0.36, 1)"},
      {"Ease in and out", "ease-in-out"},
      {"Ease in back", "cubic-bezier(0.36, 0, 0.66, -0.56)"},
      {"Ease out back", "cubic-bezier(0.34, 1.56, 0.64, 1)"},
      {"Ease in and out back", "cubic-bezier(0.68, -0.6, 0.32, 1.6)"},
      {"Hold", "steps(1, end)"},
      {"Gentle spring", "spring(0.15)"},
      {"Quick spring", "spring(0.3)"},
      {"Bouncy spring", "spring(0.55)"},
      {"Slow spring", "spring(0.05)"},
      {"Spring", "spring"},
  };
  return choices;
}

}  // namespace vexa
