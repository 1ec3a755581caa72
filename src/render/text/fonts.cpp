// The font system: one fontconfig configuration and Pango font map of our own,
// fonts registered at run time, the shipped icon fonts and the fallback table.
#include <fontconfig/fontconfig.h>
#include <pango/pangofc-fontmap.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "base/js.h"
#include "render/text/sfnt.h"
#include "render/text/text_internal.h"

#ifndef VEXA_SOURCE_DIR
// Empty when not set at build time, so the source tree is left out of the search roots.
#define VEXA_SOURCE_DIR ""
#endif

namespace vexa::text {
namespace detail {
namespace {

namespace fs = std::filesystem;

// A single process-wide instance guarded by the text lock. familyKnown and familyVariable are
// keyed by the lower-cased family; primaryMetrics by family, weight, style, size and variations.
struct FontSystem {
  FcConfig* config = nullptr;
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  std::set<std::string> registered;  // family|subset|weight
  std::set<std::string> registeredFamilies;
  std::map<std::string, bool> familyKnown;     // hasFamily answers, cleared on change
  std::map<std::string, bool> familyVariable;  // families with axes, cleared on change
  std::map<std::string, LineMetrics> primaryMetrics;
  std::string fontDir;
  // Makes ensureShippedFonts search for the icon fonts only once; loadShippedFonts can still be
  // called directly to search again.
  bool shippedTried = false;
  ShippedFonts shipped;
};

// Recursive because locked functions call others that lock again, such as describeFont reaching
// fallbackFamilies while drawText holds the lock.
std::recursive_mutex& textMutex() {
  static std::recursive_mutex m;
  return m;
}

// Incremented on every font change and read through fontGeneration.
std::atomic<std::uint64_t> generation{1};

// A configuration of our own, so that fonts registered for designs never leak
// into the user interface's fonts and the reverse, and so that a family that
// is not installed becomes the same font on every machine: fonts.conf,
// compiled in. VEXA_FONTCONFIG_FILE names another file to use instead, such as
// one that sees only the fonts the set-up installs (scripts/fonts.py).
FcConfig* loadConfig() {
  // The order is the file from the environment, then the built-in configuration, and only if both
  // fail fontconfig's default configuration.
  const char* file = g_getenv("VEXA_FONTCONFIG_FILE");
  if (file && *file) {
    FcConfig* config = FcConfigCreate();
    if (FcConfigParseAndLoad(config, reinterpret_cast<const FcChar8*>(file), FcTrue) &&
        FcConfigBuildFonts(config)) {
      return config;
    }
    FcConfigDestroy(config);
    g_printerr("[vexa] the font configuration %s cannot be read; using the built-in one\n", file);
  }
  FcConfig* config = FcConfigCreate();
  if (FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(kFontsConf),
                                     FcTrue) &&
      FcConfigBuildFonts(config)) {
    return config;
  }
  FcConfigDestroy(config);
  return FcInitLoadConfigAndFonts();
}

// Built on first use and never freed. Hinting and metric hinting are off and glyph positions are
// not rounded, so positions do not snap to whole pixels; the base direction is left to right.
FontSystem& system() {
  static FontSystem* fonts = [] {
    auto* s = new FontSystem();
    s->config = loadConfig();
    s->fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
    pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(s->fontMap), s->config);
    s->context = pango_font_map_create_context(s->fontMap);
    cairo::FontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    pango_cairo_context_set_font_options(s->context, options.get());
    pango_context_set_round_glyph_positions(s->context, FALSE);
    pango_context_set_base_dir(s->context, PANGO_DIRECTION_LTR);
    return s;
  }();
  return *fonts;
}

// Callers hold the text lock. Both yes and no answers are cached until fontsChangedLocked clears
// them; FcFontList lists only faces whose family matches the pattern.
bool familyKnownLocked(FontSystem& s, std::string_view family) {
  std::string key(family);
  for (auto& c : key) c = static_cast<char>(g_ascii_tolower(c));
  auto found = s.familyKnown.find(key);
  if (found != s.familyKnown.end()) return found->second;
  Owned<FcPattern, FcPatternDestroy> pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(key.c_str()));
  Owned<FcObjectSet, FcObjectSetDestroy> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  Owned<FcFontSet, FcFontSetDestroy> set(FcFontList(s.config, pattern.get(), objects.get()));
  bool known = set && set->nfont > 0;
  s.familyKnown.emplace(key, known);
  return known;
}

