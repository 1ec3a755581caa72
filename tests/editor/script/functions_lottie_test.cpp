// Lottie fills from scripts: reading the animation behind a fill, and new
// animation JSON stored as a document asset that the fill then names.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "document/document.h"
#include "document/vexa_file/vexa_file.h"
#include "script_world.h"

namespace vexa::script {
namespace {

using test::parse;
using test::replyBody;
using test::ScriptWorld;

// A minimal Lottie object with the seven keys SetLottie demands (v, fr, ip, op, w, h, layers); the
// tests read w 120, fr 30 and h 80 back from it.
const char* kWave = R"({"v":"5.7.4","fr":30,"ip":0,"op":60,"w":120,"h":80,"layers":[]})";

// Four rectangles on one screen: anim has a single Lottie fill naming the stored wave, listed has
// a fill list whose Lottie paint names stored JSON that is not Lottie, plain has only a colour,
// and lost names an asset the store does not hold.
struct LottieWorld {
  file::AssetStore store;
  // store and wave are declared before world, so they are built before the constructor body uses
  // them and destroyed after world, which keeps the store pointer handed to the runner valid for
  // its whole life.
  std::string wave = file::assetNameFor(kWave, "json");
  std::unique_ptr<ScriptWorld> world;
  LottieWorld() {
    store.add(wave, kWave);
    store.add("assets/0123456789ab.json", R"({"not":"lottie"})");
    Value doc = parse(R"({"version":"3.0","children":[
      {"uid":"aaaaaaaaaaaaaaaa","id":"home","type":"frame","name":"Home","width":390,
       "height":844,"children":[
        {"uid":"bbbbbbbbbbbbbbbb","id":"anim","type":"rectangle","name":"Anim","width":120,
         "height":80,"fill":{"type":"lottie","url":"WAVE","name":"wave.lottie"}},
        {"uid":"cccccccccccccccc","id":"listed","type":"rectangle","name":"Listed","width":120,
         "height":80,"fill":["#ffffff",{"type":"lottie","url":"assets/0123456789ab.json"}]},
        {"uid":"dddddddddddddddd","id":"plain","type":"rectangle","name":"Plain","fill":"#ff0000"},
        {"uid":"eeeeeeeeeeeeeeee","id":"lost","type":"rectangle","name":"Lost",
         "fill":{"type":"lottie","url":"assets/ffffffffffff.json"}}]}]})");
    // The asset name only exists at run time, so the literal carries the WAVE placeholder, which
    // is swapped into the serialised text before parsing it again.
    std::string text = toJson(doc);
    text.replace(text.find("WAVE"), 4, wave);
    RunnerOptions options;
    options.assets = &store;
    world = std::make_unique<ScriptWorld>(parse(text.c_str()), options);
  }
};

// GetLottie hands the script its own object: setting a.fr to 1 leaves the stored animation alone,
// so the second read still prints 30.
TEST(LottieFunctions, GetLottieReadsTheAnimation) {
  LottieWorld w;
  Value r = w.world->run(
      "const a = GetLottie('home/anim'); a.fr = 1; Print(a.w, GetLottie('home/anim').fr)");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  EXPECT_EQ(r["printed"][0].asString(), "120 30");

  struct Case {
    std::string script;
    std::string error;
  } cases[] = {
      {"GetLottie('home/plain')", "home/plain has no Lottie fill."},
      {"GetLottie('home/lost')",
       "The Lottie file of home/lost (assets/ffffffffffff.json) is missing or not a Lottie."},
      {"GetLottie('home/listed')",
       "The Lottie file of home/listed (assets/0123456789ab.json) is missing or not a Lottie."},
      {"GetLottie('home/nothing')",
       "GetLottie target not found: home/nothing. Ids are listed as created in earlier "
       "replies; Outline() or Get() finds them."},
  };
  // Each failure is reached on the same world: no Lottie fill, an asset missing from the store,
  // stored JSON that is not Lottie, and an unknown id.
  for (const Case& c : cases) EXPECT_EQ(w.world->run(c.script)["error"].asString(), c.error);
}

