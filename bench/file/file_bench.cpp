// Open and save of a generated 5,000-layer document, and the save after a
// one-layer edit. The baseline, measured in the same run, is writing the same
// document as JSON text: one plain pass over every layer.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/value.h"
#include "document/document.h"
#include "document/vexa_file/vexa_file.h"

namespace {

using namespace vexa;

// Writes n as 11 base-32 digits, most significant first, after a fixed prefix. For example, n = 33
// gives the digits 00000000011, because 33 % 32 = 1 and then 33 / 32 = 1.
std::string uid(int n) {
  static const char* alphabet = "0123456789abcdefghjkmnpqrstvwxyz";
  std::string s = "bench";
  std::string digits;
  for (int i = 0; i < 11; ++i) {
    digits.insert(digits.begin(), alphabet[n % 32]);
    n /= 32;
  }
  return "bnch0" + digits;
}

// 50 screens of 100 layers: rows of cards with a title, a body text and a rectangle.
Value makeDocument(int screens, int layersPerScreen) {
  Array children;
  int next = 0;
  for (int s = 0; s < screens; ++s) {
    Array layers;
    // Each pass adds a card frame and its 3 children. With 126 layers per screen, `i` runs 0, 4,
    // …, 120, giving 31 cards or 124 layers. With the screen itself that makes 125 layers, and 40
    // screens make 5,000.
    for (int i = 0; i + 4 <= layersPerScreen - 1; i += 4) {
      Array card;
      card.push_back(Value::object({{"uid", uid(next++)},
                                    {"type", "text"},
                                    {"name", "Title " + std::to_string(i)},
                                    {"content", "Card title"},
                                    {"fontSize", 16},
                                    {"fontWeight", "600"}}));
      card.push_back(Value::object({{"uid", uid(next++)},
                                    {"type", "text"},
                                    {"name", "Body"},
                                    {"content", "Some longer body text for this card."},
                                    {"fill", "$muted"}}));
      card.push_back(Value::object({{"uid", uid(next++)},
                                    {"type", "rectangle"},
                                    {"name", "Image"},
                                    {"width", "fill"},
                                    {"height", 120},
                                    {"cornerRadius", 8},
                                    {"fill", "#e0e0e0"}}));
      // The gap refers to the number variable `sp2`, so saving also has a number variable to
      // carry.
      layers.push_back(Value::object({{"uid", uid(next++)},
                                      {"type", "frame"},
                                      {"name", "Card"},
                                      {"layout", "vertical"},
                                      {"gap", "$sp2"},
                                      {"padding", 12},
                                      {"fill", "$surface"},
                                      {"children", Value(std::move(card))}}));
    }
    children.push_back(Value::object({{"uid", uid(next++)},
                                      {"type", "frame"},
                                      {"name", "Screen " + std::to_string(s)},
                                      {"width", 390},
                                      {"height", 2400},
                                      {"layout", "vertical"},
                                      {"gap", 16},
                                      {"children", Value(std::move(layers))}}));
  }
  Value doc = Value::object(
      {{"version", "3.0"},
       {"documentId", "bench123"},
       {"children", Value(std::move(children))},
       {"variables",
        Value::object({{"surface", Value::object({{"type", "color"}, {"value", "#ffffff"}})},
                       {"muted", Value::object({{"type", "color"}, {"value", "#666666"}})},
                       {"sp2", Value::object({{"type", "number"}, {"value", 8}})}})}});
  // Ids are assigned here, before any timing, so every save and open below works on the same
  // finished document.
  return assignIds(doc);
}

// Counts each node plus everything beneath it, recursing through `children`.
int countLayers(const Value& list) {
  int n = 0;
  for (const auto& node : list.asArray()) n += 1 + countLayers(node["children"]);
  return n;
}

// There is no warm-up call, so the first save or open in each group includes its first-use costs.
// With 5 runs the median is the third-fastest time.
double medianMs(int runs, const std::function<void()>& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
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

int main() {
  const Value doc = makeDocument(40, 126);
  const int layers = countLayers(doc["children"]);
  const std::string path = "/tmp/bench-file.vexa";
  const int runs = 5;

  std::size_t jsonBytes = 0;
  double baseline = medianMs(runs, [&] { jsonBytes = toJson(doc).size(); });

  std::string bytes;
  // Each run uses a fresh VexaFiles, so nothing is cached from earlier saves. The result is
  // dereferenced without a check, and `bytes` from the last run feeds the open test below.
  double coldSave = medianMs(runs, [&] {
    file::VexaFiles files;
    bytes = files.saveDocument(doc, Libraries{}, path, file::SaveReason::Save)->bytes;
  });

  // This untimed save fills the session's caches, so the timed runs that follow see an unchanged
  // document.
  file::VexaFiles session;
  (void)session.saveDocument(doc, Libraries{}, path, file::SaveReason::Save);
  double warmSave = medianMs(
      runs, [&] { (void)session.saveDocument(doc, Libraries{}, path, file::SaveReason::Save); });
  // The stats describe only the last warm save, not all five.
  file::VexaFiles::Stats unchanged = session.lastSave();

  // One layer edited: a new document value sharing everything else.
  int edit = 0;
  // Rebuilds only the path from the root to screen 7, card 3. `with` and `withAt` give new values,
  // and every other layer is the same value as in `doc`. The padding is 13, 14, … on successive
  // runs, so each save sees a real change from the one before.
  double editSave = medianMs(runs, [&] {
    Value screens = doc["children"];
    Value screen = screens[7];
    Value card = screen["children"][3];
    Value edited = card.with("padding", 12 + (++edit));
    Value newDoc =
        doc.with("children",
                 screens.withAt(7, screen.with("children", screen["children"].withAt(3, edited))));
    (void)session.saveDocument(newDoc, Libraries{}, path, file::SaveReason::Save);
  });
  file::VexaFiles::Stats afterEdit = session.lastSave();

  // Each run opens with a new reader from the bytes of the cold save. A failure is reported, but
  // its time still counts toward the median.
  double open = medianMs(runs, [&] {
    file::VexaFiles reader;
    auto opened = reader.openDocument(path, bytes);
    if (!opened) std::fprintf(stderr, "open failed: %s\n", opened.error().c_str());
  });

  std::printf("document: %d layers, %zu bytes as .vexa, %zu bytes as JSON\n", layers, bytes.size(),
              jsonBytes);
  std::printf("baseline  JSON text of the document   %8.2f ms\n", baseline);
  std::printf("open      .vexa bytes to document     %8.2f ms  (%.1fx baseline)\n", open,
              open / baseline);
  std::printf("save      cold (new session)          %8.2f ms  (%.1fx baseline)\n", coldSave,
              coldSave / baseline);
  std::printf(
      "save      unchanged (warm caches)     %8.2f ms  (%.2fx baseline; %zu parts converted, %zu "
      "entries deflated)\n",
      warmSave, warmSave / baseline, unchanged.partsConverted, unchanged.entriesCompressed);
  std::printf(
      "save      after a one-layer edit      %8.2f ms  (%.2fx baseline; %zu parts converted, %zu "
      "entries deflated)\n",
      editSave, editSave / baseline, afterEdit.partsConverted, afterEdit.entriesCompressed);
  return 0;
}
