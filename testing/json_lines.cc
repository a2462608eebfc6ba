/*
 * Renders a frame as JSON Lines or as text, reads the JSON back with simdjson, and checks that
 * both outputs report the same errors. The JSON and the text side each run their own reader,
 * renderer and message loop over the same bytes, and flush their buffer at the end. Parsing
 * collects kinds and errors until the first line that breaks the schema; the comparison then pairs
 * the errors of both sides by position. Problems come back as strings, where empty means none.
 */
#include "testing/json_lines.h"

#include <simdjson.h>

#include <memory>

#include "input/base64.h"
#include "msgpack/message_pack_reader.h"
#include "render/json_renderer.h"
#include "render/text_renderer.h"
#include "sink/json_sink.h"
#include "sink/output_buffer.h"
#include "sink/output_device.h"
#include "sink/plain_sink.h"
#include "testing/string_device.h"
#include "walk/message_loop.h"

namespace wirepeek::testing {

namespace {

class NullDevice final : public OutputDevice {
 public:
  void Write(const char* /*bytes*/, std::size_t /*size*/) override {}
};

// The text renderer, recording each error it prints.
class ErrorRecordingRenderer : public TextRenderer<PlainSink> {
 public:
  using TextRenderer::TextRenderer;

  // MessageLoop is instantiated with this class, so its calls find this function before the one in
  // the base. The base still prints the error after it is recorded.
  void Error(const WalkError& error) {
    std::string message;
    AppendMessage(error, message);
    errors_.push_back({std::move(message), error.offset});
    TextRenderer::Error(error);
  }
  std::vector<ReportedError>& Errors() { return errors_; }

