/*
 * Runs JSON Lines through the packet encoder in memory, and checks that two ways of reading a line
 * agree. The encoding path feeds one encoder line by line, so its state carries over from each
 * line to the next, and stops at the first error. Each comparison gives the same line to two
 * separate objects, one per route, and returns a description of the first difference it meets, or
 * an empty string.
 */
#include "testing/encode_json.h"

#include <memory>

#include "encode/json_tokens.h"
#include "encode/message_encoder.h"
#include "sink/output_buffer.h"
#include "testing/string_device.h"

namespace wirepeek::testing {

EncodedLines EncodeJsonLines(std::string_view lines, PacketForm form, bool grouped) {
  StringDevice device;
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  EncodedLines encoded;
  {
    OutputBuffer buffer(device, *storage);
    PacketEncoder encoder(form, grouped, buffer);
    std::uint64_t number = 0;
    while (!lines.empty() && !encoded.error) {
      const std::size_t end = lines.find('\n');
      std::string_view line = lines.substr(0, end);
      // A last line without LF takes all that is left; adding 1 to npos would wrap around to 0 and
      // remove nothing.
      lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
      if (line.ends_with('\r')) line.remove_suffix(1);  // as the line reader does
      // Numbers start at 1 and count every line, empty ones included.
      encoded.error = encoder.Line(line, ++number);
    }
    // After a bad line the encoder is not finished, but the flush still follows, so the output of
    // the lines before it is returned with the error.
    if (!encoded.error) encoder.Finish();
    buffer.Flush();
  }
  encoded.output = device.Text();
  return encoded;
}

std::string JsonBeforeFirstError(std::string_view json) {
  std::string before;
  while (!json.empty()) {
    const std::size_t end = json.find('\n');
    const std::string_view line = json.substr(0, end == std::string_view::npos ? json.size() : end + 1);
    // Neither text can stand inside a JSON string, whose quotes are escaped.
    if (line.find("\"kind\":\"error\"") != std::string_view::npos ||
        line.find(",\"errors\":[") != std::string_view::npos)
      break;
    before += line;
    json.remove_prefix(line.size());
  }
  return before;
}

std::string CompareRoutes(std::string_view line) {
  using Route = JsonTokens::Route;
  JsonTokens any;
  JsonTokens reader;
  const bool anyRead = any.Parse(line, Route::Any);
  const bool readerRead = reader.Parse(line, Route::Reader);
  if (anyRead != readerRead || any.Error() != reader.Error())
    return "errors \"" + any.Error() + "\" and \"" + reader.Error() + "\" for " + std::string(line);
  const auto& a = any.Tokens();
  const auto& b = reader.Tokens();
  if (a.size() != b.size()) return "token counts differ for " + std::string(line);
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].count != b[i].count || a[i].end != b[i].end ||
        any.Text(a[i]) != reader.Text(b[i]))
      return "token " + std::to_string(i) + " differs for " + std::string(line);
  }
  return {};
}

std::string CompareMessageRoutes(std::string_view line, bool grouped) {
  MessageEncoder quick(grouped);
  MessageEncoder reader(grouped);
  // Both frames start with the same text, so a route that clears or keeps earlier content
  // differently from the other shows up as a difference.
  std::string quickFrame = "before";
  std::string readerFrame = quickFrame;
  const MessageEncoder::Outcome a = quick.Encode(line, quickFrame);
  const MessageEncoder::Outcome b = reader.Encode(line, readerFrame, JsonTokens::Route::Reader);
  if (a.message != b.message || a.group != b.group || a.error != b.error || quickFrame != readerFrame)
    return "outcomes differ (errors \"" + a.error + "\" and \"" + b.error + "\") for " + std::string(line);
  return {};
}

}  // namespace wirepeek::testing
