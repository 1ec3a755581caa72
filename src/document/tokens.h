// Design tokens (variables), theme axes, reference resolution and linked
// libraries. Included by document.h; other modules include that.
//
// A variable is {type, value}; `value` is a plain value or a list of theme
// entries {value, theme}. A reference is "$name", or "$alias:name" for a
// variable of the library linked under `alias`. An active theme is a Value
// object from axis key (an axis name, or alias:axis for a library axis) to a
// value.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/error.h"
#include "base/value.h"

namespace vexa {

class Libraries;

// ---------------------------------------------------------------------------
// Token ids: the names files use for variables and axes ("onAccent" ->
// "on-accent", "Brand/Primary" -> "brand.primary", "2xl" -> "v-2xl").

// The id made from one name, before uniqueness.
std::string tokenIdFor(std::string_view name);
// Ids for names in their order, later duplicates numbered -2, -3, … (first free).
std::vector<std::string> uniqueTokenIds(const std::vector<std::string>& names);

// Names and ids of a map's keys (the variables map or the themes map), both ways.
class TokenIdPlan {
 public:
  TokenIdPlan() = default;
  explicit TokenIdPlan(const Value& map);
  const std::string* idFor(std::string_view name) const;
  const std::string* nameFor(std::string_view id) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return entries_; }

 private:
  std::vector<std::pair<std::string, std::string>> entries_;  // name, id in map order
};

// ---------------------------------------------------------------------------
// Themes

struct ThemeAxis {
  std::string key;                  // axis name, or alias:axis for a library's axis
  std::vector<std::string> values;  // the first is the default
};
// The document's axes, then each library's axes; axes without values skipped.
std::vector<ThemeAxis> themeAxes(const Value& document, const Libraries& libraries);
// Every axis at its first value.
Value defaultTheme(const Value& document, const Libraries& libraries);
// A saved choice that is still valid for its axis, else the axis's first value.
Value restoreTheme(const Value& saved, const Value& document, const Libraries& libraries);
// The theme with every axis it lacks (the document's and the libraries') at
// its first value, as when libraries load or change.
Value completeTheme(const Value& theme, const Value& document, const Libraries& libraries);
// The theme one document sees: the requested value for each of its axes when
// valid (for a library, the alias:axis request when there is none for the
// bare name), else the axis's first value; other keys pass through.
Value activeThemeFor(const Value& document, const Value& requested, std::string_view alias = {});
// A value, or the entry of a theme-entry list that matches the theme (first
// match wins; else the first entry without a theme; else the first entry).
Value pickThemedValue(const Value& value, const Value& theme);

// The default entry and the themed entries of a variable's value, as
// tokens.xml writes them.
struct ThemedValueParts {
  Value defaultValue;
  std::vector<std::pair<Value, Value>> whens;  // theme, value
};
ThemedValueParts splitThemedValue(const Value& value);
// The value tokens.xml reads back: the default alone, or [{value: default},
// {value, theme}…].
Value joinThemedValue(const Value& defaultValue, const std::vector<std::pair<Value, Value>>& whens);

// ---------------------------------------------------------------------------
// References

// "$name" or "$alias:name" (a "$" and at least one more character).
bool isReference(const Value& value);
// Deepest reference chain followed; deeper references stay unresolved.
inline constexpr int kMaxReferenceDepth = 12;
// Resolves references in a value (through lists and records) against a
// variable table. A reference to a missing variable stays as it is.
Value resolveValue(const Value& value, const Value& variableTable, int depth = 0);
// Key -> {type, value}: the document's variables under their names and each
// library's under alias:name, themed for the active theme and resolved inside
// their own document. `alias` names the library when `document` is one.
Value variableTable(const Value& document, const Value& theme, const Libraries& libraries,
                    std::string_view alias = {});