// SetLottie serialises the object with its keys in the order given and names the asset from that
// text, so computing assetNameFor on the same text predicts the returned name.
TEST(LottieFunctions, SetLottieStoresAnAssetAndPointsTheFillAtIt) {
  LottieWorld w;
  Value r = w.world->run(
      "const name = SetLottie('home/anim', { v: '5.7.4', fr: 60, ip: 0, op: 90, w: 64, h: 64, "
      "layers: [] }); Print(name, GetLottie('home/anim').fr)");
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  std::string json = R"({"v":"5.7.4","fr":60,"ip":0,"op":90,"w":64,"h":64,"layers":[]})";
  std::string asset = file::assetNameFor(json, "json");
  EXPECT_EQ(replyBody(r), "Changed the Lottie of home/anim \"Anim\"\nPrinted:\n" + asset + " 60");
  const Value fill = w.world->doc()["children"][0]["children"][0]["fill"];
  EXPECT_EQ(fill["url"].asString(), asset);
  // No name was passed, so the fill keeps the stem of its old name wave.lottie and takes the json
  // extension.
  EXPECT_EQ(fill["name"].asString(), "wave.json");
  ASSERT_TRUE(w.store.find(asset));
  EXPECT_EQ(*w.store.find(asset), json);

  // A fill list keeps its other paints; a name given is used as it is.
  r = w.world->run("SetLottie('home/listed', JSON.parse('" + std::string(kWave) + "'), 'Wave')");
  // The object parsed from kWave serialises to kWave's text, so the asset name is w.wave, and the
  // white paint before it stays in the list.
  ASSERT_TRUE(r["ok"].asBool()) << r["message"].asString();
  const Value listed = w.world->doc()["children"][0]["children"][1]["fill"];
  EXPECT_EQ(toJson(listed),
            "[\"#ffffff\",{\"type\":\"lottie\",\"url\":\"" + w.wave + "\",\"name\":\"Wave\"}]");
}

// Every failed run must leave both the document and the number of stored assets as they were.
TEST(LottieFunctions, SetLottieFailuresChangeNothing) {
  LottieWorld w;
  Value before = w.world->doc();
  std::size_t assets = w.store.size();
  struct Case {
    std::string script;
    std::string error;
  } cases[] = {
      {"SetLottie('home/plain', {})",
       "home/plain has no Lottie fill. Give it one first: Change(id, { fill: { type: "
       "\"lottie\", url } })."},
      {"SetLottie('home/anim', { v: 5, fr: 30, ip: 0, op: 60, w: 1, h: 1, layers: [] })",
       "SetLottie needs Lottie JSON: an object with v, fr, ip, op, w, h and layers."},
      {"SetLottie('home/anim', '{}')",
       "SetLottie needs Lottie JSON: an object with v, fr, ip, op, w, h and layers."},
      // Stored by the function, dropped with the run that failed after it.
      {"SetLottie('home/anim', { v: '5', fr: 1, ip: 0, op: 1, w: 1, h: 1, layers: [] }); "
       "throw new Error('later')",
       "later"},
  };
  // All cases are compared with the one snapshot taken before the first, so a change leaked by any
  // case also fails every later one; v given as a number and JSON given as a string are both
  // refused.
  for (const Case& c : cases) {
    EXPECT_EQ(w.world->run(c.script)["error"].asString(), c.error);
    EXPECT_TRUE(w.world->doc().sameAs(before));
    EXPECT_EQ(w.store.size(), assets);
  }
}

TEST(LottieFunctions, GetLottieReadsAFileBesideTheDocument) {
  namespace fs = std::filesystem;
  // The process id keeps parallel test processes from sharing one folder.
  fs::path folder = fs::temp_directory_path() / ("vexa-lottie-" + std::to_string(::getpid()));
  fs::create_directories(folder / "motion");
  // The temporary stream is flushed and closed at the end of this statement, before the document
  // is opened.
  std::ofstream(folder / "motion" / "wave.json") << kWave;
  ScriptWorld w(parse(R"({"version":"3.0","children":[]})"));
  Value doc = parse(R"({"version":"3.0","children":[
    {"uid":"aaaaaaaaaaaaaaaa","id":"anim","type":"rectangle","name":"Anim","width":10,"height":10,
     "fill":{"type":"lottie","url":"./motion/wave.json"}},
    {"uid":"bbbbbbbbbbbbbbbb","id":"gone","type":"rectangle","name":"Gone","width":10,"height":10,
     "fill":{"type":"lottie","url":"motion/none.json"}}]})");
  // The document's path puts design.vexa inside the folder, and relative fill urls are read from
  // files beside it.
  w.editor->openDocument({doc, (folder / "design.vexa").string(), nullptr, false, "Design"});
  Value r = w.run("Print(GetLottie('anim').h)");
  // ./motion/wave.json resolves to the file written above, whose h is 80.
  EXPECT_EQ(r["printed"][0].asString(), "80") << r["message"].asString();
  // The message shows the url as the fill writes it, and a missing file fails the same way as a
  // missing asset.
  EXPECT_EQ(w.run("GetLottie('gone')")["error"].asString(),
            "The Lottie file of gone (motion/none.json) is missing or not a Lottie.");
  fs::remove_all(folder);
}

}  // namespace
}  // namespace vexa::script
