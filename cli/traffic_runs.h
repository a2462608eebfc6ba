#pragma once

#include "cli/options.h"
#include "cli/session.h"

namespace wirepeek {

// Named here, built only in the unit of these runs.
template <typename Sink>
class CsvRenderer;
class StatsRenderer;

// The sessions of the traffic options: through `Renderer` behind the
// selection of `options` (RunSelected), and through the statistics, CSV and
// --field renderers, selection or not (RunTraffic); each made from the
// sink and `args`. Their walks are built in a translation unit of their own
// (cli/traffic_runs.cc, from cli/traffic_runs_impl.h): walks of other
// renderers in the unit of the plain runs would change what the compiler
// inlines into those, and a run without these options would pay.
template <typename Renderer, typename Sink, typename... Args>
SessionEnd RunSelected(const Options& options, Sink& sink, const Args&... args);
template <typename Renderer, typename Sink, typename... Args>
SessionEnd RunTraffic(const Options& options, Sink& sink, const Args&... args);

}  // namespace wirepeek
