#pragma once

#include <cstdint>

#include "base/bytes.h"
#include "text/text_forms.h"
#include "walk/container_stack.h"
#include "walk/message_head.h"
#include "walk/walk_error.h"

namespace wirepeek {

// Every event of the walk, heard and ignored: the base of a renderer that
// shows tokens rather than values or reads without showing, and takes only
// the events it needs.
struct IgnoredWalkEvents {
  void BeginMessage(const MessageHead& /*head*/) {}
  void EndMessage(const MessageHead& /*head*/) {}
  void EndFrame(const ContainerStack& /*open*/) {}
  // Every line is written whole, so memory that runs out leaves none open.
  void CloseAfterOutOfMemory(const ContainerStack& /*open*/) {}
  void Error(const WalkError& /*error*/) {}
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
