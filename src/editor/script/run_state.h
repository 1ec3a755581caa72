// The record of one run that the library functions read and write, and what
// they are given of the editor. Private to the script module.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/value.h"
#include "document/document.h"
#include "document/layer_references.h"
#include "editor/shell/fix_list.h"

namespace vexa::script {

// A change line: text around one layer, which the reply writes as the
// layer's readable id and quoted name in the first 30 lines and as the bare
// id after that.
struct ChangeLine {
  std::string before;
  std::string full;  // `<readable id> "<name>"`, or "" for a line without a layer
  std::string bare;  // the readable id
  std::string after;
  std::string text(bool first30) const { return before + (first30 ? full : bare) + after; }
};

struct Created {
  std::string uid;
  std::string name;  // the name, else the type
  std::string type;
};

struct ExportRequest {
  std::vector<std::string> ids;   // as given
  std::vector<std::string> uids;  // resolved ("document" stays)
  std::string format;
  std::string outputPath;
  double scale = 2;
  double quality = 92;
};

// A layer's drawn box in world coordinates.
struct Box {
  double x = 0, y = 0, width = 0, height = 0;
};

// The laid-out boxes of the working copy, computed when a function asks.
class WorkingLayout {
 public:
  virtual ~WorkingLayout() = default;
  // The drawn box of a layer (renderer key: uid, or uid chain into instances).
  virtual std::optional<Box> box(const Value& document, const std::string& key) = 0;
  // Every laid-out box of every page of the document, renderer key ->
  // {x, y, width, height}; none when there is no layout.
  virtual Value bounds(const Value&) { return Value(Object{}); }
};

// MoveDesignSystemToFile's library, written after the script and linked when
// the run commits.
struct SystemMove {
  std::string alias;
  std::string path;  // where the file goes, beside the document
  std::string file;  // its name, "<name>.vexa"
  Value library;     // the library document
  bool linkedBefore = false;
};

struct RunState {
  Value doc;  // the working copy
  std::shared_ptr<const Libraries> libraries;
  Value theme = Value::object({});  // the view's theme (axis -> value)
  std::string pageOnShow;           // at the start of the run
  std::string documentName;
  bool saved = false;  // the document has a file
  std::optional<std::string> filePath;
  WorkingLayout* layout = nullptr;

  std::vector<std::string> warnings;
  std::vector<std::string> printed;
  std::vector<Created> created;
  std::vector<ChangeLine> changes;
  std::vector<std::string> screenshots;  // resolved ids, in call order
  std::vector<ExportRequest> exports;
  std::set<std::string> read, changed;  // uids
  std::size_t changeCount = 0;
  bool somethingChanged = false;
  bool themeSet = false;
  std::optional<std::string> showPage;
  std::optional<SystemMove> systemMove;
  // Overlaps already reported when a new top-level frame was placed.
  std::set<std::string> overlapReported;
  // The bytes behind a media url of the document (an asset name, a data url,
  // a path beside the document's file); none when they cannot be had.
  std::function<std::optional<std::string>(const std::string& url)> readMedia;
  // The active tab's fix list (review findings sent to the chat), marked by
  // MarkFixed; it goes back to the tab when the run commits.
  std::optional<FixList> fixes;
  // Assets made by this run (name, bytes), stored when the run commits.
  std::vector<std::pair<std::string, std::string>> newAssets;

  // The working copy with readable ids assigned, recomputed after changes.
  const Value& named();
  void setDoc(Value next);
  const Libraries& libs() const;

 private:
  Value named_;
  bool namedFresh_ = false;
};

// A library function: the run's record and its arguments (special values
// decoded) in, its result (undefined for none) out; throws vexa::Error with
// the message the script sees.
using LibraryFunction = Value (*)(RunState& run, const Array& args);

// One function of the library. Help answers from these entries, so its text
// cannot drift from what is registered; signatures are written as the guide
// (guide/execute.md) writes them.
struct FunctionEntry {
  const char* name;
  LibraryFunction fn;  // null: not in this build yet
  const char* signature = "";
  const char* summary = "";
};
// The table, in Help's order.
const std::vector<FunctionEntry>& functionTable();
// Calls one function by name with its argument JSON, answering the engine's
// JSON ({"v": …}, {} or {"e": message}).
std::string callFunction(RunState& run, std::string_view name, std::string_view argsJson);

// Helpers the families share (functions_common.cpp).
namespace fn {

// The argument JSON with tagged special values decoded (functions as the
// marker `isFunction` recognises).
Value decodeArgs(std::string_view json);
bool isFunction(const Value& v);

// Resolves a layer reference by the not-found rule; `what` names the role
// ("Change target"). `allowDocument` lets "document" through.
LayerReference resolve(RunState& run, const Value& reference, const std::string& what,
                       bool allowDocument = false, bool allowLibrary = false,
                       bool allowPanelOnly = false);
// `<readable id> "<name>"` and the readable id of a layer in the working copy.
std::string readableIdOf(RunState& run, const std::string& uid);
std::string quotedName(const Value& node);
std::string nameOrType(const Value& node);
ChangeLine lineAbout(RunState& run, const std::string& uid, std::string before, std::string after);
void listCreated(RunState& run, const Value& node, bool subtree);
// Layer data with the `target` of every prototype link (at every level of
// `children`) named by its uid, so readable ids and paths work there too;
// targets that name nothing are left for the data checks to report.
Value resolveLinkTargets(RunState& run, const Value& data, int depth = 0);
// A new top-level frame that covers another screen of its page is moved to
// free space (data without numeric x and y) or reported (functions_space.cpp).
void placeNewTopLevelFrame(RunState& run, const std::string& uid, const Value& data);

}  // namespace fn

}  // namespace vexa::script

namespace vexa::script::intake {

// The seam to the script data checks: layer data of Add and Swap made into a
// layer, the properties of Change prepared for the layer they change, the
// overrides of Duplicate for the copy they are laid over, and the checks of a
// commit. Warnings go to the run; refusals throw vexa::Error with their text.
Value takeIn(RunState& run, const Value& data);
Value prepareChange(RunState& run, const Value& props, const Value& layer, std::string_view id);
Value prepareDuplicate(RunState& run, const Value& overrides, const Value& copy);
// One entry of Duplicate's nested `overrides` merged over `layer` of the copy:
// repaired and value-checked as a partial update, its warnings labelled under
// `label` (the duplicate's label and the entry's key).
Value prepareOverride(RunState& run, const Value& change, const Value& layer,
                      std::string_view label);
std::vector<std::string> commitChecks(const Value& before, const Value& after,
                                      const Libraries& libraries);
// Values that are not layers (data_intake_values.cpp): a variable of
// SetVariables, the loops among all variables, and the kind and params a
// rule's words give AddRule.
std::vector<std::string> checkVariable(std::string_view name, const Value& variable);
std::vector<std::string> checkVariableLoops(const Value& variables);
Value readRule(std::string_view text);

}  // namespace vexa::script::intake
