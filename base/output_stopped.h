#pragma once

namespace wirepeek {

// Thrown by a write once nothing more can be shown: the reader has gone,
// the descriptor is closed, or writing failed. It is no wirepeek::Exception,
// which the message loop turns into an error line, so it passes the walk and
// the run ends at once instead of formatting the rest of the packet into
// nothing.
struct OutputStopped {};

}  // namespace wirepeek
