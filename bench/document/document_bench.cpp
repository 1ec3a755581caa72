// Figures for the document model on a generated 10,000-layer document:
//   - one deep updateNode, against a full deep copy of the document (baseline);
//   - the memory 100 successive single-layer edits add when all 100 documents
//     are kept, counted by walking identities, against one document's memory;
//   - normalizeDocument plus id assignment over the whole document, against
//     writing the document as JSON text (a full walk of the same tree).
// Run build/bench/document/bench_document; it exits 1 when the 100 kept
// documents add 10 % or more of one document's memory.
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "document/document.h"

namespace vexa {
namespace {

using Clock = std::chrono::steady_clock;

// Screens of nested frames: each screen holds 5 sections of 4 cards, each card
// a small tree of rows of text and an icon over a backdrop, 526 layers a
// screen; 19 screens and 6 loose shapes make 10,000 layers.
Value generateDocument(std::size_t screens, std::string* deepestUid) {
  std::mt19937 random(42);
  std::size_t counter = 0;
  auto node = [&](const char* type, std::string name) {
    ++counter;
    return Object{
        {"uid", Value(newUid())}, {"type", Value(type)}, {"name", Value(std::move(name))}};
  };
  Array children;
  for (std::size_t s = 0; s < screens; ++s) {
    Object screen = node("frame", "Screen " + std::to_string(s));
    screen.set("width", Value(1440));
    screen.set("layout", Value("vertical"));
    screen.set("fill", Value("#ffffff"));
    Array sections;
    for (int section = 0; section < 5; ++section) {
      Object sectionNode = node("frame", "Section " + std::to_string(section));
      sectionNode.set("gap", Value(24));
      Array cards;
      for (int card = 0; card < 4; ++card) {
        Object cardNode = node("frame", "Card");
        cardNode.set("padding", Value(16));
        cardNode.set("cornerRadius", Value(8));
        Array parts;
        for (int row = 0; row < 4; ++row) {
          Object rowNode = node("frame", "Row");
          Array leaves;
          for (int leaf = 0; leaf < 4; ++leaf) {
            Object text = node("text", "Label " + std::to_string(leaf));
            text.set("content", Value("Some text " + std::to_string(random() % 1000)));
            text.set("fontSize", Value(14));
            leaves.push_back(Value(std::move(text)));
          }
          Object icon = node("icon", "Icon");
          icon.set("icon", Value("star"));
          leaves.push_back(Value(std::move(icon)));
          rowNode.set("children", Value(std::move(leaves)));
          parts.push_back(Value(std::move(rowNode)));
        }
        Object shape = node("rectangle", "Backdrop");
        shape.set("fill", Value("#f4f4f5"));
        parts.push_back(Value(std::move(shape)));
        if (deepestUid && s == screens - 1 && section == 4 && card == 3)
          *deepestUid = parts[3]["children"][4]["uid"].asString();
        cardNode.set("children", Value(std::move(parts)));
        cards.push_back(Value(std::move(cardNode)));
      }
      sectionNode.set("children", Value(std::move(cards)));
      sections.push_back(Value(std::move(sectionNode)));
    }
    screen.set("children", Value(std::move(sections)));
    children.push_back(Value(std::move(screen)));
  }
  // Loose shapes on the canvas make up the round number.
  while (counter < 10000) {
    Object loose = node("rectangle", "Loose " + std::to_string(counter));
    loose.set("x", Value(static_cast<double>(counter)));
    children.push_back(Value(std::move(loose)));
  }
  Value doc = newDocument().with("children", Value(std::move(children)));
  std::printf("generated document: %zu layers (%zu screens and loose shapes)\n", counter, screens);
  return doc.with("documentId", Value(newDocumentId()));
}

// What a value's own storage costs: the object or array record with its
// control block, member vectors, and heap-held strings (keys included).
std::size_t ownBytes(const Value& v) {
  constexpr std::size_t kControlBlock = 16;
  auto stringBytes = [](const std::string& s) {
    return s.capacity() > 15 ? s.capacity() + 1 : 0;  // beyond the small-string buffer
  };
  switch (v.kind()) {
    case Value::Kind::String:
      return kControlBlock + sizeof(std::string) + stringBytes(v.asString());
    case Value::Kind::Array:
      return kControlBlock + sizeof(Array) + v.asArray().capacity() * sizeof(Value);
    case Value::Kind::Object: {
      const Object& o = v.asObject();
      std::size_t bytes =
          kControlBlock + sizeof(Object) + o.members().capacity() * sizeof(Object::Member);
      for (const auto& [key, member] : o) {
        (void)member;
        bytes += stringBytes(key);
      }
      return bytes;
    }
    default:
      return 0;
  }
}

// Bytes of every shared record reachable from `v` not yet in `seen`.
std::size_t newBytes(const Value& v, std::unordered_set<const void*>& seen) {
  const void* id = v.identity();
  if (!id || !seen.insert(id).second) return 0;
  std::size_t bytes = ownBytes(v);
  if (v.isArray())
    for (const Value& item : v.asArray()) bytes += newBytes(item, seen);
  if (v.isObject())
    for (const auto& [key, member] : v.asObject()) {
      (void)key;
      bytes += newBytes(member, seen);
    }
  return bytes;
}

// The baseline for an edit: the document copied record by record.
Value deepCopy(const Value& v) {
  if (v.isArray()) {
    Array out;
    out.reserve(v.size());
    for (const Value& item : v.asArray()) out.push_back(deepCopy(item));
    return Value(std::move(out));
  }
  if (v.isObject()) {
    Object out;
    out.reserve(v.size());
    for (const auto& [key, member] : v.asObject()) out.set(key, deepCopy(member));
    return Value(std::move(out));
  }
  if (v.isString()) return Value(v.asString());
  return v;
}

template <class F>
double microsecondsPer(int runs, F f) {
  auto start = Clock::now();
  for (int i = 0; i < runs; ++i) f(i);
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count() / runs;
}

int run() {
  std::string deepest;
  Value doc = generateDocument(19, &deepest);
  std::vector<std::string> uids;
  for (const Value& screen : doc["children"].asArray()) {
    std::vector<Value> stack{screen};
    while (!stack.empty()) {
      Value n = stack.back();
      stack.pop_back();
      uids.push_back(n["uid"].asString());
      for (const Value& c : n["children"].asArray()) stack.push_back(c);
    }
  }

  // 1. One deep edit against copying the whole document.
  volatile std::size_t sink = 0;
  double copyUs = microsecondsPer(20, [&](int) { sink = sink + deepCopy(doc).size(); });
  double updateUs = microsecondsPer(2000, [&](int i) {
    Value edited = updateNode(doc, deepest, Value::object({{"x", i}}));
    sink = sink + edited.size();
  });
  double findUs =
      microsecondsPer(2000, [&](int) { sink = sink + findNode(doc["children"], deepest)->index; });
  std::printf("findNode, deepest layer:   %9.2f us\n", findUs);
  std::printf("deep updateNode:           %9.2f us   (full deep copy %9.2f us, ratio %.4f)\n",
              updateUs, copyUs, updateUs / copyUs);

  // 2. The memory 100 kept single-layer edits add.
  std::unordered_set<const void*> seen;
  std::size_t oneDocument = newBytes(doc, seen);
  std::mt19937 random(7);
  std::vector<Value> kept{doc};
  for (int i = 0; i < 100; ++i) {
    const std::string& uid = uids[random() % uids.size()];
    kept.push_back(
        updateNode(kept.back(), uid, Value::object({{"name", "Edited " + std::to_string(i)}})));
  }
  std::size_t added = 0;
  for (std::size_t i = 1; i < kept.size(); ++i) added += newBytes(kept[i], seen);
  double share = 100.0 * static_cast<double>(added) / static_cast<double>(oneDocument);
  std::printf("one document:              %9zu bytes\n", oneDocument);
  std::printf("100 kept edits add:        %9zu bytes (%.2f %% of one document; limit 10 %%)\n",
              added, share);

  // 3. Normalisation and id assignment over everything, against writing JSON.
  double jsonUs = microsecondsPer(5, [&](int) { sink = sink + toJson(doc).size(); });
  double normalizeUs =
      microsecondsPer(5, [&](int) { sink = sink + normalizeDocument(doc).size(); });
  double idsUs = microsecondsPer(5, [&](int) {
    IdMemory memory;  // a fresh memory: every id is chosen, as on first open
    sink = sink + assignIds(doc, memory).size();
  });
  Value withIds = assignIds(doc, processIdMemory());
  double idsAgainUs =
      microsecondsPer(5, [&](int) { sink = sink + assignIds(withIds, processIdMemory()).size(); });
  std::printf("normalizeDocument:         %9.0f us   (toJson %9.0f us, ratio %.2f)\n", normalizeUs,
              jsonUs, normalizeUs / jsonUs);
  std::printf("assignIds, first time:     %9.0f us   (ratio to toJson %.2f)\n", idsUs,
              idsUs / jsonUs);
  std::printf("assignIds, ids in place:   %9.0f us   (ratio to toJson %.2f)\n", idsAgainUs,
              idsAgainUs / jsonUs);
  std::printf("normalize + assignIds:     %9.0f us\n", normalizeUs + idsUs);
  (void)sink;
  return share < 10 ? 0 : 1;
}

}  // namespace
}  // namespace vexa

int main() {
  return vexa::run();
}
