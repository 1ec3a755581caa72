// Scene building's view of the document's variables and themes.
#include "render/scene/scene.h"

namespace vexa::scene {
namespace {

// Derived instances share one libraries pointer, so moving to a node or a library never copies the
// libraries again.
class DocumentTokens : public Tokens {
 public:
  DocumentTokens(std::shared_ptr<const Libraries> libraries, ThemeContext context)
      : libraries_(std::move(libraries)), context_(std::move(context)) {}

  // Undefined, null, boolean and number values come back unchanged, as does any value when the
  // context has no variables; everything else goes through resolveValue against the context's
  // variables.
  Value resolve(const Value& value) const override {
    if (value.isUndefined() || value.isNull() || value.isBool() || value.isNumber()) return value;
    if (context_.variables.size() == 0) return value;
    return resolveValue(value, context_.variables);
  }

  std::shared_ptr<const Tokens> forNode(const Value& node) const override {
    ThemeContext next = themeForNode(node, context_);
    // A null result means the node changes neither the variable set nor the theme, so the caller
    // can keep using this instance.
    if (next.variables.sameAs(context_.variables) && next.theme == context_.theme) return nullptr;
    return std::make_shared<DocumentTokens>(libraries_, std::move(next));
  }

  std::shared_ptr<const Tokens> forLibrary(const std::string& alias) const override {
    const Value* library = libraries_->find(alias);
    // An unknown alias gives null; a known one gets a context built from that library, keeping
    // this context's theme and forceTheme.
    if (!library) return nullptr;
    return std::make_shared<DocumentTokens>(
        libraries_,
        makeThemeContext(*library, *libraries_, context_.theme, alias, context_.forceTheme));
  }

 private:
  std::shared_ptr<const Libraries> libraries_;
  ThemeContext context_;
};

}  // namespace

std::shared_ptr<const Tokens> documentTokens(const Value& document, const Libraries& libraries,
                                             const Value& theme, bool forceTheme) {
  // Copied once into shared ownership so that every instance derived through forNode and
  // forLibrary points at this same copy.
  auto libs = std::make_shared<const Libraries>(libraries);
  return std::make_shared<DocumentTokens>(libs,
                                          makeThemeContext(document, *libs, theme, {}, forceTheme));
}

}  // namespace vexa::scene
