// The text forms on their own, over varied values, in time per value.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "text/text_forms.h"

namespace wirepeek::bench {
namespace {

constexpr std::size_t kValues = 4096;

// Varied bit patterns, fixed from run to run.
std::vector<std::uint64_t> Patterns() {
  std::vector<std::uint64_t> patterns(kValues);
  // The start must not be zero: shifts and exclusive ors of zero stay zero, and all the patterns
  // would be equal.
  std::uint64_t state = 0x9e3779b97f4a7c15;
  for (std::uint64_t& pattern : patterns) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    pattern = state;
  }
  return patterns;
}

// The callers build `values` beforehand, so the timed loop holds formatting alone. One iteration
// formats the whole vector, and SetItemsProcessed turns that into a rate per value.
template <typename Value, typename Format>
void FormatAll(benchmark::State& state, const std::vector<Value>& values, Format format) {
  char text[TextForms::kMaxLength];
  for (auto _ : state) {
    for (const Value value : values) {
      benchmark::DoNotOptimize(format(text, value));
      // Makes the compiler assume that `text` is read, so it cannot drop the writes to a buffer
      // that the next value overwrites.
      benchmark::ClobberMemory();
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(values.size()));
}

// Sensor-like readings with a few decimals, the common case.
void BM_FormatDouble(benchmark::State& state) {
  std::vector<double> values;
  // From 0 to 9999.999 in steps of a thousandth.
  for (const std::uint64_t pattern : Patterns())
    values.push_back(static_cast<double>(pattern % 10'000'000) / 1000.0);
  FormatAll(state, values, TextForms::FormatDouble);
}
BENCHMARK(BM_FormatDouble);

// Any finite bit pattern: long digit strings and both notations.
void BM_FormatDoubleAnyBits(benchmark::State& state) {
  std::vector<double> values;
  for (const std::uint64_t pattern : Patterns()) {
    double value;
    // Bit 62 is the top bit of the exponent. With it clear the exponent field is at most 0x3ff,
    // never the 0x7ff of infinities and NaN, so the values are finite and below 2 in magnitude.
    // The sign bit stays varied.
    const std::uint64_t finite = pattern & ~(std::uint64_t{1} << 62);
    std::memcpy(&value, &finite, sizeof value);
    values.push_back(value);
  }
  FormatAll(state, values, TextForms::FormatDouble);
}
BENCHMARK(BM_FormatDoubleAnyBits);

void BM_FormatSingle(benchmark::State& state) {
  std::vector<float> values;
  for (const std::uint64_t pattern : Patterns())
    values.push_back(static_cast<float>(pattern % 100'000) / 7.0F);
  FormatAll(state, values, TextForms::FormatSingle);
}
BENCHMARK(BM_FormatSingle);

void BM_FormatDuration(benchmark::State& state) {
  std::vector<std::int64_t> values;
  for (const std::uint64_t pattern : Patterns())
    values.push_back(static_cast<std::int64_t>(pattern % 1'000'000'000'000));
  FormatAll(state, values, TextForms::FormatDuration);
}
BENCHMARK(BM_FormatDuration);

void BM_FormatUtcDateTime(benchmark::State& state) {
  std::vector<TextForms::UtcInstant> values;
  for (const std::uint64_t pattern : Patterns()) {
    // The result of From is dereferenced unchecked, so this range has to stay within what From
    // accepts.
    values.push_back(*TextForms::UtcInstant::From(1'577'836'800'000 +
                                                  static_cast<std::int64_t>(pattern % 315'360'000'000)));
  }
  FormatAll(state, values, TextForms::FormatUtcDateTime);
}
BENCHMARK(BM_FormatUtcDateTime);

void BM_FormatInt64(benchmark::State& state) {
  std::vector<std::int64_t> values;
  for (const std::uint64_t pattern : Patterns())
    values.push_back(static_cast<std::int64_t>(pattern >> (pattern % 64)));
  FormatAll(state, values, TextForms::FormatInt64);
}
BENCHMARK(BM_FormatInt64);

}  // namespace
}  // namespace wirepeek::bench
