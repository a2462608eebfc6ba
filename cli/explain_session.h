#pragma once

#include "cli/options.h"
#include "cli/session.h"
#include "sink/json_sink.h"
#include "sink/monochrome_terminal_sink.h"
#include "sink/plain_sink.h"
#include "sink/terminal_sink.h"

namespace wirepeek {

// One run of --explain into each sink the program has: a translation unit
// of its own, so that the walk for the dump leaves the inlining of the
// other renderers' walk as it was. A sink of the program's without one here
// would print the plain text output for --explain (RunProgram asks whether
// there is one, since the test-only console has none).
SessionEnd RunExplain(const Options& options, PlainSink& sink);
SessionEnd RunExplain(const Options& options, TerminalSink& sink);
SessionEnd RunExplain(const Options& options, MonochromeTerminalSink& sink);
SessionEnd RunExplain(const Options& options, JsonSink& sink);

}  // namespace wirepeek
