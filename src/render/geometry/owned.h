// Owning holders for the objects the drawing libraries hand out (Cairo here;
// Pango and GLib objects through the same template where they are used). A
// holder releases its object once, whichever way the scope that made it is
// left, so an early return cannot leak one. It lives with the lowest of the
// drawing modules so that text, drawing, media and the renderer all reach it.
#pragma once

#include <cairo.h>

#include <memory>

namespace vexa {

// Calls `Release` on a non-null object (std::unique_ptr skips null ones).
template <auto Release>
struct Releaser {
  template <class T>
  void operator()(T* object) const noexcept {
    Release(object);
  }
};

// A T* made by a C library, released with `Release` (cairo_surface_destroy,
// g_object_unref, pango_attr_list_unref, g_free, …).
template <class T, auto Release>
using Owned = std::unique_ptr<T, Releaser<Release>>;

namespace cairo {

using Context = Owned<cairo_t, cairo_destroy>;
using Surface = Owned<cairo_surface_t, cairo_surface_destroy>;
using Pattern = Owned<cairo_pattern_t, cairo_pattern_destroy>;
using Path = Owned<cairo_path_t, cairo_path_destroy>;
using FontOptions = Owned<cairo_font_options_t, cairo_font_options_destroy>;

// A holder of its own for a surface borrowed from elsewhere (a new reference).
inline Surface share(cairo_surface_t* surface) {
  return Surface(surface ? cairo_surface_reference(surface) : nullptr);
}

}  // namespace cairo
}  // namespace vexa
