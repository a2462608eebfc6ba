#pragma once

#include <new>
#include <span>
#include <string_view>
#include <type_traits>
#include <variant>

#include "cli/encode_session.h"
#include "cli/help_text.h"
#include "cli/merge_stats.h"
#include "cli/options.h"
#include "cli/session.h"
#include "cli/traffic_runs.h"
#include "os/standard_error.h"
#include "render/json_renderer.h"
#include "render/stats_report.h"
#include "render/text_renderer.h"
#include "sink/json_sink.h"

namespace wirepeek {

// A session through `Renderer`, made from the sink and `args`; behind the
// selection when the options narrow what prints, so that a run without
// them takes the plain walk.
template <typename Renderer, typename Sink, typename... Args>
SessionEnd RunRenderer(const Options& options, Sink& sink, const Args&... args) {
  if (options.selection.Narrows()) return RunSelected<Renderer>(options, sink, args...);
  Renderer renderer(sink, args...);
  return Session<Renderer, Sink>(options, renderer, sink).Run();
}

// One invocation over `args`, the argument list without the program name:
// the one place where a command line becomes a usage error, help, JSON or
// text. `output.Print(body)` runs `body(out)` with the run's output, then
// sends what is left and returns the status of writing it; `out` gives the
// buffer for encoded output (`Buffer()`), writes help as it is
// (`WriteInformation`), and runs a text session on the text sink it
// chooses (`RunText`). Returns the exit status; a usage or input error goes
// to standard error once the output is sent.
template <typename Output>
int RunProgram(std::span<const std::string_view> args, Output& output) {
  const std::variant<Options, UsageError> parsed = ParseOptions(args);
  if (const auto* usage = std::get_if<UsageError>(&parsed)) {
    WriteErrorLine(usage->message + "\nTry 'wirepeek --help' for more information.");
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  SessionEnd end;
  const int written = output.Print([&](auto& out) {
    if (options.help || options.version) {
      out.WriteInformation(options.help ? HelpText() : VersionText());
    } else if (options.mergeStats && options.json) {
      JsonSink sink(out.Buffer());
      end = MergeStats(options, sink, StatsForm::Json);
    } else if (options.mergeStats) {
      end = out.RunText(options, [&options](auto& sink) {
        return MergeStats(options, sink, options.stats == StatsMode::Tsv ? StatsForm::Tsv : StatsForm::Table);
      });
    } else if (options.csv) {
      // CSV: bytes as they are, CR LF record ends and no colour.
      JsonSink sink(out.Buffer());
      end = RunTraffic<CsvRenderer<JsonSink>>(options, sink);
    } else if (options.encode) {
      end = RunEncodeSession(options, out.Buffer());
    } else if (options.json) {
      // JSON Lines: LF line ends and no colour, whatever the options say of them.
      JsonSink sink(out.Buffer());
      if (options.stats != StatsMode::None) {
        end = RunTraffic<StatsRenderer>(options, sink, StatsForm::Json);
      } else if (options.field > 0) {
        end = RunTraffic<JsonRenderer<JsonSink, true>>(options, sink);
      } else if (options.selection.Narrows()) {
        end = RunSelected<JsonRenderer<JsonSink>>(options, sink);
      } else {
        JsonRenderer<JsonSink> renderer(sink);
        try {
          end = Session<JsonRenderer<JsonSink>, JsonSink>(options, renderer, sink).Run();
        } catch (const std::bad_alloc&) {
          // Every line stays whole JSON; the run then reports it as always.
          renderer.CloseAfterOutOfMemory();
          throw;
        }
      }
    } else {
      end = out.RunText(options, [&options](auto& sink) {
        using Sink = std::remove_reference_t<decltype(sink)>;
        if (options.stats != StatsMode::None) {
          const StatsForm form = options.stats == StatsMode::Tsv ? StatsForm::Tsv : StatsForm::Table;
          return RunTraffic<StatsRenderer>(options, sink, form);
        }
        return RunRenderer<TextRenderer<Sink>>(options, sink, options.utf8);
      });
    }
  });
  if (!end.hints.empty()) WriteErrorLine(end.hints.substr(0, end.hints.size() - 1));
  if (!end.error.empty()) WriteErrorLine(end.error);
  return written != 0 ? written : end.status;
}

}  // namespace wirepeek
