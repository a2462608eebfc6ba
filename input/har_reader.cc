#include "input/har_reader.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <utility>
#include <vector>

#include "base/utf8.h"

namespace wirepeek {

namespace {

// What a JSON value stands for, by where it is.
enum class Role {
  Root,
  Log,
  Entries,
  Entry,
  Request,
  Url,
  Messages,
  Message,
  Type,
  Time,
  Opcode,
  Data,
  Other,  // anything else, and everything inside it
};

// Seconds since 1970 that a date form can show: up to the end of 9999.
constexpr double kLastSecond = 253'402'300'800.0;

std::optional<double> NumberOf(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The SAX events of the whole file, turned into messages. Every value is
// given its role on arrival; a value of the wrong type for a role of the
// file's frame is a fault that stops the parse, one in a message a problem
// of that message.
class HarHandler {
 public:
  // `stream` and `start` tell where the parse stands in the file (Tell is
  // not const).
  HarHandler(HarMessageVisitor& visitor, rapidjson::InsituStringStream& stream, std::size_t start)
      : visitor_(visitor), stream_(stream), start_(start) {}

  // rapidjson's handler concept; a false return ends the parse.
  bool Null() { return Scalar(Kind::Other, {}); }
  bool Bool(bool /*value*/) { return Scalar(Kind::Other, {}); }
  bool Int(int /*value*/) { return Scalar(Kind::Other, {}); }
  bool Uint(unsigned /*value*/) { return Scalar(Kind::Other, {}); }
  bool Int64(std::int64_t /*value*/) { return Scalar(Kind::Other, {}); }
  bool Uint64(std::uint64_t /*value*/) { return Scalar(Kind::Other, {}); }
  bool Double(double /*value*/) { return Scalar(Kind::Other, {}); }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    return Scalar(Kind::Number, std::string_view(text, length));
  }
  bool String(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    if (!IsUtf8(std::string_view(text, length))) return NotUtf8();
    return Scalar(Kind::String, std::string_view(text, length));
  }
  bool Key(const char* text, rapidjson::SizeType length, bool /*copy*/) {
    if (!IsUtf8(std::string_view(text, length))) return NotUtf8();
    key_ = KeyRole(roles_.back(), std::string_view(text, length));
    return true;
  }
  bool StartObject() { return Open(true); }
  bool EndObject(rapidjson::SizeType /*members*/) { return Close(); }
  bool StartArray() { return Open(false); }
  bool EndArray(rapidjson::SizeType /*elements*/) { return Close(); }

  // After a parse that went through: what the file lacks to be a HAR.
  std::optional<HarFault> Missing() const {
    if (!sawLog_) return NotHar("no member 'log'");
    if (!sawEntries_) return NotHar("no member 'log.entries'");
    return std::nullopt;
  }
  std::optional<HarFault> TakeFault() { return std::exchange(fault_, std::nullopt); }

 private:
  enum class Kind { Number, String, Other };

  // Each string is checked as it arrives, eight ASCII bytes a step, rather
  // than by rapidjson a byte at a time (a quarter of a run's time on a large
  // export). This also catches what rapidjson's own check lets through: the
  // escape of a lone low surrogate, such as \uDC00, which it writes as
  // three bytes that no UTF-8 holds. (rapidjson's SSE2 string scan is left
  // off: it lets the raw control characters 0x1A to 0x1F through.)
  static bool IsUtf8(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size()) {
      // Eight ASCII bytes a step, the usual case.
      if (std::uint64_t word = 0; text.size() - at >= sizeof word) {
        std::memcpy(&word, text.data() + at, sizeof word);
        if ((word & 0x8080808080808080U) == 0) {
          at += sizeof word;
          continue;
        }
      }
      const Utf8::Step step = Utf8::Next(text.substr(at));
      if (!step.wellFormed) return false;
      at += step.length;
    }
    return true;
  }
  // The stream stands where the string began: rapidjson reads each token
  // through a copy of it.
  bool NotUtf8() {
    fault_ = HarFault{"not JSON: Invalid UTF-8 or a lone surrogate in the string at byte offset "};
    fault_->what += std::to_string(start_ + stream_.Tell());
    return false;
  }

  static HarFault NotHar(std::string_view what) {
    HarFault fault{"not a HAR: "};
    fault.what += what;
    return fault;
  }

  static Role KeyRole(Role object, std::string_view key) {
    switch (object) {
      case Role::Root:
        return key == "log" ? Role::Log : Role::Other;
      case Role::Log:
        return key == "entries" ? Role::Entries : Role::Other;
      case Role::Entry:
        if (key == "request") return Role::Request;
        return key == "_webSocketMessages" ? Role::Messages : Role::Other;
      case Role::Request:
        return key == "url" ? Role::Url : Role::Other;
      case Role::Message:
        if (key == "type") return Role::Type;
        if (key == "time") return Role::Time;
        if (key == "opcode") return Role::Opcode;
        return key == "data" ? Role::Data : Role::Other;
      default:
        return Role::Other;
    }
  }

