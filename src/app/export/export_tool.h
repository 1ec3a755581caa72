// `vexa export`: pictures, PDF and SVG of a document's layers from the command line.
#pragma once

#include <string>
#include <vector>

namespace vexa {

// vexa export INPUT.vexa [--ids ID,…] [--format png|jpg|webp|pdf|svg] [--scale S]
//                        [--quality Q] [--theme AXIS=VALUE,…] [-o DIR]
// Prints each written path on its own line; a refused export prints its
// sentence on stderr and returns 1; a malformed command line returns 2.
int runExportTool(const std::vector<std::string>& args);

}  // namespace vexa
