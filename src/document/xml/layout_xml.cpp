// cache/layout.xml, and the older cache/layout.json it replaces.
#include "document/xml/convert_internal.h"
#include "document/xml/design_xml.h"

namespace vexa::xml {

using namespace detail;

// Coordinates and sizes pass through roundTo(…, 4) before formatting, so the text does not carry
// full double precision.
std::string writeLayoutXml(const LayoutCache& cache) {
  Element root;
  root.tag = "Layout";
  root.set("engine", cache.engine);
  root.set("fonts", cache.fonts);
  for (const auto& screen : cache.screens) {
    Element s;
    s.tag = "Screen";
    s.set("uid", screen.uid);
    s.set("hash", screen.hash);
    for (const auto& box : screen.boxes) {
      Element b;
      b.tag = "Box";
      b.set("uid", box.uid);
      b.set("x", formatNumber(roundTo(box.x, 4)));
      b.set("y", formatNumber(roundTo(box.y, 4)));
      b.set("w", formatNumber(roundTo(box.width, 4)));
      b.set("h", formatNumber(roundTo(box.height, 4)));
      s.add(std::move(b));
    }
    root.add(std::move(s));
  }
  return writeXml(root);
}

std::optional<LayoutCache> readLayoutXml(std::string_view text) {
  auto parsed = parseXml(text);
  // Text that does not parse, or whose root is not Layout, gives no cache. Missing attributes read
  // as empty strings or 0, and elements other than Screen and Box are skipped.
  if (!parsed || parsed->tag != "Layout") return std::nullopt;
  LayoutCache cache;
  if (const std::string* e = parsed->attribute("engine")) cache.engine = *e;
  if (const std::string* f = parsed->attribute("fonts")) cache.fonts = *f;
  for (const auto& s : parsed->children) {
    if (s.isText() || s.tag != "Screen") continue;
    LayoutScreen screen;
    if (const std::string* v = s.attribute("uid")) screen.uid = *v;
    if (const std::string* v = s.attribute("hash")) screen.hash = *v;
    for (const auto& b : s.children) {
      if (b.isText() || b.tag != "Box") continue;
      LayoutBox box;
      if (const std::string* v = b.attribute("uid")) box.uid = *v;
      auto num = [&](const char* a) {
        const std::string* v = b.attribute(a);
        // A coordinate that is absent or not a number reads as 0 and does not reject the file.
        return v ? parseNumber(*v).value_or(0) : 0.0;
      };
      box.x = num("x");
      box.y = num("y");
      box.width = num("w");
      box.height = num("h");
      screen.boxes.push_back(std::move(box));
    }
    cache.screens.push_back(std::move(screen));
  }
  return cache;
}

std::optional<LayoutCache> readLayoutJson(std::string_view text) {
  JsonParse json = parseJson(text);
  if (!json.ok() || !json.value.isObject()) return std::nullopt;
  const Value& v = json.value;
  LayoutCache cache;
  cache.engine = v["engine"].asString();
  cache.fonts = v["fonts"].asString();
  // Screens keyed by uid: {hash, boxes: {uid: [x, y, w, h]}} or a list of boxes.
  for (const auto& [uid, screen] : v["screens"].asObject()) {
    LayoutScreen s;
    s.uid = uid;
    s.hash = screen["hash"].asString();
    auto addBox = [&](const std::string& boxUid, const Value& b) {
      if (!b.isArray() || b.size() < 4) return;
      s.boxes.push_back(
          {boxUid, b[0].asNumber(), b[1].asNumber(), b[2].asNumber(), b[3].asNumber()});
    };
    const Value& boxes = screen["boxes"];
    if (boxes.isObject())
      for (const auto& [boxUid, b] : boxes.asObject()) addBox(boxUid, b);
    else
      for (const auto& b : boxes.asArray()) addBox(b["uid"].asString(), b["box"]);
    cache.screens.push_back(std::move(s));
  }
  return cache;
}

}  // namespace vexa::xml
