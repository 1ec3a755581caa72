// Typing into a text on the canvas: a text view over the layer, with GTK's
// input methods, caret, selection, copy and paste; the words become one undo
// step ("Edit Text") when typing ends.
#include <cmath>

#include "document/document.h"
#include "ui/canvas_view.h"

namespace vexa {

void CanvasView::editText(const std::string& uid) {
  if (textEditor_) endTextEditing();
  if (!overlay_) return;
  auto found = locateNode(editor_.active().doc, uid);
  if (!found || found->found.node["type"].asString() != "text") return;
  const Value& node = found->found.node;
  editedUid_ = uid;
  textEditor_ = Gtk::make_managed<Gtk::TextView>();
  textEditor_->add_css_class("text-on-canvas");
  textEditor_->set_halign(Gtk::Align::START);
  textEditor_->set_valign(Gtk::Align::START);
  textEditor_->set_wrap_mode(node["textResize"].asString() == "fixed-width"
                                 ? Gtk::WrapMode::WORD_CHAR
                                 : Gtk::WrapMode::NONE);
  auto buffer = textEditor_->get_buffer();
  buffer->set_text(node["content"].asString());
  // The layer's family and size at the zoom on show.
  double zoom = editor_.active().view.zoom;
  double size = node["fontSize"].isNumber() ? node["fontSize"].asNumber() : 16;
  auto tag = buffer->create_tag("look");
  std::string family = node["fontFamily"].isString() ? node["fontFamily"].asString() : "sans-serif";
  tag->property_family() = family;
  // Points: the canvas counts in pixels at 96 per inch.
  tag->property_size_points() = std::max(1.0, size * zoom * 0.75);
  buffer->apply_tag(tag, buffer->begin(), buffer->end());
  buffer->signal_changed().connect([this] {
    auto b = textEditor_->get_buffer();
    b->apply_tag_by_name("look", b->begin(), b->end());
  });

  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType) {
        if (key != GDK_KEY_Escape) return false;
        // After this key is handled: ending takes the editor away.
        Glib::signal_idle().connect_once([this] { endTextEditing(); });
        return true;
      },
      false);
  textEditor_->add_controller(keys);
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_leave().connect([this] {
    Glib::signal_idle().connect_once([this] {
      if (textEditor_ && !textEditor_->has_focus()) endTextEditing();
    });
  });
  textEditor_->add_controller(focus);

  overlay_->add_overlay(*textEditor_);
  positionTextEditor();
  textEditor_->grab_focus();
  buffer->select_range(buffer->begin(), buffer->end());
  queue_draw();
}

void CanvasView::positionTextEditor() {
  if (!textEditor_) return;
  auto box = canvas_.boxOfReference(editedUid_);
  if (!box) return;
  canvas::Rect r =
      canvas::toScreen(*box, canvas::shownView(editor_.active().view, get_scale_factor()));
  textEditor_->set_margin_start(std::max(0, static_cast<int>(std::floor(r.x))));
  textEditor_->set_margin_top(std::max(0, static_cast<int>(std::floor(r.y))));
  textEditor_->set_size_request(std::max(40, static_cast<int>(std::ceil(r.width)) + 4),
                                std::max(16, static_cast<int>(std::ceil(r.height))));
}

void CanvasView::endTextEditing(bool cancel) {
  if (!textEditor_) return;
  Gtk::TextView* view = textEditor_;
  std::string uid = editedUid_;
  textEditor_ = nullptr;
  editedUid_.clear();
  std::string content = view->get_buffer()->get_text();
  if (overlay_) overlay_->remove_overlay(*view);
  grab_focus();
  if (cancel) return;
  auto found = locateNode(editor_.active().doc, uid);
  if (!found) return;
  if (content.empty()) {
    // A text left empty is taken away, as if it had not been made.
    editor_.select({uid});
    commands::dispatch(editor_, "delete", {}, boxOf());
    return;
  }
  if (found->found.node["content"].asString() != content)
    commands::dispatch(editor_, "edit-text",
                       Value::object({{"layers", Value::array({uid})}, {"content", content}}),
                       boxOf());
}

}  // namespace vexa
