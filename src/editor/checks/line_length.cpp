// Lines of body text that are too long to read, and line heights that do not
// suit body text or headings.
#include <cmath>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {
namespace {

// Whether the text wraps: more than one drawn line, else (without a drawn
// height) content wider than its box at half an em a character.
bool wraps(const Run& run, const Layer& layer) {
  if (auto lines = textLines(run, layer); lines && run.bounds) return *lines > 1;
  auto width = run.drawnWidth(layer);
  if (!width || *width <= 0) return false;
  std::string content = textContent(layer.node);
  if (content.find('\n') != std::string::npos) return true;
  if (auto lines = textLines(run, layer)) return *lines > 1;
  return js::length(content) * 0.5 * fontSizeOf(run, layer) > *width;
}

}  // namespace

void checkLineLength(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  if (layer.node["type"].asString() != "text") return;
  std::string resize = run.resolved(layer, "textResize").asString();
  if (resize != "fixed-width" && resize != "fixed") return;
  double size = fontSizeOf(run, layer);
  if (size >= 24 || size <= 0) return;
  auto width = run.drawnWidth(layer);
  if (!width || !wraps(run, layer)) return;
  double characters = *width / (0.5 * size);
  if (characters <= 80) return;
  Issue issue = issueFor(
      layer, run.tree, "line-length",
      "About " + num(js::round(characters)) + " characters a line: 45–80 is easy to read.", true);
  issue.fix =
      Fix{"Set width to " + num(37.5 * size), Value::object({{"width", Value(37.5 * size)}})};
  add(out, layer, std::move(issue));
}

void checkLineHeight(const Run& run, const Layer& layer, std::vector<Issue>& out) {
  if (layer.node["type"].asString() != "text" || isReference(layer.node["lineHeight"])) return;
  if (!wraps(run, layer)) return;
  double size = fontSizeOf(run, layer);
  double lineHeight = run.number(layer, "lineHeight").value_or(1.2);
  Issue issue = issueFor(layer, run.tree, "line-height", "", true);
  if (size < 24 && lineHeight < 1.4) {
    issue.message = "Line height " + num(lineHeight) + " is tight for body text: use 1.4–1.6.";
    issue.fix = Fix{"Set line height to 1.5", Value::object({{"lineHeight", Value(1.5)}})};
  } else if (size >= 24 && lineHeight > 1.5) {
    issue.message = "Line height " + num(lineHeight) + " is loose for a heading: use 1.1–1.3.";
    issue.fix = Fix{"Set line height to 1.2", Value::object({{"lineHeight", Value(1.2)}})};
  } else {
    return;
  }
  add(out, layer, std::move(issue));
}

}  // namespace vexa::checks::detail
