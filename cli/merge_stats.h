#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>

#include "cli/options.h"
#include "cli/session.h"
#include "os/input_file.h"
#include "render/stats_json_reader.h"
#include "render/stats_report.h"

namespace wirepeek {

// --merge-stats: the statistics that `--stats --json` printed, of runs
// over consecutive pieces of the input, in their order, read from the
// files (or standard input) and printed as one run over all of them
// would print them, in `form`.
template <typename Sink>
SessionEnd MergeStats(const Options& options, Sink& sink, StatsForm form) {
  TrafficStats stats;
  StatsJsonReader reader(stats);
  const std::vector<std::string_view> standardInput = {"-"};
  for (const std::string_view name : options.mergeFiles.empty() ? standardInput : options.mergeFiles) {
    std::variant<InputFile, InputError> opened =
        name == "-" ? std::variant<InputFile, InputError>(InputFile::StandardInput()) : InputFile::Open(name);
    if (auto* error = std::get_if<InputError>(&opened)) return {2, std::move(error->message), {}};
    std::variant<std::string, InputError> all = std::get<InputFile>(opened).ReadAll();
    if (auto* error = std::get_if<InputError>(&all)) return {2, std::move(error->message), {}};
    std::string_view text = std::get<std::string>(all);
    for (std::size_t number = 1; !text.empty(); ++number) {
      const std::size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      if (!reader.ReadLine(line)) {
        return {2,
                "wirepeek: " + std::string(name == "-" ? "standard input" : name) + ":" +
                    std::to_string(number) + ": not a line of --stats --json output",
                {}};
      }
    }
    if (!reader.AtRunEnd())
      return {
          2, "wirepeek: " + std::string(name == "-" ? "standard input" : name) + ": ends inside a run", {}};
  }
  WriteStats(sink, stats, form);
  const TrafficTotals& totals = stats.totals;
  return {options.exitStatus && totals.errors + totals.statusLines > 0 ? 3 : 0, {}, {}};
}

}  // namespace wirepeek