  // The role of the value that begins now.
  Role Arriving() {
    if (roles_.empty()) return Role::Root;
    if (!inArray_.back()) return key_;
    switch (roles_.back()) {
      case Role::Entries:
        ++entryIndex_;
        return Role::Entry;
      case Role::Messages:
        return Role::Message;
      default:
        return Role::Other;
    }
  }

  // Where the value of `role` stands, quoted, for a fault's message.
  std::string PathTo(Role role) const {
    std::string path = "'log";
    if (role != Role::Log) path += ".entries";
    if (role != Role::Log && role != Role::Entries) {
      path += '[';
      path += std::to_string(entryIndex_);
      path += ']';
    }
    if (role == Role::Messages) path += "._webSocketMessages";
    if (role == Role::Request || role == Role::Url) path += ".request";
    if (role == Role::Url) path += ".url";
    path += '\'';
    return path;
  }

  bool Wrong(Role role, std::string_view type) {
    std::string what = role == Role::Root ? std::string("the top level") : PathTo(role);
    what += " is not ";
    what += type;
    fault_ = NotHar(std::move(what));
    return false;
  }

  bool Open(bool object) {
    const Role role = Arriving();
    switch (role) {
      case Role::Root:
      case Role::Log:
      case Role::Entry:
      case Role::Request:
        if (!object) return Wrong(role, "an object");
        break;
      case Role::Entries:
      case Role::Messages:
        if (object) return Wrong(role, "an array");
        break;
      case Role::Url:
        return Wrong(role, "a string");
      case Role::Message:
        ++messageIndex_;
        if (!object) {
          NotAnObject();
          Push(Role::Other, true);
          return Finish();
        }
        break;
      case Role::Type:
      case Role::Time:
      case Role::Opcode:
      case Role::Data:
        WrongMember(role);
        Push(Role::Other, !object);
        return true;
      case Role::Other:
        break;
    }
    Push(role, !object);
    switch (role) {
      case Role::Log:
        sawLog_ = true;
        break;
      case Role::Entries:
        sawEntries_ = true;
        entryIndex_ = -1;
        break;
      case Role::Entry:
        url_.reset();
        waiting_.clear();
        break;
      case Role::Messages:
        messageIndex_ = -1;
        break;
      case Role::Message:
        message_ = {};
        opcode_ = Member::Missing;
        opcodeValue_ = 0;
        type_ = time_ = data_ = Member::Missing;
        break;
      default:
        break;
    }
    return true;
  }

  bool Close() {
    const Role role = roles_.back();
    roles_.pop_back();
    inArray_.pop_back();
    switch (role) {
      case Role::Message:
        return Finish();
      case Role::Entry:
        if (!waiting_.empty()) {
          fault_ = NotHar(PathTo(Role::Url) + " is missing");
          return false;
        }
        return true;
      default:
        return true;
    }
  }

  bool Scalar(Kind kind, std::string_view text) {
    const Role role = Arriving();
    switch (role) {
      case Role::Root:
      case Role::Log:
      case Role::Entry:
      case Role::Request:
        return Wrong(role, "an object");
      case Role::Entries:
      case Role::Messages:
        return Wrong(role, "an array");
      case Role::Url:
        if (kind != Kind::String) return Wrong(role, "a string");
        url_ = text;
        for (HarMessage& waiting : waiting_) {
          waiting.url = text;
          visitor_.Message(waiting);
        }
        waiting_.clear();
        return true;
      case Role::Message:
        ++messageIndex_;
        NotAnObject();
        return Finish();
      case Role::Type:
        if (kind != Kind::String) return WrongMember(role);
        type_ = Member::Present;
        if (text == "send") {
          message_.from = HarMessage::From::Page;
        } else if (text == "receive") {
          message_.from = HarMessage::From::Server;
        } else {
          type_ = Member::OutOfRange;
        }
        return true;
      case Role::Time:
        if (kind != Kind::Number) return WrongMember(role);
        time_ = Member::Present;
        if (const std::optional<double> seconds = NumberOf(text);
            seconds && *seconds >= 0 && *seconds < kLastSecond) {
          message_.unixMicroseconds = std::llround(*seconds * 1e6);
        } else {
          time_ = Member::OutOfRange;
        }
        return true;
      case Role::Opcode:
        if (kind != Kind::Number) return WrongMember(role);
        opcode_ = Member::Present;
        opcodeValue_ = NumberOf(text).value_or(0);
        return true;
      case Role::Data:
        if (kind != Kind::String) return WrongMember(role);
        data_ = Member::Present;
        message_.data = text;
        return true;
      case Role::Other:
        return true;
    }
    return true;
  }

  enum class Member { Missing, Present, WrongType, OutOfRange };

  bool WrongMember(Role role) {
    switch (role) {
      case Role::Type:
        type_ = Member::WrongType;
        break;
      case Role::Time:
        time_ = Member::WrongType;
        break;
      case Role::Opcode:
        opcode_ = Member::WrongType;
        break;
      default:
        data_ = Member::WrongType;
        break;
    }
    return true;
  }

