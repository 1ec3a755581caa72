/*
 * Puts the shell's unsaved-changes question and its save, report and open choosers on screen as
 * modal GTK dialogs, each blocking its caller until it is answered. Every public method builds its
 * dialog or filters, then hands a show step to waitForResponse, which spins a nested GLib main
 * loop until the dialog's response signal fires, so other events keep being handled meanwhile. The
 * three choosers share runChooser, which sets the filters, the start folder and the name, and
 * turns any response but Accept into no path.
 */
#include "ui/dialogs.h"

#include <glib.h>

#include <functional>

namespace vexa {

namespace {

// Shows something that answers through a callback, and waits for the answer.
int waitForResponse(const std::function<void(std::function<void(int)>)>& show) {
  // The loop runs on the default context, so timers, redraws and input for the rest of the program
  // keep being dispatched while the caller waits.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  // This flag covers two cases: an answer given synchronously inside show, before the loop would
  // start, and a second response after the first, which is ignored.
  bool answered = false;
  int response = -1;
  show([&](int r) {
    if (answered) return;
    answered = true;
    response = r;
    g_main_loop_quit(loop);
  });
  // If show answered at once, the quit has already happened and running the loop would never
  // return, so it only runs while still waiting.
  if (!answered) g_main_loop_run(loop);
  g_main_loop_unref(loop);
  return response;
}

// These are the dialog's own response ids for its buttons; anything else, such as closing the
// window, falls through to Cancel in askUnsaved.
enum Response { kSave = 1, kDontSave = 2, kCancel = 3 };

std::optional<std::string> runChooser(Gtk::Window& parent, Gtk::FileChooser::Action action,
                                      const std::string& title, const std::string& accept,
                                      const std::string& folder, const std::string& name,
                                      const std::vector<Glib::RefPtr<Gtk::FileFilter>>& filters) {
  auto chooser = Gtk::FileChooserNative::create(title, parent, action, accept, "Cancel");
  chooser->set_modal(true);
  for (const auto& filter : filters) chooser->add_filter(filter);
  if (!filters.empty()) chooser->set_filter(filters.front());
  // A folder that does not exist or is not a directory is skipped, so the chooser opens in its
  // default place.
  if (!folder.empty() && g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) {
    try {
      chooser->set_current_folder(Gio::File::create_for_path(folder));
    } catch (const Glib::Error&) {
      // A folder the chooser refuses is not worth failing the save for.
    }
  }
  if (!name.empty()) chooser->set_current_name(name);
  int response = waitForResponse([&](std::function<void(int)> done) {
    chooser->signal_response().connect([done](int r) { done(r); });
    chooser->show();
  });
  if (response != static_cast<int>(Gtk::ResponseType::ACCEPT)) return std::nullopt;
  auto file = chooser->get_file();
  if (!file) return std::nullopt;
  return file->get_path();
}

}  // namespace

UnsavedAnswer WindowDialogs::askUnsaved(const std::string& question) {
  Gtk::MessageDialog dialog(parent_, kUnsavedTitle, false, Gtk::MessageType::QUESTION,
                            Gtk::ButtonsType::NONE, true);
  dialog.set_title(kUnsavedTitle);
  dialog.add_css_class("vexa");
  dialog.set_secondary_text(question);
  dialog.add_button(kDontSaveButton, kDontSave);
  dialog.add_button(kCancelButton, kCancel);
  dialog.add_button(kSaveButton, kSave)->add_css_class("suggested-action");
  // Enter picks Save.
  dialog.set_default_response(kSave);
  dialog.set_hide_on_close(true);
  int response = waitForResponse([&](std::function<void(int)> done) {
    dialog.signal_response().connect([done](int r) { done(r); });
    dialog.show();
  });
  // A response alone does not take the dialog off screen, so it is hidden before the answer is
  // mapped.
  dialog.hide();
  if (response == kSave) return UnsavedAnswer::Save;
  if (response == kDontSave) return UnsavedAnswer::DontSave;
  return UnsavedAnswer::Cancel;
}

std::optional<std::string> WindowDialogs::chooseSavePath(const std::string& folder,
                                                         const std::string& suggestedName) {
  auto design = Gtk::FileFilter::create();
  design->set_name("Design");
  design->add_pattern("*.vexa");
  return runChooser(parent_, Gtk::FileChooser::Action::SAVE, "Save", "Save", folder, suggestedName,
                    {design});
}

std::optional<std::string> WindowDialogs::chooseReportPath(const std::string& folder,
                                                           const std::string& suggestedName) {
  auto page = Gtk::FileFilter::create();
  page->set_name("Web page");
  page->add_pattern("*.html");
  page->add_pattern("*.htm");
  return runChooser(parent_, Gtk::FileChooser::Action::SAVE, "Export a design report", "Export",
                    folder, suggestedName, {page});
}

// Open offers the design filter first, which runChooser selects, with "All files" as a fallback.
std::optional<std::string> WindowDialogs::chooseOpenPath(const std::string& folder) {
  auto design = Gtk::FileFilter::create();
  design->set_name("Design");
  design->add_pattern("*.vexa");
  design->add_pattern("*.fig");
  auto all = Gtk::FileFilter::create();
  all->set_name("All files");
  all->add_pattern("*");
  return runChooser(parent_, Gtk::FileChooser::Action::OPEN, "Open", "Open", folder, "",
                    {design, all});
}

}  // namespace vexa
