// The shell's questions as GTK dialogs. Each call waits for the answer in a
// nested main loop, so the rest of the program keeps running meanwhile.
#pragma once

#include <gtkmm.h>

#include <optional>
#include <string>

#include "editor/shell/shell.h"

namespace vexa {

class WindowDialogs final : public Dialogs {
 public:
  explicit WindowDialogs(Gtk::Window& parent) : parent_(parent) {}
  UnsavedAnswer askUnsaved(const std::string& question) override;
  std::optional<std::string> chooseSavePath(const std::string& folder,
                                            const std::string& suggestedName) override;
  // The save dialog of a design report (a web page).
  std::optional<std::string> chooseReportPath(const std::string& folder,
                                              const std::string& suggestedName);
  // The Open dialog: one design file, starting in `folder`.
  std::optional<std::string> chooseOpenPath(const std::string& folder);

 private:
  Gtk::Window& parent_;
};

}  // namespace vexa
