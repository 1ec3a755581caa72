// Images in and out: decoding PNG, JPEG, WebP and GIF at the scale they are
// drawn, the store of media the renderer was given, and the PNG, JPEG and WebP
// encoders of the exports.
#pragma once

#include <cairo.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"
#include "render/draw/painter.h"
#include "render/geometry/owned.h"

namespace vexa::media {

enum class ImageKind { Png, Jpeg, Webp, Gif, Other };

struct ImageInfo {
  ImageKind kind = ImageKind::Other;
  int width = 0, height = 0;
};

// The format and natural size from the header bytes, without decoding pixels.
std::optional<ImageInfo> probeImage(std::string_view bytes);

// Decodes at the natural size divided by 2^level (level 0 = full size), as an
// ARGB32 premultiplied surface (the first frame of an animation). Null when
// the bytes are not an image this build reads.
cairo::Surface decodeImage(std::string_view bytes, int level = 0);

// Decoded images refuse to grow past this many pixels a side (and 64 MP),
// whatever the file claims, by decoding at a smaller level.
inline constexpr int kMaxDecodeSide = 16384;
inline constexpr double kMaxDecodePixels = 64e6;

enum class EncodeFormat { Png = 0, Jpeg = 1, Webp = 2 };
std::optional<EncodeFormat> encodeFormatFromName(std::string_view name);
const char* encodeFormatName(EncodeFormat format);  // "PNG", "JPEG", "WEBP"

// An ARGB32 premultiplied surface as file bytes. `quality` 0..1 (JPEG and WebP;
// values above 1 are read as percentages). JPEG has no transparency: the
// picture is laid on white. Fails with "Vexa cannot make <FORMAT>
// images" when the encoder refuses.
Result<std::string> encodeImage(cairo_surface_t* image, EncodeFormat format, double quality = 0.92);

// The renderer's media: bytes registered by key, decoded on demand at the
// level a draw needs, with the keys draws asked for and could not have.
class MediaStore : public draw::MediaSource {
 public:
  MediaStore();
  ~MediaStore() override;
  MediaStore(const MediaStore&) = delete;
  MediaStore& operator=(const MediaStore&) = delete;

  // Registers image bytes; false (and the key marked unreadable) when they do
  // not decode. Replacing a key drops its decoded levels.
  bool add(const std::string& key, std::string bytes);
  // A decoded picture placed directly (already scaled, as add_scaled does).
  void addScaled(const std::string& key, int level, cairo_surface_t* image, int naturalWidth,
                 int naturalHeight);
  void remove(const std::string& key);
  // A key that cannot be had (lottie, video, a failed fetch): draws nothing and
  // is no longer requested.
  void markUnreadable(const std::string& key);

  bool has(const std::string& key) const;
  bool unreadable(const std::string& key) const;
  std::optional<ImageInfo> info(const std::string& key) const;

  // Keys draws asked for that are neither registered nor unreadable.
  std::vector<std::string> requests() const;
  void clearRequests();

  // draw::MediaSource
  cairo_surface_t* image(const std::string& key, double pixelWidth, double pixelHeight) override;

  // Decoded levels not used for `idleSeconds` are freed; returns bytes freed.
  std::size_t trim(double idleSeconds);
  // Every decoded level freed (the bytes stay).
  void purge();
  // Keys not in `keep` are forgotten entirely.
  void retainOnly(const std::set<std::string>& keep);
  std::size_t decodedBytes() const;
  std::vector<std::string> keys() const;

 private:
  struct Entry;
  std::map<std::string, std::unique_ptr<Entry>> entries_;
  std::set<std::string> unreadable_;
  std::set<std::string> requests_;
};

// The level whose size still covers `needed` pixels: the largest k with
// natural / 2^k ≥ needed on both axes, limited to the decode limits.
int levelFor(int naturalWidth, int naturalHeight, double neededWidth, double neededHeight);
// The smallest level within the decode limits.
int limitLevel(int naturalWidth, int naturalHeight);

}  // namespace vexa::media