// Whether fontconfig lists a face of the family with variation axes.
bool familyVariableLocked(FontSystem& s, std::string_view family) {
  std::string key(family);
  for (auto& c : key) c = static_cast<char>(g_ascii_tolower(c));
  auto found = s.familyVariable.find(key);
  if (found != s.familyVariable.end()) return found->second;
  Owned<FcPattern, FcPatternDestroy> pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(key.c_str()));
  FcPatternAddBool(pattern.get(), FC_VARIABLE, FcTrue);
  Owned<FcObjectSet, FcObjectSetDestroy> objects(FcObjectSetBuild(FC_FAMILY, nullptr));
  Owned<FcFontSet, FcFontSetDestroy> set(FcFontList(s.config, pattern.get(), objects.get()));
  bool variable = set && set->nfont > 0;
  s.familyVariable.emplace(key, variable);
  return variable;
}

// Worked out once and remembered: the user cache folder, or a per-user folder under the temporary
// folder when that cannot be made. The path is returned even if making the second folder fails
// too.
std::string folderForFonts(FontSystem& s) {
  if (!s.fontDir.empty()) return s.fontDir;
  std::string base = g_get_user_cache_dir();
  fs::path dir = fs::path(base) / "vexa" / "fonts";
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    dir = fs::temp_directory_path(ec) / ("vexa-fonts-" + std::to_string(getuid()));
    fs::create_directories(dir, ec);
  }
  s.fontDir = dir.string();
  return s.fontDir;
}

// The SHA-256 digest of the bytes as a hex string, used as the stored font's file name.
std::string sha256(std::string_view bytes) {
  GText sum(g_compute_checksum_for_data(
      G_CHECKSUM_SHA256, reinterpret_cast<const guchar*>(bytes.data()), bytes.size()));
  return std::string(sum.get());
}

// Keeps font bytes as a file in the font folder (fontconfig and the shaper read
// files), named by their hash so that the same data is written once; web
// fonts are stored decompressed. Empty when the data is not a font.
Result<std::string> storeFont(FontSystem& s, std::string_view bytes) {
  std::string plain;
  if (isCompressedFont(bytes)) {
    auto decompressed = decompressFont(bytes);
    if (!decompressed) return fail("not a font");
    plain = std::move(*decompressed);
    bytes = plain;
  }
  std::string file = (fs::path(folderForFonts(s)) / (sha256(bytes) + ".font")).string();
  if (!g_file_test(file.c_str(), G_FILE_TEST_EXISTS)) {
    // g_file_set_contents writes a temporary file beside the target and renames it.
    GError* error = nullptr;
    if (!g_file_set_contents(file.c_str(), bytes.data(), static_cast<gssize>(bytes.size()),
                             &error)) {
      std::string message = error ? error->message : "cannot write";
      if (error) g_error_free(error);
      return fail(message);
    }
  }
  return file;
}

// Gives every pattern fontconfig made from `file` the registered family as its
// first name (keeping the file's own names after it, so both match) and, for a
// static font, the registered weight.
void renameFaces(FontSystem& s, const std::string& file, std::string_view family, int weight) {
  // Looks only at application fonts and at patterns whose FC_FILE equals the file; each match is
  // replaced in place by an edited duplicate and the old pattern is destroyed.
  FcFontSet* set = FcConfigGetFonts(s.config, FcSetApplication);
  if (!set) return;
  for (int i = 0; i < set->nfont; i++) {
    FcPattern* pattern = set->fonts[i];
    FcChar8* path = nullptr;
    if (FcPatternGetString(pattern, FC_FILE, 0, &path) != FcResultMatch) continue;
    if (file != reinterpret_cast<const char*>(path)) continue;
    FcPattern* renamed = FcPatternDuplicate(pattern);
    std::vector<std::string> names;
    FcChar8* name = nullptr;
    for (int k = 0; FcPatternGetString(renamed, FC_FAMILY, k, &name) == FcResultMatch; k++) {
      names.emplace_back(reinterpret_cast<const char*>(name));
    }
    FcPatternDel(renamed, FC_FAMILY);
    std::string wanted(family);
    FcPatternAddString(renamed, FC_FAMILY, reinterpret_cast<const FcChar8*>(wanted.c_str()));
    for (const auto& n : names) {
      if (g_ascii_strcasecmp(n.c_str(), wanted.c_str()) != 0) {
        FcPatternAddString(renamed, FC_FAMILY, reinterpret_cast<const FcChar8*>(n.c_str()));
      }
    }
    FcBool variable = FcFalse;
    FcPatternGetBool(renamed, FC_VARIABLE, 0, &variable);
    // The OpenType weight is converted to fontconfig's scale only for static faces; variable faces
    // keep their own weight range.
    if (weight > 0 && !variable) {
      FcPatternDel(renamed, FC_WEIGHT);
      FcPatternAddDouble(renamed, FC_WEIGHT, FcWeightFromOpenTypeDouble(weight));
    }
    set->fonts[i] = renamed;
    FcPatternDestroy(pattern);
  }
}

}  // namespace

