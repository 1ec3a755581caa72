// The exporter's private parts: the walk over a target's scene tree beside
// its document records, the declarations of each element, the class table,
// variables in use, and the texts that make the style sheet and the page.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/value.h"
#include "document/document.h"
#include "editor/codegen/codegen.h"

namespace vexa::codegen::detail {

struct Decl {
  std::string prop;
  std::string value;
};
using Decls = std::vector<Decl>;

// Numbers as CSS reads them: at most four decimals, shortest form.
std::string num(double n);
std::string px(double n);
// A CSS string in single quotes, safe inside a <style> element.
std::string cssString(std::string_view text);
// A url() for a style sheet inside a <style> element.
std::string cssUrl(std::string_view url);
// A layer name as a class base: its slug, "n" before a leading digit.
std::string classBase(std::string_view name);
// A colour with its alpha multiplied by `opacity`; the text itself when it is
// no colour this program reads.
std::string colorWithOpacity(const std::string& color, double opacity);
// A blend mode name as CSS writes it, none for normal.
std::optional<std::string> cssBlendMode(std::string_view mode);
std::string join(const std::vector<std::string>& parts, std::string_view separator);

// Where the walk stands: the document a record lives in (a library for its
// components) and that library's alias.
struct Scope {
  Value document;
  std::string alias;
};

// What a child needs to know of the element it is placed in.
struct Parent {
  std::string layout;  // "root", "none", "group", "row", "column", "grid"
  const Value* scene = nullptr;
  geometry::Rect box;                        // world box
  std::array<double, 4> border{0, 0, 0, 0};  // include-stroke insets (top, right, bottom, left)
  double refWidth = 0, refHeight = 0;        // the size pins are measured against
  bool topLevelTarget = false;
};

class Writer {
 public:
  Writer(const Context& context, const Options& options);
  Result<CodeResult> run(const std::vector<std::string>& targets);

 private:
  struct Target {
    Value topLevel;   // the top-level (or component) record holding it
    std::string key;  // renderer key of the target
    bool isTopLevel = false;
    std::string page;
  };
  struct ClassEntry {
    std::string name;
    std::string body;  // declarations, then motion, as written
  };

  // --- the walk
  std::string element(const Value& n, const Value& source, const Scope& scope, const Parent& parent,
                      int depth);
  std::string children(const Value& n, const Value& source, const Scope& scope, const Parent& self,
                       int depth);
  std::optional<std::string> rasterReason(const Value& n, const Value& source) const;
  std::string raster(const Value& n, const Value& source, const Parent& parent, int depth);

  // --- declarations
  void placement(const Value& n, const Parent& parent, Decls& d);
  void container(const Value& n, Decls& d);
  void bindTokens(Decls& d, const Value& source, const Scope& scope);
  void paints(const Value& n, const Value& source, const Scope& scope, Decls& d, bool text);
  void strokes(const Value& n, const Value& source, const Scope& scope, Decls& d);
  void effects(const Value& n, Decls& d, bool dropShadow);
  void common(const Value& n, const Value& source, const Scope& scope, Decls& d);
  void textStyle(const Value& n, const Value& source, const Scope& scope, Decls& d);
  std::string textContent(const Value& n);
  std::string svgShape(const Value& n, const Value& source, const Scope& scope);
  std::string iconContent(const Value& n, Decls& d, std::vector<std::string>& extraClasses);
  std::string motion(const Value& n, const Value& source, const std::string& className,
                     std::size_t childCount, const std::string& ownTransform);
  std::string motionKeyframes(const Value& n, const Motion& m, const std::string& name,
                              const std::string& ownTransform, bool& sampled, bool& fadeOnly);

  // --- behaviour: scroll effects, snapping, fitting, video, transitions
  void behaviour(const Value& n, const Value& source, const Parent& parent, Decls& d,
                 std::string& attrs);
  std::string videoElement(const Value& n, const Value& source, int depth, Decls& d);
  std::string transitionAttributes(const Value& link);
  void noteSmartMatches(const std::vector<Value>& screens);

  // --- tokens
  // A `var()` for a raw value that references a variable of `type`; none when
  // tokens are off or the value is no such reference.
  std::optional<std::string> tokenFor(const Value& raw, const Scope& scope, std::string_view type,
                                      bool length);
  std::string tokenOr(const Value& raw, const Scope& scope, std::string_view type,
                      const std::string& literal, bool length);

  // --- names and classes
  std::string className(const std::string& base, const Decls& d, const std::string& motionCss);
  std::string uniqueSlug(const std::string& name);
  std::string imageHref(const std::string& url);
  std::string rasterHref(const std::string& name);

  // --- the sheet
  std::string styleSheet() const;
  std::string rootVariables() const;
  std::string themeBlocks() const;
  std::string resolveTokenMarks(const std::string& text) const;
  std::string scripts() const;
  void noteFont(const std::string& family, int weight, bool italic);

  std::optional<geometry::Rect> boxOf(const Value& n) const;
  std::string keyOf(const Value& n) const;

  const Context& context_;
  const Options& options_;
  const Libraries& libraries_;
  Value variables_;  // key -> {type, value} under the active theme
  std::map<std::string, geometry::Rect> ownBoxes_;
  std::set<std::string> targetScreens_;                     // uids of exported top-level layers
  std::map<std::string, std::string> screenSlugs_;          // uid -> slug
  std::map<std::string, std::vector<ClassEntry>> classes_;  // base -> entries
  std::vector<std::pair<std::string, std::string>> classOrder_;  // name, body
  std::vector<std::string> motionRules_;
  std::vector<std::string> reducedMotion_;
  std::set<std::string> slugsTaken_, assetNames_;
  std::map<std::string, std::string> imageHrefs_;  // image URL -> its file under "assets/"
  std::set<std::string> lengthUse_, plainUse_, usedVariables_;
  std::map<std::string, std::pair<std::set<int>, std::set<int>>>
      fonts_;  // family -> weights, italic
  std::vector<std::string> fontOrder_;
  std::vector<ImageEntry> images_;
  std::vector<RasterEntry> rasters_;
  std::set<std::string> scriptsNeeded_;
  std::map<std::string, std::string> smartNames_;  // record uid -> view-transition name
  bool transitionsUsed_ = false;
  int svgIds_ = 0;
  bool materialUsed_ = false;
  std::set<std::string> materialFamilies_;
};

bool isGenericFamilyName(const std::string& family);
// A family name as the Google Fonts CSS API takes it: "+" for spaces.
std::string plusSpaces(const std::string& family);
// Every line of a text indented by `pad`.
std::string indentBlock(const std::string& text, const std::string& pad);

// The built-in scripts by name ("fit", "click", "scroll", "snap", "video",
// "scrollfx") and the head script of transitions ("transitions").
std::string builtInScript(const std::string& name);
// The @font-face rules of the families that carry their own files.
std::string fontFaces(const CodeResult& result);
// The style rules and keyframes the transitions script plays.
std::string transitionRules();

}  // namespace vexa::codegen::detail
