#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "text/text_forms.h"
#include "walk/walk_error.h"

namespace wirepeek {

// Takes the walk's events of a message that does not print and drops them,
// noting only whether an error was among them: the walk reads such a message
// exactly as it reads one that prints, and nothing is formatted.
struct MutedRenderer {
  bool erred = false;

  void Error(const WalkError& /*error*/) { erred = true; }
  void TypedBoolean(bool /*value*/) {}
  void TypedFloat64(double /*value*/) {}
  void TypedInt64(std::int64_t /*value*/) {}
  void TypedFloat32(float /*value*/) {}
  void TypedString(Bytes /*value*/) {}
  template <typename Value>
  void RttDate(Value /*value*/, TextForms::UtcInstant /*instant*/) {}
  void Integer(std::int64_t /*value*/) {}
  void Nil() {}
  void Boolean(bool /*value*/) {}
  void Float(float /*value*/) {}
  void Float64(double /*value*/) {}
  void String(Bytes /*value*/) {}
  void Binary(Bytes /*value*/) {}
  void Unknown(std::uint8_t /*code*/) {}
  void OpenContainer(bool /*isMap*/, std::int32_t /*count*/) {}
  void ElementSeparator() {}
  void ArrayElement(std::int32_t /*depth*/, bool /*following*/) {}
  void MapKey(std::int32_t /*depth*/, Bytes /*key*/, bool /*following*/) {}
  void CloseContainer(bool /*isMap*/, std::int32_t /*depth*/) {}
  void CutContainer(bool /*isMap*/) {}
};

}  // namespace wirepeek