 private:
  std::vector<ReportedError> errors_;
};

// Deep enough for the deepest value a packet can hold.
constexpr std::size_t kMaxDepth = 1 << 20;

std::string DecodeBase64Text(std::string_view text) {
  // Room for three bytes per four characters is the most the text can need; padding makes the
  // result shorter, so "QQ==" gets room for 3 bytes and keeps 1.
  std::string bytes(text.size() / 4 * 3, '\0');
  const Base64DecodeResult result =
      DecodeBase64(AsBytes(text), std::span(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size()));
  // A bad entry becomes a marker text instead of a failure, so the line is still read to its end.
  if (result.status != OperationStatus::Done) return "<not Base64: " + std::string(text) + ">";
  bytes.resize(result.written);
  return bytes;
}

// Reads one error object ({"message":...,"offset":...} or a whole error line).
std::string ReadError(simdjson::dom::object object, const std::vector<std::string>& invalidUtf8,
                      std::vector<JsonError>& errors) {
  std::string_view message;
  std::int64_t offset = 0;
  if (object["message"].get(message) != simdjson::SUCCESS) return "an error without a message string";
  if (object["offset"].get(offset) != simdjson::SUCCESS) return "an error without an integer offset";
  // The message is copied because the view points into the parser's memory, which the next parse
  // reuses. Every error of one object gets that object's whole list.
  errors.push_back({std::string(message), offset, invalidUtf8});
  return {};
}

// Checks one line against the schema and adds what it finds to `parsed`. The kind is recorded
// before it is checked, so an unknown kind still appears in the list, and errors read before a
// failure stay there too.
std::string ReadLine(simdjson::dom::element element, ParsedLines& parsed) {
  simdjson::dom::object object;
  if (element.get(object) != simdjson::SUCCESS) return "not an object";
  std::string_view kind;
  if (object["kind"].get(kind) != simdjson::SUCCESS) return "no kind";
  parsed.kinds.emplace_back(kind);
  std::vector<std::string> invalidUtf8;
  simdjson::dom::array list;
  // The list is optional: a missing field, or one that is no array, counts as no entries.
  if (object["invalid_utf8"].get(list) == simdjson::SUCCESS) {
    for (const simdjson::dom::element entry : list) {
      std::string_view text;
      if (entry.get(text) != simdjson::SUCCESS) return "an invalid_utf8 entry that is no string";
      invalidUtf8.push_back(DecodeBase64Text(text));
    }
  }
  if (kind == "error") return ReadError(object, invalidUtf8, parsed.errors);
  if (kind != "update" && kind != "rtt request" && kind != "rtt response") return "unknown kind";
  // Topic, ticks and code only have to be integers that fit 64 signed bits; each read overwrites
  // the last and the value is not used.
  std::int64_t number = 0;
  std::string_view timestamp;
  if (object["topic"].get(number) != simdjson::SUCCESS || object["ticks"].get(number) != simdjson::SUCCESS ||
      object["code"].get(number) != simdjson::SUCCESS ||
      object["timestamp"].get(timestamp) != simdjson::SUCCESS) {
    return "a message without its head";
  }
  if (object["errors"].get(list) == simdjson::SUCCESS) {
    for (const simdjson::dom::element entry : list) {
      simdjson::dom::object error;
      if (entry.get(error) != simdjson::SUCCESS) return "an error that is no object";
      std::string failure = ReadError(error, invalidUtf8, parsed.errors);
      if (!failure.empty()) return failure;
    }
  }
  return {};
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const ReportedError& error) {
  return out << '"' << error.message << "\" at " << error.offset;
}

namespace {

void RenderJson(Bytes frame, std::optional<std::size_t> line, OutputDevice& device) {
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  JsonSink sink(buffer);
  JsonRenderer<JsonSink> renderer(sink);
  renderer.SetLine(line);
  MessagePackReader reader(frame);
  MessageLoop<JsonRenderer<JsonSink>>(renderer).ReadBytes(reader);
  // Callers read the device once this returns, so what is still buffered must go out here.
  buffer.Flush();
}

}  // namespace

std::string RenderJson(Bytes frame, std::optional<std::size_t> line) {
  StringDevice device;
  RenderJson(frame, line, device);
  return device.Text();
}

void RenderJson(Bytes frame, OutputDevice& device) { RenderJson(frame, std::nullopt, device); }

std::vector<ReportedError> TextErrors(Bytes frame) {
  NullDevice device;
  return TextErrors(frame, device);
}

std::vector<ReportedError> TextErrors(Bytes frame, OutputDevice& device) {
  const auto storage = std::make_unique<OutputBuffer::Storage>();
  OutputBuffer buffer(device, *storage);
  PlainSink sink(buffer);
  ErrorRecordingRenderer renderer(sink);
  MessagePackReader reader(frame);
  MessageLoop<ErrorRecordingRenderer>(renderer).ReadBytes(reader);
  buffer.Flush();
  // The renderer ends with this function, so its list can be moved out instead of copied.
  return std::move(renderer.Errors());
}

ParsedLines ParseJsonLines(std::string_view output) {
  ParsedLines parsed;
  // The loop below removes each line together with its LF. Without this check, a last line lacking
  // one would make it remove one character more than there is.
  if (!output.empty() && output.back() != '\n') {
    parsed.failure = "the last line has no LF";
    return parsed;
  }
  // One parser for every call: its room for deep nesting is costly to make.
  static simdjson::dom::parser parser;
  // The depth has to be set here, since simdjson's default limit of 1024 levels would reject
  // deeper values. The parser is shared by all calls, so they must not run at the same time.
  static const bool ready = parser.allocate(std::size_t{1} << 16, kMaxDepth) == simdjson::SUCCESS;
  if (!ready) {
    parsed.failure = "no parser";
    return parsed;
  }
  std::size_t number = 0;
  while (!output.empty()) {
    ++number;
    const std::string_view line = output.substr(0, output.find('\n'));
    output.remove_prefix(line.size() + 1);
    simdjson::dom::element element;
    // simdjson may read past the end of its input, hence the padded copy. The copy ends with this
    // statement, but the element stays valid because the parser keeps its own strings until the
    // next parse.
    const simdjson::error_code error = parser.parse(simdjson::padded_string(line)).get(element);
    std::string failure =
        error == simdjson::SUCCESS ? ReadLine(element, parsed) : simdjson::error_message(error);
    if (!failure.empty()) {
      parsed.failure =
          "line " + std::to_string(number) + ": " + failure + ": " + std::string(line.substr(0, 200));
      return parsed;
    }
  }
  return parsed;
}

std::string CompareErrors(const std::vector<ReportedError>& text, const std::vector<JsonError>& json) {
  if (text.size() != json.size()) {
    return "text has " + std::to_string(text.size()) + " errors, JSON " + std::to_string(json.size());
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    const std::string where = "error " + std::to_string(i) + " ";
    if (text[i].offset != json[i].offset) return where + "offset differs";
    // A valid message must be equal on both sides. An ill-formed one cannot stand in JSON as it
    // is, so its JSON text must contain U+FFFD (bytes EF BF BD) and the original bytes must be
    // among the decoded entries.
    if (simdjson::validate_utf8(text[i].message)) {
      if (text[i].message != json[i].message) return where + "message differs: " + json[i].message;
      continue;
    }
    const std::vector<std::string>& kept = json[i].invalidUtf8;
    if (json[i].message.find("\xef\xbf\xbd") == std::string::npos ||
        std::find(kept.begin(), kept.end(), text[i].message) == kept.end()) {
      return where + "message of ill-formed UTF-8 neither replaced nor kept: " + json[i].message;
    }
  }
  return {};
}

}  // namespace wirepeek::testing
