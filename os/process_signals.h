#pragma once

namespace wirepeek {

// A reader of the pipe that has gone must not kill the run, nor a file
// grown to its size limit: the writer reports both as it writes. Called
// once, first thing in the process.
void IgnoreWriteSignals();

}  // namespace wirepeek
