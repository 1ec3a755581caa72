// MarkFixed: the agent marks the review findings the person sent to the chat
// as fixed, on the active tab's fix list. It never fails the run; each
// number gets a line saying what became of it.
#include <cmath>

#include "base/js.h"
#include "editor/script/run_state.h"

namespace vexa::script {

namespace {

// The numbers in call order, lists flattened (one level of nesting is what
// agents write: MarkFixed(1, [2, 3])).
void collect(const Value& arg, std::vector<Value>& out, int depth = 0) {
  if (arg.isArray() && depth < 4) {
    for (const Value& item : arg.asArray()) collect(item, out, depth + 1);
    return;
  }
  out.push_back(arg);
}

std::string shown(const Value& v) {
  if (v.isNumber()) return js::numberToString(v.asNumber());
  if (v.isString()) return v.asString();
  if (v.isUndefined()) return "undefined";
  return toJson(v);
}

Value markFixedFunction(RunState& run, const Array& args) {
  std::vector<Value> numbers;
  for (const Value& arg : args) collect(arg, numbers);
  std::string lines;
  for (const Value& number : numbers) {
    std::string line;
    double n = number.isNumber() ? number.asNumber() : NAN;
    if (!run.fixes || !std::isfinite(n) || n != std::floor(n) || n < 1 || n > 1e6) {
      line = noFinding(shown(number));
    } else {
      MarkOutcome outcome = markFixed(*run.fixes, run.doc, static_cast<int>(n));
      line = outcome.line;
      if (outcome.document) run.setDoc(*outcome.document);
    }
    lines += (lines.empty() ? "" : "\n") + line;
  }
  return Value(lines);
}

}  // namespace

namespace functions {
Value MarkFixed(RunState& run, const Array& args) {
  return markFixedFunction(run, args);
}
}  // namespace functions

}  // namespace vexa::script
