// `vexa code`: the HTML and CSS of a document's screens from the command line.
#pragma once

#include <string>
#include <vector>

namespace vexa {

// vexa code INPUT.vexa [--ids ID,…] [--no-tokens] [--fixed] [--layer-ids] [-o DIR]
// With -o: writes DIR/index.html and the pictures under DIR/assets/, printing
// each path written; without it prints the page. A refusal prints its
// sentence on stderr and returns 1; a malformed command line returns 2.
int runCodeTool(const std::vector<std::string>& args);

}  // namespace vexa
