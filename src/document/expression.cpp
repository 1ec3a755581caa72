// The expression language of set-variable links: a small recursive-descent
// parser that evaluates as it parses.
#include <cmath>
#include <optional>

#include "base/js.h"
#include "base/number_text.h"
#include "document/document.h"
#include "document/js_values.h"

namespace vexa {

using detail::jsNumber;
using detail::jsString;

namespace {

// Braced tokens carry the text between '{' and '}' as a variable name. Operator tokens also cover
// any character the parser does not know.
struct Token {
  enum class Kind { Number, String, Name, Braced, Operator } kind;
  std::string text;   // as written, for messages
  std::string value;  // the string's content, the name, or the number's text
};

bool isNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
// '.' and ':' continue a name, so "a.b:c" is one token.
bool isNamePart(char c) {
  return isNameStart(c) || (c >= '0' && c <= '9') || c == '.' || c == ':';
}
bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

std::vector<Token> tokenize(std::string_view s) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    std::size_t start = i;
    if (c == '{') {
      // Braces do not nest: the first '}' closes. An unclosed '{' becomes a one-character token.
      std::size_t close = s.find('}', i + 1);
      if (close != std::string_view::npos) {
        tokens.push_back({Token::Kind::Braced, std::string(s.substr(i, close + 1 - i)),
                          std::string(s.substr(i + 1, close - i - 1))});
        i = close + 1;
        continue;
      }
    }
    if (c == '"' || c == '\'') {
      // A quote without its closing quote is no string; it falls through to
      // the single-character tokens below and is reported as unexpected.
      std::size_t close = s.find(c, i + 1);
      if (close != std::string_view::npos) {
        tokens.push_back({Token::Kind::String, std::string(s.substr(i, close + 1 - i)),
                          std::string(s.substr(i + 1, close - i - 1))});
        i = close + 1;
        continue;
      }
    }
    if (isDigit(c)) {
      while (i < s.size() && isDigit(s[i])) ++i;
      // A fraction is taken only when a digit follows the '.', so "1." lexes as "1" and ".". There
      // is no exponent, and minus is left to the parser as a unary operator.
      if (i + 1 < s.size() && s[i] == '.' && isDigit(s[i + 1])) {
        ++i;
        while (i < s.size() && isDigit(s[i])) ++i;
      }
      std::string text(s.substr(start, i - start));
      tokens.push_back({Token::Kind::Number, text, text});
      continue;
    }
    if (isNameStart(c)) {
      while (i < s.size() && isNamePart(s[i])) ++i;
      std::string text(s.substr(start, i - start));
      tokens.push_back({Token::Kind::Name, text, text});
      continue;
    }
    // Two-character operators are tried before single characters so that "<=" is not split into
    // "<" and "=".
    static const char* const kPairs[] = {"&&", "||", "<=", ">=", "==", "!="};
    bool paired = false;
    for (const char* pair : kPairs) {
      if (s.substr(i, 2) == pair) {
        tokens.push_back({Token::Kind::Operator, pair, pair});
        i += 2;
        paired = true;
        break;
      }
    }
    if (paired) continue;
    // Any other character is a token of its own; the parser rejects the ones it
    // does not know. A multi-byte character stays whole.
    std::size_t width = 1;
    auto lead = static_cast<unsigned char>(c);
    // The width comes from the UTF-8 lead byte. The min keeps a sequence cut short at the end
    // within the input.
    if (lead >= 0xF0)
      width = 4;
    else if (lead >= 0xE0)
      width = 3;
    else if (lead >= 0xC0)
      width = 2;
    std::string text(s.substr(i, std::min(width, s.size() - i)));
    tokens.push_back({Token::Kind::Operator, text, text});
    i += text.size();
  }
  return tokens;
}

// Only the exact string "true" is truthy, so "1" and "yes" are false. NaN and zero are false, and
// other kinds of value are false.
bool truthy(const Value& v) {
  if (v.isBool()) return v.asBool();
  if (v.isString()) return v.asString() == "true";
  if (v.isNumber()) return v.asNumber() != 0 && !std::isnan(v.asNumber());
  return false;
}

// Precedence from loosest to tightest is ||, &&, comparisons, + and -, then *, / and %, then
// unary, then primary. Values are computed while parsing, so both sides of && and || are always
// evaluated, and an unknown variable on the right still fails.
class Parser {
 public:
  Parser(std::vector<Token> tokens, const Value& variables)
      : tokens_(std::move(tokens)), variables_(variables) {}

  Value parse() {
    Value result = parseOr();
    // Tokens left over after a full expression are refused: "1 2" reports "Unexpected 2".
    if (pos_ < tokens_.size()) throw Error("Unexpected " + tokens_[pos_].text);
    return result;
  }

 private:
  bool atOperator(std::string_view op) const {
    // Only Operator tokens match, so a quoted "+" string is never taken for an operator.
    return pos_ < tokens_.size() && tokens_[pos_].kind == Token::Kind::Operator &&
           tokens_[pos_].text == op;
  }
  bool accept(std::string_view op) {
    if (!atOperator(op)) return false;
    ++pos_;
    return true;
  }

