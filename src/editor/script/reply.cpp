// The reply text of a run and the condensing of its warnings.
#include "editor/script/reply.h"

#include <algorithm>
#include <cctype>

#include "editor/script/script.h"

namespace vexa::script {

namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Quoted parts as "…", bracketed parts as (…), numbers as #.
std::string patternOf(const std::string& text) {
  // Each quoted or bracketed run and each number becomes one placeholder, so warnings that differ
  // only there match; for example `Layer "Card" at 12.5 (x)` gives `Layer "…" at # (…)`.
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    // A quote or bracket with no closing partner is not collapsed and falls through to be copied
    // as an ordinary character.
    if (c == '"') {
      std::size_t end = text.find('"', i + 1);
      if (end != std::string::npos) {
        out += "\"…\"";
        i = end + 1;
        continue;
      }
    }
    if (c == '(') {
      std::size_t end = text.find(')', i + 1);
      if (end != std::string::npos) {
        out += "(…)";
        i = end + 1;
        continue;
      }
    }
    // A sign counts as part of a number only when a digit follows it, so "a - b" keeps its minus
    // while "-3" becomes #.
    bool sign = (c == '-' || c == '+') && i + 1 < text.size() && isDigit(text[i + 1]);
    if (isDigit(c) || sign) {
      std::size_t j = i + (sign ? 1 : 0);
      while (j < text.size() && isDigit(text[j])) ++j;
      // The fraction is taken only when a digit follows the dot, so "12." gives "#." and the dot
      // stays.
      if (j + 1 < text.size() && text[j] == '.' && isDigit(text[j + 1])) {
        ++j;
        while (j < text.size() && isDigit(text[j])) ++j;
      }
      out += '#';
      i = j;
      continue;
    }
    out += c;
    ++i;
  }
  return out;
}

}  // namespace

std::vector<std::string> condenseWarnings(const std::vector<std::string>& warnings) {
  // Groups keep the order in which their patterns first appear; the pointers refer into `warnings`
  // and stay valid because it is not changed during the call.
  std::vector<std::pair<std::string, std::vector<const std::string*>>> groups;
  for (const std::string& w : warnings) {
    std::string pattern = patternOf(w);
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& g) { return g.first == pattern; });
    if (it == groups.end())
      groups.push_back({pattern, {&w}});
    else
      it->second.push_back(&w);
  }
  std::vector<std::string> lines;
  for (const auto& [pattern, members] : groups) {
    // At most three warnings per group are shown; five of one pattern give three lines plus "… and
    // 2 more like this".
    for (std::size_t i = 0; i < members.size() && i < 3; ++i) lines.push_back(*members[i]);
    if (members.size() > 3)
      lines.push_back("… and " + std::to_string(members.size() - 3) + " more like this");
  }
  // The cap applies after grouping: 45 lines become the first 40 and "… and 5 more warning lines".
  if (lines.size() > 40) {
    std::size_t more = lines.size() - 40;
    lines.resize(40);
    lines.push_back("… and " + std::to_string(more) + " more warning lines");
  }
  return lines;
}

std::string replyText(RunState& run, const std::string& label,
                      const std::vector<std::pair<std::string, std::string>>& exported) {
  std::vector<std::string> lines{label};
  if (!run.created.empty()) {
    std::size_t n = run.created.size();
    lines.push_back("Created " + std::to_string(n) + (n == 1 ? " node:" : " nodes:"));
    for (std::size_t i = 0; i < n && i < 30; ++i) {
      const Created& c = run.created[i];
      std::string id = fn::readableIdOf(run, c.uid);
      // The uid is shown in brackets only when the readable id differs from it.
      std::string who = id == c.uid ? c.uid : id + " (uid " + c.uid + ")";
      lines.push_back("  " + who + " = " + c.name + " (" + c.type + ")");
    }
    if (n > 30)
      lines.push_back("  … and " + std::to_string(n - 30) +
                      " more (use Get on a parent to read them).");
  }
  // Every listed change is written in its full form with the quoted name; changes past the
  // thirtieth are only counted.
  for (std::size_t i = 0; i < run.changes.size() && i < 30; ++i)
    lines.push_back(run.changes[i].text(true));
  if (run.changes.size() > 30)
    lines.push_back("… and " + std::to_string(run.changes.size() - 30) + " more changes");
  if (!run.printed.empty()) {
    lines.push_back("Printed:");
    for (const std::string& p : run.printed) lines.push_back(p);
  }
  if (!run.warnings.empty()) {
    lines.push_back("Warnings:");
    for (const std::string& w : condenseWarnings(run.warnings)) lines.push_back("  - " + w);
  }
  if (!exported.empty()) {
    lines.push_back("Exported:");
    for (const auto& [id, path] : exported)
      lines.push_back("  " + id + " -> " + (path.empty() ? "(cancelled)" : path));
  }
  std::string out;
  // The lines are joined by newlines with none before the first or after the last.
  for (std::size_t i = 0; i < lines.size(); ++i) out += (i ? "\n" : "") + lines[i];
  return out;
}

}  // namespace vexa::script
