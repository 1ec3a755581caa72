// The checks that layer data from agents' scripts passes before it reaches the
// document, and the checks a script's commit runs on prototype and motion data.
//
// Agents write layer data from memory, often in other tools' vocabularies
// (`backgroundColor`, `margin`, percentages). These functions repair what can
// be repaired, refuse old names, and report everything else as warnings whose
// texts tell the agent what the editor will draw instead. They are pure: layer
// data in, repaired data and warnings out; no script engine inside. The only
// failures (thrown as vexa::Error with the exact text) are old names and the
// intake errors ("Node data must be an object", "Node data requires a type",
// "Unsupported node type: …", "An instance needs \"of\": …").
//
// Labels. Warnings about a layer start with its label: a prefix plus the
// layer's name (else its type, else "node") in double quotes. Children in
// property repair get the prefix `<parent label> > child <n> `; children and
// override entries in value checks `<parent label> › `.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "base/value.h"
#include "document/document.h"

namespace vexa::data_checks {

using Warnings = std::vector<std::string>;

// The 117 properties layer data may carry, in the order suggestions prefer.
const std::vector<std::string_view>& knownProperties();
bool isKnownProperty(std::string_view key);
// frame, group, rectangle, ellipse, polygon, path, text, note, icon, script, instance.
const std::vector<std::string_view>& creatableTypes();

// What the checks read of the document being edited. Layers that data names
// (an instance's `of`) are found by the document's one layer resolver: a uid,
// a readable id or path (as the document's `id`s stand, so pass the working
// copy with its readable ids assigned), or "alias:id" in a linked library.
struct Context {
  Value document;                        // the working copy
  const Libraries* libraries = nullptr;  // the linked libraries; none when null
};

// ---------------------------------------------------------------------------
// Property repair: the first step for every object of layer data given to Add,
// Swap, Change and Duplicate (its overrides), and for its `children`.
//
// Changes `data` in place: a `stroke` written as { align, thickness, fill } is
// split into stroke, strokeWidth and strokeAlignment; unknown keys are moved to
// the property they equal without regard to case, dropped (margins, aliases
// from other vocabularies, near misses within 2 edits) or kept with a warning.
// Throws vexa::Error "<label>: old names are not accepted. Use the new names:
// …." when an old name (`ref`, `reusable`, "fill_container", …) is present in
// the object, its children or its instance override entries.
// `labelPrefix` is put before the object's own label (empty at the top).
Warnings repairProperties(Value& data, std::string_view labelPrefix = {});

// ---------------------------------------------------------------------------
// Layer intake: the data of Add and Swap made into a new layer.

struct Intake {
  Value layer;  // normalised, with a new uid; ready to insert
  Warnings warnings;
};
// Checks the data (object, type, one of the creatable types), repairs it,
// drops children of kinds that cannot hold them, runs the value checks, gives
// the layer a new uid (children keep a given uid that is free), keeps a
// readable `id` only when it is well formed, normalises it for its kind and
// resolves every instance's `of` (rewritten to the component's uid).
// Throws vexa::Error with the failure texts above.
Intake takeInLayer(const Value& data, const Context& context);

// ---------------------------------------------------------------------------
// Value checks: what each property will draw, reported but never changed.

// A new layer and its children.
Warnings checkNewLayer(const Value& layer, const Context& context,
                       std::string_view labelPrefix = {});
// A partial update (Change properties, Duplicate overrides, override entries)
// of `layer`: only the keys of `props` are tested; the type, library and `of`
// they are read with come from `props`, else from `layer`. A text without a
// fill is not reported here.
Warnings checkChangedValues(const Value& props, const Value& layer, const Context& context,
                            std::string_view labelPrefix = {});

// ---------------------------------------------------------------------------
// Change and Duplicate

// The properties of Change(id, props) for the layer they change: repaired
// (throws for old names), with `uid`, `type`, `of` and `children` removed and
// warned about when they would change something, then value-checked as a
// partial update. `id` is the reference the script passed, for the advice.
Warnings prepareChange(Value& props, const Value& layer, std::string_view id,
                       const Context& context);

// The overrides object of Duplicate(source, parent, overrides), laid over
// `copy` (the copied layer, or the new instance of a component source):
// repaired (throws for old names), value-checked as a partial update, and
// "Copied node is missing a name." when neither names it.
Warnings prepareDuplicate(Value& overrides, const Value& copy, const Context& context);

// ---------------------------------------------------------------------------
// Variables (SetVariables)

// One entry {type, value}; themed values are tested one by one, "$"
// references always pass.
Warnings checkVariable(std::string_view name, const Value& variable);
// Every loop of references among the document's own variables, once each.
Warnings checkVariableLoops(const Value& variables);

// ---------------------------------------------------------------------------
// Rules (AddRule without a kind)

// {kind, params} read from a rule's words (the document's classifyRule).
Value readRule(std::string_view text);

// ---------------------------------------------------------------------------
// Commit checks: prototype links, prototype settings, motion and motion
// tracks of every layer whose `metadata` differs (by JSON) between `before`
// and `after` (the working copy about to be committed).
Warnings checkCommit(const Value& before, const Value& after, const Libraries& libraries);

// The easing rule of link transitions, motion and track keys: none when the
// easing is accepted ("$" references are not tested), else the problem.
std::optional<std::string> easingProblem(const Value& easing);

}  // namespace vexa::data_checks
