// The package level: which entries go where, in which order, and the cache of
// compressed bytes that keeps an unchanged save from deflating anything.
#include <algorithm>
#include <unordered_map>

#include "base/js.h"
#include "document/vexa_file/vexa_file.h"
#include "document/vexa_file/zip.h"

namespace vexa::file {

namespace {

// Only the exact suffix counts, so "page.XML" does not match ".xml".
bool endsWith(std::string_view s, std::string_view tail) {
  return s.ends_with(tail);
}

std::string decodeUtf8(std::string_view bytes) {
  // As a text decoder reads it: a byte-order mark is dropped, bad bytes become U+FFFD.
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  // Valid input is copied unchanged; only input with bad sequences goes through sanitizeUtf8.
  if (js::isValidUtf8(bytes)) return std::string(bytes);
  return js::sanitizeUtf8(bytes);
}

}  // namespace

// Reads every zip entry in archive order. The first entry's name and bytes are kept apart in
// firstName and firstData. Text parts are decoded into `files` by name, so a later entry of the
// same name replaces an earlier one. Every other entry is moved whole into `other`.
Result<Unpacked> unpackVexa(std::string_view bytes) {
  auto entries = readZip(bytes);
  if (!entries) return fail(entries.error());
  Unpacked out;
  bool first = true;
  for (auto& e : *entries) {
    if (first) {
      out.firstName = e.name;
      out.firstData = e.data;
      first = false;
    }
    // For example, "screens/home.xml" becomes text, but "assets/data.json" stays raw bytes in
    // `other`.
    const bool text =
        (endsWith(e.name, ".xml") || endsWith(e.name, ".json")) && !e.name.starts_with("assets/");
    if (text)
      out.files[e.name] = decodeUtf8(e.data);
    else
      out.other.push_back(std::move(e));
  }
  return out;
}

// Lower ranks come first in a package. For example, "screens/home.xml" gets 4, and an unknown name
// such as "notes.txt" gets 9.
int entryRank(std::string_view name) {
  if (name == "mimetype") return 0;
  if (name == "document.xml") return 1;
  if (name == "tokens.xml" || name == "rules.xml") return 2;
  if (name.starts_with("components/")) return 3;
  if (name.starts_with("screens/")) return 4;
  if (name.starts_with("assets/")) return 5;
  if (name == "comments.xml" || name == "comments.json") return 6;
  if (name.starts_with("cache/")) return 7;
  if (name.starts_with("history/")) return 8;
  return 9;
}

bool entryBefore(std::string_view a, std::string_view b) {
  int ra = entryRank(a), rb = entryRank(b);
  if (ra != rb) return ra < rb;
  // Within one rank, js::less on the names settles the order, so two calls with the same names
  // always give the same order.
  return js::less(a, b);
}

struct PackCache::Impl {
  // Keeps the uncompressed bytes beside the packed entry, so a hit needs the same name, the same
  // compression and byte-equal data.
  struct Cached {
    std::string data;
    PackedEntry packed;
  };
  std::unordered_map<std::string, Cached> entries;
  // The number of Deflated entries packed afresh during the latest packEntries call; cache hits
  // and Stored entries are not counted.
  std::size_t compressed = 0;

  PackedEntry pack(const std::string& name, std::string_view data, Compression compression) {
    auto it = entries.find(name);
    if (it != entries.end() && it->second.packed.compression == compression &&
        it->second.data == data)
      return it->second.packed;
    if (compression == Compression::Deflated) ++compressed;
    PackedEntry packed = packEntry(name, data, compression);
    entries[name] = Cached{std::string(data), packed};
    return packed;
  }
};

PackCache::PackCache() : impl_(std::make_unique<Impl>()) {}
PackCache::~PackCache() = default;
std::size_t PackCache::compressedLastTime() const {
  return impl_->compressed;
}

std::string packEntries(const std::vector<std::pair<std::string, std::string>>& generated,
                        const std::vector<PackageEntry>& extra, PackCache* cache) {
  PackCache scratch;
  // Without a caller's cache, a scratch cache that lives only for this call is used, so nothing is
  // reused between calls.
  PackCache::Impl& c = (cache ? *cache : scratch).impl();
  // Reset so that compressedLastTime reports only this call.
  c.compressed = 0;

  struct Item {
    std::string name;
    std::string_view data;
    Compression compression;
  };
  std::vector<Item> items;
  items.reserve(generated.size() + extra.size() + 1);
  // The mimetype goes in first and uncompressed. Marking it as taken drops any generated or extra
  // entry named "mimetype".
  items.push_back({"mimetype", kMimeType, Compression::Stored});
  // The keys are views into the names of `generated`, `extra` and the literal, which all outlive
  // this call.
  std::unordered_map<std::string_view, bool> taken{{"mimetype", true}};
  for (const auto& [name, text] : generated) {
    // The first occurrence of a name wins, so a generated entry beats an extra entry of the same
    // name, and later duplicates are dropped.
    if (taken.count(name)) continue;
    taken[name] = true;
    items.push_back({name, text, Compression::Deflated});
  }
  for (const auto& e : extra) {
    if (taken.count(e.name)) continue;
    taken[e.name] = true;
    items.push_back({e.name, e.data, e.compression});
  }
  std::stable_sort(items.begin(), items.end(),
                   [](const Item& a, const Item& b) { return entryBefore(a.name, b.name); });

  std::vector<PackedEntry> packed;
  packed.reserve(items.size());
  // Packs in sorted order, so each entry goes through the cache at the place it will take in the
  // archive.
  for (const auto& item : items) packed.push_back(c.pack(item.name, item.data, item.compression));
  // Entries that left the package leave the cache too.
  if (cache) {
    // Drops cached names that are not in this package, so the cache never grows past the current
    // package's entries.
    std::erase_if(c.entries, [&](const auto& kv) { return !taken.count(kv.first); });
  }
  return writeZip(packed);
}

}  // namespace vexa::file
