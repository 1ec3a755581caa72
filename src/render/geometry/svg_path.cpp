/*
 * Parses SVG path data into a Path, and writes a Path back out as SVG path text. parseSvgPath
 * drives a small cursor, Reader, over the string. Each loop step either reads a new command letter
 * or repeats the previous command for another set of arguments, then reads that command's numbers
 * and flags and appends the matching segment. The parser tracks the pen position, the subpath
 * start that Z returns to, and the last control point that S and T reflect. On the first bad token
 * it stops and records an error with the character offset; the segments appended before that stay
 * in the result. toSvgPath walks the Path's verbs and points in step and emits absolute M, L, C
 * and Z with rounded numbers.
 */
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "base/js.h"
#include "base/number_text.h"
#include "render/geometry/geometry.h"

namespace vexa::geometry {
namespace {

// A cursor over the path text. Each read skips leading whitespace, and a successful number or flag
// read also takes one trailing comma, so arguments may be split by spaces, a comma, or both.
class Reader {
 public:
  explicit Reader(std::string_view s) : s_(s) {}

  void skipSpace() {
    while (i_ < s_.size() && (std::isspace(static_cast<unsigned char>(s_[i_])))) ++i_;
  }
  // Only one comma is taken, so in "1,,2" the second comma stays and makes the next number read
  // fail.
  void skipSeparator() {
    skipSpace();
    if (i_ < s_.size() && s_[i_] == ',') ++i_;
    skipSpace();
  }
  // Moves the cursor past any whitespace, so text that ends in spaces counts as finished.
  bool atEnd() {
    skipSpace();
    return i_ >= s_.size();
  }
  std::size_t position() const { return i_; }
  char peek() const { return i_ < s_.size() ? s_[i_] : '\0'; }
  // No bounds check; every call here follows a peek that returned an in-range letter or flag
  // digit.
  char take() { return s_[i_++]; }
  // A lone sign or dot passes this test; number() then decides whether digits follow, so "-" alone
  // ends as "expected a number".
  bool startsNumber() {
    skipSpace();
    char c = peek();
    return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+';
  }

  // Scans the longest run of sign, digits, optional fraction and optional exponent. At least one
  // digit is needed before or after the dot, otherwise the cursor rewinds and the read fails.
  bool number(double& out) {
    skipSpace();
    std::size_t start = i_;
    if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
    bool digits = false;
    while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_, digits = true;
    if (i_ < s_.size() && s_[i_] == '.') {
      ++i_;
      while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])))
        ++i_, digits = true;
    }
    if (!digits) {
      i_ = start;
      return false;
    }
    // An "e" without digits after it is left unread: "2e" reads as 2, and the "e" is then taken as
    // a command letter and rejected as unknown.
    if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
      std::size_t mark = i_++;
      if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
      if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
      } else {
        i_ = mark;
      }
    }
    out = numberPrefix(s_.substr(start, i_ - start)).value_or(NumberPrefix{}).value;
    // A result that is not finite counts as a failed read.
    if (!std::isfinite(out)) return false;
    skipSeparator();
    return true;
  }

  // Reads exactly one character, so arc flags need no separators: in "A 5 5 0 015 5" the flags are
  // large=false, sweep=true, then x=5 and y=5.
  bool flag(bool& out) {
    skipSpace();
    if (peek() != '0' && peek() != '1') return false;
    out = take() == '1';
    skipSeparator();
    return true;
  }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

}  // namespace

