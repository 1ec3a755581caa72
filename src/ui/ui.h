// The GTK 4 window around the editor. Widgets only show the editor's state and
// call its operations; no editor rule lives here.
#pragma once

#include <functional>

namespace vexa {

class Host;
class FrontEnd;
namespace versions {
class DocumentHistory;
}
namespace review {
class AgentReview;
}

// What the rest of the program may ask of the running window; filled in by
// `runWindow` while the window runs, empty otherwise.
struct WindowHooks {
  std::function<void()> stopLoop;  // ends the run loop
  std::function<void()> raise;     // restores the window and gives it the focus
};

// Runs the window until the application quits; `started` runs once the window
// exists (the front end's start).
// `history`, when given, is listed and restored from the top bar.
void runWindow(Host& host, FrontEnd& frontEnd, std::function<void()> started, WindowHooks& hooks,
               versions::DocumentHistory* history = nullptr, review::AgentReview* review = nullptr);

// Whether a display can be opened (checked before choosing the window mode).
bool displayAvailable();

}  // namespace vexa
