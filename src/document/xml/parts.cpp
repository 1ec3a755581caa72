// tokens.xml, rules.xml, comments.xml and reviews.xml.
#include "base/js.h"
#include "document/xml/parts_internal.h"

namespace vexa::xml::detail {

namespace {

// Maps a variable's type to the tag of its element, and gives nullptr for any other type. Such a
// variable then has no element and goes to the Extra data. This table and variableTypeForElement
// below must stay exact inverses, so that for example "boolean" is written as Bool and Bool is
// read back as "boolean".
const char* elementForVariableType(std::string_view type) {
  if (type == "color") return "Color";
  if (type == "number") return "Number";
  if (type == "string") return "String";
  if (type == "boolean") return "Bool";
  if (type == "image") return "Image";
  if (type == "timing") return "Timing";
  if (type == "easing") return "Easing";
  return nullptr;
}

// Inverse of elementForVariableType. readTokensPart uses the nullptr result both to skip unknown
// elements and to decide which ids name variables.
const char* variableTypeForElement(std::string_view tag) {
  if (tag == "Color") return "color";
  if (tag == "Number") return "number";
  if (tag == "String") return "string";
  if (tag == "Bool") return "boolean";
  if (tag == "Image") return "image";
  if (tag == "Timing") return "timing";
  if (tag == "Easing") return "easing";
  return nullptr;
}

// Gives the attribute text for one value, or none when the text would not read back as the same
// value. Numbers go through formatNumber and booleans become "true"/"false". Strings longer than
// one character that start with '$' are taken as references and written by refs.write. Objects,
// arrays and other kinds give none.
std::optional<std::string> tokenValueText(const Value& v, const References& refs) {
  if (v.isNumber()) return formatNumber(v.asNumber());
  if (v.isBool()) return std::string(v.asBool() ? "true" : "false");
  if (v.isString()) {
    const std::string& s = v.asString();
    if (s.size() > 1 && s[0] == '$') return refs.write(s);
    // A plain string that refs.read would take as a reference gives none, because tokenValue tries
    // refs.read first and would turn the text into a reference on reading.
    if (refs.read(s)) return std::nullopt;
    return s;
  }
  return std::nullopt;
}

// Reverses tokenValueText. A reference is tried first whatever the type. number and timing text
// that does not parse stays a string, so nothing is lost. For boolean, only the exact text "true"
// is true, so "TRUE" or "" read as false.
Value tokenValue(std::string_view text, std::string_view type, const References& refs) {
  if (auto ref = refs.read(text)) return Value(*ref);
  if (type == "number" || type == "timing") {
    if (auto n = parseNumber(text)) return Value(*n);
    return Value(std::string(text));
  }
  if (type == "boolean") return Value(text == "true");
  return Value(std::string(text));
}

// What a variable's element would carry, or none when it cannot say it all.
std::optional<Element> variableElement(const std::string& name, const Value& variable,
                                       const References& refs) {
  // A variable gets an element only if its type is known and it has exactly two members, type and
  // value. For example {"type":"color","value":"#fff","note":"x"} has three members, so it gives
  // none and is kept in the Extra data.
  const char* tag = elementForVariableType(variable["type"].asString());
  if (!tag || variable.size() != 2 || !variable.has("value")) return std::nullopt;
  Element e;
  e.tag = tag;
  // Expects every variable name to have an entry in idOfVariable.
  const std::string& id = refs.document.idOfVariable.at(name);
  e.set("id", id);
  // The name attribute is written only when it differs from the id. readTokensPart falls back to
  // the id when name is absent, so a variable named "brand" with id "brand" round-trips with only
  // id="brand".
  if (name != id) e.set("name", name);
  const Value& value = variable["value"];
  ThemedValueParts parts = splitThemedValue(value);
  // Only a value that the parts give back whole can be written as parts.
  if (canonicalJson(joinThemedValue(parts.defaultValue, parts.whens)) != canonicalJson(value))
    return std::nullopt;
  auto defText = tokenValueText(parts.defaultValue, refs);
  if (!defText) return std::nullopt;
  e.set("value", *defText);
  // Each theme/value pair becomes a When element. A When value or any axis value that cannot be
  // written gives none for the whole variable, so no variable is written in part.
  for (const auto& [theme, v] : parts.whens) {
    Element when;
    when.tag = "When";
    auto text = tokenValueText(v, refs);
    if (!text) return std::nullopt;
    when.set("value", *text);
    for (const auto& [axis, axisValue] : theme.asObject()) {
      if (!axisValue.isString()) return std::nullopt;
      Element match;
      match.tag = "Match";
      auto it = refs.document.idOfAxis.find(axis);
      // An axis with no id is written under its own name. readTokensPart does the same lookup with
      // the same fallback when it reads a Match.
      match.set("axis", it != refs.document.idOfAxis.end() ? it->second : axis);
      match.set("value", axisValue.asString());
      when.add(std::move(match));
    }
    e.add(std::move(when));
  }
  return e;
}

}  // namespace

// Builds the tokens part in this order: Axis elements from doc["themes"], then one element per
// variable that can be written whole, then a single Extra holding the remaining variables. Theme
// entries that are not arrays are not written.
std::string writeTokensPart(const Value& doc, const References& refs) {
  Element root;
  root.tag = "Tokens";
  for (const auto& [axis, values] : doc["themes"].asObject()) {
    if (!values.isArray()) continue;
    Element a;
    a.tag = "Axis";
    // Expects every axis name with an array of options to have an id in idOfAxis.
    const std::string& id = refs.document.idOfAxis.at(axis);
    a.set("id", id);
    if (id != axis) a.set("name", axis);
    for (const auto& v : values.asArray()) {
      Element o;
      o.tag = "Option";
      // A string option is written as it stands and any other option as JSON text. readTokensPart
      // reads every option back as a string.
      o.set("value", v.isString() ? v.asString() : toJson(v));
      a.add(std::move(o));
    }
    root.add(std::move(a));
  }
  Object leftovers;
  // A variable that variableElement rejects goes to leftovers, unless it is undefined, in which
  // case it is left out.
  for (const auto& [name, variable] : doc["variables"].asObject()) {
    if (auto e = variableElement(name, variable, refs))
      root.add(std::move(*e));
    else if (variable.isDefined())
      leftovers.set(name, variable);
  }
  // Variables the elements cannot say whole are kept as data, not dropped.
  if (!leftovers.empty()) root.add(extraElement(Value(std::move(leftovers))));
  return writeXml(root);
}

// Reads in two passes. The first pass fills the id/name/type tables from every child that has an
// id. The second pass builds the values with those tables already in refs, so a reference can
// resolve to a variable or axis that appears later in the file.
TokensRead readTokensPart(const Element& root) {
  TokensRead out;
  References refs;
  for (const auto& c : root.children) {
    if (c.isText()) continue;
    const std::string* id = c.attribute("id");
    if (!id) continue;
    const std::string* name = c.attribute("name");
    if (c.tag == "Axis") {
      // An element without a name attribute is named by its id. This mirrors the writer, which
      // leaves name out when it equals the id.
      out.table.axisOfId[*id] = name ? *name : *id;
      out.table.idOfAxis[name ? *name : *id] = *id;
    } else if (const char* type = variableTypeForElement(c.tag)) {
      out.table.variableOfId[*id] = name ? *name : *id;
      out.table.idOfVariable[name ? *name : *id] = *id;
      out.table.typeOfVariable[name ? *name : *id] = type;
    }
  }
  // refs must get the complete table before any value is parsed. Without this step, tokenValue
  // could not recognise references.
  refs.document = out.table;
  Object themes, variables;
  for (const auto& c : root.children) {
    if (c.isText()) continue;
    if (c.tag == "Axis") {
      const std::string* id = c.attribute("id");
      if (!id) continue;
      Array values;
      for (const auto& o : c.children)
        if (!o.isText() && o.tag == "Option" && o.has("value"))
          values.push_back(Value(*o.attribute("value")));
      // Themes are keyed by axis name, not id. The first pass put every Axis that has an id into
      // axisOfId.
      themes.set(out.table.axisOfId[*id], Value(std::move(values)));
      continue;
    }
    // Extra entries are added as variables. Because set is used, an entry replaces any variable of
    // the same name set earlier.
    if (c.tag == "Extra") {
      const Value entries = readExtra(c);  // named: a loop over a temporary's member dangles
      for (const auto& [name, v] : entries.asObject()) variables.set(name, v);
      continue;
    }
    const char* type = variableTypeForElement(c.tag);
    const std::string* id = c.attribute("id");
    if (!type || !id) continue;
    // The first pass registered every child with an id and a known tag, so this lookup always
    // finds an existing name.
    const std::string& name = out.table.variableOfId[*id];
    const std::string* valueText = c.attribute("value");
    // A missing value attribute is read as empty text.
    Value value = tokenValue(valueText ? *valueText : "", type, refs);
    // When children are folded back with joinThemedValue, the same function variableElement used
    // for its round-trip check.
    if (c.child("When")) {
      std::vector<std::pair<Value, Value>> whens;
      for (const auto& w : c.children) {
        if (w.isText() || w.tag != "When") continue;
        Object theme;
        for (const auto& m : w.children) {
          // A Match without an axis is ignored, and a Match without a value matches the empty
          // string.
          if (m.isText() || m.tag != "Match" || !m.has("axis")) continue;
          auto it = out.table.axisOfId.find(*m.attribute("axis"));
          theme.set(it != out.table.axisOfId.end() ? it->second : *m.attribute("axis"),
                    m.has("value") ? *m.attribute("value") : "");
        }
        const std::string* wv = w.attribute("value");
        whens.emplace_back(Value(std::move(theme)), tokenValue(wv ? *wv : "", type, refs));
      }
      value = joinThemedValue(value, whens);
    }
    // Each variable read here has exactly type and value, which is the shape variableElement
    // requires to write it again.
    variables.set(name, Value::object({{"type", type}, {"value", value}}));
  }
  // Empty results leave out.variables and out.themes at their defaults instead of holding empty
  // objects.
  if (!variables.empty()) out.variables = Value(std::move(variables));
  if (!themes.empty()) out.themes = Value(std::move(themes));
  return out;
}

// --- rules.xml -------------------------------------------------------------

namespace {
// The rule kinds readRulesPart keeps. Any other kind is read back as "note".
constexpr std::string_view kRuleKinds[] = {"color.forbid", "radius.buttons", "weights.max",
                                           "fonts.only",   "text.min",       "note"};
}

// Gives none when rules is missing, not an array or empty, so no part is written.
std::optional<std::string> writeRulesPart(const Value& doc) {
  const Value& rules = doc["rules"];
  if (!rules.isArray() || rules.size() == 0) return std::nullopt;
  Element root;
  root.tag = "Rules";
  for (const auto& rule : rules.asArray()) {
    Element r;
    r.tag = "Rule";
    Object rest = rule.asObject();
    // Only string values become attributes. A non-string id, text or other listed key stays in
    // rest and goes to the Extra element.
    for (const char* key : {"id", "text", "kind", "source", "from", "at"}) {
      if (rule[key].isString()) {
        r.set(key, rule[key].asString());
        rest.erase(key);
      }
    }
    // An on value of true is left out, and false is written. readRulesPart sets on only for
    // "false", so true reads back as an absent key.
    if (rule["on"].isBool()) {
      if (!rule["on"].asBool()) r.set("on", "false");
      rest.erase("on");
    }
    if (rule["params"].isObject()) {
      // An empty params object is left out, because readRulesPart defaults params to {}.
      if (rule["params"].size() > 0) r.set("params", toJson(rule["params"]));
      rest.erase("params");
    }
    if (!rest.empty()) r.add(extraElement(Value(std::move(rest))));
    root.add(std::move(r));
  }
  return writeXml(root);
}

// Gives an undefined Value and one report line if the XML does not parse. Otherwise it gives an
// array holding every Rule that has both id and text.
Value readRulesPart(std::string_view text, Report& report) {
  auto parsed = parseXml(text);
  if (!parsed) {
    report.push_back("rules.xml: " + parsed.error() + "; rules not read");
    return Value();
  }
  Array rules;
  for (const auto& r : parsed->children) {
    if (r.isText() || r.tag != "Rule") continue;
    const std::string* id = r.attribute("id");
    const std::string* ruleText = r.attribute("text");
    if (!id || !ruleText) {
      report.push_back("rules.xml: a rule with no id or text was skipped");
      continue;
    }
    Object rule;
    rule.set("id", *id);
    rule.set("text", *ruleText);
    const std::string* kind = r.attribute("kind");
    // A missing kind, or a kind not in kRuleKinds, becomes "note". Params that are not a JSON
    // object also force "note", with params left as {}.
    std::string k = kind ? *kind : "note";
    bool known = false;
    for (auto name : kRuleKinds) known = known || k == name;
    if (!known) k = "note";
    Value params = Value(Object{});
    if (const std::string* p = r.attribute("params")) {
      JsonParse json = parseJson(*p);
      if (json.ok() && json.value.isObject()) {
        params = json.value;
      } else {
        report.push_back("rules.xml: rule " + *id +
                         " has params that are not JSON; read as a note");
        k = "note";
      }
    }
    rule.set("kind", k);
    rule.set("params", params);
    const std::string* source = r.attribute("source");
    // Any source other than exactly "agent", including none, is read as "you".
    rule.set("source", source && *source == "agent" ? "agent" : "you");
    if (const std::string* on = r.attribute("on"); on && *on == "false") rule.set("on", false);
    if (const std::string* from = r.attribute("from")) rule.set("from", *from);
    if (const std::string* at = r.attribute("at")) rule.set("at", *at);
    // Extra keys are set last, so they replace any same-named key set above.
    if (const Element* extra = r.child("Extra")) {
      const Value entries = readExtra(*extra);  // named: a loop over a temporary's member dangles
      for (const auto& [key, v] : entries.asObject()) rule.set(key, v);
    }
    rules.push_back(Value(std::move(rule)));
  }
  return Value(std::move(rules));
}

// --- comments.xml ----------------------------------------------------------

namespace {

// The two field tables drive both writeFields and readFields, so attribute names and kinds stay
// the same when writing and reading.
enum class Kind { String, Number, Bool };
struct CommentField {
  const char* key;
  Kind kind;
};
constexpr CommentField kCommentFields[] = {{"id", Kind::String},     {"layer", Kind::String},
                                           {"x", Kind::Number},      {"y", Kind::Number},
                                           {"author", Kind::String}, {"created", Kind::String},
                                           {"edited", Kind::String}, {"resolved", Kind::Bool}};
constexpr CommentField kReplyFields[] = {{"id", Kind::String},
                                         {"author", Kind::String},
                                         {"created", Kind::String},
                                         {"edited", Kind::String}};

// Writes a field only when its value has the kind the table gives. A value of any other kind is
// skipped by continue, stays in rest and ends up in Extra.
template <std::size_t N>
void writeFields(const Value& record, const CommentField (&fields)[N], Element& e, Object& rest) {
  for (const auto& f : fields) {
    const Value& v = record[f.key];
    if (f.kind == Kind::String && v.isString())
      e.set(f.key, v.asString());
    else if (f.kind == Kind::Number && v.isNumber())
      e.set(f.key, formatNumber(v.asNumber()));
    else if (f.kind == Kind::Bool && v.isBool())
      e.set(f.key, v.asBool() ? "true" : "false");
    else
      continue;
    rest.erase(f.key);
  }
}

// Number text that does not parse is read as 0, and Bool text is true only when it is exactly
// "true".
template <std::size_t N>
void readFields(const Element& e, const CommentField (&fields)[N], Object& out) {
  for (const auto& f : fields) {
    const std::string* s = e.attribute(f.key);
    if (!s) continue;
    if (f.kind == Kind::String)
      out.set(f.key, *s);
    else if (f.kind == Kind::Number)
      out.set(f.key, parseNumber(*s).value_or(0));
    else
      out.set(f.key, *s == "true");
  }
}

// Joins only the element's own text children. Text inside child elements, such as the Extra of a
// Reply, is not included.
std::string bodyText(const Element& e) {
  std::string text;
  for (const auto& c : e.children)
    if (c.isText()) text += c.text;
  return text;
}

// readCommentsPart drops any comment missing one of these members or holding one of the wrong
// kind.
bool wellFormedComment(const Value& c) {
  return c.isObject() && c["id"].isString() && c["text"].isString() && c["author"].isString() &&
         c["created"].isString() && c["x"].isNumber() && c["y"].isNumber();
}

}  // namespace

// Walks each top-level child's metadata.comments and writes each object comment with the child's
// uid as its screen. A comment's own screen member is never written, because the uid always
// replaces it.
std::optional<std::string> writeCommentsPart(const Value& doc) {
  Element root;
  root.tag = "Comments";
  for (const auto& screen : doc["children"].asArray()) {
    const Value& comments = screen["metadata"]["comments"];
    for (const auto& comment : comments.asArray()) {
      if (!comment.isObject()) continue;
      Element c;
      c.tag = "Comment";
      Object rest = comment.asObject();
      writeFields(comment, kCommentFields, c, rest);
      c.set("screen", screen["uid"].asString());
      rest.erase("screen");
      std::vector<Element> children;
      // Body and Reply elements are collected first and added after any Extra. This ordering lets
      // the reader's Body and Reply values replace same-named Extra keys.
      if (comment["text"].isString()) {
        Element body;
        body.tag = "Body";
        body.add(Element::textNode(comment["text"].asString()));
        children.push_back(std::move(body));
        rest.erase("text");
      }
      if (comment["replies"].isArray()) {
        for (const auto& reply : comment["replies"].asArray()) {
          Element r;
          r.tag = "Reply";
          Object replyRest = reply.asObject();
          writeFields(reply, kReplyFields, r, replyRest);
          if (reply["text"].isString()) replyRest.erase("text");
          // The reply's Extra comes before its text. bodyText skips child elements, so the Extra
          // does not become part of the reply text.
          if (!replyRest.empty()) r.add(extraElement(Value(std::move(replyRest))));
          r.add(Element::textNode(reply["text"].asString()));
          children.push_back(std::move(r));
        }
        rest.erase("replies");
      }
      if (!rest.empty()) c.add(extraElement(Value(std::move(rest))));
      for (auto& child : children) c.add(std::move(child));
      root.add(std::move(c));
    }
  }
  // Gives none when no screen has any comments.
  if (root.children.empty()) return std::nullopt;
  return writeXml(root);
}

std::map<std::string, Value> readCommentsPart(const std::map<std::string, std::string>& files,
                                              Report& report) {
  std::map<std::string, Value> out;
  // Adds a comment to its screen's list only if wellFormedComment accepts it.
  auto add = [&](const std::string& screen, const Value& comment) {
    if (!wellFormedComment(comment)) return;
    Value& list = out[screen];
    list = list.pushed(comment);
  };
  if (auto it = files.find("comments.xml"); it != files.end()) {
    auto parsed = parseXml(it->second);
    if (!parsed) {
      report.push_back("the comments could not be read");
      return out;
    }
    for (const auto& c : parsed->children) {
      if (c.isText() || c.tag != "Comment") continue;
      Object comment;
      readFields(c, kCommentFields, comment);
      Array replies;
      bool anyReply = false;
      for (const auto& child : c.children) {
        if (child.isText()) continue;
        // Children are read in document order. A Body or Reply after an Extra therefore replaces
        // an Extra key of the same name.
        if (child.tag == "Body") comment.set("text", bodyText(child));
        if (child.tag == "Extra") {
          const Value entries =
              readExtra(child);  // named: a loop over a temporary's member dangles
          for (const auto& [k, v] : entries.asObject()) comment.set(k, v);
        }
        if (child.tag == "Reply") {
          anyReply = true;
          Object reply;
          readFields(child, kReplyFields, reply);
          reply.set("text", bodyText(child));
          if (const Element* extra = child.child("Extra")) {
            const Value entries =
                readExtra(*extra);  // named: a loop over a temporary's member dangles
            for (const auto& [k, v] : entries.asObject()) reply.set(k, v);
          }
          replies.push_back(Value(std::move(reply)));
        }
      }
      // replies is set only when at least one Reply element exists. A comment written with an
      // empty replies array reads back without the key.
      if (anyReply) comment.set("replies", Value(std::move(replies)));
      // A comment with no screen attribute is filed under the empty string.
      add(c.has("screen") ? *c.attribute("screen") : "", Value(std::move(comment)));
    }
    return out;
  }
  if (auto it = files.find("comments.json"); it != files.end()) {
    JsonParse json = parseJson(it->second);
    if (!json.ok() || !json.value.isArray()) {
      report.push_back("the comments could not be read");
      return out;
    }
    // In the JSON form, each comment's screen member chooses its list and is removed from the
    // stored comment.
    for (const auto& comment : json.value.asArray())
      add(comment["screen"].asString(), comment.without("screen"));
  }
  return out;
}

// --- reviews.xml -----------------------------------------------------------

std::optional<std::string> writeReviewsPart(const Value& doc) {
  // Only reviews whose uid is a current top-level child and whose value is an object are written.
  // Reviews of other uids are left out.
  const Value& reviews = doc["reviews"];
  if (!reviews.isObject()) return std::nullopt;
  std::unordered_set<std::string> screens;
  for (const auto& node : doc["children"].asArray()) screens.insert(node["uid"].asString());
  Element root;
  root.tag = "Reviews";
  for (const auto& [uid, byReviewer] : reviews.asObject()) {
    if (!screens.count(uid) || !byReviewer.isObject()) continue;
    Element s;
    s.tag = "Screen";
    s.set("uid", uid);
    for (const auto& [reviewer, review] : byReviewer.asObject()) {
      Element r;
      r.tag = "Review";
      r.set("by", reviewer);
      Object rest = review.asObject();
      // Each field is written as an attribute only when it has the expected kind. A field of any
      // other kind stays in rest for Extra.
      if (review["hash"].isString()) {
        r.set("hash", review["hash"].asString());
        rest.erase("hash");
      }
      if (review["at"].isNumber()) {
        r.set("at", formatNumber(review["at"].asNumber()));
        rest.erase("at");
      }
      if (review["summary"].isString()) {
        r.set("summary", review["summary"].asString());
        rest.erase("summary");
      }
      std::vector<Element> findings;
      if (review["findings"].isArray()) {
        for (const auto& f : review["findings"].asArray()) {
          Element fe;
          fe.tag = "Finding";
          Object frest = f.asObject();
          // Finding fields follow the same rule: matching kinds become attributes and everything
          // else stays in frest.
          for (const char* key : {"severity", "title", "layer", "screen", "fix"})
            if (f[key].isString()) {
              fe.set(key, f[key].asString());
              frest.erase(key);
            }
          if (f["done"].isBool()) {
            fe.set("done", f["done"].asBool() ? "true" : "false");
            frest.erase("done");
          }
          // detail is written as the Finding's text, after any Extra. The reader collects only
          // text children, so the Extra does not become part of detail.
          bool detail = f["detail"].isString();
          if (detail) frest.erase("detail");
          if (!frest.empty()) fe.add(extraElement(Value(std::move(frest))));
          if (detail) fe.add(Element::textNode(f["detail"].asString()));
          findings.push_back(std::move(fe));
        }
        rest.erase("findings");
      }
      if (!rest.empty()) r.add(extraElement(Value(std::move(rest))));
      for (auto& f : findings) r.add(std::move(f));
      s.add(std::move(r));
    }
    root.add(std::move(s));
  }
  // Gives none when no review remains to be written.
  if (root.children.empty()) return std::nullopt;
  return writeXml(root);
}

// Prefers reviews.xml over reviews.json. The JSON form is returned as it stands once it proves to
// be an object. An absent file gives an undefined Value, as does a read failure, which also adds a
// report line.
Value readReviewsPart(const std::map<std::string, std::string>& files, Report& report) {
  if (auto it = files.find("reviews.xml"); it != files.end()) {
    auto parsed = parseXml(it->second);
    if (!parsed) {
      report.push_back("the review records could not be read");
      return Value();
    }
    Object reviews;
    for (const auto& s : parsed->children) {
      // A Screen without a uid is skipped together with all of its reviews.
      if (s.isText() || s.tag != "Screen" || !s.has("uid")) continue;
      Object byReviewer;
      for (const auto& r : s.children) {
        if (r.isText() || r.tag != "Review") continue;
        Object review;
        if (const std::string* v = r.attribute("hash")) review.set("hash", *v);
        // at text that does not parse is read as 0.
        if (const std::string* v = r.attribute("at")) review.set("at", parseNumber(*v).value_or(0));
        if (const std::string* v = r.attribute("summary")) review.set("summary", *v);
        Array findings;
        bool any = false;
        for (const auto& f : r.children) {
          if (f.isText()) continue;
          // Review-level Extra entries are merged. findings is set after this loop, so the Finding
          // elements replace any findings key from Extra.
          if (f.tag == "Extra") {
            const Value entries = readExtra(f);  // named: a loop over a temporary's member dangles
            for (const auto& [k, v] : entries.asObject()) review.set(k, v);
            continue;
          }
          if (f.tag != "Finding") continue;
          any = true;
          Object finding;
          for (const char* key : {"severity", "title", "layer", "screen", "fix"})
            if (const std::string* v = f.attribute(key)) finding.set(key, *v);
          // done is true only when the text is exactly "true".
          if (const std::string* v = f.attribute("done")) finding.set("done", *v == "true");
          bool hasText = false;
          std::string detail;
          for (const auto& t : f.children)
            if (t.isText()) {
              detail += t.text;
              hasText = true;
            }
          // detail is set only when the Finding has text children, so a finding written without a
          // detail reads back without one.
          if (hasText) finding.set("detail", detail);
          if (const Element* extra = f.child("Extra")) {
            const Value entries =
                readExtra(*extra);  // named: a loop over a temporary's member dangles
            for (const auto& [k, v] : entries.asObject()) finding.set(k, v);
          }
          findings.push_back(Value(std::move(finding)));
        }
        // findings is set only when at least one Finding element was seen.
        if (any) review.set("findings", Value(std::move(findings)));
        // A Review with no by attribute is stored under the empty string. A later Review with the
        // same reviewer replaces the earlier one.
        byReviewer.set(r.has("by") ? *r.attribute("by") : "", Value(std::move(review)));
      }
      reviews.set(*s.attribute("uid"), Value(std::move(byReviewer)));
    }
    return Value(std::move(reviews));
  }
  if (auto it = files.find("reviews.json"); it != files.end()) {
    JsonParse json = parseJson(it->second);
    if (!json.ok() || !json.value.isObject()) {
      report.push_back("the review records could not be read");
      return Value();
    }
    return json.value;
  }
  return Value();
}

}  // namespace vexa::xml::detail