ParsedPath parseSvgPath(std::string_view d) {
  ParsedPath out;
  Path& path = out.path;
  Reader r(d);
  // lastControl holds the second control point of the last cubic or the control point of the last
  // quadratic; S and T use it only when lastCommand shows the matching kind.
  Point current{}, start{}, lastControl{};
  char lastCommand = 0;
  char command = 0;
  // The offset is where the cursor stands when reading stopped; a failed number read has rewound
  // to the start of the bad token.
  auto fail = [&](const std::string& what) {
    out.error = what + " at " + std::to_string(r.position());
  };

  while (!r.atEnd()) {
    char c = r.peek();
    // A letter starts a new command; anything else repeats the current command with fresh
    // arguments, so "L 1 2 3 4" draws two lines.
    if (std::isalpha(static_cast<unsigned char>(c))) {
      command = r.take();
      if (std::string_view("MmLlHhVvCcSsQqTtAaZz").find(command) == std::string_view::npos) {
        fail(std::string("unknown command '") + command + "'");
        break;
      }
    } else if (command == 0) {
      fail("path data must start with a command");
      break;
    } else if (command == 'Z' || command == 'z') {
      fail("unexpected number after close");
      break;
    } else if (!r.startsNumber()) {
      fail("unexpected character");
      break;
    }
    // lastCommand stays 0 until the first command succeeds, so this check applies only to the
    // first command.
    if (lastCommand == 0 && command != 'M' && command != 'm') {
      fail("path data must start with a move");
      break;
    }
    bool rel = std::islower(static_cast<unsigned char>(command));
    // Relative coordinates add to the pen position, absolute ones to the origin; H and V handle
    // this themselves since they change one axis.
    Point base = rel ? current : Point{};
    char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(command)));
    bool ok = true;
    switch (upper) {
      case 'M': {
        double x, y;
        if (!(ok = r.number(x) && r.number(y))) break;
        current = {base.x + x, base.y + y};
        start = current;
        path.moveTo(current);
        // Further pairs after a move are lines.
        command = rel ? 'l' : 'L';
        break;
      }
      case 'L': {
        double x, y;
        if (!(ok = r.number(x) && r.number(y))) break;
        current = {base.x + x, base.y + y};
        path.lineTo(current);
        break;
      }
      case 'H': {
        double x;
        if (!(ok = r.number(x))) break;
        current.x = (rel ? current.x : 0) + x;
        path.lineTo(current);
        break;
      }
      case 'V': {
        double y;
        if (!(ok = r.number(y))) break;
        current.y = (rel ? current.y : 0) + y;
        path.lineTo(current);
        break;
      }
      case 'C': {
        double v[6];
        // This break leaves only the for loop; the check below leaves the switch.
        for (double& n : v)
          if (!(ok = r.number(n))) break;
        if (!ok) break;
        Point c1{base.x + v[0], base.y + v[1]}, c2{base.x + v[2], base.y + v[3]};
        current = {base.x + v[4], base.y + v[5]};
        path.cubicTo(c1, c2, current);
        lastControl = c2;
        break;
      }
      case 'S': {
        double v[4];
        for (double& n : v)
          if (!(ok = r.number(n))) break;
        if (!ok) break;
        // After "C 0 0 2 4 5 5", an S gets c1 = (2·5−2, 2·5−4) = (8, 6), the previous second
        // control mirrored through the pen.
        char lc = static_cast<char>(std::toupper(static_cast<unsigned char>(lastCommand)));
        Point c1 = (lc == 'C' || lc == 'S')
                       ? Point{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                       : current;
        Point c2{base.x + v[0], base.y + v[1]};
        current = {base.x + v[2], base.y + v[3]};
        path.cubicTo(c1, c2, current);
        lastControl = c2;
        break;
      }
      case 'Q': {
        double v[4];
        for (double& n : v)
          if (!(ok = r.number(n))) break;
        if (!ok) break;
        Point c{base.x + v[0], base.y + v[1]};
        current = {base.x + v[2], base.y + v[3]};
        path.quadTo(c, current);
        lastControl = c;
        break;
      }
      case 'T': {
        double x, y;
        if (!(ok = r.number(x) && r.number(y))) break;
        // Chained T commands keep reflecting, because lastCommand is 'T' and lastControl is set to
        // each computed control point.
        char lc = static_cast<char>(std::toupper(static_cast<unsigned char>(lastCommand)));
        Point c = (lc == 'Q' || lc == 'T')
                      ? Point{2 * current.x - lastControl.x, 2 * current.y - lastControl.y}
                      : current;
        current = {base.x + x, base.y + y};
        path.quadTo(c, current);
        lastControl = c;
        break;
      }
      case 'A': {
        double rx, ry, rot, x, y;
        bool large, sweep;
        if (!(ok = r.number(rx) && r.number(ry) && r.number(rot) && r.flag(large) &&
                   r.flag(sweep) && r.number(x) && r.number(y)))
          break;
        current = {base.x + x, base.y + y};
        path.arcTo(rx, ry, rot, large, sweep, current);
        break;
      }
      case 'Z':
        path.close();
        current = start;
        // Allows a comma directly after Z.
        r.skipSeparator();
        break;
    }
    if (!ok) {
      fail("expected a number");
      break;
    }
    // Recorded only after success; after a move this is the rewritten 'l' or 'L'.
    lastCommand = command;
  }
  return out;
}

// Points are taken in verb order: one for a move or a line, three for a cubic, none for a close.
std::string toSvgPath(const Path& path) {
  std::string out;
  auto num = [&](double v) {
    // Four decimals are finer than any device pixel and keep the text short.
    double r = std::round(v * 10000) / 10000;
    out += js::numberToString(r == 0 ? 0 : r);
  };
  auto pt = [&](Point p) {
    num(p.x);
    out += ' ';
    num(p.y);
  };
  std::size_t i = 0;
  const auto& pts = path.points();
  for (auto v : path.verbs()) {
    if (!out.empty()) out += ' ';
    switch (v) {
      case Path::Verb::Move:
        out += "M ";
        pt(pts[i++]);
        break;
      case Path::Verb::Line:
        out += "L ";
        pt(pts[i++]);
        break;
      case Path::Verb::Cubic:
        out += "C ";
        pt(pts[i]);
        out += ' ';
        pt(pts[i + 1]);
        out += ' ';
        pt(pts[i + 2]);
        i += 3;
        break;
      case Path::Verb::Close:
        out += 'Z';
        break;
    }
  }
  return out;
}

}  // namespace vexa::geometry
