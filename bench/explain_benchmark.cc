// The annotated dump in-process, per workload: the frame, decoded once
// beforehand, through --explain's walk and text lines (and its JSON
// objects) into a discarding device. Throughput is in bytes of packet, the
// frame's, per second; the goal is at least 100 MB/s on W2, W4 and W6.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/discarding_device.h"
#include "bench/workloads.h"
#include "cli/run_packet.h"
#include "input/base64.h"
#include "render/dump_json.h"
#include "render/dump_text.h"
#include "render/token_dump.h"
#include "sink/json_sink.h"
#include "sink/output_buffer.h"
#include "sink/plain_sink.h"

namespace wirepeek::bench {
namespace {

std::vector<std::uint8_t> Frame(const Workload& workload) {
  std::vector<std::uint8_t> frame(workload.text.size() / 4 * 3);
  const Base64DecodeResult decoded = DecodeBase64(
      Bytes(reinterpret_cast<const std::uint8_t*>(workload.text.data()), workload.text.size()), frame);
  frame.resize(decoded.status == OperationStatus::Done ? decoded.written : 0);
  return frame;
}

template <typename Sink, template <typename> class Writer>
void Explain(benchmark::State& state, const Workload& workload) {
  const std::vector<std::uint8_t> frame = Frame(workload);
  if (frame.empty()) {
    state.SkipWithError("the workload does not decode");
    return;
  }
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  std::size_t output = 0;
  for (auto _ : state) {
    DiscardingDevice device;
    OutputBuffer buffer(device, *storage);
    Sink sink(buffer);
    Writer<Sink> writer(sink);
    TokenDump<Writer<Sink>> dump(writer);
    if (!RunPacket<TokenDump<Writer<Sink>>>(dump, TextEncoding::Base64).PrintFrame(frame)) {
      state.SkipWithError("the frame is too long to read");
      return;
    }
    buffer.Flush();
    output = device.Bytes();
    benchmark::DoNotOptimize(output);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(frame.size()));
  state.counters["output_bytes"] = static_cast<double>(output);
}

const bool kRegistered = [] {
  static const std::vector<Workload> workloads = MakeWorkloads();
  for (const Workload& workload : workloads) {
    if (workload.name != "W2" && workload.name != "W4" && workload.name != "W6") continue;
    benchmark::RegisterBenchmark(("Explain/Text/" + workload.name).c_str(), Explain<PlainSink, DumpText>,
                                 workload);
    benchmark::RegisterBenchmark(("Explain/Json/" + workload.name).c_str(), Explain<JsonSink, DumpJson>,
                                 workload);
  }
  return true;
}();

}  // namespace
}  // namespace wirepeek::bench