// The lock is held until the returned object is destroyed.
std::unique_lock<std::recursive_mutex> lockText() {
  return std::unique_lock<std::recursive_mutex>(textMutex());
}

// Splits on commas and trims spaces; true as soon as one named family has a variable face, so "A,
// B" checks "A" and then "B".
bool variesLocked(std::string_view families) {
  FontSystem& s = system();
  while (!families.empty()) {
    std::size_t comma = families.find(',');
    std::string_view family = families.substr(0, comma);
    while (!family.empty() && family.front() == ' ') family.remove_prefix(1);
    while (!family.empty() && family.back() == ' ') family.remove_suffix(1);
    if (!family.empty() && familyVariableLocked(s, family)) return true;
    if (comma == std::string_view::npos) break;
    families.remove_prefix(comma + 1);
  }
  return false;
}

PangoContext* context() {
  return system().context;
}

// Must follow any change to the configuration: the font map reloads, the context is marked
// changed, the three caches are cleared and the generation moves on.
void fontsChangedLocked() {
  FontSystem& s = system();
  pango_fc_font_map_config_changed(PANGO_FC_FONT_MAP(s.fontMap));
  pango_context_changed(s.context);
  s.familyKnown.clear();
  s.familyVariable.clear();
  s.primaryMetrics.clear();
  generation++;
}

// An empty family becomes the default family; fallbacks for the sample's characters follow, so "X"
// with a sample that needs one fallback gives "X,<fallback>,sans-serif".
std::string familyList(std::string_view family, std::string_view sample) {
  std::string list(family.empty() ? std::string_view("Inter") : family);
  for (const auto& extra : fallbackFamilies(sample)) {
    list += ",";
    list += extra;
  }
  // What a browser falls back to for a family it lacks: the exporter writes
  // "sans-serif" after every family; our configuration names the font for it.
  list += ",sans-serif";
  return list;
}

// The weight is clamped to 1..1000 and a negative size becomes 0. Variations apply only when some
// family in the list has a variable face; tags that are not four characters long are skipped.
FontDescription describeFont(std::string_view family, int weight, bool italic, double size,
                             const std::vector<FontSetting>& variations, std::string_view sample) {
  FontDescription held(pango_font_description_new());
  PangoFontDescription* desc = held.get();
  std::string families = familyList(family, sample);
  pango_font_description_set_family(desc, families.c_str());
  pango_font_description_set_weight(desc, static_cast<PangoWeight>(std::clamp(weight, 1, 1000)));
  pango_font_description_set_style(desc, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(desc, std::max(size, 0.0) * PANGO_SCALE);
  if (!variations.empty() && variesLocked(families)) {
    std::string axes;
    for (const auto& v : variations) {
      if (v.tag.size() != 4) continue;
      if (!axes.empty()) axes += ",";
      axes += v.tag + "=" + js::numberToString(v.value);
    }
    if (!axes.empty()) pango_font_description_set_variations(desc, axes.c_str());
  }
  return held;
}

// A null font gives a default LineMetrics. Ascent 13.58, descent 3.39 and height 17.3 round to 14
// and 3 with a gap of round(0.33) = 0, so 17 in all; a negative gap becomes 0.
LineMetrics lineMetrics(PangoFont* font) {
  LineMetrics m;
  if (!font) return m;
  FontMetrics metrics(pango_font_get_metrics(font, nullptr));
  double ascent = pango_font_metrics_get_ascent(metrics.get()) / double(PANGO_SCALE);
  double descent = pango_font_metrics_get_descent(metrics.get()) / double(PANGO_SCALE);
  double height = pango_font_metrics_get_height(metrics.get()) / double(PANGO_SCALE);
  // Browsers round ascent, descent and line gap to whole pixels before adding
  // them up, so a "normal" line of 14 px Inter is 17 px, not 16.94.
  m.ascent = std::round(ascent);
  m.descent = std::round(descent);
  m.gap = std::max(0.0, std::round(height - ascent - descent));
  return m;
}

// Cached per key until fonts change; the empty sample adds no script fallbacks to the family list.
LineMetrics primaryLineMetrics(std::string_view family, int weight, bool italic, double size,
                               const std::vector<FontSetting>& variations) {
  FontSystem& s = system();
  std::string key = std::string(family) + "|" + std::to_string(weight) + "|" +
                    (italic ? "i" : "n") + "|" + js::numberToString(size);
  for (const auto& v : variations) key += "|" + v.tag + "=" + js::numberToString(v.value);
  auto found = s.primaryMetrics.find(key);
  if (found != s.primaryMetrics.end()) return found->second;
  FontDescription desc = describeFont(family, weight, italic, size, variations, {});
  GPtr<PangoFont> font(pango_context_load_font(s.context, desc.get()));
  LineMetrics m = lineMetrics(font.get());
  s.primaryMetrics.emplace(key, m);
  return m;
}

// Callers hold the text lock; it runs at most once unless loadShippedFonts is called directly.
void ensureShippedFonts() {
  FontSystem& s = system();
  if (s.shippedTried) return;
  s.shippedTried = true;
  loadShippedFonts();
}

}  // namespace detail

