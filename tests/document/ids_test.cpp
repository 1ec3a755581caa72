/*
 * Checks the id helpers of the document layer. seedHash and uidFromSeed turn a seed string into a
 * stable sixteen-character uid. uniqueUidFromSeed and uniqueReadableId step around ids that are
 * already taken, and newUid and newDocumentId draw random ones. readableIdFromName and idPrefixFor
 * build human-readable ids from layer names and node kinds. Each test runs a table of inputs
 * against fixed expected strings, so any change to the hash or the alphabet shows up as a failed
 * case.
 */
#include <set>

#include "document/document.h"
#include "test_support.h"

namespace vexa {
namespace {

TEST(Uids, SeedHashIsTheSameSixteenCharactersOnEveryRun) {
  // Expected values computed independently from the published accumulators.
  struct Case {
    const char* seed;
    const char* hash;
  } cases[] = {
      {"", "5kec70s0hg00sdye"},
      {"hero@12", "4q45et9g6q8z833v"},
      {"screen-home@3", "e3hv9xcfq2vha2k0"},
      {"\xC3\x89moji \xF0\x9F\x98\x80", "y2pfecbmk1f1jwzh"},  // UTF-16 units, surrogate pair
      {"abc", "bg80tbf34xdvf8gx"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(seedHash(c.seed), c.hash) << c.seed;
    // Two calls on the same seed must agree, because the hash is deterministic and keeps no state
    // between calls.
    EXPECT_EQ(seedHash(c.seed), seedHash(c.seed));
    // Every hash must also pass isWellFormedUid, so a hashed seed can later be used as a uid
    // without hashing it again.
    EXPECT_TRUE(isWellFormedUid(seedHash(c.seed)));
  }
}

TEST(Uids, WellFormedSeedIsUsedUnchanged) {
  struct Case {
    const char* seed;
    bool wellFormed;
  } cases[] = {
      {"abcdefgh", true},   {"0123456789abcdef", true},
      {"abcdefg", false},   {"0123456789abcdefg", false},
      {"abcdefgi", false},  {"ABCDEFGH", false},
      {"abcd-efgh", false}, {"", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(isWellFormedUid(c.seed), c.wellFormed) << c.seed;
    // A well-formed seed becomes the uid unchanged. Anything else goes through seedHash, so
    // "abcd-efgh" becomes its sixteen-character hash.
    EXPECT_EQ(uidFromSeed(c.seed), c.wellFormed ? std::string(c.seed) : seedHash(c.seed)) << c.seed;
  }
}

TEST(Uids, UniqueUidFromSeedHashesWithACounterWhileTaken) {
  std::unordered_set<std::string> taken{seedHash("hero@12")};
  // The seed's own hash is already taken, so the helper hashes "hero@12#1", finds it free and adds
  // it to the set it was given.
  std::string uid = uniqueUidFromSeed("hero@12", taken);
  EXPECT_EQ(uid, "w7x5dpteseh6rk55");  // the hash of "hero@12#1"
  EXPECT_TRUE(taken.count(uid));
  // A well-formed seed that is taken falls back to the hashes too.
  std::string again = uniqueUidFromSeed("abcdefgh", taken);
  // On the first call "abcdefgh" is free and well-formed, so it is returned as is and inserted
  // into taken.
  EXPECT_EQ(again, "abcdefgh");
  // The second call finds it taken and does not keep the seed; it falls back to seedHash with "#1"
  // appended.
  EXPECT_EQ(uniqueUidFromSeed("abcdefgh", taken), seedHash("abcdefgh#1"));
}

TEST(Uids, NewUidsAreRandomAlphabetStrings) {
  std::set<std::string> seen;
  std::set<char> chars;
  // 2000 draws give a collision check and enough samples for each of the 32 alphabet characters to
  // appear.
  for (int i = 0; i < 2000; ++i) {
    std::string uid = newUid();
    ASSERT_EQ(uid.size(), 16u);
    ASSERT_TRUE(isWellFormedUid(uid)) << uid;
    seen.insert(uid);
    chars.insert(uid.begin(), uid.end());
  }
  EXPECT_EQ(seen.size(), 2000u);
  EXPECT_EQ(chars.size(), 32u);  // every letter of the alphabet turns up
  std::string documentId = newDocumentId();
  // Document ids are eight characters long, a length that isWellFormedUid accepts.
  EXPECT_EQ(documentId.size(), 8u);
  EXPECT_TRUE(isWellFormedUid(documentId));
  EXPECT_NE(newDocumentId(), newDocumentId());
}

TEST(ReadableIds, FromNames) {
  struct Case {
    const char* name;
    const char* prefix;
    const char* id;
  } cases[] = {
      {"3D view", "text", "text-3d-view"},  // has a letter but starts with a digit
      {"2024!", "text", "text"},            // no letter at all
      {"Overview Desktop", "frame", "overview-desktop"},
      {"  --Nav / Team--  ", "frame", "nav-team"},
      {"Caf\xC3\xA9 cr\xC3\xA8me", "frame", "cafe-creme"},     // marks removed after NFKD
      {"\xEF\xAC\x81le", "rect", "file"},                      // the "fi" ligature decomposes
      {"\xE2\x91\xA0 Step", "layer", "layer-1-step"},          // circled digit is NFKD "1"
      {"\xE6\x97\xA5\xE6\x9C\xAC", "component", "component"},  // nothing in a-z
      {"", "use", "use"},
      {"Button_Primary", "frame", "button-primary"},
  };
  // A name that starts with a letter yields just the slug. The kind prefix is put in front only
  // when the slug would start with a digit, and it is used alone when no a-z letter survives, as
  // with "2024!" or the Japanese name.
  for (const auto& c : cases) EXPECT_EQ(readableIdFromName(c.name, c.prefix), c.id) << c.name;
}

TEST(ReadableIds, CutTo56CharactersWithoutATrailingDash) {
  std::string name = std::string(55, 'a') + " bcd";
  std::string id = readableIdFromName(name, "frame");
  // Slugging gives 55 'a's, a dash and "bcd", 59 characters in all. The cut to 56 leaves a
  // trailing dash, which is stripped, leaving 55.
  EXPECT_EQ(id, std::string(55, 'a'));  // cut at "a…a-" then the dash stripped
  // With no dash at the cut point, exactly 56 characters remain.
  EXPECT_EQ(readableIdFromName(std::string(80, 'x'), "frame").size(), 56u);
}

TEST(ReadableIds, PrefixesByKind) {
  using testing::json;
  struct Case {
    const char* node;
    const char* prefix;
  } cases[] = {
      {R"({"type":"frame"})", "frame"},     {R"({"type":"group"})", "group"},
      {R"({"type":"rectangle"})", "rect"},  {R"({"type":"ellipse"})", "ellipse"},
      {R"({"type":"polygon"})", "polygon"}, {R"({"type":"path"})", "path"},
      {R"({"type":"text"})", "text"},       {R"({"type":"note"})", "note"},
      {R"({"type":"icon"})", "icon"},       {R"({"type":"script"})", "script"},
      {R"({"type":"instance"})", "use"},    {R"({"type":"frame","component":true})", "component"},
      {R"({"type":"widget"})", "layer"},
  };
  // Most kinds use their own type name. rectangle shortens to rect, instance maps to use, a frame
  // flagged as a component becomes component, and an unknown type falls back to layer.
  for (const auto& c : cases) EXPECT_EQ(idPrefixFor(json(c.node)), c.prefix) << c.node;
}

TEST(ReadableIds, TakenIdsGetTheFirstFreeNumber) {
  std::set<std::string> taken{"card", "card-2", "card-4"};
  auto isTaken = [&](std::string_view id) { return taken.count(std::string(id)) > 0; };
  // "card" and "card-2" are taken, so the search stops at "card-3". That "card-1" is never
  // returned shows numbering starts at 2, and "card-4" is never reached.
  EXPECT_EQ(uniqueReadableId("card", isTaken), "card-3");
  // A free id comes back without any number.
  EXPECT_EQ(uniqueReadableId("hero", isTaken), "hero");
}

}  // namespace
}  // namespace vexa
