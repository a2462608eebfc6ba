#pragma once

#include <string_view>

#include "walk/selection.h"

namespace wirepeek {

// The lists of --topic, --kind and --type, comma-separated, added to
// `selection`; false for a list that is not one.
//   --topic: ids and ranges of ids, "5,7-9,-1", "-3--1"
//   --kind:  update, rtt
//   --type:  data type names (boolean ... str array) or their codes
bool AddTopicList(std::string_view list, Selection& selection);
bool AddKindList(std::string_view list, Selection& selection);
bool AddTypeList(std::string_view list, Selection& selection);

}  // namespace wirepeek