using namespace detail;

std::uint64_t fontGeneration() {
  return generation.load();
}

bool hasFamily(std::string_view family) {
  auto lock = lockText();
  // The shipped icon fonts are loaded first, so their families count as known.
  ensureShippedFonts();
  return familyKnownLocked(system(), family);
}

// The checks run in order: family name, already registered (success without reading the bytes),
// then empty data. The key is recorded only after registration succeeds, so a failed font can be
// added again.
Status addFont(std::string_view family, std::string_view subset, int weight,
               std::string_view bytes) {
  auto lock = lockText();
  FontSystem& s = system();
  if (family.empty()) return fail("A font needs a family name.");
  std::string key = std::string(family) + "|" + std::string(subset) + "|" + std::to_string(weight);
  if (s.registered.count(key)) return done();
  if (bytes.empty()) return fail("The font data for \"" + std::string(family) + "\" is empty.");

  auto stored = storeFont(s, bytes);
  if (!stored) {
    // Compressed data that cannot be read gets the same message as an unreadable file.
    if (isCompressedFont(bytes)) {
      return fail("The font data for \"" + std::string(family) +
                  "\" is not a font file that can be read.");
    }
    return fail(stored.error());
  }
  std::string file = stored.value();
  // Only files fontconfig can read are added; anything else is refused whole.
  Owned<FcFontSet, FcFontSetDestroy> probe(FcFontSetCreate());
  unsigned faces = FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(file.c_str()), -1, nullptr,
                                      nullptr, probe.get());
  if (faces == 0) {
    return fail("The font data for \"" + std::string(family) +
                "\" is not a font file that can be read.");
  }
  if (!FcConfigAppFontAddFile(s.config, reinterpret_cast<const FcChar8*>(file.c_str()))) {
    return fail("The font data for \"" + std::string(family) + "\" could not be registered.");
  }
  renameFaces(s, file, family, weight);
  s.registered.insert(key);
  s.registeredFamilies.insert(std::string(family));
  fontsChangedLocked();
  return done();
}

// A folder is added whole and a file singly; these fonts keep their own family names and are not
// recorded in registered.
Status addFontFile(std::string_view path) {
  auto lock = lockText();
  FontSystem& s = system();
  std::string p(path);
  bool ok = g_file_test(p.c_str(), G_FILE_TEST_IS_DIR)
                ? FcConfigAppFontAddDir(s.config, reinterpret_cast<const FcChar8*>(p.c_str()))
                : FcConfigAppFontAddFile(s.config, reinterpret_cast<const FcChar8*>(p.c_str()));
  if (!ok) return fail("No font could be read from " + p + ".");
  fontsChangedLocked();
  return done();
}

