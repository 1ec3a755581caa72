// Uids, document ids and readable ids.
#include <glib.h>
#include <sys/random.h>

#include <cerrno>
#include <cstring>

#include "base/js.h"
#include "document/document.h"
#include "document/model_internal.h"

namespace vexa {

namespace {

// Makes the identifiers that layers carry: random uids and document ids drawn from the kernel
// generator and mapped into kIdAlphabet, uids hashed from a seed string, and readable ids folded
// from layer names. uidFromSeed keeps a seed that already looks like a uid and hashes any other
// seed. uniqueUidFromSeed rehashes with a "#n" suffix until the result is absent from the caller's
// taken set, then records it there. readableIdFromName gives a base that uniqueReadableId numbers
// against a caller's predicate. IdMemory keeps, under a mutex, the last uid that held each
// readable id per scope, with one shared instance from processIdMemory.
bool isAlphabetChar(char c) {
  return kIdAlphabet.find(c) != std::string_view::npos;
}

// Bytes from the kernel's cryptographically strong generator. getrandom only
// fails for interrupted calls or a kernel without it; the second is fatal
// because a uid must not be guessable or repeat.
void randomBytes(unsigned char* out, std::size_t n) {
  std::size_t filled = 0;
  while (filled < n) {
    ssize_t got = getrandom(out + filled, n - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      g_error("getrandom failed: %s", std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
}

std::string randomId(std::size_t length) {
  unsigned char bytes[32];
  randomBytes(bytes, length);
  std::string id(length, '0');
  // 256 is a multiple of 32, so a byte modulo 32 is uniform.
  for (std::size_t i = 0; i < length; ++i) id[i] = kIdAlphabet[bytes[i] % 32];
  return id;
}

}  // namespace

// Accepts 8 to 16 characters, all from kIdAlphabet, so both 16-character uids and 8-character
// document ids pass, while a two-letter word or a name with a space does not.
bool isWellFormedUid(std::string_view text) {
  if (text.size() < 8 || text.size() > 16) return false;
  for (char c : text)
    if (!isAlphabetChar(c)) return false;
  return true;
}

std::string newUid() {
  return randomId(16);
}

std::string newDocumentId() {
  return randomId(8);
}

// Hashes UTF-16 code units, so a seed hashes the same however its text was encoded on the way in.
// Three 32-bit accumulators each xor in a unit and multiply by a different odd constant, and h2
// also starts from the unit count. The output takes six 5-bit slices from h1 and h2, interleaved,
// and four from h3: 12 + 4 = 16 characters, the same length as newUid and inside isWellFormedUid's
// range.
std::string seedHash(std::string_view seed) {
  std::u16string units = js::toUtf16(seed);
  std::uint32_t h1 = 2166136261u;
  std::uint32_t h2 = 16777619u ^ static_cast<std::uint32_t>(units.size());
  std::uint32_t h3 = 2654435769u;
  for (char16_t c : units) {
    h1 = (h1 ^ c) * 16777619u;
    h2 = (h2 ^ c) * 1540483477u;
    h3 = (h3 ^ c) * 2246822507u;
  }
  std::string out;
  out.reserve(16);
  for (int k = 0; k < 6; ++k) {
    out.push_back(kIdAlphabet[(h1 >> (5 * k)) & 31]);
    out.push_back(kIdAlphabet[(h2 >> (5 * k)) & 31]);
  }
  for (int k = 0; k < 4; ++k) out.push_back(kIdAlphabet[(h3 >> (5 * k)) & 31]);
  return out;
}

std::string uidFromSeed(std::string_view seed) {
  // A seed that is already well formed is kept as is, so existing uids survive a round trip; any
  // other text, including the empty string, is hashed.
  return isWellFormedUid(seed) ? std::string(seed) : seedHash(seed);
}

std::string uniqueUidFromSeed(std::string_view seed, std::unordered_set<std::string>& taken) {
  std::string uid = uidFromSeed(seed);
  // On a collision the seed gets "#1", "#2", ... and is hashed again, so the same seed and taken
  // set always lead to the same sequence of candidates.
  for (std::size_t n = 1; taken.count(uid); ++n)
    uid = seedHash(std::string(seed) + "#" + std::to_string(n));
  // Recording the result means a second call with the same seed and the same set gets a different
  // uid.
  taken.insert(uid);
  return uid;
}

std::string idPrefixFor(const Value& node) {
  if (node["component"].asBool()) return "component";
  if (auto kind = schema::kindOf(node["type"].asString()))
    return std::string(schema::kindInfo(*kind).idPrefix);
  return "layer";
}

namespace {

// NFKD, combining marks removed, lower-cased. Plain ASCII (most names) is
// already decomposed and has no marks, so it skips the Unicode work.
std::string foldName(std::string_view name) {
  bool ascii = true;
  for (char c : name) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) {
    std::string out(name);
    for (char& c : out)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
  }
  std::string valid = js::sanitizeUtf8(name);
  gchar* decomposed =
      g_utf8_normalize(valid.data(), static_cast<gssize>(valid.size()), G_NORMALIZE_NFKD);
  std::string stripped;
  if (decomposed) {
    for (const gchar* p = decomposed; *p; p = g_utf8_next_char(p)) {
      gunichar c = g_utf8_get_char(p);
      GUnicodeType type = g_unichar_type(c);
      if (type == G_UNICODE_NON_SPACING_MARK || type == G_UNICODE_SPACING_MARK ||
          type == G_UNICODE_ENCLOSING_MARK)
        continue;
      char buf[6];
      stripped.append(buf, static_cast<std::size_t>(g_unichar_to_utf8(c, buf)));
    }
    g_free(decomposed);
  }
  return js::lower(stripped);
}

}  // namespace

// Folded text is cut into runs of a-z and 0-9, and each other run collapses to one dash; non-ASCII
// letters that survive folding count as separators. Example: "My Card (v2)!" folds to "my card
// (v2)!", becomes "my-card-v2-" and ends as "my-card-v2".
std::string readableIdFromName(std::string_view name, std::string_view prefix) {
  std::string lowered = foldName(name);

  std::string id;
  bool inRun = false;
  for (char c : lowered) {
    bool keep = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (keep) {
      id.push_back(c);
      inRun = false;
    } else if (!inRun) {
      id.push_back('-');
      inRun = true;
    }
  }
  auto trimDashes = [](std::string& s, bool leading) {
    if (leading) {
      std::size_t start = s.find_first_not_of('-');
      s.erase(0, start == std::string::npos ? s.size() : start);
    }
    std::size_t end = s.find_last_not_of('-');
    s.erase(end == std::string::npos ? 0 : end + 1);
  };
  trimDashes(id, true);
  // Leading dashes go before the cut to 56 characters and trailing ones after it, because the cut
  // can end on a dash.
  if (id.size() > 56) id.resize(56);
  trimDashes(id, false);

  bool hasLetter = false;
  for (char c : id) hasLetter = hasLetter || (c >= 'a' && c <= 'z');
  // Text with no letter, such as "42" or "", gives the bare prefix; an id starting with a digit
  // gets the prefix in front, so "3d-box" with prefix "layer" becomes "layer-3d-box".
  if (!hasLetter) return std::string(prefix);
  if (id[0] >= '0' && id[0] <= '9') return std::string(prefix) + "-" + id;
  return id;
}

std::string uniqueReadableId(std::string_view base,
                             const std::function<bool(std::string_view)>& isTaken) {
  // The base is tried first and numbering starts at 2, so the second holder of "card" becomes
  // "card-2"; the loop ends only when isTaken returns false.
  if (!isTaken(base)) return std::string(base);
  for (std::size_t n = 2;; ++n) {
    std::string candidate = std::string(base) + "-" + std::to_string(n);
    if (!isTaken(candidate)) return candidate;
  }
}

std::string IdMemory::lastHolder(const std::string& scope, const std::string& id) const {
  std::lock_guard lock(mutex_);
  auto s = scopes_.find(scope);
  if (s == scopes_.end()) return {};
  auto it = s->second.find(id);
  return it == s->second.end() ? std::string() : it->second;
}

void IdMemory::remember(const std::string& scope, const std::string& id, const std::string& uid) {
  std::lock_guard lock(mutex_);
  scopes_[scope][id] = uid;
}

void IdMemory::clear() {
  std::lock_guard lock(mutex_);
  scopes_.clear();
}

IdMemory& processIdMemory() {
  static IdMemory memory;
  return memory;
}

}  // namespace vexa
