// The whole run in-process, per workload: Base64 decoding, the message loop
// and rendering, into a discarding console and into /dev/null through the
// real standard output writer.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "app/program.h"
#include "bench/discarding_console.h"
#include "bench/workloads.h"
#include "console/standard_output.h"

namespace wirepeek::bench {
namespace {

// Input bytes per second, and time per message.
void SetCounters(benchmark::State& state, const Workload& workload) {
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * workload.text.size()));
  state.counters["messages"] = static_cast<double>(workload.messages);
  state.counters["per_message"] =
      benchmark::Counter(static_cast<double>(workload.messages),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void RenderDiscarding(benchmark::State& state, const Workload& workload) {
  const std::string_view args[] = {workload.text};
  std::size_t characters = 0;
  for (auto _ : state) {
    DiscardingConsole console;
    Program::Main(args, console);
    characters = console.Characters();
    benchmark::DoNotOptimize(characters);
  }
  SetCounters(state, workload);
  state.counters["output_chars"] = static_cast<double>(characters);
}

void RenderToDevNull(benchmark::State& state, const Workload& workload) {
  const int fd = ::open("/dev/null", O_WRONLY);
  if (fd < 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  const std::string_view args[] = {workload.text};
  for (auto _ : state) {
    StandardOutput out(fd);
    Program::Main(args, out);
    benchmark::DoNotOptimize(out.Finish());
  }
  ::close(fd);
  SetCounters(state, workload);
}

const bool kRegistered = [] {
  static const std::vector<Workload> workloads = MakeWorkloads();
  for (const Workload& workload : workloads) {
    benchmark::RegisterBenchmark(("Render/Discarding/" + workload.name).c_str(), RenderDiscarding, workload);
    benchmark::RegisterBenchmark(("Render/DevNull/" + workload.name).c_str(), RenderToDevNull, workload);
  }
  return true;
}();

}  // namespace
}  // namespace wirepeek::bench
