// The design report: every finding as one stand-alone web page to share.
#include <map>

#include "base/js.h"
#include "editor/checks/checks_internal.h"

namespace vexa::checks {
namespace {

using namespace detail;

// HTML-escapes the five markup characters byte by byte. Other bytes, including UTF-8 sequences,
// pass through unchanged.
std::string escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// Any tier other than the first two, "Suggestions" included, is drawn grey.
const char* tierColor(std::string_view tier) {
  if (tier == "Standards") return "#dc2626";
  if (tier == "Your system") return "#7c3aed";
  return "#71717a";
}

// An empty list shows an em dash instead of an empty cell.
std::string joined(const std::vector<double>& values) {
  if (values.empty()) return "—";
  return escape(joinNumbers(values, " · "));
}

// Inline stylesheet so the page needs no other file. prefers-color-scheme swaps the colour
// variables for a dark theme.
constexpr const char* kStyle = R"(
:root{color-scheme:light dark;--bg:#fafafa;--fg:#18181b;--muted:#52525b;--card:#fff;--line:#e4e4e7}
@media (prefers-color-scheme:dark){:root{--bg:#09090b;--fg:#fafafa;--muted:#a1a1aa;--card:#18181b;--line:#27272a}}
body{margin:0;padding:40px;font:14px/1.5 Inter,system-ui,sans-serif;background:var(--bg);color:var(--fg)}
header{display:flex;gap:24px;align-items:center;margin-bottom:32px}
.ring{width:88px;height:88px;border-radius:50%;display:grid;place-items:center;font-weight:700;font-size:20px}
.ring span{width:68px;height:68px;border-radius:50%;background:var(--bg);display:grid;place-items:center}
h1{margin:0;font-size:24px}h2{margin:32px 0 8px;font-size:18px}h3{margin:16px 0 8px;font-size:15px}
.tiers span{margin-right:16px;font-weight:600}.muted{color:var(--muted)}
table{border-collapse:collapse;background:var(--card)}td,th{border:1px solid var(--line);padding:6px 12px;text-align:left}
.swatch{display:inline-block;width:18px;height:18px;border-radius:4px;margin-right:4px;border:1px solid var(--line);vertical-align:middle}
li{margin:6px 0;padding-left:8px;border-left:3px solid}footer{margin-top:40px;color:var(--muted)}
ul{list-style:none;padding:0})";

}  // namespace

// Builds the report in order: header with score ring and tier counts, the design-system table,
// then issues grouped by page and screen, then the footer.
std::string designReport(const Value& document, const Libraries& libraries,
                         const std::vector<Issue>& issues, std::string_view documentName,
                         std::string_view date) {
  std::vector<Value> screens = documentScreens(document);
  int score = qualityScore(Value(Array(screens.begin(), screens.end())), issues);
  std::map<std::string, int> tiers;
  int proper = 0;
  for (const Issue& issue : issues) {
    ++tiers[std::string(tierOf(issue))];
    // The headline count leaves out suggestions, while the tier counts include every issue.
    if (!issue.suggestion) ++proper;
  }
  std::string name = escape(documentName);
  std::string html =
      "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
      "<meta name=\"viewport\" content=\"width=device-width\">"
      "<title>Design report · " +
      name + "</title><style>" + kStyle + "</style></head><body>\n";
  // The ring is a conic gradient whose green arc is score × 3.6 degrees. A score of 75 draws
  // 270deg of green, and the rest shows the line colour.
  html += "<header><div class=\"ring\" style=\"background:conic-gradient(#22c55e " +
          num(score * 3.6) + "deg, var(--line) 0)\"><span>" + num(score) +
          "%</span></div><div><h1>" + name + "</h1><div class=\"muted\">Score: " + num(score) +
          "% of the layers have no issue · " + num(proper) + " issues · " + escape(date) +
          "</div><div class=\"tiers\">";
  // Only these three tiers are shown. Looking one up with no issues inserts and prints 0.
  for (const char* tier : {"Standards", "Your system", "Suggestions"})
    html += "<span style=\"color:" + std::string(tierColor(tier)) + "\">" + tier + " " +
            num(tiers[tier]) + "</span>";
  html += "</div></div></header>\n";

  auto system = designSystem(document, libraries);
  html += "<h2>Design system</h2><table>";
  auto row = [&](const char* title, const std::string& cells) {
    html += "<tr><th>" + std::string(title) + "</th><td>" + cells + "</td></tr>";
  };
  row("Spacing", joined(system->spacing.value));
  row("Font sizes", joined(system->type.value));
  std::string fonts =
      system->fonts.families.empty() ? "—" : escape(join(system->fonts.families, " · "));
  if (!system->fonts.weights.empty())
    fonts += " (" + escape(joinNumbers(system->fonts.weights, " · ")) + ")";
  row("Fonts", fonts);
  row("Radius", joined(system->radius.value));
  std::string colours;
  // Each palette colour becomes a swatch. Its tooltip shows the variable name when there is one,
  // otherwise the colour itself.
  for (const ColorCluster& c : system->palette)
    colours += "<span class=\"swatch\" style=\"background:" + escape(c.color) + "\" title=\"" +
               escape(c.variable.empty() ? c.color : c.variable) + "\"></span>";
  row("Colours", colours.empty() ? "—" : colours);
  std::vector<std::string> levels;
  // Shadow levels read as "y/blur", for instance "4/12".
  for (const ShadowLevel& s : system->shadows) levels.push_back(num(s.y) + "/" + num(s.blur));
  row("Shadows", levels.empty() ? "—" : escape(join(levels, " · ")));
  row("Icon sizes", joined(system->icons.value));
  html += "</table>\n";

  if (issues.empty()) {
    html +=
        "<p>No issues: the screens meet the standards and the file’s system in every "
        "theme.</p>\n";
  } else {
    // Screens are listed page by page in page order, then in document order within a page. An
    // issue appears only under the top-level screen whose uid equals its screen field.
    Value pages = pagesOf(document);
    for (const Value& page : pages.asArray()) {
      std::string section;
      for (const Value& screen : document["children"].asArray()) {
        if (pageOf(document, screen) != page["id"].asString()) continue;
        std::string uid = screen["uid"].asString();
        std::vector<const Issue*> on;
        for (const Issue& issue : issues)
          if (issue.screen == uid) on.push_back(&issue);
        if (on.empty()) continue;
        std::string screenName = screen["name"].asString();
        section += "<h3>" + escape(screenName.empty() ? uid : screenName) +
                   " <span class=\"muted\">" + num(static_cast<double>(on.size())) +
                   "</span></h3><ul>";
        for (const Issue* issue : on) {
          section += "<li style=\"border-color:" + std::string(tierColor(tierOf(*issue))) +
                     "\"><b>" + escape(issue->name) + "</b> " + escape(issue->message);
          if (!issue->themes.empty())
            section += " <i>" + escape(join(issue->themes, ", ")) + "</i>";
          section += "</li>";
        }
        section += "</ul>\n";
      }
      // A page gets a heading only when at least one of its screens has issues.
      if (!section.empty()) html += "<h2>" + escape(page["name"].asString()) + "</h2>\n" + section;
    }
  }
  html +=
      "<footer>Checked by Vexa's agents against WCAG 2.2, Apple and Material guidance, and "
      "this file’s own design system, in every theme.</footer>\n</body></html>\n";
  return html;
}

}  // namespace vexa::checks
