// What the checks share inside the module: colour arithmetic, reading layers,
// the walk of a screen and the signature of every check.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/record_ref.h"
#include "editor/checks/checks.h"
#include "render/draw/color.h"

namespace vexa::checks::detail {

using draw::Rgba;

// ---------------------------------------------------------------------------
// Caches keyed by record identity. An entry refers to the records it was made
// from without keeping them alive; entries of records that are gone are swept
// as the cache grows, and past `limit` entries the cache starts over.

template <class T>
class IdentityCache {
 public:
  explicit IdentityCache(std::size_t limit) : limit_(limit) {}
  std::shared_ptr<const T> find(const Value& a, const Value& b = Value()) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(Key{a.identity(), b.identity()});
    if (it == entries_.end() || !it->second.a.refersTo(a) || !it->second.b.refersTo(b))
      return nullptr;
    return it->second.value;
  }
  void put(const Value& a, const Value& b, std::shared_ptr<const T> value) {
    std::lock_guard lock(mutex_);
    if (sweep_.due(entries_.size())) {
      std::erase_if(entries_,
                    [](const auto& e) { return e.second.a.expired() || e.second.b.expired(); });
      sweep_.swept(entries_.size());
    }
    if (entries_.size() >= limit_) entries_.clear();
    entries_[Key{a.identity(), b.identity()}] = Entry{RecordRef(a), RecordRef(b), std::move(value)};
  }
  void clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
  }
  std::size_t size() {
    std::lock_guard lock(mutex_);
    return entries_.size();
  }

 private:
  struct Key {
    const void* a;
    const void* b;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& k) const {
      return std::hash<const void*>()(k.a) * 31 + std::hash<const void*>()(k.b);
    }
  };
  struct Entry {
    RecordRef a, b;
    std::shared_ptr<const T> value;
  };
  std::mutex mutex_;
  std::size_t limit_;
  SweepSchedule sweep_;
  std::unordered_map<Key, Entry, KeyHash> entries_;
};

// The variable table of the default theme (document and libraries), kept
// while the variables, themes and libraries stay the same records.
Value defaultVariables(const Value& document, const Libraries& libraries);
// A text naming the libraries by alias and record identity.
std::string librariesKey(const Libraries& libraries);

// ---------------------------------------------------------------------------
// Colours (color_math.cpp)

// A parsed colour string; cached in a bounded map (cleared past 20000).
std::optional<Rgba> colorOf(std::string_view text);
// "#rrggbb" in lower case, alpha left out.
std::string hex6(const Rgba& c);
// "#RRGGBB" as the sheet and messages in capitals write it.
std::string hexUpper(const Rgba& c);
bool isOpaque(const Rgba& c);  // alpha at least 0.999
// `top` laid over `bottom` (straight alpha, source over).
Rgba over(const Rgba& top, const Rgba& bottom);
// WCAG's relative luminance (sRGB, 0.03928 threshold) and contrast ratio.
double relativeLuminance(const Rgba& c);
double contrastRatio(const Rgba& a, const Rgba& b);

struct Lab {
  double l = 0, a = 0, b = 0;
};
Lab oklab(const Rgba& c);
// Euclidean distance of the OKLab coordinates × 100.
double labDistance(const Lab& x, const Lab& y);
double oklabChroma(const Lab& c);

struct Hsl {
  double h = 0, s = 0, l = 0;  // h in degrees, s and l 0..1
};
Hsl hslOf(const Rgba& c);
Rgba fromHsl(const Hsl& c, double alpha = 1);
// Strongly coloured: HSL saturation at least 0.4, lightness 0.2 to 0.8.
bool isStrongColor(const Rgba& c);

// ---------------------------------------------------------------------------
// Numbers and texts as messages print them (values.cpp)

std::string num(double n);     // JavaScript's String(n)
std::string fixed1(double n);  // n.toFixed(1)
std::string round2(double n);  // rounded to two decimals, printed as String(n)
// "a, b and c" style joins are not used; messages join with a separator.
std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::string joinNumbers(const std::vector<double>& values, std::string_view separator);
std::string capitalizeFirst(std::string text);
// Whole-word (word start) match of any of the words, any case.
bool nameMatches(std::string_view name, const std::vector<std::string_view>& words);

