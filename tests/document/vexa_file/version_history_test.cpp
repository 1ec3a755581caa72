/*
 * Tests the version history. The log is written as XML and read back, damaged logs are read as far
 * as they go, the older JSON form is read, and ISO times are formatted and parsed. The pure rules
 * thinVersions, capVersions and sizeCapFor are tested with hand-built versions. VersionHistory
 * records through a MemoryHistoryStore with a clock the tests move by hand, and blob bookkeeping
 * is checked by comparing the blobs in the store with the hashes the log uses.
 */
#include "document/vexa_file/version_history.h"

#include <gtest/gtest.h>

#include <random>

#include "document/vexa_file/file_internal.h"
#include "document/vexa_file/zip.h"
#include "history_test_support.h"

namespace vexa::file {
namespace {

using test::MemoryHistoryStore;

// Times are milliseconds since the epoch; for example, 61001 after this value formats as
// 00:01:01.001.
const double kJan1 = *parseIsoTime("2024-01-01T00:00:00Z");
constexpr const char* kDoc = "docid0001";

// Tests build blob names as "blobs/" plus this hash of a part's uncompressed bytes.
std::string hashOf(const std::string& bytes) {
  return sha256Hex(bytes);
}

// Parts whose content differs with `i`, with one part that never changes.
std::map<std::string, std::string> partsOf(int i) {
  // document.xml is identical for every i while screens/home.xml differs, so consecutive versions
  // share one blob.
  return {{"document.xml", "<Document />\n"},
          {"screens/home.xml", "<Screen name=\"v" + std::to_string(i) + "\" />\n"}};
}

std::vector<int> numbers(const std::vector<Version>& versions) {
  std::vector<int> out;
  for (const Version& v : versions) out.push_back(v.n);
  return out;
}

// The 64-character hash is 63 zeros and the last digit of n, so n = 12 and n = 2 share a hash.
Version version(int n, double time, std::string message = "") {
  Version v;
  v.n = n;
  v.time = time;
  v.message = std::move(message);
  v.files = {{"document.xml", std::string(63, '0') + std::to_string(n % 10)}};
  return v;
}

TEST(VersionLog, WritesAndReadsBackEveryField) {
  VersionLog log;
  log.path = "/home/me/App & Co.vexa";
  Version a = version(1, kJan1 + 1234);
  a.files = {{"assets/0123456789ab.png", std::string(64, 'a')},
             {"document.xml", std::string(64, 'b')}};
  Version b = version(2, kJan1 + 86400000);
  b.by = "Ana";
  b.agent = "MCP agent";
  b.message = "Before the \"big\" change <1>";
  log.versions = {a, b};
  log.sizes = {{std::string(64, 'a'), 120}, {std::string(64, 'b'), 33}};
  // The writer escapes the "&" in the path and writes times with milliseconds.
  std::string xml = writeVersionLog(log);
  EXPECT_NE(xml.find("<History path=\"/home/me/App &amp; Co.vexa\">"), std::string::npos) << xml;
  EXPECT_NE(xml.find("time=\"2024-01-01T00:00:01.234Z\""), std::string::npos) << xml;
  VersionLog back = readVersionLog(xml);
  EXPECT_EQ(back.path, log.path);
  EXPECT_EQ(back.versions, log.versions);
  EXPECT_EQ(back.sizes, log.sizes);
}

TEST(VersionLog, TheOlderJsonFormIsRead) {
  std::string hash(64, 'c');
  // The entry with n given as a string and the one with a non-hex hash are dropped, the rest are
  // sorted by n, and the "short" size key is dropped. Times may be numbers or ISO strings.
  std::string json = R"({"path": "/a.vexa", "versions": [
      {"n": 2, "time": "2024-03-01T10:00:00.000Z", "agent": "Claude", "files": {"b.xml": ")" +
                     hash + R"(", "a.xml": ")" + hash + R"("}},
      {"n": 1, "time": 1700000000000, "files": {}},
      {"n": "3", "time": 1, "files": {}},
      {"n": 4, "time": 1, "files": {"x": "nothex"}}],
    "sizes": {")" + hash +
                     R"(": 99, "short": 1}})";
  VersionLog log = readVersionLogJson(json);
  EXPECT_EQ(log.path, "/a.vexa");
  ASSERT_EQ(numbers(log.versions), (std::vector<int>{1, 2}));
  EXPECT_EQ(log.versions[0].time, 1700000000000);
  EXPECT_EQ(log.versions[1].agent, "Claude");
  EXPECT_EQ(log.versions[1].files.front().first, "a.xml");  // in part-name order
  EXPECT_EQ(log.sizes.size(), 1u);
  // Not a log: empty.
  EXPECT_TRUE(readVersionLogJson(R"({"versions": {"n": 1}})").versions.empty());
  EXPECT_TRUE(readVersionLogJson("[").versions.empty());
}

