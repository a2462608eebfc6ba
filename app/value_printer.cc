#include "app/program.h"
#include "app/string_extensions.h"

namespace wirepeek {

// The printed form is recursive, one level per container, but the nesting
// lives in `open` rather than on the machine stack: a packet can nest about
// 98,000 levels deep, and each must print without a stack overflow.
void Program::writeValue(MessagePackReader& reader, std::int32_t depth) {
  std::vector<OpenContainer> open;
  do {
    std::int32_t count = 0;
    const Opened kind = writeOpening(reader, count);
    if (kind != Opened::Nothing) open.push_back({count, 0, kind == Opened::Map});
  } while (nextElement(reader, open, depth));
}

// Prints a whole scalar, an empty container, or the opening line of a
// non-empty one, whose kind and count it returns.
Program::Opened Program::writeOpening(MessagePackReader& reader, std::int32_t& count) {
  switch (reader.PeekType()) {
    case MessagePackType::Integer:
      console_.SetForegroundColor(ConsoleColor::DarkCyan);
      console_.WriteInt64(reader.ReadInt64());
      break;
    case MessagePackType::Nil:
      reader.Consume(1);
      write(ConsoleColor::DarkRed, "null");
      break;
    case MessagePackType::Boolean:
      console_.SetForegroundColor(ConsoleColor::DarkYellow);
      console_.WriteBoolean(reader.ReadBoolean());
      break;
    case MessagePackType::Float:
      console_.SetForegroundColor(ConsoleColor::DarkCyan);
      console_.WriteSingle(reader.ReadSingle());
      break;
    case MessagePackType::String: {
      Bytes value;
      if (!reader.TryReadStringSpan(value)) {
        reportUnexpected(reader, " while reading string");
        return Opened::Nothing;
      }
      write(ConsoleColor::DarkGray, "\"");
      console_.SetForegroundColor(ConsoleColor::Green);
      StringExtensions::Write(value, console_);
      write(ConsoleColor::DarkGray, "\"");
      break;
    }
    case MessagePackType::Binary: {
      const std::optional<ReadOnlySequence> bytes = reader.ReadBytes();
      if (!bytes) {
        reportUnexpected(reader, " while reading bin array");
        return Opened::Nothing;
      }
      console_.SetForegroundColor(ConsoleColor::DarkYellow);
      console_.WriteHex(bytes->Span());
      break;
    }
    case MessagePackType::Array:
      if (!reader.TryReadArrayHeader(count)) {
        reportUnexpected(reader, " while reading array");
        return Opened::Nothing;
      }
      return writeOpenBracket('[', ']', count, Opened::Array);
    case MessagePackType::Map:
      if (!reader.TryReadMapHeader(count)) {
        reportUnexpected(reader, " while reading map");
        return Opened::Nothing;
      }
      return writeOpenBracket('{', '}', count, Opened::Map);
    default:  // Unknown and Extension tokens stay where they are.
      write(ConsoleColor::DarkGray, "<unknown>");
      console_.WriteLine();
      break;
  }
  console_.SetForegroundColor(ConsoleColor::White);
  return Opened::Nothing;
}

Program::Opened Program::writeOpenBracket(char open, char close, std::int32_t count, Opened kind) {
  console_.SetForegroundColor(ConsoleColor::DarkGray);
  console_.Write(open);
  console_.SetForegroundColor(ConsoleColor::White);
  if (count > 0) {
    console_.WriteLine();
    return kind;
  }
  console_.SetForegroundColor(ConsoleColor::DarkGray);
  console_.Write(close);
  console_.SetForegroundColor(ConsoleColor::White);
  return Opened::Nothing;
}

// Moves on after a value: closes every container whose last element it was,
// then begins the next element. False when the outermost value is done.
bool Program::nextElement(MessagePackReader& reader, std::vector<OpenContainer>& open, std::int32_t depth) {
  while (!open.empty()) {
    OpenContainer& container = open.back();
    const std::int32_t level = depth + static_cast<std::int32_t>(open.size()) - 1;
    if (container.next == container.count) {
      console_.WriteLine();
      writeDepth(level);
      write(ConsoleColor::DarkGray, container.isMap ? "}" : "]");
      console_.SetForegroundColor(ConsoleColor::White);
      open.pop_back();
      continue;
    }
    if (container.next > 0) {
      write(ConsoleColor::DarkGray, ",");
      console_.SetForegroundColor(ConsoleColor::White);
      console_.WriteLine();
    }
    ++container.next;
    if (beginElement(reader, container.isMap, level)) return true;
    open.pop_back();  // a map ends, unclosed, at a key it cannot read
  }
  return false;
}

// Writes what precedes an element's value: indentation, and for a map the
// key. False when the key is nil, after reporting it.
bool Program::beginElement(MessagePackReader& reader, bool isMap, std::int32_t depth) {
  Bytes key;
  if (isMap && !reader.TryReadStringSpan(key)) {
    reportUnexpected(reader, " while reading key");
    return false;
  }
  writeDepth(depth + 1);
  if (isMap) {
    console_.SetForegroundColor(ConsoleColor::Yellow);
    StringExtensions::Write(key, console_);
    write(ConsoleColor::DarkGray, ": ");
    console_.SetForegroundColor(ConsoleColor::White);
  }
  return true;
}

void Program::writeDepth(std::int32_t count) { console_.WriteSpaces(count); }

}  // namespace wirepeek
