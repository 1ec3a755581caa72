// JSON text in and out, matching JavaScript's JSON.stringify and JSON.parse.
#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/js.h"
#include "base/number_text.h"
#include "base/value.h"

namespace vexa {

namespace {

void writeString(const std::string& s, std::string& out) {
  static const char* kHex = "0123456789abcdef";
  out.push_back('"');
  for (unsigned char c : s) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 15]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out.push_back('"');
}

// Starts a new line indented by indent * depth spaces, e.g. indent 2 at depth 3 gives six spaces.
void newline(std::string& out, int indent, int depth) {
  out.push_back('\n');
  out.append(static_cast<std::size_t>(indent * depth), ' ');
}

// Appends `v` as JSON text. With indent 0 only the tokens are written; otherwise each member goes
// on its own line at depth + 1 and the closing bracket at `depth`, the nesting level of the
// container itself. Undefined is written as null here.
void write(const Value& v, std::string& out, int indent, int depth) {
  switch (v.kind()) {
    case Value::Kind::Undefined:
    case Value::Kind::Null:
      out += "null";
      return;
    case Value::Kind::Bool:
      out += v.asBool() ? "true" : "false";
      return;
    case Value::Kind::Number: {
      double n = v.asNumber();
      // NaN and the infinities have no JSON form, so they become null, as in JSON.stringify.
      out += std::isfinite(n) ? js::numberToString(n) : "null";
      return;
    }
    case Value::Kind::String:
      writeString(v.asString(), out);
      return;
    case Value::Kind::Array: {
      const Array& a = v.asArray();
      if (a.empty()) {
        out += "[]";
        return;
      }
      out.push_back('[');
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (i) out.push_back(',');
        if (indent) newline(out, indent, depth + 1);
        write(a[i], out, indent, depth + 1);
      }
      if (indent) newline(out, indent, depth);
      out.push_back(']');
      return;
    }
    case Value::Kind::Object: {
      bool first = true;
      for (const auto& [key, member] : v.asObject()) {
        // Undefined members are left out entirely. The opening brace comes with the first member
        // kept, so an object whose members are all undefined still ends up as "{}" below.
        if (member.isUndefined()) continue;
        out.push_back(first ? '{' : ',');
        first = false;
        if (indent) newline(out, indent, depth + 1);
        writeString(key, out);
        out.push_back(':');
        if (indent) out.push_back(' ');
        write(member, out, indent, depth + 1);
      }
      if (first) {
        out += "{}";
        return;
      }
      if (indent) newline(out, indent, depth);
      out.push_back('}');
      return;
    }
  }
}

