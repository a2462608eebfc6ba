// Renders one workload's frame once, as text or as JSON, into a discarding
// device, so that callgrind can count the instructions of the rendering
// alone (RenderFrame), without Base64 decoding or start-up:
//
//   render_instructions W2 json

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "bench/discarding_device.h"
#include "bench/workloads.h"
#include "input/base64.h"
#include "msgpack/message_pack_reader.h"
#include "render/json_renderer.h"
#include "render/text_renderer.h"
#include "sink/json_sink.h"
#include "sink/output_buffer.h"
#include "sink/plain_sink.h"
#include "walk/message_loop.h"

namespace wirepeek::bench {
namespace {

// Kept out of line so that each pair of sink and renderer is a function of its own in the profile,
// with decoding left in the caller.
template <typename Sink, typename Renderer>
[[gnu::noinline]] std::size_t RenderFrame(Bytes frame) {
  DiscardingDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  Sink sink(buffer);
  Renderer renderer(sink);
  MessagePackReader reader(frame);
  MessageLoop<Renderer>(renderer).ReadBytes(reader);
  // The buffer may still hold the tail of the output; without this flush the device would count
  // too few bytes.
  buffer.Flush();
  return device.Bytes();
}

int Main(std::string_view name, std::string_view renderer) {
  for (const Workload& workload : MakeWorkloads()) {
    if (workload.name != name) continue;
    // Four characters give at most three bytes. The 8 characters of W1, one of them padding,
    // reserve 6 bytes and decode to 5, so the view below is cut to `written`.
    std::vector<std::uint8_t> frame(workload.text.size() / 4 * 3);
    const Base64DecodeResult decoded = DecodeBase64(
        Bytes(reinterpret_cast<const std::uint8_t*>(workload.text.data()), workload.text.size()), frame);
    if (decoded.status != OperationStatus::Done) return 1;
    // A view into `frame`, which has to outlive the rendering.
    const Bytes bytes(frame.data(), decoded.written);
    const std::size_t output = renderer == "json" ? RenderFrame<JsonSink, JsonRenderer<JsonSink>>(bytes)
                                                  : RenderFrame<PlainSink, TextRenderer<PlainSink>>(bytes);
    std::printf("%zu messages, %zu output bytes\n", workload.messages, output);
    return 0;
  }
  // An unknown workload ends with 2, as wrong usage does, and a failed decode with 1. The
  // precision bounds the name, since a string_view need not be terminated.
  std::fprintf(stderr, "no workload %.*s\n", static_cast<int>(name.size()), name.data());
  return 2;
}

}  // namespace
}  // namespace wirepeek::bench

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s WORKLOAD text|json\n", argv[0]);
    return 2;
  }
  return wirepeek::bench::Main(argv[1], argv[2]);
}
