/*
 * Holds the application's whole stylesheet as one CSS string and installs it once for a display.
 * Every rule is scoped under the vexa class, so it touches only widgets inside windows carrying
 * that class; the class names it styles are the ones the panels add, such as panel-title, field,
 * field-entry, layer-row and toast. One accent value recurs for checked tools, the active tab's
 * top edge, the caret, focused fields and suggested actions. Text on the canvas is drawn
 * transparent except for caret and selection, and turns opaque while it carries the composing
 * class.
 */
#include "ui/style.h"

namespace vexa {

namespace {

// A quiet dark frame around a neutral canvas, one accent colour for what is
// selected, and type small enough to leave the room to the design.
constexpr const char* kStyle = R"css(
window.vexa { background: #1e1f22; color: #e4e5e7; font-family: Inter, Cantarell, sans-serif; font-size: 12px; }
.vexa headerbar { background: #2b2d31; border-bottom: 1px solid #17181a; min-height: 40px; box-shadow: none; }
.vexa headerbar .title { font-weight: 600; font-size: 12.5px; color: #f1f2f4; }
.vexa headerbar button { color: #c9ccd1; min-height: 26px; min-width: 26px; padding: 2px 8px; border-radius: 6px; }
.vexa headerbar button:hover { background: #3a3d43; }
.vexa headerbar button:disabled { color: #5d6168; }
.vexa headerbar menubutton > button { background: transparent; color: #c9ccd1; box-shadow: none; border: none; }
.vexa headerbar menubutton > button:hover { background: #3a3d43; }
.vexa headerbar .zoom > button { font-variant-numeric: tabular-nums; min-width: 64px; }
.vexa headerbar .tools button { padding: 2px 6px; }
.vexa headerbar dropdown > button { background: transparent; color: #c9ccd1; box-shadow: none; border: none; }
.vexa headerbar .tools button:checked { background: #0d99ff; color: #ffffff; }
.vexa .text-on-canvas, .vexa .text-on-canvas text { background: transparent; color: transparent; caret-color: #0d99ff; }
.vexa .text-on-canvas text selection { background: rgba(13, 153, 255, 0.3); color: transparent; }
.vexa .text-on-canvas.composing, .vexa .text-on-canvas.composing text { background: #ffffff; color: #111111; }
.vexa popover contents { background: #2f3136; color: #e4e5e7; }
.vexa popover modelbutton:hover { background: #0d99ff; color: #ffffff; }

.vexa .tab-bar { background: #232528; border-bottom: 1px solid #17181a; padding: 0 6px; min-height: 34px; }
.vexa .tab { background: transparent; border-radius: 7px 7px 0 0; padding: 0 4px 0 14px; margin-top: 5px;
             color: #a4a8ae; min-height: 29px; }
.vexa .tab:hover { background: #2b2d31; color: #dfe1e4; }
.vexa .tab.active { background: #1e1f22; color: #f4f5f7; box-shadow: inset 0 2px #0d99ff; }
.vexa .tab .dirty-dot { color: #0d99ff; font-size: 9px; }
.vexa .tab-close { min-height: 18px; min-width: 18px; padding: 0; border-radius: 4px; color: #8b9096; }
.vexa .tab-close:hover { background: #3a3d43; color: #f0f0f0; }
.vexa .new-tab { color: #a4a8ae; margin: 4px 4px 0 4px; min-width: 26px; min-height: 24px; padding: 0; }

.vexa .disk-bar { background: #3a3012; color: #f6e7b8; border-bottom: 1px solid #5a4a16; padding: 7px 12px; }
.vexa .disk-bar button { padding: 3px 12px; border-radius: 6px; }

.vexa .panel { background: #2b2d31; }
.vexa .layers-panel { border-right: 1px solid #17181a; }
.vexa .properties-panel { border-left: 1px solid #17181a; }
.vexa .panel-title { color: #8f949b; font-size: 10.5px; font-weight: 600; letter-spacing: 0.6px;
                     padding: 12px 12px 6px 12px; }
.vexa .panel-separator { background: #1d1e21; min-height: 1px; margin-top: 6px; }
.vexa .dim { color: #80858c; }
.vexa list { background: transparent; }
.vexa list row { padding: 0; color: #d5d7db; }
.vexa .page-row { padding: 5px 14px; border-radius: 6px; margin: 0 6px; }
.vexa .page-row:selected { background: #3a3d43; color: #ffffff; font-weight: 600; }
.vexa .layer-row { min-height: 26px; margin: 0 6px; border-radius: 5px; }
.vexa .layer-row:hover { background: #34363b; }
.vexa .layer-row.selected { background: rgba(13, 153, 255, 0.28); color: #ffffff; }
.vexa .layer-row.holds-selection { background: rgba(13, 153, 255, 0.12); }
.vexa .layer-row.top-level { font-weight: 600; }
.vexa .layer-glyph { color: #8f949b; min-width: 14px; font-size: 11px; }
.vexa .component-glyph { color: #b18cff; }
.vexa .disclosure { min-height: 16px; min-width: 16px; padding: 0; color: #8f949b; font-size: 9px; }

.vexa .layer-heading { font-size: 13px; font-weight: 600; padding: 2px 12px 0 12px; color: #f2f3f5; }
.vexa .layer-kind { padding: 0 12px 4px 12px; font-size: 11px; }
.vexa .field { background: #232528; border-radius: 6px; padding: 0 0 0 8px; }
.vexa .field-label { color: #80858c; font-size: 11px; }
.vexa .field-entry { background: transparent; border: none; box-shadow: none; min-height: 26px; color: #e9eaec;
                     padding: 0 6px; }
.vexa .field:focus-within { box-shadow: inset 0 0 0 1px #0d99ff; }

.vexa .canvas { background: #1e1f22; }
.vexa .toast { background: #111214; color: #f1f2f4; border-radius: 8px; padding: 9px 16px;
               box-shadow: 0 6px 18px rgba(0,0,0,0.45); border: 1px solid #2e3035; }
.vexa .toast.error { background: #3b1616; border-color: #6e2a2a; color: #ffd9d9; }
.vexa .toast.success { border-color: #1d5f3c; }
window.vexa.dialog .dialog-action-area button { padding: 5px 14px; border-radius: 6px; background: #3a3d43; color: #e9eaec; }
window.vexa.dialog .dialog-action-area button.suggested-action { background: #0d99ff; color: #ffffff; }
window.vexa.dialog label { color: #e4e5e7; }
.vexa paned > separator { background: #17181a; min-width: 1px; }
)css";

}  // namespace

// Later calls, for the same or another display, do nothing once a provider has been added.
void installStyle(const Glib::RefPtr<Gdk::Display>& display) {
  static bool installed = false;
  // A null display returns before the flag is set, so a later call with a real display still
  // installs the style.
  if (installed || !display) return;
  installed = true;
  // The local RefPtr goes out of scope at the end; the display keeps its own reference to the
  // provider.
  auto css = Gtk::CssProvider::create();
  // Parses the whole string at once.
  css->load_from_data(kStyle);
  // Application priority puts these rules above the theme's own, so the headerbar, buttons and
  // entries take this look instead of the theme's.
  Gtk::StyleContext::add_provider_for_display(display, css,
                                              GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

}  // namespace vexa
