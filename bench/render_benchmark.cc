// The whole run in-process, per workload: Base64 decoding, the message loop
// and rendering, through the program's own output path into a discarding
// device and into /dev/null.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <string_view>

#include "bench/discarding_device.h"
#include "bench/workloads.h"
#include "cli/run_packet.h"
#include "os/standard_output.h"
#include "render/text_renderer.h"
#include "sink/plain_sink.h"

namespace wirepeek::bench {
namespace {

// Output bytes per second, and time per message.
void SetCounters(benchmark::State& state, const Workload& workload, std::size_t outputBytes) {
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(outputBytes));
  state.counters["messages"] = static_cast<double>(workload.messages);
  state.counters["per_message"] =
      benchmark::Counter(static_cast<double>(workload.messages),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The packet argument through the text renderer, as the program prints it
// off a terminal.
void Render(std::span<const std::string_view> args, PlainSink& sink) {
  TextRenderer<PlainSink> renderer(sink);
  [[maybe_unused]] const bool printed =
      RunPacket<TextRenderer<PlainSink>>(renderer, TextEncoding::Base64).PrintText(args[0]);
}

// One whole run into a discarding device; returns the bytes of output.
std::size_t RenderOnce(const Workload& workload) {
  const std::string_view args[] = {workload.text};
  DiscardingDevice device;
  static OutputBuffer::Storage storage;
  OutputBuffer buffer(device, storage);
  PlainSink sink(buffer);
  Render(args, sink);
  buffer.Flush();
  return device.Bytes();
}

void RenderDiscarding(benchmark::State& state, const Workload& workload) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    bytes = RenderOnce(workload);
    benchmark::DoNotOptimize(bytes);
  }
  SetCounters(state, workload, bytes);
  state.counters["output_bytes"] = static_cast<double>(bytes);
}

void RenderToDevNull(benchmark::State& state, const Workload& workload) {
  const int fd = ::open("/dev/null", O_WRONLY);
  if (fd < 0) {
    state.SkipWithError("cannot open /dev/null");
    return;
  }
  const std::string_view args[] = {workload.text};
  for (auto _ : state) {
    static OutputBuffer::Storage storage;
    StandardOutput out(fd, storage);
    PlainSink sink(out.Buffer());
    Render(args, sink);
    benchmark::DoNotOptimize(out.Finish());
  }
  ::close(fd);
  SetCounters(state, workload, RenderOnce(workload));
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
