// The design checks: where a document breaks its own design system, its rules
// or common interface practice, as issue records with a message for the person
// and the agent and, where a mechanical repair exists, a fix patch.
//
// The engine is pure: a document, its libraries and (optionally) the laid-out
// boxes go in; issues come out. It never changes a document by itself and never
// throws on a bad one; callers apply patches (`applyFixes`, or one issue's
// `fix.patch` through the ordinary node update). Results are cached per screen
// record, the design system per children list, so that rerunning after an edit
// costs about one screen; the caches are shared by every caller and safe to use
// from several threads.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "document/document.h"

namespace vexa::checks {

// ---------------------------------------------------------------------------
// Issues

struct Fix {
  std::string label;  // the button text ("Snap to the system")
  Value patch;        // a partial node record to lay over the layer named by `key`
};

struct Issue {
  std::string key;      // the layer's uid; uids joined by "/" for a layer seen inside an instance
  std::string screen;   // uid of the top-level frame the layer belongs to
  std::string name;     // the layer's name, else its type
  std::string kind;     // the check kind ("spacing", "contrast", …)
  std::string message;  // word for word what the person and the agent read
  bool suggestion = false;          // advice ("level": "suggestion") rather than an issue
  std::optional<Fix> fix;           // absent when no mechanical repair exists
  std::string group;                // "bind-colour" / "snap-colour" on colour issues, else ""
  std::vector<std::string> repeat;  // the members of a repeated group
  std::vector<std::string> themes;  // the theme combinations it fails in, when not all
};

// The issue record as agents and files read it: {key, screen, name, kind,
// message, level?, fix?: {label, patch}, group?, repeat?, themes?}.
Value issueToValue(const Issue& issue);
Value issuesToValue(const std::vector<Issue>& issues);

// Every kind, in the order the checks panel lists them.
const std::vector<std::string>& checkKinds();

// Fixed without asking (by Tidy and by the after-run step of a script): has a
// fix, is not a suggestion, and its kind is spacing, type-scale, font, color,
// radius, shadow, icon-size or alignment.
bool isAutoFix(const Issue& issue);

// The report's three tiers: "Suggestions" for advice, "Your system" for the
// design-system kinds (the auto-fix kinds and drift), "Standards" for the rest.
std::string_view tierOf(const Issue& issue);

// How `vexa lint` grades an issue: Standards are errors, Your system warnings,
// Suggestions information.
enum class Level { Error, Warning, Info };
Level levelOf(const Issue& issue);
std::string_view levelName(Level level);  // "error", "warning", "info"

// ---------------------------------------------------------------------------
// The design system

struct Scale {
  std::string source = "none";                 // "none", "inferred" or "saved"
  std::vector<double> value;                   // ascending
  std::vector<std::pair<double, int>> counts;  // every counted value and its uses
  std::optional<double> base;                  // spacing only: 8, 4 or 2
  std::vector<std::string> names;              // saved: the variable of each value
  // Usable by a check: not "none" and at least 2 values.
  bool usable() const { return source != "none" && value.size() >= 2; }
};

struct Fonts {
  std::string source = "none";
  std::vector<std::string> families;
  std::vector<double> weights;                        // ascending
  std::vector<std::string> familyNames, weightNames;  // saved: the variable of each
};

struct ColorCluster {
  std::string color;  // "#rrggbb"
  int uses = 0;
  std::vector<std::string> members;  // the colours that joined it
  std::string variable;              // the colour variable it started from, or ""
};

struct ShadowLevel {
  double y = 0, blur = 0;
  std::string name;  // saved: "shadow.N"
};

struct TextColor {
  std::string color;
  int uses = 0;
  std::string variable;
};

struct DesignSystem {
  Scale spacing, type, radius, icons;
  Fonts fonts;
  std::string paletteSource = "none";
  std::vector<ColorCluster> palette;
  std::string shadowsSource = "none";
  std::vector<ShadowLevel> shadows;  // ascending by blur
  std::vector<std::string> saved;    // names of the variables that define the system
  std::vector<std::pair<std::string, std::string>> colorVars;  // "#rrggbb" -> variable name
  std::vector<TextColor> textColors;                           // most used first
  std::string fingerprint;  // changes whenever anything above changes
};

// Inferred from the document (and its libraries), replaced by saved variables
// where the file defines them. Cached by the identity of the children list,
// the components, the variables and the libraries.
std::shared_ptr<const DesignSystem> designSystem(const Value& document, const Libraries& libraries);
// {spacing, type, radius, icons, fonts, palette, shadows, saved, colorVars,
// textColors} as GetSystem returns it.
Value designSystemToValue(const DesignSystem& system);

// SaveSystem: the variables that save the inferred parts of `system`, as
// {name: {type, value}} in the order written, ready for SetVariables. `parts`
// chooses among "spacing", "type", "radius", "icons", "fonts", "shadows" and
// "palette" (GetSystem's names; all when empty, unknown names choose nothing).
// Scales are numbered from 1 in scale order ("space.1", "font-size.1",
// "radius.1", "icon-size.1", "font.family.1", "font.weight.1", "shadow.1.y" and
// "shadow.1.blur"); each palette cluster without a variable becomes a colour
// variable named by `paletteVariableName`, "-2", "-3", … added when the name is
// taken. Parts already saved are left alone, and so is a scale any of whose
// names `variables` (the document's) already holds: nothing is overwritten.
Value systemVariables(const DesignSystem& system, const Value& variables,
                      const std::vector<std::string>& parts = {});
// "color." + hue name + "-" + lightness step: "gray" below an OKLab chroma of
// 0.04, else named by the HSL hue; the step is 1 − OKLab lightness in tenths ×
// 1000, 100 to 900 ("#3b82f6" → "color.blue-400").
std::string paletteVariableName(std::string_view color);

// ---------------------------------------------------------------------------
// Running the checks

// A layer's laid-out box in world coordinates, keyed as the renderer keys it
// (the uid; inside instances the uids of the instances on the way and the
// layer's own).
struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};
using Bounds = std::unordered_map<std::string, Box>;