TEST(VersionLog, DamagedLogsAreReadAsFarAsTheyGo) {
  VersionLog log;
  log.path = "/d.vexa";
  for (int n = 1; n <= 5; ++n) log.versions.push_back(version(n, kJan1 + n * 1000.0));
  log.sizes[std::string(63, '0') + "1"] = 10;
  std::string xml = writeVersionLog(log);

  // Cut in the middle of the fourth version: three whole ones survive.
  std::size_t fourth = xml.find("<Version n=\"4\"");
  // Cut 30 characters into version 4's element; the reader keeps the three whole versions and the
  // path.
  VersionLog cut = readVersionLog(xml.substr(0, fourth + 30));
  EXPECT_EQ(numbers(cut.versions), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(cut.path, "/d.vexa");

  // Garbage in the middle of version 2 drops only that one.
  std::string mangled = xml;
  // The garbage goes just before the first File element of version 2.
  mangled.insert(xml.find("<File", xml.find("<Version n=\"2\"")), "<<<\x01>>>");
  EXPECT_EQ(numbers(readVersionLog(mangled).versions), (std::vector<int>{1, 3, 4, 5}));

  struct Case {
    const char* text;
    std::size_t versions;
  } cases[] = {
      {"", 0},
      {"not xml at all", 0},
      {"<Document format=\"1.1\" />", 0},  // another file's content
      {"<History><Version n=\"x\" time=\"2024-01-01T00:00:00Z\" /></History>", 0},
      {"<History><Version n=\"1\" time=\"yesterday\" /></History>", 0},
      {"<History><Version n=\"1\" time=\"2024-01-01T00:00:00Z\"><File path=\"a\" /></Version>"
       "</History>",
       0},  // a file without its hash
      {"<History><Version n=\"1\" time=\"2024-01-01T00:00:00+02:00\" /></History>", 1},
      {"\x89PNG\r\n\x1a\n\0\0binary", 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(readVersionLog(c.text).versions.size(), c.versions) << c.text;
}

TEST(VersionLog, Times) {
  EXPECT_EQ(isoTime(0), "1970-01-01T00:00:00.000Z");
  EXPECT_EQ(isoTime(kJan1 + 61001), "2024-01-01T00:01:01.001Z");
  // 02:00 at +02:00 is midnight UTC.
  EXPECT_EQ(*parseIsoTime("2024-01-01T02:00:00+02:00"), kJan1);
  // ".5" is read as 500 ms.
  EXPECT_EQ(*parseIsoTime("2024-01-01T00:00:00.5Z"), kJan1 + 500);
  EXPECT_FALSE(parseIsoTime("2024-01-01"));
  EXPECT_FALSE(parseIsoTime("soon"));
}

TEST(VersionRules, ThinningKeepsNamedAndRecentAndTheLastOfEachDayThenMonth) {
  // Midnight, 200 days after kJan1.
  const double now = kJan1 + 200 * kDayMs;
  std::vector<Version> versions;
  int n = 0;
  auto at = [&](double daysAgo, std::string message = "") {
    versions.push_back(version(++n, now - daysAgo * kDayMs, std::move(message)));
    return n;
  };
  // Named versions and those under 7 days old stay; between 7 and 90 days only the last of each
  // calendar day stays, and beyond that the last of each month. 50.6 and 50.55 days ago fall on
  // the same day, so only mid2 stays, while 49.5 days ago is the next day.
  int old1 = at(150.5), old2 = at(150.1), named = at(140.9, "Launch"), old3 = at(140.5);
  int mid1 = at(50.6), mid2 = at(50.55), other = at(49.5);
  int recent1 = at(6.9), recent2 = at(6.8), recent3 = at(0.1);
  std::vector<Version> kept = thinVersions(versions, now);
  // 150.5 and 150.1 days ago fall in one month with 140.5: only the last stays.
  (void)old1;
  (void)old2;
  (void)mid1;
  EXPECT_EQ(numbers(kept), (std::vector<int>{named, old3, mid2, other, recent1, recent2, recent3}));
  // Thinning twice changes nothing.
  EXPECT_EQ(numbers(thinVersions(kept, now)), numbers(kept));
}

TEST(VersionRules, TheCapDropsTheOldestUnnamedButNeverTheNewest) {
  std::map<std::string, double> sizes;
  std::vector<Version> versions;
  for (int n = 1; n <= 5; ++n) {
    // Five 100-byte blobs with distinct hashes; version 2 is named.
    versions.push_back(version(n, kJan1 + n, n == 2 ? "Named" : ""));
    sizes[versions.back().files[0].second] = 100;
  }
  struct Case {
    double cap;
    std::vector<int> kept;
    std::size_t removed;
  } cases[] = {
      {500, {1, 2, 3, 4, 5}, 0},
      {499, {2, 3, 4, 5}, 1},
      {300, {2, 4, 5}, 2},
      {0, {2, 5}, 3},  // the named one and the newest stay whatever the cap
  };
  // For cap 300: dropping 1 leaves 400, dropping 3 leaves 300, which fits, so 2, 4 and 5 remain.
  for (const Case& c : cases) {
    Capped capped = capVersions(versions, sizes, c.cap);
    EXPECT_EQ(numbers(capped.kept), c.kept) << c.cap;
    EXPECT_EQ(capped.removed, c.removed) << c.cap;
  }
  // A blob shared by two versions counts once, and stays while one uses it.
  versions[3].files = versions[4].files;
  EXPECT_EQ(numbers(capVersions(versions, sizes, 300).kept), (std::vector<int>{2, 3, 4, 5}));

  // These cases fit min(1 GiB, max(0, second + 5 GiB − first)); for example, 1000 + 5 GiB − (5 GiB
  // + 100) = 900.
  EXPECT_EQ(sizeCapFor(0, 0), kGiB);
  EXPECT_EQ(sizeCapFor(5 * kGiB, 3 * kGiB), kGiB);
  EXPECT_EQ(sizeCapFor(5 * kGiB + 100, 1000), 900);
  EXPECT_EQ(sizeCapFor(6 * kGiB, 0.5 * kGiB), 0);
  EXPECT_EQ(sizeCapFor(5.5 * kGiB, 3 * kGiB), kGiB);  // 2.5 GiB, held to 1 GiB

  EXPECT_EQ(historyFullNotice(1),
            "History is full: 1 older version was removed. Named versions are kept.");
  EXPECT_EQ(historyFullNotice(2),
            "History is full: 2 older versions were removed. Named versions are kept.");
}

class Recording : public ::testing::Test {
 protected:
  MemoryHistoryStore store;
  double clock = kJan1;
  // The lambda reads `clock` through `this`, so tests move time by assigning to it.
  VersionHistory history{store, [this] { return clock; }};

  // A failed record adds a test failure and returns an empty Recorded.
  Recorded record(const std::map<std::string, std::string>& parts, VersionRequest request = {}) {
    auto recorded = history.record(kDoc, parts, request);
    EXPECT_TRUE(recorded.ok()) << recorded.error();
    return recorded.ok() ? *recorded : Recorded{};
  }
  // The six-character "blobs/" prefix is stripped; at() throws if the document has no files yet.
  std::set<std::string> blobsInStore() const {
    std::set<std::string> out;
    for (const auto& [name, bytes] : store.files.at(kDoc))
      if (name.starts_with("blobs/")) out.insert(name.substr(6));
    return out;
  }
  // Every hash referenced by a version in the current log.
  std::set<std::string> blobsUsed() {
    std::set<std::string> out;
    for (const Version& v : history.log(kDoc).versions)
      for (const auto& [path, hash] : v.files) out.insert(hash);
    return out;
  }
};

TEST_F(Recording, AVersionOnlyWhenSomethingChangedOrItIsNamed) {
  EXPECT_EQ(record(partsOf(1), {.path = "/a.vexa"}).n, 1);
  clock += 1000;
  // Same parts, no name: nothing new, but the path follows.
  EXPECT_FALSE(record(partsOf(1), {.path = "/b.vexa"}).n);
  EXPECT_EQ(history.log(kDoc).path, "/b.vexa");
  EXPECT_EQ(history.log(kDoc).versions.size(), 1u);
  // A message makes a version even when no part changed.
  EXPECT_EQ(record(partsOf(1), {.message = "Checkpoint"}).n, 2);
  EXPECT_EQ(record(partsOf(2), {.agent = "MCP agent"}).n, 3);
  VersionLog log = history.log(kDoc);
  ASSERT_EQ(log.versions.size(), 3u);
  EXPECT_EQ(log.versions[1].message, "Checkpoint");
  EXPECT_EQ(log.versions[2].agent, "MCP agent");
  EXPECT_EQ(log.versions[2].time, kJan1 + 1000);
  // The part that never changed is stored once: 3 distinct contents.
  EXPECT_EQ(blobsInStore().size(), 3u);
  EXPECT_EQ(blobsInStore(), blobsUsed());
  // Each size is the compressed blob's.
  for (const auto& [hash, bytes] : log.sizes)
    EXPECT_EQ(bytes, static_cast<double>(store.files[kDoc]["blobs/" + hash].size()));
}

TEST_F(Recording, AutomaticSavesWaitFiveMinutesAfterTheNewestVersion) {
  // 299999 ms after the newest version is refused and 300000 is accepted.
  VersionRequest autosave{.minimumGapMs = kAutosaveVersionGapMs};
  EXPECT_EQ(record(partsOf(1), autosave).n, 1);  // no version yet
  clock += 299999;
  EXPECT_FALSE(record(partsOf(2), autosave).n);
  clock += 1;
  EXPECT_EQ(record(partsOf(2), autosave).n, 2);
}

TEST_F(Recording, ContentsComeBackAndAMissingBlobIsNamed) {
  std::map<std::string, std::string> parts = partsOf(7);
  std::string picture(5000, '\0');
  std::mt19937 random(7);
  for (char& c : picture) c = static_cast<char>(random());
  parts["assets/0123456789ab.png"] = picture;
  record(parts);
  auto back = history.contents(kDoc, 1);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ(*back, parts);
  EXPECT_EQ(history.contents(kDoc, 9).error(), "There is no version 9.");
  // With the picture's blob deleted, the error names the part that used it.
  store.files[kDoc].erase("blobs/" + hashOf(picture));
  EXPECT_EQ(history.contents(kDoc, 1).error(), "Version 1 is missing assets/0123456789ab.png");
  // A blob whose bytes do not match its name counts as missing too.
  store.files[kDoc]["blobs/" + hashOf(parts["screens/home.xml"])] = deflateRaw("something else");
  store.files[kDoc]["blobs/" + hashOf(picture)] = deflateRaw(picture);
  EXPECT_EQ(history.contents(kDoc, 1).error(), "Version 1 is missing screens/home.xml");
}

TEST_F(Recording, BrokenBlobsAreWrittenAgainByTheNextVersionThatNeedsThem) {
  record(partsOf(1));
  const std::string shared = "blobs/" + hashOf("<Document />\n");
  store.files[kDoc][shared] = "truncated";
  // Another session (nothing verified yet) records a version with that part.
  VersionHistory later(store, [this] { return clock; });
  clock += 1000;
  ASSERT_TRUE(later.record(kDoc, partsOf(2), {}).ok());
  EXPECT_TRUE(later.contents(kDoc, 1).ok());
  EXPECT_TRUE(later.contents(kDoc, 2).ok());
  // The later record wrote valid compressed bytes back over the truncated blob.
  EXPECT_EQ(inflateRawUpTo(store.files[kDoc][shared], 1000).value(), "<Document />\n");
}

TEST_F(Recording, AFailingStoreLeavesTheLogAsItWas) {
  record(partsOf(1));
  std::string before = store.files[kDoc]["log.xml"];
  store.failWrites = true;
  clock += 1000;
  auto recorded = history.record(kDoc, partsOf(2), {});
  // The store's message comes back as the error.
  EXPECT_EQ(recorded.error(), "No space left on device");
  EXPECT_EQ(store.files[kDoc]["log.xml"], before);
  // The id is checked before anything is stored.
  EXPECT_EQ(history.record("Not-An-Id", partsOf(2), {}).error(), "not a document id: Not-An-Id");
}

TEST_F(Recording, WeeksOfVersionsAreThinnedAsTheyAge) {
  // Every six hours for 200 days; one named version on day 10.
  const int perDay = 4;
  // 800 records with a changed screen each time. The clock is set outright at every step, and i =
  // 41 falls at 06:00 on day ten.
  for (int i = 0; i < 200 * perDay; ++i) {
    clock = kJan1 + i * (kDayMs / perDay);
    VersionRequest request;
    if (i == 10 * perDay + 1) request.message = "Day ten";
    ASSERT_TRUE(record(partsOf(i), request).n);
  }
  // The last record is at 18:00 on day 199.
  const double now = clock;
  VersionLog log = history.log(kDoc);
  // Thinning the thinned list again changes nothing.
  EXPECT_EQ(numbers(thinVersions(log.versions, now)), numbers(log.versions));

  std::map<std::string, int> perBucket;
  for (const Version& v : log.versions) {
    double age = now - v.time;
    std::string day = isoTime(v.time).substr(0, 10), month = day.substr(0, 7);
    if (!v.message.empty()) {
      ++perBucket["named"];
    } else if (age <= 7 * kDayMs) {
      ++perBucket["recent"];
    } else if (age <= 90 * kDayMs) {
      ++perBucket["day " + day];
      // The last of its day (the days at the edges of the span keep the last
      // of their part that is older than 7 days or younger than 90).
      if (age > 8 * kDayMs && age < 89 * kDayMs) {
        EXPECT_EQ(isoTime(v.time).substr(11, 5), "18:00") << isoTime(v.time);
      }
    } else {
      ++perBucket["month " + month];
    }
  }
  EXPECT_EQ(perBucket["named"], 1);
  // 7 days of four records, plus the one exactly 7 days old, which still counts as recent.
  EXPECT_EQ(perBucket["recent"], 7 * perDay + 1);
  for (const auto& [bucket, count] : perBucket)
    if (bucket != "recent") {
      EXPECT_EQ(count, 1) << bucket;
    }
  std::size_t days = 0, months = 0;
  for (const auto& [bucket, count] : perBucket) {
    days += bucket.starts_with("day ");
    months += bucket.starts_with("month ");
  }
  // Partial days at the two edges of the 7–90 day span make the exact count vary.
  EXPECT_GE(days, 82u);
  EXPECT_LE(days, 84u);
  EXPECT_GE(months, 4u);
  EXPECT_LE(months, 5u);
  // No blob is left that no version uses, and none a version uses is missing.
  EXPECT_EQ(blobsInStore(), blobsUsed());
  // Sizes are kept only for blobs that some version still uses.
  for (const auto& [hash, bytes] : log.sizes) EXPECT_TRUE(blobsUsed().count(hash));
}

TEST_F(Recording, WhenAllHistoriesPassFiveGiBTheCapRemovesOldVersionsAndSaysSo) {
  std::vector<std::string> notices;
  history.onNotice([&](const std::string& text) { notices.push_back(text); });
  std::mt19937 random(3);
  // Random bytes barely compress, so each version's blob is about 4000 bytes.
  auto noise = [&] {
    std::string s(4000, '\0');
    for (char& c : s) c = static_cast<char>(random());
    return s;
  };
  for (int i = 1; i <= 5; ++i) {
    clock += 1000;
    record({{"document.xml", noise()}}, {.message = i == 2 ? "Keep me" : ""});
  }
  EXPECT_TRUE(notices.empty());
  // Other documents take 5 GiB already: this one must give up all it can.
  store.otherUsage = 5 * kGiB;
  clock += 1000;
  Recorded recorded = record({{"document.xml", noise()}});
  EXPECT_EQ(recorded.removedByCap, 4u);
  EXPECT_EQ(numbers(history.log(kDoc).versions), (std::vector<int>{2, 6}));
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_EQ(notices[0], "History is full: 4 older versions were removed. Named versions are kept.");
  clock += 1000;
  // Version 6 is no longer the newest and goes, leaving 2 and 7.
  record({{"document.xml", noise()}});
  EXPECT_EQ(notices.back(),
            "History is full: 1 older version was removed. Named versions are kept.");
  EXPECT_EQ(blobsInStore(), blobsUsed());
  EXPECT_EQ(store.blobCount(kDoc), 2u);
}

TEST_F(Recording, NamingAndDeletingVersions) {
  record(partsOf(1));
  clock += 1;
  record(partsOf(2));
  clock += 1;
  record(partsOf(3));
  // Naming sets the message of version 2.
  ASSERT_TRUE(history.name(kDoc, 2, "Review").ok());
  EXPECT_EQ(history.log(kDoc).versions[1].message, "Review");
  ASSERT_TRUE(history.remove(kDoc, 2).ok());
  EXPECT_EQ(numbers(history.log(kDoc).versions), (std::vector<int>{1, 3}));
  EXPECT_EQ(blobsInStore(), blobsUsed());  // the blob only version 2 used went with it
  // A second removal of the same version fails.
  EXPECT_EQ(history.remove(kDoc, 2).error(), "There is no version 2.");
}

TEST_F(Recording, ALogJsonIsReadWhenThereIsNoLogXmlAndKeptAfterwards) {
  std::string hash = hashOf("old");
  // Version 4 comes only from the JSON log, so the next version is numbered 5.
  store.files[kDoc]["log.json"] =
      R"({"versions": [{"n": 4, "time": "2023-12-31T00:00:00Z", "files": {"document.xml": ")" +
      hash + R"("}}], "sizes": {")" + hash + R"(": 5}})";
  store.files[kDoc]["blobs/" + hash] = deflateRaw("old");
  EXPECT_EQ(record(partsOf(1)).n, 5);
  EXPECT_EQ(numbers(history.log(kDoc).versions), (std::vector<int>{4, 5}));
  EXPECT_TRUE(store.files[kDoc].count("log.json"));  // never removed
  EXPECT_EQ(history.contents(kDoc, 4).value().at("document.xml"), "old");
}