  Value parseOr() {
    Value left = parseAnd();
    while (accept("||")) {
      Value right = parseAnd();
      // The result is a plain boolean, not one of the operands.
      left = Value(truthy(left) || truthy(right));
    }
    return left;
  }

  Value parseAnd() {
    Value left = parseComparison();
    while (accept("&&")) {
      Value right = parseComparison();
      left = Value(truthy(left) && truthy(right));
    }
    return left;
  }

  Value parseComparison() {
    Value left = parseAddition();
    while (true) {
      // Equality compares string forms, while the ordering operators compare numeric forms. Chains
      // group to the left.
      if (accept("=="))
        left = Value(jsString(left) == jsString(parseAddition()));
      else if (accept("!="))
        left = Value(jsString(left) != jsString(parseAddition()));
      else if (accept("<="))
        left = compare(left, parseAddition(), [](double a, double b) { return a <= b; });
      else if (accept(">="))
        left = compare(left, parseAddition(), [](double a, double b) { return a >= b; });
      else if (accept("<"))
        left = compare(left, parseAddition(), [](double a, double b) { return a < b; });
      else if (accept(">"))
        left = compare(left, parseAddition(), [](double a, double b) { return a > b; });
      else
        return left;
    }
  }

  template <class Op>
  static Value compare(const Value& a, const Value& b, Op op) {
    return Value(op(jsNumber(a), jsNumber(b)));
  }

  Value parseAddition() {
    Value left = parseMultiplication();
    while (true) {
      if (accept("+")) {
        Value right = parseMultiplication();
        // Either side being a string makes + concatenate; otherwise both sides are added as
        // numbers, so 2 + 3 is 5.
        if (left.isString() || right.isString())
          left = Value(jsString(left) + jsString(right));
        else
          left = Value(jsNumber(left) + jsNumber(right));
      } else if (accept("-")) {
        Value right = parseMultiplication();
        left = Value(jsNumber(left) - jsNumber(right));
      } else {
        return left;
      }
    }
  }

  Value parseMultiplication() {
    Value left = parseUnary();
    while (true) {
      if (accept("*"))
        left = Value(jsNumber(left) * jsNumber(parseUnary()));
      else if (accept("/"))
        left = Value(jsNumber(left) / jsNumber(parseUnary()));
      else if (accept("%"))
        left = Value(std::fmod(jsNumber(left), jsNumber(parseUnary())));
      else
        return left;
    }
  }

  Value parseUnary() {
    if (pos_ >= tokens_.size()) throw Error("Unexpected end");
    // Each level of parentheses and each unary operator is one more call; an
    // expression from a file or an agent may not spend the whole stack on it.
    if (++depth_ > kMaxNesting) throw Error("Nested more than 256 levels deep");
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{depth_};
    if (accept("(")) {
      Value inner = parseOr();
      if (!accept(")")) throw Error("Expected )");
      return inner;
    }
    // Unary operators recurse, so "--1" is 1.
    if (accept("-")) return Value(-jsNumber(parseUnary()));
    if (accept("!")) return Value(!truthy(parseUnary()));
    return parsePrimary();
  }

  Value parsePrimary() {
    // parseUnary has already checked that a token remains here.
    const Token& token = tokens_[pos_];
    switch (token.kind) {
      case Token::Kind::Number:
        ++pos_;
        return Value(numberPrefix(token.value).value_or(NumberPrefix{}).value);
      case Token::Kind::String:
        ++pos_;
        return Value(token.value);
      case Token::Kind::Name:
        ++pos_;
        // The literals win over variables with those names; the braced form "{true}" still reads
        // such a variable.
        if (token.value == "true") return Value(true);
        if (token.value == "false") return Value(false);
        return lookup(token.value);
      case Token::Kind::Braced:
        ++pos_;
        return lookup(token.value);
      case Token::Kind::Operator:
        break;
    }
    throw Error("Unexpected " + token.text);
  }

  Value lookup(const std::string& name) const {
    // The variables value is read as an object of names to values.
    const Value* value = variables_.asObject().find(name);
    if (!value) throw Error("Unknown variable " + name);
    return *value;
  }

  static constexpr int kMaxNesting = 256;
  std::vector<Token> tokens_;
  std::size_t pos_ = 0;
  int depth_ = 0;
  // Held by reference, so the parser must not outlive the variables it was given.
  const Value& variables_;
};

}  // namespace

// Parse errors become failed results. A non-finite number, such as 0/0 or 1/0, is refused, and
// strings and booleans pass through.
Result<Value> evaluateExpression(std::string_view expression, const Value& variables) {
  try {
    Value result = Parser(tokenize(expression), variables).parse();
    if (result.isNumber() && !std::isfinite(result.asNumber())) return fail("Not a number");
    return result;
  } catch (const Error& e) {
    return fail(e.what());
  }
}

}  // namespace vexa
