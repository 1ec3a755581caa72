// Layout figures of the render bench: generated 10,000-layer flex and grid
// scenes laid out by the layout engine, and the flex scene (texts as fixed-size
// leaves) laid out by yoga-layout in Node in the same run, for a ratio.
#pragma once

namespace vexa::bench {

// Prints the figures; `rounds` timed rounds per figure, median reported.
void printLayoutFigures(int rounds);

}  // namespace vexa::bench
