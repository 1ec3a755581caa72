// Private to the tools module: the prompts' parts and lookups over the catalog.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "editor/tools/tools.h"

namespace vexa::tools {

struct PromptText {
  const char* name;
  const char* title;
  const char* description;
  const char* scopeDescription;
  const char* opening;     // the first sentence up to where the scope goes
  const char* afterScope;  // the rest of the first sentence
  const char* guidePage;
  const char* rule;
};

const std::array<PromptText, 3>& prompts();
const PromptText* findPrompt(std::string_view name);
// The user message of a prompt for a scope ("" for everything).
std::string promptMessage(const PromptText& prompt, const std::string& scope);
bool isTool(std::string_view name);

}  // namespace vexa::tools
