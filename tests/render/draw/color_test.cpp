/*
 * Checks parseColor on the colour forms documents use, and toHex, which writes lower-case #rrggbb
 * with two alpha digits added only when the colour is not opaque. Also checks the blend-mode name
 * lookup in both directions.
 */
#include <gtest/gtest.h>

#include "render/draw/color.h"
#include "render/draw/layer.h"

namespace vexa::draw {
namespace {

struct ColorCase {
  const char* text;
  const char* hex;  // nullptr when not a colour
};

// Short hex doubles each digit (#0f08 gives #00ff0088), and fractions of 255 round (0.5 gives
// 0x80, 0.25 gives 0x40). Names ignore case, surrounding spaces are trimmed, and malformed or
// unknown text gives nothing.
TEST(Color, ReadsEveryFormDocumentsUse) {
  const ColorCase cases[] = {
      {"#fff", "#ffffff"},
      {"#0f08", "#00ff0088"},
      {"#3B82F6", "#3b82f6"},
      {"#3b82f680", "#3b82f680"},
      {"rgb(255, 0, 0)", "#ff0000"},
      {"rgba(0,0,0,0.5)", "#00000080"},
      {"rgb(0 128 255 / 50%)", "#0080ff80"},
      {"rgb(100%, 0%, 50%)", "#ff0080"},
      {"hsl(120, 100%, 25%)", "#008000"},
      {"hsla(0, 100%, 50%, 0.25)", "#ff000040"},
      {"hsl(0.5turn 50% 50%)", "#40bfbf"},
      {"transparent", "#00000000"},
      {"White", "#ffffff"},
      {"rebeccapurple", "#663399"},
      {"  #abc  ", "#aabbcc"},
      {"$brand", nullptr},
      {"", nullptr},
      {"#12345", nullptr},
      {"#ggg", nullptr},
      {"rgb(1,2)", nullptr},
      {"notacolor", nullptr},
      {"rgb(1,2,3", nullptr},
  };
  for (const auto& c : cases) {
    auto got = parseColor(c.text);
    if (!c.hex) {
      EXPECT_FALSE(got) << c.text;
    } else {
      ASSERT_TRUE(got) << c.text;
      EXPECT_EQ(toHex(*got), c.hex) << c.text;
    }
  }
}

// Out-of-range values clamp: 300 to 255, -5 to 0 and alpha 2 to fully opaque, so no alpha digits
// appear.
TEST(Color, RgbChannelsClampToTheirRange) {
  auto c = parseColor("rgba(300, -5, 128, 2)");
  ASSERT_TRUE(c);
  EXPECT_EQ(toHex(*c), "#ff0080");
}

// Lookup accepts camel, kebab and snake forms plus the alias light, and returns nothing for an
// unknown mode.
TEST(BlendNames, AcceptModelAndKebabForms) {
  EXPECT_EQ(blendModeFromName("linearBurn"), BlendMode::LinearBurn);
  EXPECT_EQ(blendModeFromName("linear-burn"), BlendMode::LinearBurn);
  EXPECT_EQ(blendModeFromName("color-dodge"), BlendMode::ColorDodge);
  EXPECT_EQ(blendModeFromName("light"), BlendMode::Lighten);
  EXPECT_EQ(blendModeFromName("lighten"), BlendMode::Lighten);
  EXPECT_EQ(blendModeFromName("soft_light"), BlendMode::SoftLight);
  EXPECT_FALSE(blendModeFromName("dissolve"));
  EXPECT_STREQ(blendModeName(BlendMode::Luminosity), "luminosity");
}

}  // namespace
}  // namespace vexa::draw
