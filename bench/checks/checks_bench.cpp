// Figures for the design checks on a generated 5,000-layer document:
//   - checkDocument cold (every screen checked, nothing cached),
//   - checkDocument after a one-layer edit (one screen checked again),
// each against normalising the same document in the same run (one plain pass
// over every layer). The goal is the after-edit run within 10 ms, so that the
// after-run step of scripts and the checks panel never lag.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "document/document.h"
#include "editor/checks/checks.h"

namespace {

using namespace vexa;

std::string uid(int n) {
  static const char* alphabet = "0123456789abcdefghjkmnpqrstvwxyz";
  std::string digits;
  for (int i = 0; i < 11; ++i) {
    digits.insert(digits.begin(), alphabet[n % 32]);
    n /= 32;
  }
  return "chk00" + digits;
}

// Phone screens of cards (a title, a body text, a picture placeholder and a
// button), with spacing, radii, colours and links the checks read.
Value makeDocument(int screens, int cardsPerScreen) {
  Array children;
  int next = 0;
  for (int s = 0; s < screens; ++s) {
    Array cards;
    for (int c = 0; c < cardsPerScreen; ++c) {
      Array parts;
      parts.push_back(Value::object({{"uid", uid(next++)},
                                     {"type", "text"},
                                     {"name", "Title"},
                                     {"content", "Card title " + std::to_string(c)},
                                     {"fontSize", c % 7 == 0 ? 17 : 16},
                                     {"fontWeight", "600"},
                                     {"fill", "#111827"}}));
      parts.push_back(Value::object({{"uid", uid(next++)},
                                     {"type", "text"},
                                     {"name", "Body"},
                                     {"content", "Some longer body text for this card."},
                                     {"fill", c % 5 == 0 ? "#999999" : "$muted"}}));
      parts.push_back(Value::object({{"uid", uid(next++)},
                                     {"type", "rectangle"},
                                     {"name", "Image"},
                                     {"width", "fill"},
                                     {"height", 120},
                                     {"cornerRadius", c % 9 == 0 ? 10 : 8},
                                     {"fill", "#e0e0e0"}}));
      parts.push_back(Value::object(
          {{"uid", uid(next++)},
           {"type", "frame"},
           {"name", "Button"},
           {"width", 120},
           {"height", c % 4 == 0 ? 36 : 44},
           {"cornerRadius", 8},
           {"fill", "#4f46e5"},
           {"metadata",
            Value::object(
                {{"prototype", Value::object({{"links", Value::array({Value::object(
                                                            {{"trigger", "click"},
                                                             {"action", "back"}})})}})}})}}));
      cards.push_back(Value::object({{"uid", uid(next++)},
                                     {"type", "frame"},
                                     {"name", "Card"},
                                     {"layout", "vertical"},
                                     {"gap", c % 6 == 0 ? 10 : 8},
                                     {"padding", 16},
                                     {"cornerRadius", 12},
                                     {"fill", "$surface"},
                                     {"children", Value(std::move(parts))}}));
    }
    children.push_back(Value::object({{"uid", uid(next++)},
                                      {"type", "frame"},
                                      {"name", "Screen " + std::to_string(s)},
                                      {"x", s * 500},
                                      {"width", 390},
                                      {"height", 2400},
                                      {"layout", "vertical"},
                                      {"gap", 16},
                                      {"padding", 24},
                                      {"fill", "#ffffff"},
                                      {"children", Value(std::move(cards))}}));
  }
  return Value::object(
      {{"version", "3.0"},
       {"documentId", "bench123"},
       {"children", Value(std::move(children))},
       {"variables",
        Value::object({{"surface", Value::object({{"type", "color"}, {"value", "#ffffff"}})},
                       {"muted", Value::object({{"type", "color"}, {"value", "#6b7280"}})}})}});
}

int countLayers(const Value& list) {
  int n = 0;
  for (const auto& node : list.asArray()) n += 1 + countLayers(node["children"]);
  return n;
}

double medianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    prepare();
    auto start = std::chrono::steady_clock::now();
    f();
    times.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const Value original = makeDocument(40, 25);
  const int layers = countLayers(original["children"]);
  // --edits N: only the after-edit runs, N of them (for a profiler).
  const bool editsOnly = argc > 2 && std::string(argv[1]) == "--edits";
  const int runs = editsOnly ? std::atoi(argv[2]) : 7;

  // Every run gets a fresh copy of the document, so no record is cached yet.
  Value doc;
  auto freshCopy = [&] { doc = parseJson(toJson(original)).value; };

  double baseline =
      medianMs(editsOnly ? 1 : runs, freshCopy, [&] { (void)normalizeDocument(doc); });

  std::size_t coldIssues = 0;
  double cold = editsOnly ? 0 : medianMs(runs, freshCopy, [&] {
    coldIssues = checks::checkDocument(doc, Libraries{}).size();
  });

  // After a one-layer edit: the gap of one card on one screen changes.
  freshCopy();
  (void)checks::checkDocument(doc, Libraries{});
  int edit = 0;
  std::size_t editedIssues = 0;
  const Array& screens = doc["children"].asArray();
  double afterEdit = medianMs(
      runs,
      [&] {
        const Value& screen = screens[static_cast<std::size_t>(edit * 7) % screens.size()];
        const Value& card = screen["children"][edit % 25];
        doc = updateNode(doc, card["uid"].asString(),
                         Value::object({{"gap", Value(edit % 2 ? 8 : 24)}}));
        ++edit;
      },
      [&] { editedIssues = checks::checkDocument(doc, Libraries{}).size(); });

  std::printf("checks on %d layers (%zu screens, %zu issues)\n", layers, screens.size(),
              coldIssues);
  std::printf("  normalizeDocument (baseline)      %8.2f ms\n", baseline);
  std::printf("  checkDocument, cold               %8.2f ms  (%.1f x baseline)\n", cold,
              cold / baseline);
  std::printf(
      "  checkDocument, one layer edited   %8.2f ms  (%.2f x baseline; goal 10 ms)  "
      "%zu issues\n",
      afterEdit, afterEdit / baseline, editedIssues);
  return 0;
}
