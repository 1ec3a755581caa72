// SVG path data as polylines, enough to set text along a path. Malformed data
// ends the path where it stops making sense, as an SVG reader does.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>

#include "base/number_text.h"
#include "render/text/text_internal.h"

namespace vexa::text::detail {
namespace {

// A cursor over path data where whitespace and commas separate items; every read first skips
// separators.
class Reader {
 public:
  explicit Reader(std::string_view d) : d_(d) {}

  void skipSeparators() {
    while (i_ < d_.size() && (std::isspace(static_cast<unsigned char>(d_[i_])) || d_[i_] == ','))
      i_++;
  }
  bool atEnd() {
    skipSeparators();
    return i_ >= d_.size();
  }
  // 'e' and 'E' are not taken as commands, so they are left to number parsing.
  bool nextIsCommand() {
    skipSeparators();
    return i_ < d_.size() && std::isalpha(static_cast<unsigned char>(d_[i_])) && d_[i_] != 'e' &&
           d_[i_] != 'E';
  }
  // Only valid after nextIsCommand returned true, which leaves the cursor on the letter.
  char command() { return d_[i_++]; }
  bool number(double& out) {
    skipSeparators();
    if (i_ >= d_.size()) return false;
    std::optional<NumberPrefix> number = numberPrefix(d_.substr(i_));
    // A number that is not finite ends parsing just as a malformed one does.
    if (!number || !std::isfinite(number->value)) return false;
    out = number->value;
    i_ += number->length;
    return true;
  }
  // Arc flags may be written without separators ("a1 1 0 0110 10").
  bool flag(bool& out) {
    skipSeparators();
    // Reads exactly one character, so "0110" gives the flags 0 and 1 and leaves "10" as the next
    // number.
    if (i_ >= d_.size() || (d_[i_] != '0' && d_[i_] != '1')) return false;
    out = d_[i_++] == '1';
    return true;
  }

 private:
  std::string_view d_;
  size_t i_ = 0;
};

// Each moveTo starts a new polyline; (x, y) is the current point and (startX, startY) the start of
// the subpath, which close returns to.
struct Builder {
  std::vector<Polyline> lines;
  double x = 0, y = 0, startX = 0, startY = 0;

