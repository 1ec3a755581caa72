// Where variables and rules from scripts meet the script data checks, which
// hold every rule; this only hands the values over.
#include "editor/data_checks/data_checks.h"
#include "editor/script/run_state.h"

namespace vexa::script::intake {

std::vector<std::string> checkVariable(std::string_view name, const Value& variable) {
  return data_checks::checkVariable(name, variable);
}

std::vector<std::string> checkVariableLoops(const Value& variables) {
  return data_checks::checkVariableLoops(variables);
}

Value readRule(std::string_view text) {
  return data_checks::readRule(text);
}

}  // namespace vexa::script::intake