  void NotAnObject() {
    message_ = {};
    message_.problem = HarProblem{HarProblem::Kind::NotAnObject, HarProblem::Member::None};
  }

  // A message is complete: only a binary one, or one that may be, goes on.
  bool Finish() {
    message_.index = static_cast<std::size_t>(messageIndex_);
    if (!message_.problem) {
      if (opcode_ == Member::Present && opcodeValue_ != 2) return true;
      message_.problem = FirstProblem();
      if (message_.problem) message_.data.reset();
    }
    if (!url_) {
      waiting_.push_back(message_);
      return true;
    }
    message_.url = *url_;
    visitor_.Message(message_);
    return true;
  }

  // The first member that is wrong, in the order the browser writes them.
  std::optional<HarProblem> FirstProblem() const {
    using Name = HarProblem::Member;
    for (const auto& [state, name] : {std::pair{type_, Name::Type}, std::pair{time_, Name::Time},
                                      std::pair{opcode_, Name::Opcode}, std::pair{data_, Name::Data}}) {
      switch (state) {
        case Member::Missing:
          return HarProblem{HarProblem::Kind::Missing, name};
        case Member::WrongType:
          return HarProblem{HarProblem::Kind::WrongType, name};
        case Member::OutOfRange:
          return HarProblem{HarProblem::Kind::OutOfRange, name};
        case Member::Present:
          break;
      }
    }
    return std::nullopt;
  }

  void Push(Role role, bool array) {
    // Inside a value of no interest, everything is of none.
    roles_.push_back(!roles_.empty() && roles_.back() == Role::Other ? Role::Other : role);
    inArray_.push_back(array);
  }

  HarMessageVisitor& visitor_;
  rapidjson::InsituStringStream& stream_;
  std::size_t start_;
  std::vector<Role> roles_;
  std::vector<bool> inArray_;
  Role key_ = Role::Other;
  bool sawLog_ = false;
  bool sawEntries_ = false;
  std::int64_t entryIndex_ = -1;
  std::int64_t messageIndex_ = -1;
  std::optional<std::string_view> url_;
  // An entry's messages that came before its URL.
  std::vector<HarMessage> waiting_;
  HarMessage message_{};
  Member type_ = Member::Missing;
  Member time_ = Member::Missing;
  Member opcode_ = Member::Missing;
  Member data_ = Member::Missing;
  double opcodeValue_ = 0;
  std::optional<HarFault> fault_;
};

}  // namespace

void AppendMessage(HarProblem problem, std::string& out) {
  out += "HAR message ";
  if (problem.kind == HarProblem::Kind::NotAnObject) {
    out += "is not an object";
    return;
  }
  using Name = HarProblem::Member;
  const Name name = problem.member;
  if (problem.kind == HarProblem::Kind::Missing) {
    out += "has no ";
  } else {
    out += name == Name::Opcode ? "has an " : "has a ";
  }
  constexpr std::array<std::string_view, 5> kNames = {"", "'type'", "'time'", "'opcode'", "'data'"};
  out += kNames[static_cast<std::size_t>(name)];
  if (problem.kind == HarProblem::Kind::WrongType) {
    out += name == Name::Type || name == Name::Data ? " that is not a string" : " that is not a number";
  } else if (problem.kind == HarProblem::Kind::OutOfRange) {
    out += name == Name::Type ? " that is neither send nor receive" : " out of range";
  }
}

std::optional<HarFault> ReadHar(std::span<char> text, HarMessageVisitor& visitor) {
  assert(std::string_view(text.data() + text.size(), kHarPadding).find_first_not_of('\0') ==
         std::string_view::npos);
  // A byte order mark is allowed, and left out of nothing but the parse.
  std::size_t start = 0;
  if (std::string_view(text.data(), text.size()).starts_with("\xEF\xBB\xBF")) start = 3;
  // In place, so that strings need no copies; iterative, so that any
  // nesting is parsed on the heap; numbers as their text, read only where
  // they are wanted, so that an integer beyond 64 bits is no fault.
  constexpr unsigned kFlags =
      rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
  rapidjson::InsituStringStream stream(text.data() + start);
  HarHandler handler(visitor, stream, start);
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, handler);
  if (std::optional<HarFault> fault = handler.TakeFault()) return fault;
  std::size_t offset = start + result.Offset();
  std::string error;
  if (result.IsError()) {
    error = rapidjson::GetParseError_En(result.Code());
    if (error.ends_with('.')) error.pop_back();
  } else if (offset = start + stream.Tell(); offset != text.size()) {
    // The parse stopped at a NUL byte before the end.
    error = "The document root must not be followed by other values";
  }
  if (error.empty()) return handler.Missing();
  HarFault fault{"not JSON: "};
  fault.what += error;
  fault.what += " at byte offset ";
  fault.what += std::to_string(offset);
  return fault;
}

}  // namespace wirepeek
