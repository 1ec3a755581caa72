// Layout figures: a generated flex scene and a generated grid scene of about
// 10,000 layers each, laid out from scratch every round (a new layout memo per
// call). The flex scene is also laid out by yoga-layout (the npm package, run
// by yoga_layout.mjs beside this file) from the very same scene JSON, written to
// a temporary file; texts become fixed-size leaves in that scene for both
// engines, since yoga cannot set text. Both engines' boxes are compared so the
// ratio is known to compare equal work.
#include "layout_bench.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "base/value.h"
#include "render/layout/layout.h"

#ifndef VEXA_BENCH_DIR
// When the build defines no VEXA_BENCH_DIR, yoga_layout.mjs is looked for in the current working
// directory.
#define VEXA_BENCH_DIR "."
#endif

namespace vexa::bench {
namespace {

using Clock = std::chrono::steady_clock;

// Each size spec is an object tagged by "t": "fixed" also carries the length in "v", while fit and
// fill (below) carry only the tag.
Value fixed(double v) {
  return Value::object({{"t", "fixed"}, {"v", v}});
}
Value fit() {
  return Value::object({{"t", "fit"}});
}
Value fill() {
  return Value::object({{"t", "fill"}});
}

// Builds scene nodes; with `leaves`, texts become shapes of a fixed size (or
// filling their width at a fixed height where the text would wrap at it).
struct Generator {
  // When true, label() and paragraph() return rectangles of the given size instead of text nodes,
  // so the scene holds no text at all.
  bool leaves = false;
  // A running counter that numbers uids "n0", "n1", and so on. A frame's children are built before
  // node() is called for the frame, so a parent is numbered after all of its descendants, and uids
  // are unique only within one Generator.
  int count = 0;

