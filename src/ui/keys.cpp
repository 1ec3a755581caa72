/*
 * Turns key text from the command table into a GTK accelerator string: leading Ctrl+, Shift+ and
 * Alt+ are stripped in any order, symbols and named keys are mapped through a table, and single
 * characters are lowercased.
 */
#include "ui/keys.h"

#include <cctype>
#include <map>

namespace vexa {

std::string accelerator(const std::string& key) {
  static const std::map<std::string, std::string> names = {
      {"=", "equal"},
      {"+", "plus"},
      {"-", "minus"},
      {"[", "bracketleft"},
      {"]", "bracketright"},
      {"Enter", "Return"},
      {"Backspace", "BackSpace"},
      {"Space", "space"},
      {"/", "slash"},
      {"\\", "backslash"},
      {",", "comma"},
      {".", "period"},
      {";", "semicolon"},
      {"'", "apostrophe"},
      {"`", "grave"},
  };
  std::string rest = key, modifiers;
  bool shift = false;
  for (;;) {
    // The length check leaves a prefix that is the whole key, so "Ctrl++" strips once and keeps
    // "+", giving "<Control>plus".
    if (rest.rfind("Ctrl+", 0) == 0 && rest.size() > 5) {
      modifiers += "<Control>";
      rest = rest.substr(5);
    } else if (rest.rfind("Shift+", 0) == 0 && rest.size() > 6) {
      shift = true;
      rest = rest.substr(6);
    } else if (rest.rfind("Alt+", 0) == 0 && rest.size() > 4) {
      modifiers += "<Alt>";
      rest = rest.substr(4);
    } else {
      break;
    }
  }
  // With Shift some keys arrive as another key: Shift+Tab as ISO_Left_Tab,
  // Shift+1 as "!" (on the layouts these keys are written for).
  if (shift && rest == "Tab") return modifiers + "<Shift>ISO_Left_Tab";
  if (shift && rest == "1") return modifiers + "exclam";
  // Shift is written after Control and Alt whatever its place: "Shift+Ctrl+Z" gives
  // "<Control><Shift>z".
  if (shift) modifiers += "<Shift>";
  if (auto it = names.find(rest); it != names.end()) return modifiers + it->second;
  // For example "Z" becomes "z"; longer names such as "Left" pass through unchanged.
  if (rest.size() == 1)
    return modifiers +
           std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(rest[0]))));
  return modifiers + rest;
}

}  // namespace vexa
