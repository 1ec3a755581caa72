#pragma once

#include <gtkmm.h>

namespace vexa {

// The editor's look, installed once per display.
void installStyle(const Glib::RefPtr<Gdk::Display>& display);

}  // namespace vexa
