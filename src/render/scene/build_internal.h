// Shared by the scene builder's files.
#pragma once

#include <memory>
#include <string>

#include "render/scene/scene.h"

namespace vexa::scene::detail {

struct Context {
  const SceneInput* input = nullptr;
  std::shared_ptr<const Tokens> tokens;
  Value document;     // where the nodes being built live (a library for its components)
  std::string alias;  // that library's alias, "" for the document itself
  std::string sel;    // the outermost instance's uid inside instances
  std::string path;   // the uid chain from the outermost instance, inside instances
  int depth = 0;
  SceneRoot* root = nullptr;

  Value resolve(const Value& v) const { return tokens->resolve(v); }
  Value field(const Value& node, std::string_view key) const { return tokens->resolve(node[key]); }
};

// Interpreting resolved values, with the fallbacks of the token rules.
double numberOr(const Value& v, double fallback);
bool isNumeric(const Value& v);
// False only from false, "false" or "".
bool truthy(const Value& v, bool fallback);
// A non-empty string (hsl forms left for the renderer), else "transparent".
std::string colorText(const Value& v);
std::string textOf(const Value& v);

// Paints, strokes and effects of a node into the scene node under construction.
void addPaints(const Context& c, const Value& node, Object& out, bool fills, bool strokes);
void addEffects(const Context& c, const Value& node, Object& out);
// The scene paint list for a model paint or list (used for text spans too).
Value scenePaints(const Context& c, const Value& paintOrList, Value* blends);
// The media key for an image URL.
std::string mediaKey(const Context& c, const std::string& url);

// The text block of a text node.
Value textBlock(const Context& c, const Value& node);

}  // namespace vexa::scene::detail
