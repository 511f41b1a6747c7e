#pragma once
// The comparison pass: every source file against the compare files, each pair classified by its
// headers, each finding shown on the screen and then logged or waited on, and the keyboard
// polled after every comparison so that a key ends the run.

#include "files/listing.h"
#include "run/run_setup.h"

namespace tarvek {

// Runs the pass over slots 1 to sourceCount and 1 to compareCount of the two lists. Each
// source slot is replaced by its full path when the pass reaches it. Returns after the last
// source file; a key pressed between comparisons ends the program instead.
void ComparisonPass(const RunSetup& setup, NameList& sourceNames, int sourceCount,
                    const NameList& compareNames, int compareCount);

}  // namespace tarvek
