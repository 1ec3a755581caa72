// Where layer data from scripts meets the script data checks: each step hands
// the data to the data checks module, which holds every rule, and passes its
// warnings on to the run.
#include "editor/data_checks/data_checks.h"
#include "editor/script/run_state.h"

namespace vexa::script::intake {

namespace {

// The working copy with its readable ids, so that data may name a component
// the way scripts name layers.
data_checks::Context contextOf(RunState& run) {
  return {run.named(), &run.libs()};
}

void report(RunState& run, data_checks::Warnings warnings) {
  for (std::string& w : warnings) run.warnings.push_back(std::move(w));
}

}  // namespace

Value takeIn(RunState& run, const Value& data) {
  data_checks::Intake intake = data_checks::takeInLayer(data, contextOf(run));
  report(run, std::move(intake.warnings));
  return intake.layer;
}

Value prepareChange(RunState& run, const Value& props, const Value& layer, std::string_view id) {
  Value prepared = props;
  report(run, data_checks::prepareChange(prepared, layer, id, contextOf(run)));
  return prepared;
}

Value prepareDuplicate(RunState& run, const Value& overrides, const Value& copy) {
  Value prepared = overrides;
  report(run, data_checks::prepareDuplicate(prepared, copy, contextOf(run)));
  return prepared;
}

Value prepareOverride(RunState& run, const Value& change, const Value& layer,
                      std::string_view label) {
  // The entry is labelled by the layer it changes unless it renames it.
  bool named = change["name"].isString() && !change["name"].asString().empty();
  Value prepared = named ? change : change.with("name", layer["name"]);
  std::string prefix = std::string(label) + " › ";
  data_checks::Warnings warnings = data_checks::repairProperties(prepared, prefix);
  if (!named) prepared = prepared.without("name");
  for (std::string& w : data_checks::checkChangedValues(prepared, layer, contextOf(run), prefix))
    warnings.push_back(std::move(w));
  report(run, std::move(warnings));
  return prepared;
}

std::vector<std::string> commitChecks(const Value& before, const Value& after,
                                      const Libraries& libraries) {
  return data_checks::checkCommit(before, after, libraries);
}

}  // namespace vexa::script::intake
