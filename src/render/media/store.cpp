/*
 * Stores image bytes by key and caches decoded surfaces per level, decoding them lazily when
 * image() is asked for a size. An entry either has bytes it can decode again, or holds only
 * pre-scaled surfaces placed by addScaled, which trimming leaves alone. Three collections share
 * the key space: entries_, unreadable_ for keys that cannot be drawn, and requests_ for keys draws
 * wanted that are in neither. Adding, placing or marking a key removes it from requests_. Each
 * cached surface carries its natural size as cairo user data.
 */
#include <algorithm>

#include "render/media/media.h"

namespace vexa::media {

using Clock = std::chrono::steady_clock;

struct MediaStore::Entry {
  // Empty for entries that hold only pre-scaled levels.
  std::string bytes;
  ImageInfo info;
  struct Level {
    cairo::Surface surface;
    Clock::time_point lastUse;
    // Its address is attached to the surface as user data; std::map nodes keep their addresses
    // while other levels are added or erased.
    double natural[2] = {0, 0};
  };
  // Ordered by ascending level, which the scan in image() depends on.
  std::map<int, Level> levels;
};

namespace {

// Stride times height, so row padding counts toward the size.
std::size_t surfaceBytes(const cairo::Surface& s) {
  return static_cast<std::size_t>(cairo_image_surface_get_stride(s.get())) *
         cairo_image_surface_get_height(s.get());
}

}  // namespace

MediaStore::MediaStore() = default;
MediaStore::~MediaStore() = default;

// Only the header is probed here, so a decode in image() can still fail later. An unrecognised
// header drops any old entry and marks the key unreadable; otherwise a new entry with no decoded
// levels replaces the old one, which discards its cached levels.
bool MediaStore::add(const std::string& key, std::string bytes) {
  auto info = probeImage(bytes);
  if (!info) {
    entries_.erase(key);
    markUnreadable(key);
    return false;
  }
  auto entry = std::make_unique<Entry>();
  entry->bytes = std::move(bytes);
  entry->info = *info;
  entries_[key] = std::move(entry);
  unreadable_.erase(key);
  requests_.erase(key);
  return true;
}

// A new key gets an entry without bytes, of kind Other, with the given natural size. An existing
// entry keeps its bytes and info and only gains or replaces this level.
void MediaStore::addScaled(const std::string& key, int level, cairo_surface_t* image,
                           int naturalWidth, int naturalHeight) {
  auto& slot = entries_[key];
  if (!slot) {
    slot = std::make_unique<Entry>();
    slot->info = ImageInfo{ImageKind::Other, naturalWidth, naturalHeight};
  }
  auto& l = slot->levels[level];
  l.surface = cairo::share(image);
  l.lastUse = Clock::now();
  l.natural[0] = naturalWidth, l.natural[1] = naturalHeight;
  // No destroy function is given, because l.natural belongs to the Level and not to cairo.
  cairo_surface_set_user_data(l.surface.get(), draw::naturalSizeKey(), l.natural, nullptr);
  unreadable_.erase(key);
  requests_.erase(key);
}

void MediaStore::remove(const std::string& key) {
  entries_.erase(key);
  unreadable_.erase(key);
  requests_.erase(key);
}

// Any existing entry stays, and image() still serves it.
void MediaStore::markUnreadable(const std::string& key) {
  unreadable_.insert(key);
  requests_.erase(key);
}

bool MediaStore::has(const std::string& key) const {
  return entries_.count(key) > 0;
}
bool MediaStore::unreadable(const std::string& key) const {
  return unreadable_.count(key) > 0;
}

std::optional<ImageInfo> MediaStore::info(const std::string& key) const {
  auto it = entries_.find(key);
  if (it == entries_.end()) return std::nullopt;
  return it->second->info;
}

std::vector<std::string> MediaStore::requests() const {
  return {requests_.begin(), requests_.end()};
}
void MediaStore::clearRequests() {
  requests_.clear();
}

// An unknown key is recorded as a request unless it is already unreadable. Otherwise the entry
// serves the largest cached level not above the wanted one, which is the smallest surface still
// big enough: with levels {0, 1, 3} cached and 2 wanted, it serves 1. When no cached level fits,
// it decodes at the wanted level and caches the result.
cairo_surface_t* MediaStore::image(const std::string& key, double pixelWidth, double pixelHeight) {
  auto it = entries_.find(key);
  if (it == entries_.end()) {
    if (!unreadable_.count(key)) requests_.insert(key);
    return nullptr;
  }
  Entry& e = *it->second;
  int want = levelFor(e.info.width, e.info.height, pixelWidth, pixelHeight);
  // The decoded level closest to the one wanted without being coarser.
  Entry::Level* best = nullptr;
  for (auto& [level, l] : e.levels)
    if (level <= want) best = &l;
  // An entry with only pre-scaled levels cannot decode, so the finest of them is used even if it
  // is coarser than wanted.
  if (!best && e.bytes.empty() && !e.levels.empty())
    best = &e.levels.begin()->second;  // pre-scaled only
  if (best) {
    best->lastUse = Clock::now();
    return best->surface.get();
  }
  if (e.bytes.empty()) return nullptr;
  cairo::Surface s = decodeImage(e.bytes, want);
  if (!s) {
    // Erasing destroys e, which this path does not touch again; the key then stops being
    // requested.
    entries_.erase(it);
    markUnreadable(key);
    return nullptr;
  }
  auto& l = e.levels[want];
  l.surface = std::move(s);
  l.lastUse = Clock::now();
  l.natural[0] = e.info.width, l.natural[1] = e.info.height;
  cairo_surface_set_user_data(l.surface.get(), draw::naturalSizeKey(), l.natural, nullptr);
  return l.surface.get();
}

// Frees levels last used at least idleSeconds ago and adds up their buffer sizes; 0 frees every
// level of entries that have bytes.
std::size_t MediaStore::trim(double idleSeconds) {
  std::size_t freed = 0;
  auto now = Clock::now();
  for (auto& [_, e] : entries_) {
    if (e->bytes.empty()) continue;  // pre-scaled pictures cannot be decoded again
    for (auto it = e->levels.begin(); it != e->levels.end();) {
      double idle = std::chrono::duration<double>(now - it->second.lastUse).count();
      if (idle >= idleSeconds) {
        freed += surfaceBytes(it->second.surface);
        it = e->levels.erase(it);
      } else {
        ++it;
      }
    }
  }
  return freed;
}

void MediaStore::purge() {
  trim(0);
}

// Entries and unreadable marks outside keep are dropped; requests_ is left as it is.
void MediaStore::retainOnly(const std::set<std::string>& keep) {
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (keep.count(it->first))
      ++it;
    else
      it = entries_.erase(it);
  }
  for (auto it = unreadable_.begin(); it != unreadable_.end();) {
    if (keep.count(*it))
      ++it;
    else
      it = unreadable_.erase(it);
  }
}

std::size_t MediaStore::decodedBytes() const {
  std::size_t total = 0;
  for (const auto& [_, e] : entries_)
    for (const auto& [__, l] : e->levels) total += surfaceBytes(l.surface);
  return total;
}

std::vector<std::string> MediaStore::keys() const {
  std::vector<std::string> out;
  for (const auto& [k, _] : entries_) out.push_back(k);
  return out;
}

}  // namespace vexa::media
