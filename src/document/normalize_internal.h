// The value-level pieces of normalisation, shared with the files that need them.
#pragma once

#include <string>

#include "base/value.h"

namespace vexa::detail {

// A width or height: numeric strings become numbers, loose words "fill" or
// "hug"; undefined when the value cannot be a size.
Value normalizeSize(const Value& size);
// One paint or a list of them: rgb/rgba colours as 8-digit hash colours, blend
// modes outside the list dropped.
Value normalizePaints(const Value& paints);
// One effect or a list: "drop_shadow" is "shadow", shadows get "outer" and an
// {x, y} offset, blend modes outside the list dropped.
Value normalizeEffects(const Value& effects);
// A blend mode from the list (kebab-case accepted); undefined otherwise.
Value normalizeBlendMode(const Value& mode);
// "rgb(…)"/"rgba(…)" as "#rrggbbaa"; other colours unchanged.
Value normalizeColor(const Value& color);

}  // namespace vexa::detail
