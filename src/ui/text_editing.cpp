// Typing into a text on the canvas. A text view lies over the layer and takes
// the keys (GTK's input methods, caret, selection, copy and paste); every
// change runs "edit-text" again within one gesture, so the canvas draws the
// words with the design's own text setting and layout as they are typed (a
// column makes room for them), and all of it is one undo step. The view's own
// letters are invisible: only its caret and selection show over the layer.
#include <cmath>

#include "document/document.h"
#include "document/schema.h"
#include "ui/canvas_view.h"

namespace vexa {

namespace {

// The layer's value for a text field, or what its absence means.
Value textField(const Value& node, const char* key) {
  if (!node[key].isUndefined()) return node[key];
  if (const schema::Field* field = schema::field(key)) return schema::defaultValue(*field);
  return {};
}

int weightOf(const Value& value) {
  std::string text =
      value.isNumber() ? std::to_string(static_cast<int>(value.asNumber())) : value.asString();
  if (text == "bold") return 700;
  if (text.empty() || text == "normal") return 400;
  int weight = std::atoi(text.c_str());
  return weight > 0 ? weight : 400;
}

Gtk::Justification justificationOf(const std::string& align) {
  if (align == "center") return Gtk::Justification::CENTER;
  if (align == "right") return Gtk::Justification::RIGHT;
  if (align == "justify") return Gtk::Justification::FILL;
  return Gtk::Justification::LEFT;
}

}  // namespace

void CanvasView::editText(const std::string& uid) {
  if (textEditor_) endTextEditing();
  if (!overlay_) return;
  auto found = locateNode(editor_.active().doc, uid);
  if (!found || found->found.node["type"].asString() != "text") return;
  const Value& node = found->found.node;
  editedUid_ = uid;
  textGesture_ = std::make_unique<commands::Gesture>(editor_, "edit-text");
  textEditor_ = Gtk::make_managed<Gtk::TextView>();
  textEditor_->set_name("text-on-canvas");
  textEditor_->add_css_class("text-on-canvas");
  textEditor_->set_halign(Gtk::Align::START);
  textEditor_->set_valign(Gtk::Align::START);
  textEditor_->set_left_margin(0);
  textEditor_->set_right_margin(0);
  textEditor_->set_top_margin(0);
  textEditor_->set_bottom_margin(0);
  textEditor_->set_wrap_mode(textField(node, "textResize").asString() == "auto"
                                 ? Gtk::WrapMode::NONE
                                 : Gtk::WrapMode::WORD_CHAR);
  textEditor_->set_justification(justificationOf(textField(node, "textAlign").asString()));
  auto buffer = textEditor_->get_buffer();
  buffer->set_text(node["content"].asString());
  // The layer's family, weight, size, spacing and line height at the zoom on
  // show, so that the caret falls between the letters the canvas draws.
  double zoom = editor_.active().view.zoom;
  double size =
      textField(node, "fontSize").isNumber() ? textField(node, "fontSize").asNumber() : 14;
  auto tag = buffer->create_tag("look");
  tag->property_family() = textField(node, "fontFamily").asString();
  // Points: the canvas counts in pixels at 96 per inch.
  tag->property_size_points() = std::max(1.0, size * zoom * 0.75);
  tag->property_weight() = weightOf(textField(node, "fontWeight"));
  tag->property_letter_spacing() = static_cast<int>(
      std::lround(textField(node, "letterSpacing").asNumber() * zoom * PANGO_SCALE));
  if (node["lineHeight"].isNumber()) tag->property_line_height() = node["lineHeight"].asNumber();
  buffer->apply_tag(tag, buffer->begin(), buffer->end());
  buffer->signal_changed().connect([this] {
    auto b = textEditor_->get_buffer();
    b->apply_tag_by_name("look", b->begin(), b->end());
    if (textGesture_)
      textGesture_->update(Value::object(
          {{"layers", Value::array({editedUid_})}, {"content", std::string(b->get_text())}}));
  });
  // Letters being composed by an input method are not in the layer yet: the
  // view shows its own letters while they are.
  g_signal_connect(textEditor_->gobj(), "preedit-changed",
                   G_CALLBACK(+[](GtkTextView* view, char* preedit, gpointer) {
                     if (preedit && *preedit)
                       gtk_widget_add_css_class(GTK_WIDGET(view), "composing");
                     else
                       gtk_widget_remove_css_class(GTK_WIDGET(view), "composing");
                   }),
                   nullptr);

  auto keys = Gtk::EventControllerKey::create();
  keys->signal_key_pressed().connect(
      [this](guint key, guint, Gdk::ModifierType) {
        if (key != GDK_KEY_Escape) return false;
        // After this key is handled (ending takes the view away), and before
        // any key typed after it.
        Glib::signal_idle().connect_once([this] { endTextEditing(); }, Glib::PRIORITY_HIGH);
        return true;
      },
      false);
  textEditor_->add_controller(keys);
  auto focus = Gtk::EventControllerFocus::create();
  focus->signal_leave().connect([this] {
    Glib::signal_idle().connect_once(
        [this] {
          if (textEditor_ && !textEditor_->has_focus()) endTextEditing();
        },
        Glib::PRIORITY_HIGH);
  });
  textEditor_->add_controller(focus);

  overlay_->add_overlay(*textEditor_);
  canvas_.sync(editor_.active(), editor_.currentPage());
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
  textEditor_->set_margin_start(std::max(0, static_cast<int>(std::lround(r.x))));
  textEditor_->set_margin_top(std::max(0, static_cast<int>(std::lround(r.y))));
  // Room for the caret after the last letter.
  textEditor_->set_size_request(std::max(2, static_cast<int>(std::ceil(r.width)) + 2),
                                std::max(8, static_cast<int>(std::ceil(r.height))));
}

void CanvasView::endTextEditing() {
  if (!textEditor_) return;
  Gtk::TextView* view = textEditor_;
  std::string uid = editedUid_;
  textEditor_ = nullptr;
  editedUid_.clear();
  std::string content = view->get_buffer()->get_text();
  // What was typed is one undo step from here on.
  textGesture_.reset();
  if (overlay_) overlay_->remove_overlay(*view);
  grab_focus();
  auto found = locateNode(editor_.active().doc, uid);
  if (!found) return;
  if (content.empty()) {
    // A text left empty is taken away, as if it had not been made.
    editor_.select({uid});
    commands::dispatch(editor_, "delete", {}, boxOf());
    return;
  }
  // Typing another change cut short (an agent's edit ends the gesture) is
  // kept as a step of its own.
  if (found->found.node["content"].asString() != content)
    commands::dispatch(editor_, "edit-text",
                       Value::object({{"layers", Value::array({uid})}, {"content", content}}),
                       boxOf());
}

}  // namespace vexa
