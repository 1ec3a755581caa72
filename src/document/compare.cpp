#include "document/compare.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "document/document.h"
#include "document/schema.h"

namespace vexa {

namespace {

std::string stepInto(const std::string& path, const std::string& step) {
  return path.empty() ? step : path + "/" + step;
}

// A list item that is a layer is named by its kind and uid, so a failure can be
// found in the document without counting.
std::string itemStep(const std::string& key, std::size_t index, const Value& item) {
  std::string step = key + "[" + std::to_string(index) + "]";
  if (item.isObject() && item["type"].isString() && item["uid"].isString())
    step += " " + item["type"].asString() + " " + item["uid"].asString();
  return step;
}

// A turned layer's position is written rounded to four decimals (its corner is
// moved to where the file's turn about the centre puts it): it matches within
// a thousandth, an absent one counting as 0.
bool turned(const Value& node) {
  return node.isObject() && node["rotation"].isNumber() && node["rotation"].asNumber() != 0;
}
bool closePositions(const Value& a, const Value& b) {
  double x = a.isUndefined() ? 0 : a.asNumber(), y = b.isUndefined() ? 0 : b.asNumber();
  bool numbers = (a.isNumber() || a.isUndefined()) && (b.isNumber() || b.isUndefined());
  return numbers && std::fabs(x - y) <= 1e-3;
}

std::optional<ModelDifference> differ(const std::string& path, const std::string& key,
                                      const Value& expected, const Value& actual,
                                      const Value& parent = Value()) {
  std::string here = stepInto(path, key);
  if ((key == "x" || key == "y") && turned(parent) && closePositions(expected, actual))
    return std::nullopt;
  if (expected.kind() != actual.kind()) return ModelDifference{here, expected, actual};
  if (expected.isObject()) {
    std::vector<std::string> keys;
    for (const auto& [k, v] : expected.asObject()) keys.push_back(k);
    for (const auto& [k, v] : actual.asObject())
      if (!expected.has(k)) keys.push_back(k);
    std::sort(keys.begin(), keys.end());
    for (const std::string& k : keys)
      if (auto d = differ(here, k, expected[k], actual[k], expected)) return d;
    return std::nullopt;
  }
  if (expected.isArray()) {
    if (expected.size() != actual.size()) return ModelDifference{here, expected, actual};
    for (std::size_t i = 0; i < expected.size(); ++i) {
      const Value& e = expected[i];
      if (e == actual[i]) continue;
      // The item's step stands in place of the list's: "children[2] rectangle r1".
      if (auto d = differ(path, itemStep(key, i, e), e, actual[i])) return d;
    }
    return std::nullopt;
  }
  if (expected == actual) return std::nullopt;
  return ModelDifference{here, expected, actual};
}

std::string shown(const Value& v) {
  return v.isUndefined() ? std::string("(absent)") : toJson(v);
}

bool allEqual(const Value& list) {
  for (std::size_t i = 1; i < list.size(); ++i)
    if (list[i] != list[0]) return false;
  return true;
}

// A colour paint that says nothing but its colour is that colour; an image's
// adjustments of 0 change nothing.
Value foldedPaint(const Value& paint) {
  if (paint.isObject() && paint.size() == 2 && paint["type"].asString() == "color" &&
      paint["color"].isString())
    return paint["color"];
  if (paint["type"].asString() == "image" && paint["adjust"].isObject()) {
    Object adjust;
    for (const auto& [k, v] : paint["adjust"].asObject())
      if (!(v.isNumber() && v.asNumber() == 0)) adjust.set(k, v);
    return adjust.empty() ? paint.without("adjust")
                          : paint.with("adjust", Value(std::move(adjust)));
  }
  return paint;
}

Value foldedField(const schema::Field& field, const Value& v) {
  using schema::Form;
  switch (field.form) {
    case Form::Paints: {
      if (!v.isArray()) return foldedPaint(v);
      if (v.size() == 1) return foldedPaint(v[0]);
      Array paints;
      for (const Value& p : v.asArray()) paints.push_back(foldedPaint(p));
      return Value(std::move(paints));
    }
    case Form::StrokeWidth: {
      if (!v.isObject()) return v;
      const Value& top = v["top"];
      bool same = top.isDefined() && v.size() == 4 && v["right"] == top && v["bottom"] == top &&
                  v["left"] == top;
      return same ? top : v;
    }
    case Form::Effects:
      return v.isArray() && v.size() == 1 ? v[0] : v;
    case Form::Radius:
      return v.isArray() && v.size() == 4 && allEqual(v) ? v[0] : v;
    case Form::Padding:
      if (v.isArray() && v.size() == 4 && v[0] == v[2] && v[1] == v[3])
        return foldedField(field, Value::array({v[0], v[1]}));
      return v.isArray() && v.size() == 2 && allEqual(v) ? v[0] : v;
    default:
      return v;
  }
}

bool isPlainSpan(const Value& span) {
  return span.isObject() && span.size() == 1 && span["text"].isString();
}

Value joinedPlainSpans(const Value& spans) {
  Array out;
  for (const Value& span : spans.asArray()) {
    if (isPlainSpan(span) && !out.empty() && isPlainSpan(out.back())) {
      out.back() = out.back().with("text", out.back()["text"].asString() + span["text"].asString());
      continue;
    }
    out.push_back(span);
  }
  return Value(std::move(out));
}

Value comparableNode(const Value& node);

Value comparableList(const Value& list) {
  if (!list.isArray()) return list;
  Array out;
  for (const Value& item : list.asArray()) out.push_back(comparableNode(item));
  return Value(std::move(out));
}

// A change keeps its defaults (they override the component's values), but
// says each value in its one form.
Value comparableChange(const Value& change) {
  if (!change.isObject()) return change;
  Object out;
  for (const auto& [key, value] : change.asObject()) {
    const schema::Field* field = schema::field(key);
    out.set(key,
            field && field->form != schema::Form::Children ? foldedField(*field, value) : value);
  }
  return Value(std::move(out));
}

// A swap is a whole layer and a slot's filling whole layers, written as any
// layer is; a change names only what it changes, defaults included.
Value comparableOverrides(const Value& overrides) {
  Object out;
  for (const auto& [key, change] : overrides.asObject()) {
    if (change["type"].isString())
      out.set(key, comparableNode(change));
    else if (change.isObject() && change.size() == 1 && change["children"].isArray())
      out.set(key, change.with("children", comparableList(change["children"])));
    else
      out.set(key, comparableChange(change));
  }
  return Value(std::move(out));
}

Value comparableNode(const Value& node) {
  if (!node.isObject()) return node;
  const bool instance = node["type"].asString() == "instance";
  Object out;
  for (const auto& [key, value] : node.asObject()) {
    const schema::Field* field = schema::field(key);
    if (!field) {
      out.set(key, value);
      continue;
    }
    if (field->form == schema::Form::Children) {
      out.set(key, comparableList(value));
      continue;
    }
    if (field->form == schema::Form::Overrides && value.isObject()) {
      out.set(key, comparableOverrides(value));
      continue;
    }
    Value v = foldedField(*field, value);
    if (!instance) {
      if (v == schema::defaultValue(*field)) continue;
      // An absent size hugs.
      if (field->form == schema::Form::Size && v.isString() && v.asString() == "hug") continue;
      // No paint, no effect and a solid line are what absence means too.
      bool list = field->form == schema::Form::Paints || field->form == schema::Form::Effects ||
                  field->form == schema::Form::Numbers;
      if (list && v.isArray() && v.size() == 0) continue;
    }
    // Runs that all say nothing but their text are the content alone, and
    // plain runs side by side are one run.
    if (key == "spans" && v.isArray()) {
      bool plain = true;
      for (const Value& span : v.asArray()) plain = plain && isPlainSpan(span);
      if (plain) continue;
      v = joinedPlainSpans(v);
    }
    // The metadata tag follows from the members set.
    if (field->form == schema::Form::Metadata && v.isObject() && v["type"].isString() &&
        v["type"].asString() == metadataTypeTag(v))
      v = v.without("type");
    out.set(key, v);
  }
  if (schema::isContainerKind(node["type"].asString()) && !out.contains("children"))
    out.set("children", Value(Array{}));
  return Value(std::move(out));
}

// Each top-level node on the page it belongs to, named; grouped by page in
// page order (the file lists nodes page by page, and stacking only matters
// within a page). Without pages, the page a node names says nothing.
Value pagedChildren(const Value& document) {
  const Value& children = document["children"];
  if (!children.isArray()) return children;
  const bool paged = document["pages"].isArray() && document["pages"].size() > 0;
  Array out;
  const Value pages = pagesOf(document);  // named: a loop over a temporary's member dangles
  for (const Value& page : pages.asArray()) {
    const std::string& id = page["id"].asString();
    for (const Value& node : children.asArray()) {
      if (!node.isObject()) continue;
      if (pageOf(document, node) != id) continue;
      out.push_back(paged ? node.with("page", id) : node.without("page"));
    }
    if (!paged) break;
  }
  return Value(std::move(out));
}

// A review without findings found nothing, as one with an empty list.
Value comparableReviews(const Value& reviews) {
  Object out;
  for (const auto& [screen, byReviewer] : reviews.asObject()) {
    Object reviewers;
    for (const auto& [reviewer, review] : byReviewer.asObject()) {
      bool none = review["findings"].isArray() && review["findings"].size() == 0;
      reviewers.set(reviewer, none ? review.without("findings") : review);
    }
    out.set(screen, Value(std::move(reviewers)));
  }
  return Value(std::move(out));
}

}  // namespace

Value comparableForm(const Value& document) {
  if (!document.isObject()) return document;
  Value out = document.with("children", comparableList(pagedChildren(document)));
  if (document["reviews"].isObject())
    out = out.with("reviews", comparableReviews(document["reviews"]));
  if (document["components"].isArray())
    out = out.with("components", comparableList(document["components"]));
  return out;
}

std::optional<ModelDifference> firstDifference(const Value& expected, const Value& actual) {
  return differ("", "", expected, actual);
}

std::string describe(const ModelDifference& d) {
  return (d.path.empty() ? std::string("the document") : d.path) + ": expected " +
         shown(d.expected) + ", got " + shown(d.actual);
}

}  // namespace vexa