  // The "children" key is set only when there are children, so leaves carry no empty array.
  Value node(Object o, Array children = {}) {
    o.set("uid", "n" + std::to_string(count++));
    if (!children.empty()) o.set("children", Value(std::move(children)));
    return Value(std::move(o));
  }
  Value frame(Object o, Array children) {
    o.set("kind", "frame");
    return node(std::move(o), std::move(children));
  }
  Value shape(const char* kind, Value w, Value h) {
    return node(Object{{"kind", kind}, {"w", w}, {"h", h}});
  }
  // One line of text that hugs; its stand-in is leafW x leafH.
  Value label(std::string content, double size, int weight, double leafW, double leafH) {
    // In the leaf scene a label becomes a leafW x leafH rectangle. gridScene uses a Generator with
    // leaves off, so the 0 x 0 sizes it passes are never used.
    if (leaves) return shape("rectangle", fixed(leafW), fixed(leafH));
    Value text = Value::object({{"content", std::move(content)},
                                {"font", "normal " + std::to_string(weight)},
                                {"family", "Inter"},
                                {"size", size},
                                {"growth", "auto"}});
    // The text hugs on both axes, so its box comes from the set text alone.
    return node(Object{{"kind", "text"}, {"w", fit()}, {"h", fit()}, {"text", text}});
  }
  // A paragraph that wraps at the width it fills; its stand-in fills that
  // width at leafH.
  Value paragraph(std::string content, double size, double leafH) {
    // The leaf takes the paragraph's fill width but has a fixed height, since without text there
    // is nothing to wrap.
    if (leaves) return shape("rectangle", fill(), fixed(leafH));
    Value text = Value::object({{"content", std::move(content)},
                                {"font", "normal 400"},
                                {"family", "Inter"},
                                {"size", size},
                                {"lineHeight", 1.4},
                                {"growth", "fixed-width"}});
    // The width fills the parent and "fixed-width" growth lets the height follow the wrapped
    // lines, so the parent's width decides the height.
    return node(Object{{"kind", "text"}, {"w", fill()}, {"h", fit()}, {"text", text}});
  }
};

// There are exactly 16 words, which matches the % 16 in words().
const char* kWords[] = {"layout", "screen", "button", "render",  "shadow", "token",
                        "grid",   "stack",  "column", "padding", "gap",    "wrap",
                        "fill",   "hug",    "fixed",  "limit"};

// Builds n words from a fixed pattern, so every run yields the same scene. For example, seed 1 and
// n 3 pick indices 7, 12 and 1 (17 % 16), giving "stack fill screen".
std::string words(int seed, int n) {
  std::string s;
  for (int i = 0; i < n; i++) {
    if (i) s += ' ';
    s += kWords[(seed * 7 + i * 5) % 16];
  }
  return s;
}

// A card of 10 layers: title, paragraph, a row with an icon, a bar that grows
// and a count, and a footer row with a pill holding a label.
Value flexCard(Generator& g, int k) {
  // Only the fit-width cards (k % 4 == 1) align their children at the start. Every other card
  // stretches them across its width.
  Object card{
      {"layout", "column"}, {"pad", 12}, {"gap", 8}, {"align", k % 4 == 1 ? "start" : "stretch"}};
  // k % 4 picks the sizing. For k 4 it is case 0, a fixed width of 200 + (4 % 3) * 20 = 220. For k
  // 6 it is case 2, a fill width clamped to between 160 and 320.
  switch (k % 4) {
    case 0:
      card.set("w", fixed(200 + (k % 3) * 20));
      card.set("h", fit());
      break;
    case 1:
      card.set("w", fit());
      card.set("h", fit());
      break;
    case 2:
      card.set("w", fill());
      card.set("minW", 160);
      card.set("maxW", 320);
      card.set("h", fit());
      break;
    default:
      card.set("w", fixed(240));
      card.set("h", fixed(170));
      // With both sides fixed, "between" spreads the four children over the 170 px height.
      card.set("justify", "between");
      break;
  }
  // The bar's grow alternates between 1 and 2 with k's parity. Every fifth card also gives it a 20
  // px minimum width.
  Object bar{{"kind", "rectangle"}, {"w", fill()}, {"h", fixed(6)}, {"grow", 1 + k % 2}};
  if (k % 5 == 0) bar.set("minW", 20);
  Array children;
  children.push_back(g.label("Card " + std::to_string(k), 14, 600, 96, 17));
  // The paragraph has 6 to 14 words. Its leaf height is 34, 51 or 68, chosen by k % 3.
  children.push_back(g.paragraph(words(k, 6 + k % 9), 12, 34 + (k % 3) * 17));
  children.push_back(g.frame(Object{{"layout", "row"},
                                    {"w", fill()},
                                    {"h", fit()},
                                    {"gap", 6},
                                    {"align", "center"},
                                    {"justify", k % 2 ? "between" : "start"}},
                             {g.shape("icon", fixed(16), fixed(16)), g.node(std::move(bar)),
                              g.label(std::to_string(k % 97), 11, 400, 20, 15)}));
  // The pill's padding is given as a [2, 6] pair.
  Value pill =
      g.frame(Object{{"layout", "row"}, {"w", fit()}, {"h", fit()}, {"pad", Value::array({2, 6})}},
              {g.label(k % 3 ? "Tag" : "Label", 10, 500, 28, 12)});
  children.push_back(g.frame(Object{{"layout", "row"},
                                    {"w", fill()},
                                    {"h", fit()},
                                    {"gap", 4},
                                    {"pad", Value::array({4, 8})},
                                    {"align", "end"},
                                    {"justify", k % 3 == 0 ? "end" : "start"}},
                             {pill}));
  // The card has 10 layers: the card itself, the title, the paragraph, the row with its three
  // children, the footer row, the pill and the pill's label.
  return g.frame(std::move(card), std::move(children));
}

// 50 sections of 20 cards: wrapping rows with varied justify and align, every
// fifth a column; 10,051 layers in all.
Value flexScene(bool leaves) {
  // Aggregate initialisation sets leaves and starts the uid counter at 0.
  Generator g{leaves};
  const char* justify[] = {"start", "center", "between"};
  const char* align[] = {"start", "center", "end", "stretch"};
  Array sections;
  // k = s * 20 + j runs from 0 to 999. That gives 1,000 cards of 10 layers, plus 50 sections and
  // the root, for 10,051 layers.
  for (int s = 0; s < 50; s++) {
    Array cards;
    for (int j = 0; j < 20; j++) cards.push_back(flexCard(g, s * 20 + j));
    Object section{{"w", fill()}, {"h", fit()}, {"pad", 16}};
    // Sections 4, 9 and so on up to 49 (ten in all) are columns. Among those, an even s stretches
    // its cards and an odd s aligns them at the start.
    if (s % 5 == 4) {
      section.set("layout", "column");
      section.set("gap", 8);
      section.set("align", s % 2 ? "start" : "stretch");
    } else {
      section.set("layout", "row");
      section.set("wrap", true);
      section.set("gap", 12);
      section.set("crossGap", 10);
      // The row sections wrap their cards, with justify cycling over three values by s % 3 and
      // align over four by s % 4.
      section.set("justify", justify[s % 3]);
      section.set("align", align[s % 4]);
    }
    sections.push_back(g.frame(std::move(section), std::move(cards)));
  }
  // The root's fixed 1440 px width is what every fill width in the scene finally resolves against.
  return g.frame(
      Object{{"layout", "column"}, {"w", fixed(1440)}, {"h", fit()}, {"pad", 24}, {"gap", 16}},
      std::move(sections));
}

Value track(double size, const char* unit) {
  return Value::object({{"size", size}, {"unit", unit}});
}

// 104 grids of 24 cells (a title, a paragraph and an icon each) with px, fr and
// auto columns, spans and a placed cell; 10,089 layers in all.
Value gridScene() {
  // Leaves are always off here: the grid scene is laid out only by the engine, never by yoga.
  Generator g{false};
  Array grids;
  // There are 104 grids of 24 cells, each cell holding 3 children. That gives 2,496 * 4 + 104 + 1
  // = 10,089 layers.
  for (int n = 0; n < 104; n++) {
    Array cols;
    // n % 3 picks the column tracks: four mixed tracks, six equal fr tracks, or three mixed
    // tracks.
    switch (n % 3) {
      case 0:
        cols = {track(120, "px"), track(1, "fr"), track(2, "fr"), track(1, "auto")};
        break;
      case 1:
        for (int i = 0; i < 6; i++) cols.push_back(track(1, "fr"));
        break;
      default:
        cols = {track(1, "auto"), track(1, "fr"), track(200, "px")};
        break;
    }
    Object grid{{"layout", "grid"},
                {"w", fill()},
                {"h", fit()},
                {"pad", 12},
                {"gap", 8},
                {"crossGap", 8},
                {"cols", Value(std::move(cols))},
                {"align", n % 3 == 0   ? "start"
                          : n % 3 == 1 ? "stretch"
                                       : "center"}};
    // Only every fourth grid lists rows explicitly, two of them.
    if (n % 4 == 0) grid.set("rows", Value::array({track(1, "auto"), track(60, "px")}));
    Array cells;
    for (int c = 0; c < 24; c++) {
      // k is the cell's index across all grids, from 0 to 2,495, and it seeds the cell's texts.
      int k = n * 24 + c;
      Object cell{{"layout", "column"},
                  {"pad", 8},
                  {"gap", 4},
                  {"w", c % 3 == 2 ? fit() : fill()},
                  {"h", fit()}};
      // Cells 0, 7, 14 and 21 span two columns, and cells 3 and 14 span two rows, so cell 14 spans
      // both ways.
      if (c % 7 == 0) cell.set("colSpan", 2);
      if (c % 11 == 3) cell.set("rowSpan", 2);
      // Cell 5 alone is given an explicit column and row.
      if (c == 5) {
        cell.set("col", 2);
        cell.set("row", 1);
      }
      cells.push_back(g.frame(std::move(cell), {g.label("Cell " + std::to_string(k), 13, 600, 0, 0),
                                                g.paragraph(words(k, 3 + k % 7), 12, 0),
                                                g.shape("icon", fixed(16), fixed(16))}));
    }
    grids.push_back(g.frame(std::move(grid), std::move(cells)));
  }
  return g.frame(
      Object{{"layout", "column"}, {"w", fixed(1440)}, {"h", fit()}, {"pad", 24}, {"gap", 16}},
      std::move(grids));
}

// Counts the node itself plus all of its descendants.
int countNodes(const layout::LayoutNode& n) {
  int total = 1;
  for (const auto& c : n.children) total += countNodes(c);
  return total;
}

// Median milliseconds of `rounds` calls, after one call not timed.
double medianMs(int rounds, const std::function<void()>& fn) {
  fn();
  std::vector<double> ms;
  for (int i = 0; i < rounds; i++) {
    auto t0 = Clock::now();
    fn();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

// Every box in pre-order, relative to its parent: x, y, width, height.
void preorder(const layout::LayoutBox& b, std::vector<double>& out) {
  // Each box adds four values, so node n in pre-order sits at out[4n] to out[4n + 3]. The yoga
  // comparison pairs values index by index, so both lists must follow the same order.
  out.insert(out.end(), {b.box.x, b.box.y, b.box.width, b.box.height});
  for (const auto& c : b.children) preorder(c, out);
}

// ok is set only when node ran, exited cleanly and both its outputs parsed. Otherwise skipped
// gives the reason that is printed.
struct YogaRun {
  bool ok = false;
  std::string skipped;  // why there is no figure
  double medianMs = 0;
  std::string version, node;
  // The boxes are flat, four numbers per node, in the same layout that preorder() writes.
  std::vector<double> boxes;
};

// Skips leading spaces and newlines, then stops at the next newline, or at the end if there is
// none. "  \nError: x\nat" gives "Error: x", and a blank string gives "".
std::string firstLine(const std::string& s) {
  auto begin = s.find_first_not_of(" \n");
  if (begin == std::string::npos) return "";
  return s.substr(begin, s.find('\n', begin) - begin);
}

// Reads the whole file as bytes. The binary mode keeps the text unchanged.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Runs yoga_layout.mjs with Node on the scene; no figure unless it ran whole.
YogaRun runYoga(const Value& scene, int rounds) {
  YogaRun run;
  // The returned path is newly allocated and is freed with g_free on every return path.
  gchar* node = g_find_program_in_path("node");
  if (!node) {
    run.skipped = "node is not on PATH";
    return run;
  }
  std::string script = std::string(VEXA_BENCH_DIR) + "/yoga_layout.mjs";
  if (!g_file_test(script.c_str(), G_FILE_TEST_EXISTS)) {
    g_free(node);
    run.skipped = script + " not found";
    return run;
  }
  gchar* scenePath = nullptr;
  gchar* boxesPath = nullptr;
  GError* error = nullptr;
  // Both temporary files are created in the system temporary directory. The second is tried only
  // if the first succeeded, so a single GError is never set twice. The descriptors are closed at
  // once because node is given only the paths.
  int sceneFd = g_file_open_tmp("vexa-layout-bench-XXXXXX.json", &scenePath, &error);
  int boxesFd =
      sceneFd >= 0 ? g_file_open_tmp("vexa-layout-boxes-XXXXXX.json", &boxesPath, &error) : -1;
  if (sceneFd >= 0) close(sceneFd);
  if (boxesFd >= 0) close(boxesFd);
  if (sceneFd < 0 || boxesFd < 0) {
    run.skipped = std::string("no temporary file: ") + (error ? error->message : "unknown error");
  } else if (std::string json = toJson(scene);
             !g_file_set_contents(scenePath, json.data(), json.size(), &error)) {
    run.skipped = std::string("could not write the scene: ") + error->message;
  } else {
    std::string roundsArg = std::to_string(rounds);
    // argv[0] is the full path found on PATH, so no search flag is needed. The list ends in
    // nullptr, as g_spawn_sync requires.
    const gchar* argv[] = {node, script.c_str(), scenePath, boxesPath, roundsArg.c_str(), nullptr};
    gchar* out = nullptr;
    gchar* err = nullptr;
    gint status = 0;
    // This waits for node to exit and collects its stdout and stderr. It returns false only when
    // node could not be started. A non-zero exit is caught by the next check.
    if (!g_spawn_sync(nullptr, const_cast<gchar**>(argv), nullptr, G_SPAWN_DEFAULT, nullptr,
                      nullptr, &out, &err, &status, &error)) {
      run.skipped = std::string("node did not start: ") + error->message;
    } else if (!g_spawn_check_wait_status(status, nullptr)) {
      // The first non-blank line of node's stderr becomes the reason. A generic message is used
      // only when stderr is empty.
      std::string why = firstLine(err ? err : "");
      run.skipped = why.empty() ? "the yoga script failed" : why;
    } else {
      // The timing and version strings come from stdout, while the boxes come from the file node
      // wrote.
      auto result = parseJson(out ? out : "");
      auto boxes = parseJson(readFile(boxesPath));
      // Only medianMs is checked for type. The version strings are read as they are.
      if (!result.ok() || !boxes.ok() || !result.value["medianMs"].isNumber()) {
        run.skipped = "the yoga script gave no readable result";
      } else {
        run.ok = true;
        run.medianMs = result.value["medianMs"].asNumber();
        run.version = result.value["yoga"].asString();
        run.node = result.value["node"].asString();
        for (const auto& v : boxes.value.asArray()) run.boxes.push_back(v.asNumber());
      }
    }
    // Both captured buffers are freed on the success path and on the failure path alike.
    g_free(out);
    g_free(err);
  }
  // The cleanup runs whatever the outcome. Both temporary files are removed if they were created,
  // and each path that was never set stays null and is skipped.
  if (error) g_error_free(error);
  if (scenePath) g_remove(scenePath);
  if (boxesPath) g_remove(boxesPath);
  g_free(scenePath);
  g_free(boxesPath);
  g_free(node);
  return run;
}

}  // namespace

// The three scenes are built and parsed once, up front, so only layoutRoot is inside the timed
// calls.
void printLayoutFigures(int rounds) {
  Value flexText = flexScene(false);
  Value flexLeaves = flexScene(true);
  Value grid = gridScene();
  layout::LayoutNode flexTextTree = layout::parseLayoutNode(flexText);
  layout::LayoutNode flexLeafTree = layout::parseLayoutNode(flexLeaves);
  layout::LayoutNode gridTree = layout::parseLayoutNode(grid);

  // Each timed call lays out a tree from scratch. The leaf scene is timed last, and it is the one
  // compared with yoga.
  double flexTextMs = medianMs(rounds, [&] { layout::layoutRoot(flexTextTree); });
  double gridMs = medianMs(rounds, [&] { layout::layoutRoot(gridTree); });
  double flexLeafMs = medianMs(rounds, [&] { layout::layoutRoot(flexLeafTree); });

  std::printf(
      "layout bench: median of %d rounds, each from scratch (new layout memo; the text module\n"
      "  keeps its cache of set texts between rounds)\n",
      rounds);
  // Lays the tree out once more, untimed, to check that every value is finite. Indices 2 and 3 are
  // the root's width and height, the first box in pre-order.
  auto line = [](const char* what, const layout::LayoutNode& tree, double ms) {
    std::vector<double> boxes;
    preorder(layout::layoutRoot(tree), boxes);
    bool finite =
        std::all_of(boxes.begin(), boxes.end(), [](double v) { return std::isfinite(v); });
    std::printf("  %-34s %5d layers %9.3f ms   (root %g x %g%s)\n", what, countNodes(tree), ms,
                boxes[2], boxes[3], finite ? "" : "; SOME BOXES ARE NOT FINITE");
  };
  line("flex scene, Inter texts", flexTextTree, flexTextMs);
  line("grid scene, Inter texts", gridTree, gridMs);
  line("flex scene, texts as fixed leaves", flexLeafTree, flexLeafMs);

  // Yoga gets the same leaf-scene Value that flexLeafTree was parsed from.
  YogaRun yoga = runYoga(flexLeaves, rounds);
  if (!yoga.ok) {
    std::printf("  yoga-layout comparison skipped: %s\n", yoga.skipped.c_str());
    return;
  }
  std::vector<double> ours;
  preorder(layout::layoutRoot(flexLeafTree), ours);
  // A size mismatch means the node counts differ, so no per-node comparison is possible. The
  // counts are printed divided by 4 to give nodes rather than numbers.
  if (yoga.boxes.size() != ours.size()) {
    std::printf("  yoga-layout comparison skipped: it returned %zu boxes for %zu nodes\n",
                yoga.boxes.size() / 4, ours.size() / 4);
    return;
  }
  double worst = 0;
  size_t worstNode = 0, over = 0;
  // For each node, d is the largest absolute difference among x, y, width and height. Because the
  // test is strictly greater, worstNode is the first node to reach the maximum, and it stays 0
  // when every box matches.
  for (size_t n = 0; n < ours.size() / 4; n++) {
    double d = 0;
    for (size_t i = n * 4; i < n * 4 + 4; i++) d = std::max(d, std::abs(ours[i] - yoga.boxes[i]));
    if (d > 0.5) over++;
    if (d > worst) {
      worst = d;
      worstNode = n;
    }
  }
  std::printf(
      "  same flex scene in yoga-layout %s (WebAssembly, Node %s), calculateLayout on a new tree\n",
      yoga.version.c_str(), yoga.node.c_str());
  std::printf("    %-46s%9.3f ms\n", "texts as fixed leaves in both", yoga.medianMs);
  // A ratio above 1 means this engine took longer than yoga on the leaf scene.
  std::printf("    %-46s%9.2f\n", "ratio ours / yoga (fixed-leaf flex scene)",
              flexLeafMs / yoga.medianMs);
  std::printf(
      "    largest box difference %.3g px (node %zu in pre-order); %zu nodes differ by more than "
      "0.5 px\n",
      worst, worstNode, over);
}

}  // namespace vexa::bench
