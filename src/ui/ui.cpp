#include "ui/ui.h"

#include <gtk/gtk.h>

#include "host/host.h"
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
  app->signal_activate().connect([&] {
    window = std::make_unique<MainWindow>(host, frontEnd, history, review);
    app->add_window(*window);
    window->present();
    if (started) started();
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
}

}  // namespace vexa