// Roots are searched in order: extraRoots, the resource folder from the environment, the
// executable's folder and its parents (at most 12 roots in all), then the source tree. Families
// already loaded are skipped, so a call with more roots only looks for the ones still missing.
ShippedFonts loadShippedFonts(const std::vector<std::string>& extraRoots) {
  auto lock = lockText();
  FontSystem& s = system();
  s.shippedTried = true;
  namespace fs = std::filesystem;
  std::vector<fs::path> roots;
  for (const auto& r : extraRoots) roots.emplace_back(r);
  if (const char* env = g_getenv("VEXA_RESOURCE_DIR")) roots.emplace_back(env);
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (fs::path dir = exe.parent_path(); !dir.empty() && roots.size() < 12;
         dir = dir.parent_path()) {
      roots.push_back(dir);
      // The parent of the root is the root itself, so without this check the loop would only stop
      // at the root count.
      if (dir == dir.root_path()) break;
    }
  }
  if (*VEXA_SOURCE_DIR) roots.emplace_back(VEXA_SOURCE_DIR);

  struct Wanted {
    const char* family;
    const char* packaged;  // below node_modules/
    const char* flat;      // below fonts/
  };
  static const Wanted wanted[] = {
      {"lucide", "lucide-static/font/lucide.ttf", "lucide.ttf"},
      {"Material Symbols Outlined", "material-symbols/material-symbols-outlined.woff2",
       "material-symbols-outlined.woff2"},
      {"Material Symbols Rounded", "material-symbols/material-symbols-rounded.woff2",
       "material-symbols-rounded.woff2"},
      {"Material Symbols Sharp", "material-symbols/material-symbols-sharp.woff2",
       "material-symbols-sharp.woff2"},
  };
  bool added = false;
  for (const auto& w : wanted) {
    bool have = false;
    for (const auto& loaded : s.shipped.loaded) have = have || loaded == w.family;
    if (have) continue;
    for (const auto& root : roots) {
      for (const fs::path& candidate :
           {root / "node_modules" / w.packaged, root / "fonts" / w.flat}) {
        if (!fs::is_regular_file(candidate, ec)) continue;
        std::string file = candidate.string();
        // Web fonts are stored decompressed first, since fontconfig gets the stored file instead.
        if (candidate.extension() == ".woff2" || candidate.extension() == ".woff") {
          gchar* read = nullptr;
          gsize size = 0;
          if (!g_file_get_contents(file.c_str(), &read, &size, nullptr)) continue;
          GText data(read);
          auto stored = storeFont(s, std::string_view(data.get(), size));
          if (!stored) continue;
          file = stored.value();
        }
        if (FcConfigAppFontAddFile(s.config, reinterpret_cast<const FcChar8*>(file.c_str()))) {
          s.shipped.loaded.emplace_back(w.family);
          s.shipped.files.push_back(file);
          added = true;
          have = true;
          break;
        }
      }
      if (have) break;
    }
  }
  // One change notice covers all the fonts added in this call.
  if (added) fontsChangedLocked();
  return s.shipped;
}

namespace {

// The rows of the fallback table: which characters, and the system families to try.
enum class Row {
  Emoji,
  Arabic,
  Hebrew,
  Devanagari,
  Bengali,
  Tamil,
  Gujarati,
  Gurmukhi,
  Thai,
  Japanese,
  Korean,
  Han,
  Other,
  // None means no fallback is needed; Other is a script with no system families in the table.
  None
};

// Checked before the script lookup, so characters in these ranges take the emoji row whatever
// their script.
bool isEmoji(gunichar c) {
  return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) ||
         (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x2300 && c <= 0x23FF) || c == 0x200D ||
         c == 0xFE0F || c == 0x20E3 || (c >= 0x1F1E6 && c <= 0x1F1FF) ||
         (c >= 0xE0020 && c <= 0xE007F) || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299;
}

