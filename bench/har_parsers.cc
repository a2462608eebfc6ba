// The SAX readers of the two header-only JSON libraries that Debian ships,
// on one HAR file held in memory: rapidjson's (in place, iterative, numbers
// as text, its own UTF-8 check on) and nlohmann/json's, each with a handler
// that counts the values and the bytes of every string, so that neither can
// skip work; and the HAR reader itself (rapidjson without its UTF-8 check,
// each string checked by the reader), handing its messages to nothing. One
// parser a run, so that peak RSS is its own.
//
//   har_parsers reader|rapidjson|nlohmann FILE

#include <rapidjson/reader.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "input/har_reader.h"

namespace {

struct Counts {
  std::uint64_t values = 0;
  std::uint64_t stringBytes = 0;
};

struct RapidHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, RapidHandler> {
  Counts counts;
  bool Default() { return ++counts.values, true; }
  bool RawNumber(const char* /*text*/, rapidjson::SizeType /*length*/, bool /*copy*/) { return Default(); }
  bool String(const char* /*text*/, rapidjson::SizeType length, bool /*copy*/) {
    counts.stringBytes += length;
    return Default();
  }
  bool Key(const char* /*text*/, rapidjson::SizeType length, bool /*copy*/) {
    counts.stringBytes += length;
    return true;
  }
  static bool EndObject(rapidjson::SizeType /*members*/) { return true; }
  static bool EndArray(rapidjson::SizeType /*elements*/) { return true; }
};

struct NlohmannHandler : nlohmann::json_sax<nlohmann::json> {
  Counts counts;
  bool value() { return ++counts.values, true; }
  bool null() override { return value(); }
  bool boolean(bool /*value*/) override { return value(); }
  bool number_integer(number_integer_t /*value*/) override { return value(); }
  bool number_unsigned(number_unsigned_t /*value*/) override { return value(); }
  bool number_float(number_float_t /*value*/, const string_t& /*text*/) override { return value(); }
  bool string(string_t& text) override {
    counts.stringBytes += text.size();
    return value();
  }
  bool binary(binary_t& /*value*/) override { return value(); }
  bool start_object(std::size_t /*elements*/) override { return value(); }
  bool key(string_t& text) override {
    counts.stringBytes += text.size();
    return true;
  }
  bool end_object() override { return true; }
  bool start_array(std::size_t /*elements*/) override { return value(); }
  bool end_array() override { return true; }
  bool parse_error(std::size_t position, const std::string& /*token*/,
                   const nlohmann::detail::exception& error) override {
    std::fprintf(stderr, "nlohmann: %s at %zu\n", error.what(), position);
    return false;
  }
};

// Counts the binary messages and the bytes of their data.
struct CountingVisitor final : wirepeek::HarMessageVisitor {
  Counts counts;
  void Message(const wirepeek::HarMessage& message) override {
    ++counts.values;
    if (message.data) counts.stringBytes += message.data->size();
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: har_parsers rapidjson|nlohmann FILE\n");
    return 2;
  }
  const std::string_view parser = argv[1];
  // The file in one allocation of its size, as the program holds it.
  std::ifstream file(argv[2], std::ios::binary | std::ios::ate);
  const auto size = static_cast<std::size_t>(file.tellg());
  std::string text;
  text.reserve(size + wirepeek::kHarPadding);
  text.resize(size);
  file.seekg(0);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  const auto start = std::chrono::steady_clock::now();
  Counts counts;
  bool ok = false;
  if (parser == "reader") {
    text.append(wirepeek::kHarPadding, '\0');
    CountingVisitor visitor;
    ok = !wirepeek::ReadHar(std::span(text.data(), text.size() - wirepeek::kHarPadding), visitor);
    counts = visitor.counts;
  } else if (parser == "rapidjson") {
    constexpr unsigned kFlags = rapidjson::kParseInsituFlag | rapidjson::kParseValidateEncodingFlag |
                                rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    rapidjson::InsituStringStream stream(text.data());
    RapidHandler handler;
    rapidjson::Reader reader;
    ok = !reader.Parse<kFlags>(stream, handler).IsError();
    counts = handler.counts;
  } else if (parser == "nlohmann") {
    NlohmannHandler handler;
    ok = nlohmann::json::sax_parse(text.data(), text.data() + text.size(), &handler);
    counts = handler.counts;
  } else {
    std::fprintf(stderr, "har_parsers: no parser '%s'\n", argv[1]);
    return 2;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s: %s, %llu values, %llu string bytes, %.3f s, %.0f MB/s\n", argv[1],
              ok ? "parsed" : "failed", static_cast<unsigned long long>(counts.values),
              static_cast<unsigned long long>(counts.stringBytes), seconds,
              static_cast<double>(text.size()) / 1e6 / seconds);
  return ok ? 0 : 1;
}
