#include "ui/ui.h"

#include <gtk/gtk.h>

#include <thread>

#include "host/host.h"
#include "render/text/text.h"
#include "ui/main_window.h"

namespace vexa {

bool displayAvailable() {
  return gtk_init_check();
}

void runWindow(Host& host, FrontEnd& frontEnd, std::function<void()> started, WindowHooks& hooks,
               versions::DocumentHistory* history, review::AgentReview* review) {
  // Single instance is ours (a lock and a socket in the home store folder), so
  // the application neither needs nor asks for a session bus name.
  auto app = Gtk::Application::create("dev.vexa.app", Gio::Application::Flags::NON_UNIQUE);
  std::unique_ptr<MainWindow> window;
  std::thread fonts;
  app->signal_activate().connect([&] {
    window = std::make_unique<MainWindow>(host, frontEnd, history, review);
    app->add_window(*window);
    window->present();
    if (started) started();
    // The shipped icon fonts are read on first use of text, which takes
    // seconds (they are large and compressed): read them away from the
    // window, so that the first text a person types does not stall it, a few
    // seconds after the start (which reading them would slow).
    Glib::signal_timeout().connect_seconds_once(
        [&fonts] {
          if (!fonts.joinable()) fonts = std::thread([] { text::loadShippedFonts(); });
        },
        3);
  });
  hooks.stopLoop = [&app] { app->quit(); };
  hooks.raise = [&window] {
    if (!window) return;
    window->unminimize();
    window->present();
  };
  app->run();
  hooks = {};
  window.reset();
  if (fonts.joinable()) fonts.join();
}

}  // namespace vexa
