// What a page does beyond its look: scroll effects, snapping, fitting wide
// blocks, video elements and seeking, and the attributes the screen
// transitions read. The scripts that act on these attributes are in
// scripts.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "editor/codegen/writer.h"

namespace vexa::codegen::detail {

namespace {

double number(const Value& v, double fallback = 0) {
  // Only a finite number is taken; anything else gives the fallback.
  return v.isNumber() && std::isfinite(v.asNumber()) ? v.asNumber() : fallback;
}

std::string attr(const std::string& name, const std::string& value) {
  // The leading space lets callers append attributes back to back; the value is HTML-escaped
  // inside double quotes.
  return " " + name + "=\"" + escapeHtml(value) + "\"";
}

// The top video paint of a record, none when it has no enabled one.
const Value* videoPaint(const Value& source) {
  const Value& fill = source["fill"];
  const Value* found = nullptr;
  // Each qualifying paint overwrites found, so the last enabled video paint in the array is
  // returned. A paint counts only with a string url, and only a boolean false disables it.
  auto consider = [&](const Value& p) {
    if (p.isObject() && p["type"].asString() == "video" && p["url"].isString() &&
        !(p["enabled"].isBool() && !p["enabled"].asBool()))
      found = &p;
  };
  if (fill.isArray())
    for (const Value& p : fill.asArray()) consider(p);
  else
    consider(fill);
  return found;
}

// A view-transition name: characters outside letters, digits, "_" and "-" as "-".
std::string transitionName(const std::string& uid) {
  // "a:b 1" becomes "vexa-a-b-1".
  std::string out = "vexa-";
  for (char c : uid)
    out += std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' ? c : '-';
  return out;
}

// (x, y) of a transition's direction: where the new screen comes from.
std::pair<int, int> transitionVector(const std::string& type, const std::string& direction) {
  // Only sliding transitions carry a direction; any other type gives (0, 0).
  if (type != "push" && type != "move-in" && type != "move-out" && type != "slide-in" &&
      type != "slide-out")
    return {0, 0};
  if (direction == "right") return {-1, 0};
  if (direction == "up") return {0, 1};
  if (direction == "down") return {0, -1};
  // Any direction other than right, up or down, including empty, gives (1, 0).
  return {1, 0};
}

// Where a video named by the document is read from, in the form the canvas's
// pictures use: asset names from the file's store, web and data URLs as they
// are, other names relative to the document's folder.
std::string mediaFetchKey(const std::string& url, const std::string& documentPath) {
  for (const char* scheme : {"http://", "https://", "data:", "blob:", "file://", "vexafile://"})
    if (url.rfind(scheme, 0) == 0) return url;
  // An empty URL stays empty; "assets/a.png" becomes "asset:assets/a.png".
  if (url.empty() || url.rfind("assets/", 0) == 0) return url.empty() ? url : "asset:" + url;
  // Without a document path, a relative name cannot be resolved and is returned as is.
  if (documentPath.empty()) return url;
  std::string relative = url;
  // Backslashes become slashes first. A leading slash keeps the path absolute; otherwise it joins
  // the document's folder.
  std::replace(relative.begin(), relative.end(), '\\', '/');
  std::filesystem::path path =
      relative.front() == '/'
          ? std::filesystem::path(relative)
          : std::filesystem::path(documentPath).parent_path() / std::filesystem::path(relative);
  std::string out = "vexafile://localhost";
  for (unsigned char c : path.lexically_normal().string()) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace

// Smart transitions pair layers of the linked screens; each group of paired
// layers shares one view-transition name, after the first layer met.
void Writer::noteSmartMatches(const std::vector<Value>& screens) {
  // Union-find over layer uids. find creates a singleton on first sight and compresses the path on
  // the way back.
  std::map<std::string, const Value*> byUid;
  for (const Value& s : screens) byUid[s["uid"].asString()] = &s;
  std::map<std::string, std::string> parent;
  std::function<std::string(const std::string&)> find = [&](const std::string& uid) {
    auto it = parent.find(uid);
    if (it == parent.end()) {
      parent[uid] = uid;
      return uid;
    }
    if (it->second == uid) return uid;
    std::string top = find(it->second);
    parent[uid] = top;
    return top;
  };
  // order records each uid the first time join sees it, so names are assigned in first-met order.
  std::vector<std::string> order;
  auto join = [&](const std::string& a, const std::string& b) {
    for (const std::string& u : {a, b})
      if (!parent.count(u)) order.push_back(u);
    std::string ra = find(a), rb = find(b);
    // The second root is hung under the first, so a group's name comes from the root of the
    // earliest pair that formed it.
    if (ra != rb) parent[rb] = ra;
  };
  std::function<void(const Value&, const Value&)> walk = [&](const Value& screen,
                                                             const Value& record) {
    const Value links = normalizeLinks(record["metadata"]["prototype"]);
    for (const Value& link : links.asArray()) {
      if (link["action"].asString() != "navigate" ||
          link["transition"]["type"].asString() != "smart")
        continue;
      auto other = byUid.find(link["target"].asString());
      // Links to screens outside this export, or back to the same screen, pair nothing.
      if (other == byUid.end() || other->second == &screen) continue;
      for (const auto& [a, b] : matchLayers(screen, *other->second)) join(a, b);
    }
    // The walk recurses through every descendant but keeps the screen it began at as the link's
    // source.
    for (const Value& kid : record["children"].asArray()) walk(screen, kid);
  };
  for (const Value& s : screens) walk(s, s);
  // Only uids that were paired get a name, and every uid of one group maps to the same name.
  for (const std::string& uid : order) smartNames_[uid] = transitionName(find(uid));
}

std::string Writer::transitionAttributes(const Value& link) {
  Value clean = normalizeLinks(Value::object({{"links", Value::array({link})}}));
  // If normalizeLinks drops the link, or it has no transition object, no attributes are written.
  if (clean.asArray().empty()) return {};
  const Value& t = clean[0]["transition"];
  if (!t.isObject()) return {};
  std::string type = t["type"].asString();
  auto [x, y] = transitionVector(type, t["direction"].asString());
  std::string easing =
      t["easing"].isString() ? t["easing"].asString() : std::string(kDefaultEasing);
  // A non-CSS easing is converted to a curve, with bounce defaulting to 0.3.
  if (!isCssEasing(easing)) easing = easingCurve(easing, number(t["bounce"], 0.3));
  // This flag marks that at least one transition attribute was written.
  transitionsUsed_ = true;
  // Duration defaults to 300 and is clamped at 0, so -50 becomes "0ms".
  return attr("data-transition", type) + attr("data-transition-x", std::to_string(x)) +
         attr("data-transition-y", std::to_string(y)) +
         attr("data-transition-duration", num(std::max(0.0, number(t["duration"], 300))) + "ms") +
         attr("data-transition-easing", easing);
}

void Writer::behaviour(const Value& n, const Value& source, const Parent& parent, Decls& d,
                       std::string& attrs) {
  const Value proto = normalizePrototype(source["metadata"]["prototype"]);

  // A wide free-layout block inside a stack zooms to fit its parent.
  if (options_.responsive && n["kind"].asString() == "frame" && n["layout"].asString() == "none" &&
      n["w"]["t"].asString() == "fixed" && (parent.layout == "row" || parent.layout == "column")) {
    attrs += attr("data-fit", num(number(n["w"]["v"])));
    // Sticky blocks also record a height, taken from the laid-out box when there is one, else from
    // h.v.
    if (proto["sticky"].asBool()) {
      std::optional<geometry::Rect> box = boxOf(n);
      attrs += attr("data-fit-h", num(box ? box->height : number(n["h"]["v"])));
    }
    scriptsNeeded_.insert("fit");
  }

  const Value& fx = proto["scrollEffect"];
  if (fx.isObject()) {
    const Value& own = n["transform3d"];
    // rotateX, rotateY and translateZ become differences from the layer's own transform3d. For
    // example, an effect rotateX of 30 on a layer at 10 gives 20, and a missing key gives 0.
    auto delta = [&](const char* key) {
      return fx[key].isNumber() ? fx[key].asNumber() - number(own[key]) : 0.0;
    };
    // Deltas on top of the layer's own look: the script adds them to it.
    Value record = Value::object({
        {"start", number(fx["start"])},
        {"distance", number(fx["distance"], 200)},
        {"x", number(fx["x"])},
        {"y", number(fx["y"])},
        {"z", delta("translateZ")},
        {"scale", number(fx["scale"], 1)},
        {"opacity", number(fx["opacity"])},
        {"baseOpacity", number(n["opacity"], 1)},
        {"turns",
         Value::object(
             {{"x", delta("rotateX")}, {"y", delta("rotateY")}, {"z", number(fx["rotate"])}})},
    });
    attrs += attr("data-scroll-fx", toJson(record));
    scriptsNeeded_.insert("scrollfx");
  }
  // snap must be a boolean true; the bare attribute is enough for the snap script.
  if (proto["snap"].asBool()) {
    attrs += " data-snap";
    scriptsNeeded_.insert("snap");
  }

  const Value links = normalizeLinks(source["metadata"]["prototype"]);
  // Only the first click link with a seek-video action is used, and the element gets a pointer
  // cursor.
  for (const Value& link : links.asArray()) {
    if (link["trigger"].asString() != "click" || link["action"].asString() != "seek-video")
      continue;
    attrs += attr("data-seek", link["target"].asString()) +
             attr("data-seek-time", num(number(link["time"])));
    d.push_back({"cursor", "pointer"});
    scriptsNeeded_.insert("video");
    break;
  }

  // A clock attribute is written only when normalised motion exists and names a non-empty clock.
  if (auto m = normalizeMotion(source["metadata"]["motion"], variables_); m && !m->clock.empty()) {
    attrs += attr("data-clock", m->clock);
    scriptsNeeded_.insert("video");
  }

  // Only uids named by noteSmartMatches get data-vt-name, so that call must run before this one
  // for smart transitions to pair.
  auto smart = smartNames_.find(source["uid"].asString());
  if (smart != smartNames_.end()) attrs += attr("data-vt-name", smart->second);
}

std::string Writer::videoElement(const Value& n, const Value& source, int depth, Decls& d) {
  (void)n;
  const Value* paint = videoPaint(source);
  if (!paint) return {};
  std::string url = (*paint)["url"].asString();
  std::string href = imageHref(url);
  bool known = false;
  // Images are deduplicated by the document's URL, so the fetch key is computed only once per URL.
  for (const ImageEntry& e : images_) known = known || e.url == url;
  if (!known) images_.push_back({url, mediaFetchKey(url, context_.documentPath), href});

  std::string mode = (*paint)["mode"].asString();
  // contain or fit gives contain, fill or stretch gives fill, and any other mode gives cover.
  std::string fit = mode == "contain" || mode == "fit"    ? "contain"
                    : mode == "fill" || mode == "stretch" ? "fill"
                                                          : "cover";
  // Behind the content: the host becomes a stacking context and the video
  // sits below its children.
  auto has = [&](std::string_view prop) {
    return std::any_of(d.begin(), d.end(), [&](const Decl& x) { return x.prop == prop; });
  };
  // The host's own position and isolation declarations are kept if already present.
  if (!has("position")) d.push_back({"position", "relative"});
  if (!has("isolation")) d.push_back({"isolation", "isolate"});
  std::string a = " src=\"" + escapeHtml(href) + "\"";
  a += " style=\"position: absolute; inset: 0; width: 100%; height: 100%; object-fit: " + fit +
       "; z-index: -1; pointer-events: none\"";
  a += attr("data-layer", source["uid"].asString());
  // A "settled" start leaves playback to the video script instead of autoplay.
  bool settled = (*paint)["start"].asString() == "settled";
  a += settled ? " data-start=\"settled\"" : " autoplay";
  // The video is muted unless sound is a boolean true, and loops unless loop is a boolean false.
  if (!((*paint)["sound"].isBool() && (*paint)["sound"].asBool())) a += " muted";
  if (!((*paint)["loop"].isBool() && !(*paint)["loop"].asBool())) a += " loop";
  a += " playsinline";
  if (settled) scriptsNeeded_.insert("video");
  // The element is indented two spaces per depth to match the surrounding markup.
  return std::string(static_cast<std::size_t>(depth) * 2, ' ') + "<video" + a + "></video>";
}

}  // namespace vexa::codegen::detail
