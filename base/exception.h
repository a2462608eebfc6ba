#pragma once

#include <exception>
#include <string>

namespace wirepeek {

// The base of every failure a read or a value conversion raises: what the
// message loop catches and turns into an error line.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

}  // namespace wirepeek
