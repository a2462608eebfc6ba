#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "cli/options.h"
#include "cli/session.h"
#include "encode/packet_encoder.h"
#include "os/input_file.h"
#include "os/line_reader.h"
#include "os/standard_output.h"
#include "sink/output_buffer.h"

namespace wirepeek {

// One run of --encode: the JSON Lines of the input, line by line, to
// packets on `out`. A bad line ends the run with status 2.
inline SessionEnd RunEncodeSession(const Options& options, OutputBuffer& out) {
  const PacketSource& source = options.source;
  std::variant<InputFile, InputError> opened =
      source.kind == PacketSource::Kind::File
          ? InputFile::Open(source.text)
          : std::variant<InputFile, InputError>(InputFile::StandardInput());
  if (auto* error = std::get_if<InputError>(&opened)) return {2, std::move(error->message), {}};
  const InputFile& input = std::get<InputFile>(opened);
  if (input.IsOutputOf(StandardOutput::kDescriptor)) return {2, input.OutputError().message, {}};
  const PacketForm form = options.raw ? PacketForm::Raw : options.hex ? PacketForm::Hex : PacketForm::Base64;
  PacketEncoder encoder(form, options.lines, out);
  LineReader lines(input.fd());
  const bool mayWait = input.MayWait();
  for (;;) {
    // From a pipe or a terminal, the packets so far go out before a wait.
    if (mayWait && lines.NextNeedsRead()) out.Flush();
    const std::optional<std::string_view> line = lines.Next();
    if (!line) break;
    if (std::optional<std::string> error = encoder.Line(*line, lines.LastLine())) {
      return {2, "wirepeek: " + *std::move(error), {}};
    }
  }
  if (lines.Error() != 0) return {2, input.ReadError(lines.Error()).message, {}};
  encoder.Finish();
  return {};
}

}  // namespace wirepeek