// ---------------------------------------------------------------------------
// Reading nodes (values.cpp)

// A literal number (not a reference).
std::optional<double> literalNumber(const Value& v);
// The fill or stroke as a list of paints (a single paint as a list of one).
std::vector<Value> paintList(const Value& paint);
// The colour text of a solid paint (a colour string, or an enabled color
// paint); empty for other paints.
std::string solidPaintText(const Value& paint);
bool paintEnabled(const Value& paint, const Value& variables);
// The four padding sides (top, right, bottom, left) of a padding value.
std::vector<Value> paddingSides(const Value& padding);
// The four corner radii as given (one value repeated, or the four of a list).
std::vector<Value> radiusCorners(const Value& radius);
// Links of a layer (its metadata.prototype.links, normalised).
std::vector<Value> linksOf(const Value& node);
bool isClickTrigger(
    std::string_view trigger);  // click, double-click, mouse-*, while-pressing, long-press
bool isClickable(const Value& node);
bool isInputField(const Value& node);
// The layer's deliberate map (metadata.lens.deliberate).
const Value& deliberateOf(const Value& node);
bool keepsAll(const Value& node);  // "*" in its deliberate map
// Text content as a string (references and spans left aside).
std::string textContent(const Value& node);
// "bold" 700, "normal" or none 400, else the number (400 when not a number).
double weightOf(const Value& weight);

// ---------------------------------------------------------------------------
// The walk of one screen

struct Layer {
  Value node;             // as drawn: inside instances the resolved record
  std::string key;        // the issue key: uids from the outermost instance down
  std::string renderKey;  // the bounds key: instances on the way and the own uid
  int parent = -1;        // index in ScreenTree::layers
  std::vector<int> children;
  int depth = 0;
  bool inInstance = false;    // seen through an instance (the instance itself included)
  bool fromInstance = false;  // the record an instance resolved to
  bool keptAll = false;       // under a "*" mark
  bool visible = true;        // opacity above 0 here and above
  std::shared_ptr<const ThemeContext> theme;  // variables for its values
  std::set<std::string> kept;                 // kinds its own mark (and "*" above) silences
};

struct ScreenTree {
  Value screen;
  std::string uid;
  bool component = false;
  bool phone = false;  // laid-out width, else numeric width, else 1000, at most 500
  double width = 1000, height = 0;
  std::vector<Layer> layers;  // depth first; [0] is the screen
  bool truncated = false;     // instance expansion stopped at its bounds
};

// What every check of one run can read.
struct Run {
  const Value& document;
  const Libraries& libraries;
  const DesignSystem& system;
  const Bounds* bounds;  // null without layout
  const ScreenTree& tree;
  const ThemeContext& theme;
  // Layers shown as overlays by some link of the document: uid -> position.
  const std::unordered_map<std::string, std::string>* overlays = nullptr;

  Value resolved(const Layer& layer, std::string_view key) const;
  std::optional<double> number(const Layer& layer, std::string_view key) const;
  std::string color(const Layer& layer, const Value& value) const;
  // Drawn box: the laid-out one, else numeric x, y, width and height relative
  // to the screen when every parent on the way places freely; none when unknown.
  std::optional<Box> box(const Layer& layer) const;
  // Drawn width or height: the laid-out size, else the numeric one.
  std::optional<double> drawnWidth(const Layer& layer) const;
  std::optional<double> drawnHeight(const Layer& layer) const;
  const Layer* parentOf(const Layer& layer) const;
};

ScreenTree buildScreenTree(const Value& document, const Libraries& libraries, const Value& screen,
                           const ThemeContext& theme, const Bounds* bounds);

// Issues of one layer.
Issue issueFor(const Layer& layer, const ScreenTree& tree, std::string kind, std::string message,
               bool suggestion);
// Adds the issue unless the layer's marks keep its kind.
void add(std::vector<Issue>& out, const Layer& layer, Issue issue);

// ---------------------------------------------------------------------------
// The checks. Per-layer checks look at one layer; screen checks at a whole
// screen tree. Each appends its findings.

using LayerCheck = void (*)(const Run& run, const Layer& layer, std::vector<Issue>& out);
using ScreenCheck = void (*)(const Run& run, std::vector<Issue>& out);