// Recursive-descent reader over a view of the text: each parse method starts at its first
// character and leaves pos_ just past what it read, and every failure goes through fail(), which
// keeps only the first message. Positions in messages are byte offsets.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // White space may surround the single value; anything after it is an error. On failure the value
  // is reset, since a parse method may store part of a result before failing (a 't' stores true
  // before "tru" is rejected).
  JsonParse run() {
    JsonParse result;
    skipSpace();
    if (!parseValue(result.value, 0)) {
      result.value = Value();
      result.error = error_;
      return result;
    }
    skipSpace();
    if (pos_ < text_.size()) {
      result.value = Value();
      result.error = unexpected();
    }
    return result;
  }

 private:
  // Nesting limit counted in containers, so very deep input ends in an error message instead of
  // recursing without bound.
  static constexpr int kMaxDepth = 4096;

  bool fail(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return false;
  }

  // Names the whole UTF-8 character at pos_, not one byte, e.g. "[1,}" gives "Unexpected token }
  // in JSON at position 3".
  std::string unexpected() {
    if (pos_ >= text_.size()) return "Unexpected end of JSON input";
    std::size_t i = pos_;
    std::string token = js::cutScalars(text_.substr(i), 1);
    return "Unexpected token " + token + " in JSON at position " + std::to_string(pos_);
  }

  void skipSpace() {
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  // On a mismatch pos_ first moves over the matching prefix, so "trux" reports the x at position 3
  // and "tru" reports the end of input.
  bool literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) {
      // Point at the first character that differs.
      for (std::size_t k = 0; k < word.size() && pos_ < text_.size() && text_[pos_] == word[k]; ++k)
        ++pos_;
      return fail(unexpected());
    }
    pos_ += word.size();
    return true;
  }

  // Callers skip white space first; depth counts the enclosing containers.
  bool parseValue(Value& out, int depth) {
    if (depth > kMaxDepth)
      return fail("JSON nested too deeply at position " + std::to_string(pos_));
    if (pos_ >= text_.size()) return fail(unexpected());
    char c = text_[pos_];
    switch (c) {
      case '{':
        return parseObject(out, depth);
      case '[':
        return parseArray(out, depth);
      case '"': {
        std::string s;
        if (!parseString(s)) return false;
        out = Value(std::move(s));
        return true;
      }
      case 't':
        out = true;
        return literal("true");
      case 'f':
        out = false;
        return literal("false");
      case 'n':
        out = nullptr;
        return literal("null");
      default:
        if (c == '-' || (c >= '0' && c <= '9')) return parseNumber(out);
        return fail(unexpected());
    }
  }

  // JSON's number grammar is checked here, stricter than numberPrefix: no '+', no ".5", digits
  // needed after '.' and after the exponent. A leading 0 ends the integer part, so "01" reads 0
  // and the caller then rejects the 1. The checked slice always has a digit, so numberPrefix
  // always gives a value for it.
  bool parseNumber(Value& out) {
    std::size_t start = pos_;
    if (text_[pos_] == '-') ++pos_;
    auto digits = [&] {
      std::size_t from = pos_;
      while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
      return pos_ - from;
    };
    if (pos_ < text_.size() && text_[pos_] == '0') {
      ++pos_;
    } else if (digits() == 0) {
      return fail(unexpected());
    }
    if (pos_ < text_.size() && text_[pos_] == '.') {
      ++pos_;
      if (digits() == 0) return fail(unexpected());
    }
    if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
      ++pos_;
      if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
      if (digits() == 0) return fail(unexpected());
    }
    // Beyond a double's range JSON.parse gives ±Infinity or 0, as this does.
    out = numberPrefix(text_.substr(start, pos_ - start))->value;
    return true;
  }

  // Reads four hexadecimal digits of either case at `at`, e.g. "00e9" gives 233; false if fewer
  // than four remain or one is not hexadecimal.
  bool hex4(std::size_t at, unsigned& out) {
    if (at + 4 > text_.size()) return false;
    out = 0;
    for (std::size_t k = 0; k < 4; ++k) {
      char c = text_[at + k];
      unsigned d;
      if (c >= '0' && c <= '9')
        d = static_cast<unsigned>(c - '0');
      else if (c >= 'a' && c <= 'f')
        d = static_cast<unsigned>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        d = static_cast<unsigned>(c - 'A' + 10);
      else
        return false;
      out = out * 16 + d;
    }
    return true;
  }

  bool parseString(std::string& out) {
    ++pos_;                  // opening quote
    std::u16string pending;  // \u escapes gather here so surrogate pairs join up
    auto flush = [&] {
      if (!pending.empty()) {
        out += js::fromUtf16(pending);
        pending.clear();
      }
    };
    while (true) {
      if (pos_ >= text_.size())
        return fail("Unterminated string in JSON at position " + std::to_string(pos_));
      unsigned char c = static_cast<unsigned char>(text_[pos_]);
      if (c == '"') {
        ++pos_;
        flush();
        return true;
      }
      if (c < 0x20)
        return fail("Bad control character in string literal in JSON at position " +
                    std::to_string(pos_));
      if (c != '\\') {
        flush();
        std::size_t from = pos_;
        while (pos_ < text_.size() && text_[pos_] != '"' && text_[pos_] != '\\' &&
               static_cast<unsigned char>(text_[pos_]) >= 0x20)
          ++pos_;
        // A raw run ends only at an ASCII byte, so a valid multi-byte character is never split
        // between runs; invalid bytes become U+FFFD.
        out += js::sanitizeUtf8(text_.substr(from, pos_ - from));
        continue;
      }
      // A backslash as the last byte: pos_ moves to the end so the message reads as an unexpected
      // end.
      if (pos_ + 1 >= text_.size()) {
        pos_ = text_.size();
        return fail(unexpected());
      }
      char e = text_[pos_ + 1];
      if (e == 'u') {
        unsigned unit = 0;
        if (!hex4(pos_ + 2, unit))
          return fail("Bad Unicode escape in JSON at position " + std::to_string(pos_));
        pending.push_back(static_cast<char16_t>(unit));
        pos_ += 6;
        continue;
      }
      flush();
      switch (e) {
        case '"':
          out.push_back('"');
          break;
        case '\\':
          out.push_back('\\');
          break;
        case '/':
          out.push_back('/');
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        default:
          // The position given is that of the character after the backslash.
          return fail("Bad escaped character in JSON at position " + std::to_string(pos_ + 1));
      }
      pos_ += 2;
    }
  }

  // Starts at '['. A comma must be followed by a value, so "[1,]" fails when parseValue meets ']'.
  bool parseArray(Value& out, int depth) {
    ++pos_;
    Array items;
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == ']') {
      ++pos_;
      out = Value(std::move(items));
      return true;
    }
    while (true) {
      skipSpace();
      Value item;
      if (!parseValue(item, depth + 1)) return false;
      items.push_back(std::move(item));
      skipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == ']') {
        ++pos_;
        out = Value(std::move(items));
        return true;
      }
      return fail(unexpected());
    }
  }

  // Starts at '{'; keys must be strings. A repeated key keeps its first place and takes the last
  // value, and Object::set moves index-like keys to the front, so {"b":1,"2":2} comes back with
  // "2" first.
  bool parseObject(Value& out, int depth) {
    ++pos_;
    Object members;
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == '}') {
      ++pos_;
      out = Value(std::move(members));
      return true;
    }
    while (true) {
      skipSpace();
      if (pos_ >= text_.size() || text_[pos_] != '"') return fail(unexpected());
      std::string key;
      if (!parseString(key)) return false;
      skipSpace();
      if (pos_ >= text_.size() || text_[pos_] != ':') return fail(unexpected());
      ++pos_;
      skipSpace();
      Value member;
      if (!parseValue(member, depth + 1)) return false;
      members.set(key, std::move(member));
      skipSpace();
      if (pos_ < text_.size() && text_[pos_] == ',') {
        ++pos_;
        continue;
      }
      if (pos_ < text_.size() && text_[pos_] == '}') {
        ++pos_;
        out = Value(std::move(members));
        return true;
      }
      return fail(unexpected());
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace

std::string toJson(const Value& v, int indent) {
  std::string out;
  write(v, out, indent, 0);
  return out;
}

JsonParse parseJson(std::string_view text) {
  return Parser(text).run();
}

}  // namespace vexa