  void moveTo(double nx, double ny) {
    lines.emplace_back();
    x = startX = nx;
    y = startY = ny;
    lines.back().xs.push_back(x);
    lines.back().ys.push_back(y);
  }
  void lineTo(double nx, double ny) {
    // A line with no move before it starts a polyline at the current point, (0,0) at first.
    if (lines.empty()) moveTo(x, y);
    x = nx;
    y = ny;
    lines.back().xs.push_back(x);
    lines.back().ys.push_back(y);
  }
  // The control polygon's length is an upper bound on the curve's length, so steps run about one
  // per unit, clamped to 8..1024; a polygon 30 long gives 30 steps and one 3 long gives 8.
  void cubicTo(double x1, double y1, double x2, double y2, double x3, double y3) {
    double x0 = x, y0 = y;
    double rough =
        std::hypot(x1 - x0, y1 - y0) + std::hypot(x2 - x1, y2 - y1) + std::hypot(x3 - x2, y3 - y2);
    int steps = std::clamp(static_cast<int>(std::ceil(rough)), 8, 1024);
    for (int k = 1; k <= steps; k++) {
      double t = double(k) / steps, u = 1 - t;
      lineTo(u * u * u * x0 + 3 * u * u * t * x1 + 3 * u * t * t * x2 + t * t * t * x3,
             u * u * u * y0 + 3 * u * u * t * y1 + 3 * u * t * t * y2 + t * t * t * y3);
    }
  }
  // Raises the quadratic to a cubic: each cubic control point lies two thirds of the way from an
  // end toward the quadratic control point.
  void quadTo(double x1, double y1, double x2, double y2) {
    cubicTo(x + 2.0 / 3 * (x1 - x), y + 2.0 / 3 * (y1 - y), x2 + 2.0 / 3 * (x1 - x2),
            y2 + 2.0 / 3 * (y1 - y2), x2, y2);
  }
  // Endpoint arc to centre form, then short cubic pieces.
  void arcTo(double rx, double ry, double angle, bool large, bool sweep, double x2, double y2) {
    double x1 = x, y1 = y;
    rx = std::fabs(rx);
    ry = std::fabs(ry);
    // A zero radius, or an end equal to the start, falls back to a straight line.
    if (rx == 0 || ry == 0 || (x1 == x2 && y1 == y2)) {
      lineTo(x2, y2);
      return;
    }
    double phi = angle * M_PI / 180, c = std::cos(phi), s = std::sin(phi);
    double dx = (x1 - x2) / 2, dy = (y1 - y2) / 2;
    double x1p = c * dx + s * dy, y1p = -s * dx + c * dy;
    double lambda = (x1p * x1p) / (rx * rx) + (y1p * y1p) / (ry * ry);
    // Radii too small to reach the end point are scaled up by sqrt(lambda), so the arc just fits.
    if (lambda > 1) {
      rx *= std::sqrt(lambda);
      ry *= std::sqrt(lambda);
    }
    double num = rx * rx * ry * ry - rx * rx * y1p * y1p - ry * ry * x1p * x1p;
    double den = rx * rx * y1p * y1p + ry * ry * x1p * x1p;
    double coef = den > 0 ? std::sqrt(std::max(0.0, num / den)) : 0;
    // The sign picks which of the two possible centres the large and sweep flags ask for.
    if (large == sweep) coef = -coef;
    double cxp = coef * rx * y1p / ry, cyp = -coef * ry * x1p / rx;
    double cx = c * cxp - s * cyp + (x1 + x2) / 2, cy = s * cxp + c * cyp + (y1 + y2) / 2;
    auto angleOf = [](double ux, double uy, double vx, double vy) {
      return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    double t1 = angleOf(1, 0, (x1p - cxp) / rx, (y1p - cyp) / ry);
    double dt = angleOf((x1p - cxp) / rx, (y1p - cyp) / ry, (-x1p - cxp) / rx, (-y1p - cyp) / ry);
    // Sweep 1 makes the angle run positive and sweep 0 negative, so the arc goes the right way
    // around.
    if (!sweep && dt > 0) dt -= 2 * M_PI;
    if (sweep && dt < 0) dt += 2 * M_PI;
    // |dt| times the larger radius approximates the arc's length, giving about one step per unit,
    // clamped to 8..1024.
    int steps = std::clamp(static_cast<int>(std::ceil(std::fabs(dt) * std::max(rx, ry))), 8, 1024);
    for (int k = 1; k <= steps; k++) {
      double t = t1 + dt * k / steps;
      double ex = rx * std::cos(t), ey = ry * std::sin(t);
      lineTo(c * ex - s * ey + cx, s * ex + c * ey + cy);
    }
    // The current point is set to the exact end point rather than to the last computed one.
    x = x2;
    y = y2;
  }
  void close() {
    // Before any move there is no subpath, so closing does nothing.
    if (!lines.empty()) lineTo(startX, startY);
  }
};

}  // namespace

// Stops at the first thing it cannot read and returns the polylines built so far. Numbers with no
// command before them end parsing; further numbers repeat the last command.
std::vector<Polyline> flattenPath(std::string_view d) {
  Reader r(d);
  Builder b;
  char command = 0;
  double lastCx = 0, lastCy = 0;  // last control point, for S and T
  char previous = 0;
  while (!r.atEnd()) {
    if (r.nextIsCommand()) {
      command = r.command();
    } else if (command == 0) {
      break;
    }
    bool rel = std::islower(static_cast<unsigned char>(command));
    // Relative commands are offset by the current point at the start of each command.
    double ox = rel ? b.x : 0, oy = rel ? b.y : 0;
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    double a[7];
    auto read = [&](int n) {
      for (int k = 0; k < n; k++) {
        if (!r.number(a[k])) return false;
      }
      return true;
    };
    switch (upper) {
      case 'M':
        if (!read(2)) return b.lines;
        b.moveTo(ox + a[0], oy + a[1]);
        // Only the first pair is a move; the pairs after it draw lines.
        command = rel ? 'l' : 'L';  // further pairs are lines
        break;
      case 'L':
        if (!read(2)) return b.lines;
        b.lineTo(ox + a[0], oy + a[1]);
        break;
      case 'H':
        if (!read(1)) return b.lines;
        b.lineTo(ox + a[0], b.y);
        break;
      case 'V':
        if (!read(1)) return b.lines;
        b.lineTo(b.x, oy + a[0]);
        break;
      case 'C':
        if (!read(6)) return b.lines;
        b.cubicTo(ox + a[0], oy + a[1], ox + a[2], oy + a[3], ox + a[4], oy + a[5]);
        lastCx = ox + a[2];
        lastCy = oy + a[3];
        break;
      case 'S': {
        if (!read(4)) return b.lines;
        // The first control point mirrors the last one only after C or S; current (10,10) with
        // last control (5,5) gives (15,15). Otherwise it is the current point.
        bool follows = previous == 'C' || previous == 'S';
        double c1x = follows ? 2 * b.x - lastCx : b.x, c1y = follows ? 2 * b.y - lastCy : b.y;
        b.cubicTo(c1x, c1y, ox + a[0], oy + a[1], ox + a[2], oy + a[3]);
        lastCx = ox + a[0];
        lastCy = oy + a[1];
        break;
      }
      case 'Q':
        if (!read(4)) return b.lines;
        b.quadTo(ox + a[0], oy + a[1], ox + a[2], oy + a[3]);
        lastCx = ox + a[0];
        lastCy = oy + a[1];
        break;
      case 'T': {
        if (!read(2)) return b.lines;
        bool follows = previous == 'Q' || previous == 'T';
        double cx = follows ? 2 * b.x - lastCx : b.x, cy = follows ? 2 * b.y - lastCy : b.y;
        b.quadTo(cx, cy, ox + a[0], oy + a[1]);
        lastCx = cx;
        lastCy = cy;
        break;
      }
      case 'A': {
        bool large = false, sweep = false;
        // Three numbers, two flags and the end point; a failure in any of them ends parsing.
        if (!read(3) || !r.flag(large) || !r.flag(sweep) || !r.number(a[3]) || !r.number(a[4]))
          return b.lines;
        b.arcTo(a[0], a[1], a[2], large, sweep, ox + a[3], oy + a[4]);
        break;
      }
      case 'Z':
        b.close();
        // Numbers cannot follow a close; stop rather than loop on them.
        if (!r.atEnd() && !r.nextIsCommand()) return b.lines;
        break;
      default:
        // An unknown command letter ends parsing.
        return b.lines;
    }
    // Stores the upper-case letter, so the smooth curves reflect after relative and absolute forms
    // alike.
    previous = upper;
  }
  return b.lines;
}

}  // namespace vexa::text::detail