// How properties read a resolved value.
// A number, or a numeric string, else the fallback.
double numberFromResolved(const Value& resolved, double fallback);
// A non-empty string (hsl/hsla forms as rgba(…)), else "transparent".
std::string colorFromResolved(const Value& resolved);
// False only from false, "false" and "".
bool boolFromResolved(const Value& resolved);
// A string, or a number written as text; else "".
std::string stringFromResolved(const Value& resolved);
// "hsl(…)"/"hsla(…)" as "rgba(r, g, b, a)"; other text unchanged.
std::string hslToRgba(std::string_view color);

// What drawing a subtree needs to resolve values.
struct ThemeContext {
  Value document;                        // the document being drawn (a library for its components)
  const Libraries* libraries = nullptr;  // never null when used
  std::string alias;        // the library alias when drawing inside a library component
  Value theme;              // the active theme
  Value variables;          // variableTable(document, theme, libraries, alias)
  bool forceTheme = false;  // the editor's force-theme switch
};
ThemeContext makeThemeContext(const Value& document, const Libraries& libraries, const Value& theme,
                              std::string_view alias = {}, bool forceTheme = false);
// The context for a node and its subtree: its `theme` pairs laid over the
// active theme and the table rebuilt; the same context when the node forces
// nothing.
ThemeContext themeForNode(const Value& node, const ThemeContext& context);

// ---------------------------------------------------------------------------
// Linked libraries

// Reads and converts one library file. Implemented by the file module; tests
// use their own.
class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // The library document at an absolute path, converted with the libraries
  // found so far; a failure carries the reason.
  virtual Result<Value> loadLibrary(const std::string& path, const Libraries& loaded) = 0;
};

inline constexpr int kMaxLibraryLevels = 7;
// Loads the document's imports and theirs, breadth first, at most 7 levels.
// Failures are logged as "Failed to load import <alias> -> <path>" into `log`
// and leave the alias unresolved. `paths`, when given, receives alias -> the
// absolute path each library was read from.
Libraries loadLibraries(std::string_view documentPath, const Value& imports, LibraryLoader& loader,
                        std::vector<std::string>* log = nullptr,
                        std::vector<std::pair<std::string, std::string>>* paths = nullptr);

// The folder part of a path ("" for a bare file name).
std::string folderOf(std::string_view path);
// An import path resolved against the importing file's folder: backslashes
// as "/", "." and ".." applied; absolute and drive-letter paths unchanged.
std::string resolveImportPath(std::string_view importingFile, std::string_view importPath);
// Old libraries (".zeph", ".json") are looked for as ".vexa".
bool isLegacyLibraryPath(std::string_view path);
std::string vexaLibraryPath(std::string_view path);
// `target` relative to `folder` ("../lib/ui.vexa"); absolute when they share
// no root (another drive).
std::string relativePath(std::string_view folder, std::string_view target);

struct LegacyLibraryFix {
  Value document;
  std::size_t movedRefs = 0;
  std::string report;  // "<N> library refs moved to the converted .vexa library", or ""
};
// Imports of ".zeph"/".json" files rewritten to ".vexa", and alias:reference
// pairs whose reference is no uid of the library but whose seed hash is,
// rewritten to that uid (instance `of` and override keys).
LegacyLibraryFix fixLegacyLibraryImports(const Value& document, const Libraries& libraries);

// The alias a pasted layer's library gets in the target document, and the
// target's imports with it: an import of the same file is reused; else the
// source alias when free; else one made from the file name, numbered.
struct PastedLibrary {
  std::string alias;
  Value imports;
};
PastedLibrary aliasForPastedLibrary(const Value& targetImports, std::string_view targetDocumentPath,
                                    std::string_view libraryPath, std::string_view sourceAlias);
// The alias made from a file name: lower-case, runs of other characters than
// a-z and 0-9 as "-", trimmed; "lib" when empty.
std::string aliasFromFileName(std::string_view path);
// Library references in layers moved from one alias to another ("$a:x",
// instance `of` "a:uid", override key segments "a:…").
Value renameLibraryAlias(const Value& nodes, std::string_view from, std::string_view to);

}  // namespace vexa