// The design system's per-layer checks (system_checks.cpp and beside it).
void checkSpacing(const Run&, const Layer&, std::vector<Issue>&);
void checkTypeScale(const Run&, const Layer&, std::vector<Issue>&);
void checkFont(const Run&, const Layer&, std::vector<Issue>&);
void checkColor(const Run&, const Layer&, std::vector<Issue>&);
void checkRadius(const Run&, const Layer&, std::vector<Issue>&);
void checkShadow(const Run&, const Layer&, std::vector<Issue>&);
void checkIconSize(const Run&, const Layer&, std::vector<Issue>&);
void checkTextStyle(const Run&, const Layer&, std::vector<Issue>&);

// Per-layer practice checks of a screen.
void checkTarget(const Run&, const Layer&, std::vector<Issue>&);
void checkTextSize(const Run&, const Layer&, std::vector<Issue>&);
void checkPureBlack(const Run&, const Layer&, std::vector<Issue>&);
void checkContrast(const Run&, const Layer&, std::vector<Issue>&);
void checkNonTextContrast(const Run&, const Layer&, std::vector<Issue>&);
void checkMotion(const Run&, const Layer&, std::vector<Issue>&);
void checkMotionSuggest(const Run&, const Layer&, std::vector<Issue>&);
void checkDrag(const Run&, const Layer&, std::vector<Issue>&);
void checkLineLength(const Run&, const Layer&, std::vector<Issue>&);
void checkLineHeight(const Run&, const Layer&, std::vector<Issue>&);

// Structure checks inside a screen.
void checkDrift(const Run&, std::vector<Issue>&);
void checkNestedRadius(const Run&, std::vector<Issue>&);
void checkAlignment(const Run&, std::vector<Issue>&);
void checkProximity(const Run&, std::vector<Issue>&);
void checkCardHeight(const Run&, std::vector<Issue>&);
void checkDeadSpace(const Run&, std::vector<Issue>&);
void checkPrimary(const Run&, std::vector<Issue>&);
void checkHierarchy(const Run&, std::vector<Issue>&);
void checkImageText(const Run&, std::vector<Issue>&);
void checkThumb(const Run&, std::vector<Issue>&);
void checkColorOnly(const Run&, std::vector<Issue>&);
void checkCopy(const Run&, std::vector<Issue>&);
void checkCapitals(const Run&, std::vector<Issue>&);
void checkSectionTitles(const Run&, std::vector<Issue>&);
void checkBorder(const Run&, std::vector<Issue>&);
void checkFloating(const Run&, std::vector<Issue>&);
void checkOverlayBackdrop(const Run&, std::vector<Issue>&);
void checkButtons(const Run&, std::vector<Issue>&);
void checkForm(const Run&, std::vector<Issue>&);
void checkNumbers(const Run&, std::vector<Issue>&);
void checkLineCount(const Run&, std::vector<Issue>&);
void checkCarousel(const Run&, std::vector<Issue>&);
void checkRow(const Run&, std::vector<Issue>&);
void checkChoices(const Run&, std::vector<Issue>&);
void checkRepeatedFigure(const Run&, std::vector<Issue>&);
void checkBrand(const Run&, std::vector<Issue>&);
void checkBoxes(const Run&, std::vector<Issue>&);
void checkMotionBudget(const Run&, std::vector<Issue>&);

// The layout checks of one screen (theme-independent; layout_checks.cpp).
void checkLayout(const Run&, std::vector<Issue>&);

// Document-level checks: screens are the enabled, non-component top-level frames.
struct DocumentRun {
  const Value& document;
  const Libraries& libraries;
  const Bounds* bounds;
  const std::vector<Value>& screens;  // enabled non-component top-level frames
  const Value& variables;             // the default theme's variable table
};
void checkOverlap(const DocumentRun&, std::vector<Issue>&);
void checkFlows(const DocumentRun&, std::vector<Issue>&);
void checkStates(const DocumentRun&, std::vector<Issue>&);
void checkColorNames(const DocumentRun&, std::vector<Issue>&);
void checkWording(const DocumentRun&, std::vector<Issue>&);
void checkPhoneScreens(const DocumentRun&, std::vector<Issue>&);
void checkRules(const DocumentRun&, std::vector<Issue>&);
void checkRepeatedGroups(const DocumentRun&, std::vector<Issue>&);

