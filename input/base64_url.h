#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace wirepeek {

// URL-safe Base64 (RFC 4648, section 5) as the standard alphabet, into
// `standard`: "-" becomes "+" and "_" becomes "/", and the padding that URLs
// and web tools leave out is put back when the text has none. The standard
// characters stay as they are, so that either form decodes.
void StandardBase64FromUrl(Bytes text, std::vector<std::uint8_t>& standard);

// Whether text that is not standard Base64 may be URL-safe Base64: made of
// the characters of either alphabet, it holds "-" or "_", or it lacks the
// padding of its last group.
bool MayBeUrlBase64(std::string_view text);

}  // namespace wirepeek
