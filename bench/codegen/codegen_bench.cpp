// Figures for the code exporter, as `get_code` runs it (layout included):
//   - one generated screen of 1,000 layers;
//   - the whole generated document of 5,000 layers ("document");
// each against writing the same document as JSON text (what JSON.stringify
// does with it), measured in the same run. Prints medians and ratios.
//   build/bench/codegen/bench_codegen [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "editor/codegen/codegen.h"

namespace vexa {
namespace {

using Clock = std::chrono::steady_clock;

// Shared by every screen and never reset, so each uid in the generated document is distinct; only
// the first screen's uids start at bn00000000000001.
std::size_t counter = 0;

Object node(const char* type, std::string name) {
  // The uid is "bn" plus 14 zero-padded digits, 16 characters plus the terminator, which is why
  // the buffer holds 17.
  char uid[17];
  std::snprintf(uid, sizeof uid, "bn%014zu", ++counter);
  return Object{{"uid", Value(uid)}, {"type", Value(type)}, {"name", Value(std::move(name))}};
}

// A screen of sections of cards (rows of text and icons, a picture box, a
// button): 1,000 layers with the screen itself.
Value screen(int index, double x, std::size_t& layers) {
  // `layers` is the caller's running count for this screen and must start at 0; sections are added
  // while it stays below 1,000.
  Object s = node("frame", "Screen " + std::to_string(index));
  s.set("x", x);
  s.set("width", 1440);
  s.set("layout", "vertical");
  s.set("padding", 32);
  s.set("gap", 24);
  s.set("fill", "$surface");
  ++layers;
  Array sections;
  // The limit is checked only per section, per card and per row, so the count ends just past
  // 1,000. Each full section adds 49 layers (itself plus 6 cards of 8), so 20 sections bring it
  // from 1 to 981. The 21st section then stops partway and leaves the total at 1,001.
  while (layers < 1000) {
    Object section = node("frame", "Section");
    section.set("width", "fill");
    section.set("layout", "grid");
    section.set("gap", 16);
    section.set("crossGap", 16);
    section.set("columns", Value::array({Value::object({{"size", 1}, {"unit", "fr"}}),
                                         Value::object({{"size", 1}, {"unit", "fr"}}),
                                         Value::object({{"size", 1}, {"unit", "fr"}})}));
    ++layers;
    Array cards;
    for (int c = 0; c < 6 && layers < 1000; ++c) {
      Object card = node("frame", "Card");
      card.set("width", "fill");
      card.set("layout", "vertical");
      card.set("padding", 16);
      card.set("gap", 8);
      card.set("cornerRadius", 12);
      card.set("fill", "#ffffff");
      card.set("effect", Value::object({{"type", "shadow"},
                                        {"offset", Value::object({{"x", 0}, {"y", 4}})},
                                        {"blur", 12},
                                        {"color", "#0000001a"}}));
      // A card always gets its picture, so each card adds at least 2 layers even when the count is
      // near the limit.
      ++layers;
      Array parts;
      Object picture = node("rectangle", "Picture");
      picture.set("width", "fill");
      picture.set("height", 120);
      picture.set("cornerRadius", 8);
      picture.set("fill",
                  Value::object(
                      {{"type", "gradient"},
                       {"rotation", 90},
                       {"colors",
                        Value::array({Value::object({{"color", "#6366f1"}, {"position", 0}}),
                                      Value::object({{"color", "#ec4899"}, {"position", 1}})})}}));
      parts.push_back(Value(std::move(picture)));
      ++layers;
      // Rows stop at 995 rather than 1,000, so a row's 3 layers are added only while some room is
      // left.
      for (int r = 0; r < 2 && layers < 995; ++r) {
        Object row = node("frame", "Row");
        row.set("layout", "horizontal");
        row.set("gap", 8);
        row.set("alignItems", "center");
        Object icon = node("icon", "Icon");
        icon.set("icon", "star");
        icon.set("fill", "$accent");
        Object label = node("text", "Label");
        label.set("content", "Card text line " + std::to_string(r));
        label.set("fontSize", 14);
        label.set("fill", "#334155");
        row.set("children", Value::array({Value(std::move(icon)), Value(std::move(label))}));
        parts.push_back(Value(std::move(row)));
        // One for the row frame, one for the icon and one for the label.
        layers += 3;
      }
      card.set("children", Value(std::move(parts)));
      cards.push_back(Value(std::move(card)));
    }
    section.set("children", Value(std::move(cards)));
    sections.push_back(Value(std::move(section)));
  }
  s.set("children", Value(std::move(sections)));
  return Value(std::move(s));
}

// Returns each screen's uid in order through `uids` and adds every screen's count to `total`.
// Screens sit 1,600 apart on x, each 1,440 wide.
Value document(int screens, std::vector<std::string>& uids, std::size_t& total) {
  Array children;
  for (int i = 0; i < screens; ++i) {
    std::size_t layers = 0;
    Value s = screen(i, i * 1600.0, layers);
    uids.push_back(s["uid"].asString());
    total += layers;
    children.push_back(s);
  }
  // `surface` holds a default value and a second one for the dark mode, matching the `themes` axis
  // declared below. `accent` has a single value.
  Value vars = Value::object(
      {{"surface",
        Value::object(
            {{"type", "color"},
             {"value",
              Value::array({Value::object({{"value", "#f8fafc"}}),
                            Value::object({{"value", "#0f172a"},
                                           {"theme", Value::object({{"mode", "dark"}})}})})}})},
       {"accent", Value::object({{"type", "color"}, {"value", "#f59e0b"}})}});
  // The exporter and the JSON baseline both work on this normalised result, not on the raw tree
  // built above.
  return normalizeDocument(
      Value::object({{"version", "3.0"},
                     {"variables", vars},
                     {"themes", Value::object({{"mode", Value::array({"light", "dark"})}})},
                     {"children", Value(std::move(children))}}));
}

// One untimed call warms caches first. `size` keeps the result of the last timed round, and
// `rounds` must be at least 1 or the median index reads an empty vector.
double medianMs(int rounds, const std::function<std::size_t()>& work, std::size_t& size) {
  work();  // warm
  std::vector<double> times;
  for (int i = 0; i < rounds; ++i) {
    auto start = Clock::now();
    size = work();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace
}  // namespace vexa

int main(int argc, char** argv) {
  using namespace vexa;
  // A non-numeric argument makes atoi return 0, and max turns that into 1 round.
  int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<std::string> uids;
  std::size_t layers = 0;
  Value doc = document(5, uids, layers);
  codegen::Context context;
  context.document = doc;
  context.libraries = std::make_shared<Libraries>();
  context.theme = Value::object({{"mode", "light"}});

  std::size_t jsonBytes = 0, oneBytes = 0, allBytes = 0;
  double json = medianMs(
      rounds, [&] { return toJson(doc).size(); }, jsonBytes);
  // `ids` is taken by value, so each call builds its own list. Any export error ends the program,
  // so no timing includes a failed export. The size reported is HTML plus CSS bytes.
  auto codeFor = [&](std::vector<std::string> ids) {
    auto r = codegen::exportCode(context, ids);
    if (!r) {
      std::fprintf(stderr, "%s\n", r.error().c_str());
      std::exit(1);
    }
    return r->html.size() + r->css.size();
  };
  double one = medianMs(
      rounds, [&] { return codeFor({uids[0]}); }, oneBytes);
  double all = medianMs(
      rounds, [&] { return codeFor({"document"}); }, allBytes);
  std::printf("document: %zu layers in %zu screens; median of %d rounds\n", layers, uids.size(),
              rounds);
  std::printf("JSON text of the document (baseline)   %9.2f ms  %8zu bytes\n", json, jsonBytes);
  std::printf("get_code, one 1,000-layer screen       %9.2f ms  %8zu bytes  %6.1f x baseline\n",
              one, oneBytes, one / json);
  std::printf("get_code, \"document\" (5,000 layers)    %9.2f ms  %8zu bytes  %6.1f x baseline\n",
              all, allBytes, all / json);
  return 0;
}