Row rowOf(gunichar c) {
  if (isEmoji(c)) return Row::Emoji;
  if (c < 592) return Row::None;
  switch (g_unichar_get_script(c)) {
    case G_UNICODE_SCRIPT_ARABIC:
      return Row::Arabic;
    case G_UNICODE_SCRIPT_HEBREW:
      return Row::Hebrew;
    case G_UNICODE_SCRIPT_DEVANAGARI:
      return Row::Devanagari;
    case G_UNICODE_SCRIPT_BENGALI:
      return Row::Bengali;
    case G_UNICODE_SCRIPT_TAMIL:
      return Row::Tamil;
    case G_UNICODE_SCRIPT_GUJARATI:
      return Row::Gujarati;
    case G_UNICODE_SCRIPT_GURMUKHI:
      return Row::Gurmukhi;
    case G_UNICODE_SCRIPT_THAI:
      return Row::Thai;
    case G_UNICODE_SCRIPT_HIRAGANA:
    case G_UNICODE_SCRIPT_KATAKANA:
      return Row::Japanese;
    case G_UNICODE_SCRIPT_HANGUL:
      return Row::Korean;
    case G_UNICODE_SCRIPT_HAN:
      return Row::Han;
    case G_UNICODE_SCRIPT_LATIN:
    case G_UNICODE_SCRIPT_GREEK:
    case G_UNICODE_SCRIPT_CYRILLIC:
    case G_UNICODE_SCRIPT_COMMON:
    case G_UNICODE_SCRIPT_INHERITED:
    case G_UNICODE_SCRIPT_UNKNOWN:
      return Row::None;
    default:
      return Row::Other;
  }
}

// Rows with no entry get the shared empty list; each row's families are tried in order.
const std::vector<const char*>& systemFamilies(Row row) {
  static const std::map<Row, std::vector<const char*>> table = {
      {Row::Emoji, {"Apple Color Emoji", "Segoe UI Emoji", "Noto Color Emoji"}},
      {Row::Arabic, {"Geeza Pro", "Segoe UI", "Noto Sans Arabic"}},
      {Row::Hebrew, {"Arial Hebrew", "Segoe UI", "Noto Sans Hebrew"}},
      {Row::Devanagari, {"Kohinoor Devanagari", "Devanagari Sangam MN", "Nirmala UI"}},
      {Row::Bengali, {"Kohinoor Bangla", "Bangla Sangam MN", "Nirmala UI"}},
      {Row::Tamil, {"Tamil Sangam MN", "Nirmala UI"}},
      {Row::Gujarati, {"Gujarati Sangam MN", "Nirmala UI"}},
      {Row::Gurmukhi, {"Gurmukhi Sangam MN", "Nirmala UI"}},
      {Row::Thai, {"Thonburi", "Leelawadee UI"}},
      {Row::Japanese, {"Hiragino Sans", "Yu Gothic", "Meiryo"}},
      {Row::Korean, {"Apple SD Gothic Neo", "Malgun Gothic"}},
      {Row::Han, {"PingFang SC", "Hiragino Sans GB", "Microsoft YaHei"}},
      {Row::Other, {}},
  };
  static const std::vector<const char*> none;
  auto found = table.find(row);
  return found == table.end() ? none : found->second;
}

}  // namespace

// Invalid UTF-8 is skipped a byte at a time; distinct rows are kept in order of first appearance,
// and the lock is taken only when some row is found.
std::vector<std::string> fallbackFamilies(std::string_view text) {
  std::vector<std::string> out;
  std::vector<Row> rows;
  const char* p = text.data();
  const char* end = text.data() + text.size();
  while (p < end) {
    gunichar c = g_utf8_get_char_validated(p, end - p);
    if (c == static_cast<gunichar>(-1) || c == static_cast<gunichar>(-2)) {
      p++;
      continue;
    }
    p = g_utf8_next_char(p);
    Row row = rowOf(c);
    if (row == Row::None) continue;
    if (std::find(rows.begin(), rows.end(), row) == rows.end()) rows.push_back(row);
  }
  if (rows.empty()) return out;
  auto lock = lockText();
  FontSystem& s = system();
  auto add = [&](const std::string& family) {
    if (std::find(out.begin(), out.end(), family) == out.end()) out.push_back(family);
  };
  // A family registered under this name stands in for every row, replacing all the system
  // candidates.
  bool registeredFallback = s.registeredFamilies.count("Vexa Fallback") > 0;
  for (Row row : rows) {
    if (registeredFallback) {
      add("Vexa Fallback");
      continue;
    }
    // Only the first known candidate per row is added; add drops repeats, so two rows that land on
    // the same family list it once.
    for (const char* family : systemFamilies(row)) {
      if (familyKnownLocked(s, family)) {
        add(family);
        break;
      }
    }
  }
  return out;
}

}  // namespace vexa::text