struct CheckOptions {
  // From the renderer's layout; without it the checks that need drawn sizes
  // use the nodes' numeric width and height or skip.
  std::shared_ptr<const Bounds> bounds;
  // Only these top-level frames (uids); absent: every enabled one.
  std::optional<std::vector<std::string>> screens;
  // At most this many theme combinations are checked.
  int limit = 16;
};

// Every finding: the per-screen checks under each theme combination (merged,
// with the combinations an issue fails in), then overlap, layout, the
// document-wide checks, repeated groups and the document's rules.
std::vector<Issue> checkDocument(const Value& document, const Libraries& libraries,
                                 const CheckOptions& options = {});

// Fills the per-screen cache screen by screen; false as soon as `budgetMs` is
// spent, true when every screen's result is cached (checkDocument is then quick).
bool prepareChecks(const Value& document, const Libraries& libraries,
                   std::shared_ptr<const Bounds> bounds, double budgetMs);

struct Fixed {
  Value doc;
  int count = 0;  // patches applied
};
// The patches of the auto-fix issues (isAutoFix), applied in order; issues
// whose layer is gone (or inside an instance) are passed over.
Fixed applyFixes(const Value& document, const std::vector<Issue>& issues);
// One issue's patch, whatever its kind (a button in the panel); the document
// unchanged when the issue has no fix or its layer is gone.
Value applyFix(const Value& document, const Issue& issue);

// 100 × (1 − flagged layers / enabled layers) over the given top-level
// screens, rounded; a layer is flagged by a non-suggestion issue whose key
// starts with its uid. 100 when there are no layers.
int qualityScore(const Value& screens, const std::vector<Issue>& issues);

// The score trend the checks panel keeps per document under
// trendKey(document id) = "vexa.lens.trend." + id: a list of {t: time in ms,
// s: score}. recordScore adds a score at `timeMs`: nothing when it equals the
// last entry's; it replaces the last entry when both fall in the same
// five-minute bucket; at most the last 60 entries are kept. Entries that are
// not {t, s} numbers (a damaged store) are dropped.
std::string trendKey(std::string_view documentId);
Value recordScore(const Value& trend, double timeMs, int score);

// Keep: marks a finding as deliberate. Writes `reason` under `kind` in the
// layer's metadata.lens.deliberate; the kind "*" silences every kind on the
// layer and its subtree and keeps the subtree out of the design system. The
// document unchanged when the uid names no layer.
Value markDeliberate(const Value& document, std::string_view uid, std::string_view kind,
                     std::string_view reason);

// ---------------------------------------------------------------------------
// Repeated layer groups and components made from them

struct RepeatedGroup {
  std::vector<std::string> members;  // frame uids, document order
  std::vector<std::string> screens;  // the top-level frame of each member
};
std::vector<RepeatedGroup> repeatedGroups(const Value& document);

struct SkippedMember {
  std::string uid;
  std::string reason;  // "not found", "its layers are not the same as the first copy's", …
};
struct ComponentMade {
  Value doc;
  std::string component;               // uid of the first member, now a component
  std::vector<std::string> instances;  // the members turned into instances
  std::vector<SkippedMember> skipped;
};
// MakeComponent: the first layer becomes a component, each other an instance
// of it. Fails with "the first layer is a <type>, not a frame" (or "not found").
Result<ComponentMade> makeComponentFrom(const Value& document,
                                        const std::vector<std::string>& uids);

struct VariantMade {
  Value props;
  std::string component;
  std::vector<std::string> instances;
  std::vector<SkippedMember> skipped;
};
struct ComponentSetMade {
  Value doc;
  std::vector<VariantMade> variants;
};
// MakeComponentSet: `variants` as the agent wrote it, a list of {props,
// members}. Fails with the sentence that says what is wrong with it.
Result<ComponentSetMade> makeComponentSet(const Value& document, std::string_view name,
                                          const Value& variants);

// ---------------------------------------------------------------------------
// What the checks show beyond the issues

// The design-system sheet (ShowDesignSystem): one top-level section frame with
// readable id "design-system" drawing the colours, type, spacing, radii, icon
// sizes and shadows. Fresh uids; the caller places it.
Value designSystemSheet(const Value& document, const Libraries& libraries);

// The design report: one stand-alone HTML page with the score, the design
// system and every finding per page and screen. `date` as YYYY-MM-DD.
std::string designReport(const Value& document, const Libraries& libraries,
                         const std::vector<Issue>& issues, std::string_view documentName,
                         std::string_view date);

}  // namespace vexa::checks