TEST_F(Recording, SavingUnderANewNameWhileTheOldFileExistsCopiesTheHistory) {
  record(partsOf(1), {.path = "/docs/a.vexa"});
  auto exists = [](const std::string& path) { return path == "/docs/a.vexa"; };
  // The same path keeps the id, while a new path with the old file present gives a fresh
  // 16-character id carrying a copied history.
  auto same = history.associate(kDoc, "/docs/a.vexa", exists);
  EXPECT_EQ(same.value(), kDoc);
  auto copy = history.associate(kDoc, "/docs/b.vexa", exists);
  ASSERT_TRUE(copy.ok());
  EXPECT_NE(*copy, kDoc);
  EXPECT_EQ(copy->size(), 16u);
  EXPECT_EQ(numbers(history.log(*copy).versions), (std::vector<int>{1}));
  EXPECT_TRUE(history.contents(*copy, 1).ok());
  // The first file gone (renamed): the history simply follows.
  auto moved = history.associate(kDoc, "/docs/c.vexa", [](const std::string&) { return false; });
  EXPECT_EQ(moved.value(), kDoc);
  EXPECT_EQ(history.log(kDoc).path, "/docs/c.vexa");
  // A document without a history keeps its id and writes nothing.
  int writes = store.writes;
  EXPECT_EQ(history.associate("fresh123", "/x.vexa", exists).value(), "fresh123");
  EXPECT_EQ(store.writes, writes);
}

TEST_F(Recording, ViewStateRoundTripsAndTheOlderFormIsRead) {
  // Zoom, pan x, pan y, page and the theme map.
  ViewState view{1.5, -20, 30.25, "page-2", {{"mode", "dark"}, {"brand", "b"}}};
  ASSERT_TRUE(history.writeView(kDoc, view).ok());
  EXPECT_EQ(history.view(kDoc), view);
  EXPECT_NE(store.files[kDoc]["view.xml"].find("<View zoom=\"1.5\""), std::string::npos);
  // Only the older view.json form exists for this document.
  store.files["otherdoc1"]["view.json"] =
      R"({"zoom": 2, "pan": {"x": 5, "y": 6}, "page": "p", "theme": {"mode": "light"}})";
  ViewState old{2, 5, 6, "p", {{"mode", "light"}}};
  EXPECT_EQ(history.view("otherdoc1"), old);
  // A document without view state gives an empty result.
  EXPECT_FALSE(history.view("nothing1"));
}

}  // namespace
}  // namespace vexa::file
