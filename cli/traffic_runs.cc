// The sessions of the traffic options for every sink of the program, apart
// from cli/program.cc (see cli/traffic_runs.h).

#include "cli/traffic_runs_impl.h"
#include "render/csv_renderer.h"
#include "render/json_renderer.h"
#include "render/stats_renderer.h"
#include "render/text_renderer.h"
#include "sink/json_sink.h"
#include "sink/monochrome_terminal_sink.h"
#include "sink/plain_sink.h"
#include "sink/terminal_sink.h"

namespace wirepeek {

// Callers that include only the header find no body there, so a combination of renderer, sink and
// argument types used without a line here fails to link. Sink and Args are deduced from the
// parameter list: here Args is one bool, handed to the renderer's constructor after the sink.
template SessionEnd RunSelected<TextRenderer<PlainSink>>(const Options&, PlainSink&, const bool&);
template SessionEnd RunSelected<TextRenderer<TerminalSink>>(const Options&, TerminalSink&, const bool&);
template SessionEnd RunSelected<TextRenderer<MonochromeTerminalSink>>(const Options&, MonochromeTerminalSink&,
                                                                      const bool&);
template SessionEnd RunSelected<JsonRenderer<JsonSink>>(const Options&, JsonSink&);
// Building RunTraffic also builds RunSelected for the same types, since its narrowing branch calls
// it.
template SessionEnd RunTraffic<JsonRenderer<JsonSink, true>>(const Options&, JsonSink&);
template SessionEnd RunTraffic<CsvRenderer<JsonSink>>(const Options&, JsonSink&);
// StatsRenderer is not a template over the sink, so the sink parameter alone tells these four
// apart.
template SessionEnd RunTraffic<StatsRenderer>(const Options&, PlainSink&, const StatsForm&);
template SessionEnd RunTraffic<StatsRenderer>(const Options&, TerminalSink&, const StatsForm&);
template SessionEnd RunTraffic<StatsRenderer>(const Options&, MonochromeTerminalSink&, const StatsForm&);
template SessionEnd RunTraffic<StatsRenderer>(const Options&, JsonSink&, const StatsForm&);

}  // namespace wirepeek