// What the document-level checks read of one screen, cached by its record.
struct LinkFact {
  std::string uid, name, type;  // the layer holding the link
  std::string label;            // its text (a text's content, else the first text inside)
  std::string trigger, action, target;
  std::string overlayPosition;
  bool closeOnOutside = true;
};
struct ScreenFacts {
  std::vector<LinkFact> links;
  std::set<std::string> references;  // variable names its values use
  std::vector<std::string> flows;    // prototype.flow on the screen
};
std::shared_ptr<const ScreenFacts> screenFacts(const Value& screen);
// An issue on a layer outside a screen walk.
Issue documentIssue(const Value& layer, const Value& screen, std::string kind, std::string message,
                    bool suggestion);

// ---------------------------------------------------------------------------
// Shared pieces of several checks

// The motion advisor: the first suggestion a layer's role gets, or none.
struct MotionSuggestion {
  std::string id, label, why;
  Value motion;
};
std::optional<MotionSuggestion> suggestMotion(const Run& run, const Layer& layer);

// The components inside one top-level layer (itself included), uid -> record;
// cached by the layer's record.
using ComponentList = std::vector<std::pair<std::string, Value>>;
std::shared_ptr<const ComponentList> componentsInside(const Value& top);

// Every layer some link shows as an overlay: uid -> overlay position.
std::unordered_map<std::string, std::string> overlayTargets(const Value& document);

// The layer-tree signature of drift (types and names to depth 4) and whether
// it qualifies (at least 3 layers, 2 of them named other than their type).
std::optional<std::string> driftSignature(const Value& frame);
// Component signatures of the document: signature -> component name.
const std::unordered_map<std::string, std::string>& componentSignatures(const Value& document);

// The structural signature of repeated groups.
std::string repeatSignature(const Value& frame);

// Snapping a value onto a scale: the replacement when it is off the scale.
struct Snap {
  double value = 0;
  Value patchValue;  // the number, or "$variable" for a saved scale
};
// `uses`: how often the value occurs in the document.
std::optional<Snap> snapToScale(const Scale& scale, double value);

// What lies behind a layer: one colour, or one per stop of a gradient behind
// it. None when a picture, shader or other paint makes it unknowable.
struct Backdrop {
  std::vector<Rgba> colors;
  bool gradient = false;
};
std::optional<Backdrop> backdropOf(const Run& run, const Layer& layer);
// The solid colour a layer's fill shows (the topmost enabled solid paint, its
// alpha times the paint's and the layer's opacity); none for other paints.
std::optional<Rgba> solidFill(const Run& run, const Layer& layer, const Value& fill);
// A colour that keeps the hue and saturation of `color` and reaches `needed`
// against every backdrop colour: the smallest lightness move in steps of 0.01.
std::optional<Rgba> lightnessFix(const Rgba& color, const Backdrop& backdrop, double needed);
// The weakest contrast of a colour over a backdrop (each colour composited).
double weakestContrast(const Rgba& color, const Backdrop& backdrop, Rgba* weakest = nullptr);
// Drawn lines of a text: drawn height / (size × line height), rounded.
std::optional<double> textLines(const Run& run, const Layer& layer);
double fontSizeOf(const Run& run, const Layer& layer);  // resolved, default 14

// Stack direction of a frame: "horizontal" (also when absent), "vertical",
// "grid" or "none".
std::string layoutOf(const Value& frame);
bool isRow(const Value& node);     // a horizontal stack frame
bool isColumn(const Value& node);  // a vertical stack frame
// Figure-only text: digits and separators, no sign or arrow.
bool isFigureOnly(std::string_view text);
// The strongly coloured solid fill of a layer, or none.
std::optional<Rgba> strongFill(const Run& run, const Layer& layer);

// The layers directly inside a layer, in order.
std::vector<const Layer*> childrenOf(const Run& run, const Layer& layer);
// The layer's number: the resolved value when it is one.
std::optional<double> gapOf(const Run& run, const Layer& layer);

// A frame's text content reading (for labels of buttons and links).
std::string labelOf(const Value& node);

// Top-level frames of a document that count as screens.
std::vector<Value> documentScreens(const Value& document);

}  // namespace vexa::checks::detail
