// Form fields: code fields big enough to tap, fields not too wide on large
// screens, one height for the fields of a form.
#include <algorithm>
#include <map>

#include "editor/checks/checks_internal.h"

namespace vexa::checks::detail {

// There are two passes. The first finds rows of four or more input fields that look like one-digit
// code boxes. The second checks every visible input field for width and for a shared height.
void checkForm(const Run& run, std::vector<Issue>& out) {
  for (const Layer& row : run.tree.layers) {
    if (!isRow(row.node)) continue;
    std::vector<const Layer*> fields;
    for (const Layer* child : childrenOf(run, row))
      if (isInputField(child->node)) fields.push_back(child);
    if (fields.size() < 4) continue;
    bool narrow = true, small = false;
    for (const Layer* f : fields) {
      auto w = run.drawnWidth(*f), h = run.drawnHeight(*f);
      // A row counts as code boxes only when every field has a drawn size no wider than 64. One
      // field without a size cancels the row.
      if (!w || !h || *w > 64) narrow = false;
      if (w && h && (*w < 48 || *h < 48)) small = true;
    }
    auto gap = gapOf(run, row);
    // Reports boxes under 48 on either side, or a gap under 8. Four 40 × 40 boxes report, and so
    // do 56 × 56 boxes with a 4 px gap.
    if (!narrow || !(small || (gap && *gap < 8))) continue;
    add(out, row,
        issueFor(row, run.tree, "form",
                 "Code fields read best at about 56 × 56 with 8 px between them, so each digit is "
                 "easy to see and tap.",
                 true));
  }
  std::vector<std::pair<const Layer*, double>> heights;
  for (const Layer& layer : run.tree.layers) {
    if (!layer.visible || !isInputField(layer.node)) continue;
    auto w = run.drawnWidth(layer), h = run.drawnHeight(layer);
    // Width is judged only on non-phone pages wider than 900, where a field over 480 px is
    // reported.
    if (!run.tree.phone && run.tree.width > 900 && w && *w > 480)
      add(out, layer,
          issueFor(layer, run.tree, "form",
                   "This field is " + num(*w) +
                       " px wide. On a large screen a form reads best at 350–480 px.",
                   true));
    // Fields taller than 64 take no part in the height vote.
    if (h && *h <= 64) heights.push_back({&layer, *h});
  }
  if (heights.size() < 2) return;
  std::map<double, int> counts;
  for (const auto& [l, h] : heights) ++counts[h];
  if (counts.size() < 2) return;
  // The most frequent height wins. On a tie the smallest height wins, because the map is ordered
  // by height and max_element keeps the first maximum. Heights 40, 40, 48 make 40 common and flag
  // the 48 field.
  double common = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                    return a.second < b.second;
                  })->first;
  for (const auto& [l, h] : heights) {
    if (h == common) continue;
    add(out, *l,
        issueFor(*l, run.tree, "form",
                 "This field is " + num(h) + " px high; the others are " + num(common) +
                     ". One height makes a form calm.",
                 true));
  }
}

}  // namespace vexa::checks::detail
