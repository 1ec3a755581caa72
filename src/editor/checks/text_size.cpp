// Text too small to read comfortably.
#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {

void checkTextSize(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  // Only text layers whose trimmed content is not blank are checked.
  if (layer.node["type"].asString() != "text" || js::trim(textContent(layer.node)).empty()) return;
  double size = fontSizeOf(run, layer);
  if (size >= 12) return;
  Issue issue = issueFor(layer, run.tree, "text-size",
                         "Text is " + num(size) + " px: 12 px or more reads comfortably.", false);
  // The 12 px fix is attached only when fontSize is a literal finite number; otherwise the issue
  // carries no fix.
  if (literalNumber(layer.node["fontSize"]))
    issue.fix = Fix{"Set to 12 px", Value::object({{"fontSize", Value(12)}})};
  add(out, layer, std::move(issue));
}

}  // namespace vexa::checks::detail
