// The history's files: the version log (log.xml, the older log.json) and the
// view state (view.xml, the older view.json), with the times they carry.
#include <glib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "base/js.h"
#include "base/value.h"
#include "document/vexa_file/version_history.h"
#include "document/xml/xml_syntax.h"

namespace vexa::file {

namespace {

// A blob hash is accepted only as exactly 64 characters, each a digit or a lowercase a–f, so
// uppercase hex or a shorter string is rejected.
bool isBlobHash(std::string_view hash) {
  if (hash.size() != 64) return false;
  for (char c : hash)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Reads a whole attribute as a number. It yields nothing when the attribute is absent or empty,
// when anything follows the number (a value of "12px" stops strtod at "p"), or when the value is
// infinite or NaN.
std::optional<double> number(const std::string* text) {
  if (!text || text->empty()) return std::nullopt;
  char* end = nullptr;
  double n = std::strtod(text->c_str(), &end);
  // Comparing end with the string's end rejects partial parses; isfinite keeps "inf" and "nan",
  // which strtod accepts, out of every caller.
  if (end != text->c_str() + text->size() || !std::isfinite(n)) return std::nullopt;
  return n;
}

// Builds an element with only its tag set; callers add attributes and children with set and add.
xml::Element tagged(const char* tag) {
  xml::Element e;
  e.tag = tag;
  return e;
}

// Orders the pairs by path only, compared with js::less, so a version's files come out in one
// order whatever order the File elements were in.
void sortFiles(std::vector<std::pair<std::string, std::string>>& files) {
  std::sort(files.begin(), files.end(),
            [](const auto& a, const auto& b) { return js::less(a.first, b.first); });
}

// A version from its element; none when it lacks what every version has.
std::optional<Version> versionOf(const xml::Element& e) {
  Version v;
  auto n = number(e.attribute("n"));
  // n must be a whole number from 1 up to 2e9, which stays inside int range before the cast. For
  // example, "3.5", "0" and "-2" all drop the version.
  if (!n || *n < 1 || *n != std::floor(*n) || *n > 2e9) return std::nullopt;
  v.n = static_cast<int>(*n);
  const std::string* time = e.attribute("time");
  // A missing time and a time that parseIsoTime rejects are treated alike: the version is dropped,
  // because every version must carry a time.
  auto parsed = time ? parseIsoTime(*time) : std::nullopt;
  if (!parsed) return std::nullopt;
  v.time = *parsed;
  if (const std::string* by = e.attribute("by")) v.by = *by;
  if (const std::string* agent = e.attribute("agent")) v.agent = *agent;
  if (const std::string* message = e.attribute("message")) v.message = *message;
  // Only File children count; any other child element is skipped. A version with no File children
  // at all is still kept, with an empty file list.
  for (const xml::Element& f : e.children) {
    if (f.tag != "File") continue;
    const std::string* path = f.attribute("path");
    const std::string* hash = f.attribute("hash");
    if (!path || !hash || !isBlobHash(*hash)) return std::nullopt;  // half a version is none
    v.files.emplace_back(*path, *hash);
  }
  // Sorting after the loop makes the stored order independent of the document's order.
  sortFiles(v.files);
  return v;
}

// Records a blob's byte count only when the hash is well formed and bytes is a non-negative
// number. A later Size for the same hash overwrites an earlier one.
void addSize(VersionLog& log, const xml::Element& e) {
  const std::string* hash = e.attribute("hash");
  auto bytes = number(e.attribute("bytes"));
  if (hash && isBlobHash(*hash) && bytes && *bytes >= 0) log.sizes[*hash] = *bytes;
}

// Versions in number order, each number once (the later entry wins).
void settle(VersionLog& log) {
  // Keying by n both sorts ascending and removes duplicates, because assignment replaces an
  // earlier entry. For example, versions 3, 1, 3′ come out as 1, 3′.
  std::map<int, Version> byNumber;
  // Moving out of log.versions is safe because the vector is cleared on the next line before it is
  // refilled.
  for (Version& v : log.versions) byNumber[v.n] = std::move(v);
  log.versions.clear();
  for (auto& [n, v] : byNumber) log.versions.push_back(std::move(v));
}

// The elements of a log that does not parse as a whole: every `Version` …
// `</Version>` and `Size` that parses on its own.
VersionLog salvage(std::string_view xml) {
  VersionLog log;
  // Only the opening History tag is parsed, on its own. Text from "<History" up to the first '>'
  // is closed as an empty element, so `<History path="a.vexa">` becomes `<History path="a.vexa"/>`
  // and parses even when the rest of the file is broken.
  if (std::size_t root = xml.find("<History"); root != std::string_view::npos) {
    std::size_t close = xml.find('>', root);
    if (close != std::string_view::npos) {
      std::string tag(xml.substr(root, close - root));
      // A tag that is already self-closing keeps its single "/", so the string is not given a
      // second one.
      if (!tag.ends_with("/")) tag += "/";
      if (auto parsed = xml::parseXml(tag + ">"))
        if (const std::string* path = parsed->attribute("path")) log.path = *path;
    }
  }
  // Each occurrence of "<Version" is tried in turn, so one damaged version loses only itself and
  // not the ones after it.
  for (std::size_t at = xml.find("<Version"); at != std::string_view::npos;
       at = xml.find("<Version", at + 1)) {
    std::size_t end = xml.find("</Version>", at);
    std::size_t next = xml.find("<Version", at + 1);
    // The candidate is skipped when it has no closing tag, or when another "<Version" starts
    // before its "</Version>". In that case the text belongs to an unterminated version, and the
    // later one gets its own turn.
    if (end == std::string_view::npos || (next != std::string_view::npos && next < end)) continue;
    // Adding 10, the length of "</Version>", takes the closing tag into the slice.
    auto parsed = xml::parseXml(xml.substr(at, end + 10 - at));
    if (!parsed) continue;
    if (auto v = versionOf(*parsed)) log.versions.push_back(std::move(*v));
  }
  // A Size element is taken from "<Size" to the next "/>", which assumes it is self-closing, as
  // writeVersionLog writes it.
  for (std::size_t at = xml.find("<Size"); at != std::string_view::npos;
       at = xml.find("<Size", at + 1)) {
    std::size_t end = xml.find("/>", at);
    // Once no "/>" remains, no later Size can be complete either, so the scan stops.
    if (end == std::string_view::npos) break;
    if (auto parsed = xml::parseXml(xml.substr(at, end + 2 - at))) addSize(log, *parsed);
  }
  // Salvaged versions pass through the same ordering and deduplication as a log that parsed whole.
  settle(log);
  return log;
}

}  // namespace

// Formats milliseconds since the Unix epoch as a UTC ISO time with three fractional digits. A
// non-finite input is written as the epoch.
std::string isoTime(double ms) {
  if (!std::isfinite(ms)) ms = 0;
  // Flooring, rather than truncating, keeps millis in 0–999 for negative times. For example, ms =
  // -1 gives seconds = -1 and millis = 999, which writes 1969-12-31T23:59:59.999Z.
  double seconds = std::floor(ms / 1000);
  // Any fraction of a millisecond is dropped by the int cast: 1500.7 gives seconds 1 and millis
  // 500.
  int millis = static_cast<int>(ms - seconds * 1000);
  std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
  return buf;
}

// Parses an ISO 8601 time into milliseconds since the epoch, or nothing when GLib rejects the
// text.
std::optional<double> parseIsoTime(std::string_view text) {
  std::string s(text);
  GTimeZone* utc = g_time_zone_new_utc();
  // The UTC zone is used only for strings that carry no offset of their own; the zone is released
  // right after, since the GLib date time no longer needs it.
  GDateTime* dt = g_date_time_new_from_iso8601(s.c_str(), utc);
  g_time_zone_unref(utc);
  if (!dt) return std::nullopt;
  // Whole seconds and rounded microseconds are added separately. For example, 123600 µs adds 124
  // ms, so an isoTime round trip keeps the millisecond.
  double ms = static_cast<double>(g_date_time_to_unix(dt)) * 1000 +
              std::round(g_date_time_get_microsecond(dt) / 1000.0);
  g_date_time_unref(dt);
  return ms;
}

// Serialises the log as a History element: one Version per entry, in stored order, each with its
// File children, followed by one Size per recorded blob.
std::string writeVersionLog(const VersionLog& log) {
  xml::Element root = tagged("History");
  // Empty strings are left out rather than written as empty attributes. Reading treats a missing
  // attribute as empty, so the round trip is unchanged.
  if (!log.path.empty()) root.set("path", log.path);
  for (const Version& v : log.versions) {
    xml::Element e = tagged("Version");
    e.set("n", std::to_string(v.n));
    e.set("time", isoTime(v.time));
    if (!v.by.empty()) e.set("by", v.by);
    if (!v.agent.empty()) e.set("agent", v.agent);
    if (!v.message.empty()) e.set("message", v.message);
    for (const auto& [path, hash] : v.files) {
      xml::Element f = tagged("File");
      f.set("path", path);
      f.set("hash", hash);
      e.add(std::move(f));
    }
    root.add(std::move(e));
  }
  for (const auto& [hash, bytes] : log.sizes) {
    xml::Element s = tagged("Size");
    s.set("hash", hash);
    s.set("bytes", xml::formatNumber(bytes));
    root.add(std::move(s));
  }
  return xml::writeXml(root);
}

// A document that parses is read strictly. Only text that does not parse as a whole falls back to
// salvage.
VersionLog readVersionLog(std::string_view text) {
  auto parsed = xml::parseXml(text);
  // Salvage gets the raw text, because the parser has already given up on it.
  if (!parsed) return salvage(text);
  VersionLog log;
  // Well-formed XML with another root element yields an empty log rather than being salvaged.
  if (parsed->tag != "History") return log;
  if (const std::string* path = parsed->attribute("path")) log.path = *path;
  // Only direct Version and Size children of History are read; other elements are ignored.
  for (const xml::Element& e : parsed->children) {
    if (e.tag == "Version") {
      if (auto v = versionOf(e)) log.versions.push_back(std::move(*v));
    } else if (e.tag == "Size") {
      addSize(log, e);
    }
  }
  settle(log);
  return log;
}

// Reads the older JSON log. Anything that is not a JSON object yields an empty log, as does a
// versions value that is not an array (although the path and nothing else may still be kept).
VersionLog readVersionLogJson(std::string_view text) {
  VersionLog log;
  JsonParse parsed = parseJson(text);
  if (!parsed.ok() || !parsed.value.isObject()) return log;
  const Value& root = parsed.value;
  if (root["path"].isString()) log.path = root["path"].asString();
  if (!root["versions"].isArray()) return log;
  for (const Value& item : root["versions"].asArray()) {
    // Entries that are not objects, or whose n is not a number, are skipped one at a time. The
    // rest of the array is still read.
    if (!item.isObject() || !item["n"].isNumber()) continue;
    Version v;
    double n = item["n"].asNumber();
    // n must pass the same whole-number, 1-to-2e9 check as in the XML form.
    if (n < 1 || n != std::floor(n) || n > 2e9) continue;
    v.n = static_cast<int>(n);
    // The JSON form allows time either as a number of milliseconds or as an ISO string. An entry
    // with neither is dropped.
    if (item["time"].isNumber()) {
      v.time = item["time"].asNumber();
    } else if (auto t =
                   item["time"].isString() ? parseIsoTime(item["time"].asString()) : std::nullopt) {
      v.time = *t;
    } else {
      continue;
    }
    // by, agent and message are taken through asString whatever their JSON type.
    v.by = item["by"].asString();
    v.agent = item["agent"].asString();
    v.message = item["message"].asString();
    // Unlike the XML form, a version needs a files object here. One missing or invalid hash marks
    // the whole version as not whole, and it is dropped after the loop.
    bool whole = item["files"].isObject();
    if (whole) {
      for (const auto& [path, hash] : item["files"].asObject()) {
        if (!hash.isString() || !isBlobHash(hash.asString())) whole = false;
        v.files.emplace_back(path, hash.asString());
      }
    }
    if (!whole) continue;
    sortFiles(v.files);
    log.versions.push_back(std::move(v));
  }
  // Sizes come from an object mapping hash to byte count, with the same checks addSize applies.
  if (root["sizes"].isObject())
    for (const auto& [hash, bytes] : root["sizes"].asObject())
      if (isBlobHash(hash) && bytes.isNumber() && bytes.asNumber() >= 0)
        log.sizes[hash] = bytes.asNumber();
  settle(log);
  return log;
}

// ---------------------------------------------------------------------------

std::string writeViewState(const ViewState& view) {
  // zoom and both pan values are always written. page is written only when non-empty, and each
  // theme pair becomes a Theme child in list order.
  xml::Element root = tagged("View");
  root.set("zoom", xml::formatNumber(view.zoom));
  root.set("pan-x", xml::formatNumber(view.panX));
  root.set("pan-y", xml::formatNumber(view.panY));
  if (!view.page.empty()) root.set("page", view.page);
  for (const auto& [axis, value] : view.theme) {
    xml::Element t = tagged("Theme");
    t.set("axis", axis);
    t.set("value", value);
    root.add(std::move(t));
  }
  return xml::writeXml(root);
}

// Yields nothing only when the text does not parse or the root is not View. Missing or invalid
// attributes fall back to defaults instead.
std::optional<ViewState> readViewState(std::string_view text) {
  auto parsed = xml::parseXml(text);
  if (!parsed || parsed->tag != "View") return std::nullopt;
  ViewState view;
  auto zoom = number(parsed->attribute("zoom"));
  // A zoom that is missing, unparsable, zero or negative leaves the ViewState's own default zoom
  // in place.
  if (zoom && *zoom > 0) view.zoom = *zoom;
  // Pan values that are missing or unreadable become 0.
  view.panX = number(parsed->attribute("pan-x")).value_or(0);
  view.panY = number(parsed->attribute("pan-y")).value_or(0);
  if (const std::string* page = parsed->attribute("page")) view.page = *page;
  // A Theme child needs both axis and value; children with other tags are skipped. Order is kept,
  // and duplicates are not merged.
  for (const xml::Element& t : parsed->children) {
    const std::string* axis = t.attribute("axis");
    const std::string* value = t.attribute("value");
    if (t.tag == "Theme" && axis && value) view.theme.emplace_back(*axis, *value);
  }
  return view;
}

// Reads the older JSON view state; only a JSON object yields a state.
std::optional<ViewState> readViewStateJson(std::string_view text) {
  JsonParse parsed = parseJson(text);
  if (!parsed.ok() || !parsed.value.isObject()) return std::nullopt;
  const Value& root = parsed.value;
  ViewState view;
  // The same zoom rule as the XML reader applies: only a positive number replaces the default.
  if (root["zoom"].isNumber() && root["zoom"].asNumber() > 0) view.zoom = root["zoom"].asNumber();
  // Pan is read from a nested {"pan":{"x","y"}} object when one is present, otherwise from flat
  // panX and panY. Absent or non-numeric values become 0.
  const Value& pan = root["pan"];
  view.panX = pan.isObject() ? pan["x"].asNumber(0) : root["panX"].asNumber(0);
  view.panY = pan.isObject() ? pan["y"].asNumber(0) : root["panY"].asNumber(0);
  view.page = root["page"].asString();
  if (root["theme"].isObject())
    for (const auto& [axis, value] : root["theme"].asObject())
      if (value.isString()) view.theme.emplace_back(axis, value.asString());
  return view;
}

}  // namespace vexa::file
