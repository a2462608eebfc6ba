/*
 * Turns the argument list into Options, or into a UsageError holding the message for the first
 * problem met. Parser reads options from the left; Long and Short look each one up in kSpecs and
 * hand it to Apply, which records it in options_ or input_. The first operand ends the walk, so
 * options have to come before it. Resolve then checks the combinations, which can be judged only
 * once all options are known, and picks the packet source.
 */
#include "app/options.h"

#include <array>
#include <initializer_list>
#include <optional>

namespace wirepeek {

namespace {

// Names an effect, not a spelling, so several table rows may share one, as "color" and "colour"
// do.
enum class Id { Help, Version, Input, Lines, Hex, Raw, Color, Always, Never, ExitStatus, Utf8, Lf, Json };

struct Spec {
  Id id;
  char shortName;  // '\0' when there is none
  std::string_view longName;
  bool takesValue;
};

// A new option needs a row here, an Id and a case in Apply. A row with an empty long name can be
// reached only by its letter.
constexpr std::array kSpecs = {
    Spec{Id::Help, 'h', "help", false},
    Spec{Id::Version, 'V', "version", false},
    Spec{Id::Input, 'i', "input", true},
    Spec{Id::Lines, 'l', "lines", false},
    Spec{Id::Hex, 'x', "hex", false},
    Spec{Id::Raw, '\0', "raw", false},
    Spec{Id::Color, '\0', "color", true},
    Spec{Id::Color, '\0', "colour", true},
    Spec{Id::Always, 'C', "", false},
    Spec{Id::Never, 'M', "", false},
    Spec{Id::ExitStatus, 'e', "exit-status", false},
    Spec{Id::Utf8, '\0', "utf8", false},
    Spec{Id::Lf, '\0', "lf", false},
    Spec{Id::Json, '\0', "json", false},
};

// Matches whole names only, so "--col" is not taken for "--color". The empty check keeps "--=x",
// whose name is empty, from matching a row without a long name.
const Spec* FindLong(std::string_view name) {
  for (const Spec& spec : kSpecs) {
    if (!spec.longName.empty() && spec.longName == name) return &spec;
  }
  return nullptr;
}

const Spec* FindShort(char name) {
  for (const Spec& spec : kSpecs) {
    if (spec.shortName != '\0' && spec.shortName == name) return &spec;
  }
  return nullptr;
}

// "wirepeek: " and the pieces; each odd piece is quoted.
UsageError Error(std::initializer_list<std::string_view> pieces) {
  std::string message = "wirepeek: ";
  // Pieces alternate from plain to quoted: "option ", "--hex", " doesn't allow an argument" gives
  // "wirepeek: option '--hex' doesn't allow an argument".
  bool quoted = false;
  for (const std::string_view piece : pieces) {
    if (quoted) message += '\'';
    message += piece;
    if (quoted) message += '\'';
    quoted = !quoted;
  }
  return {message};
}

// Collects the state of a single parse; it only views the arguments, so they must outlive it.
class Parser {
 public:
  explicit Parser(std::span<const std::string_view> args) : args_(args) {}

  std::variant<Options, UsageError> Run() {
    std::size_t next = 0;
    while (next < args_.size()) {
      const std::string_view arg = args_[next];
      if (arg == "--") {
        // Whatever follows "--" is the operand, even if it starts with "-".
        ++next;
        break;
      }
      // "-" and every argument that does not start with "-" are operands.
      if (arg.size() < 2 || arg[0] != '-') break;
      // Advanced before the call, so that Long and Short find a separate value at `next` and can
      // step over it.
      ++next;
      std::optional<UsageError> error = arg[1] == '-' ? Long(arg, next) : Short(arg, next);
      if (error) return *std::move(error);
      // Help or version ends the parse at once. A fresh Options drops the settings made before it,
      // and later arguments go unchecked, but an error in an earlier argument has already been
      // returned.
      if (options_.help || options_.version) {
        Options only;
        only.help = options_.help;
        only.version = options_.version;
        return only;
      }
    }
    const std::optional<std::string_view> operand =
        next < args_.size() ? std::optional(args_[next]) : std::nullopt;
    return Resolve(operand);
  }

 private:
  // "--name", "--name=VALUE" or "--name VALUE"; `next` is the argument after it.
  std::optional<UsageError> Long(std::string_view arg, std::size_t& next) {
    const std::size_t equals = arg.find('=');
    // In "--color=never" the "=" is at 7, so the name is the 5 characters from 2. Without "=",
    // npos takes the rest.
    const std::string_view name = arg.substr(2, equals == std::string_view::npos ? equals : equals - 2);
    const Spec* spec = FindLong(name);
    if (spec == nullptr) return Error({"unrecognized option ", arg});
    // The option as typed but without its value, for the messages.
    const std::string_view spelled = arg.substr(0, 2 + name.size());
    if (!spec->takesValue) {
      if (equals != std::string_view::npos) return Error({"option ", spelled, " doesn't allow an argument"});
      return Apply(*spec, {}, spelled);
    }
    // "--input=" passes an empty value, which still counts as given.
    if (equals != std::string_view::npos) return Apply(*spec, arg.substr(equals + 1), spelled);
    if (next == args_.size()) return Error({"option ", spelled, " requires an argument"});
    // The next argument is the value whatever it looks like: "--input --hex" reads "--hex" as the
    // name.
    return Apply(*spec, args_[next++], spelled);
  }

  // A bundle of short options; one that takes a value takes the rest of the
  // bundle, or else the next argument.
  std::optional<UsageError> Short(std::string_view arg, std::size_t& next) {
    // "-xifile" sets hex and then gives "file" to -i; "-xi file" does the same through the next
    // argument.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const Spec* spec = FindShort(arg[k]);
      if (spec == nullptr) return Error({"invalid option -- ", arg.substr(k, 1)});
      if (!spec->takesValue) {
        if (std::optional<UsageError> error = Apply(*spec, {}, arg.substr(k, 1))) return error;
        // Leaves the rest of the bundle unread, so "-hZ" shows help rather than an error about Z;
        // Run makes the result.
        if (options_.help || options_.version) return std::nullopt;
        continue;
      }
      if (k + 1 < arg.size()) return Apply(*spec, arg.substr(k + 1), arg.substr(k, 1));
      if (next == args_.size()) return Error({"option requires an argument -- ", arg.substr(k, 1)});
      return Apply(*spec, args_[next++], arg.substr(k, 1));
    }
    return std::nullopt;
  }

  std::optional<UsageError> Apply(const Spec& spec, std::string_view value, std::string_view spelled) {
    switch (spec.id) {
      case Id::Help:
        options_.help = true;
        break;
      case Id::Version:
        options_.version = true;
        break;
      case Id::Input:
        // The last -i wins.
        input_ = value;
        break;
      case Id::Lines:
        options_.lines = true;
        break;
      case Id::Hex:
        options_.hex = true;
        break;
      case Id::Raw:
        options_.raw = true;
        break;
      case Id::Color:
        if (value == "auto") {
          options_.color = ColorMode::Auto;
        } else if (value == "always") {
          options_.color = ColorMode::Always;
        } else if (value == "never") {
          options_.color = ColorMode::Never;
        } else {
          return Error({"invalid argument ", value, " for ", spelled});
        }
        break;
      case Id::Always:
        // Shares one field with --color and -M, so the last of them on the command line decides.
        options_.color = ColorMode::Always;
        break;
      case Id::Never:
        options_.color = ColorMode::Never;
        break;
      case Id::ExitStatus:
        options_.exitStatus = true;
        break;
      case Id::Utf8:
        options_.utf8 = true;
        break;
      case Id::Lf:
        options_.lf = true;
        break;
      case Id::Json:
        options_.json = true;
        break;
    }
    return std::nullopt;
  }

  std::variant<Options, UsageError> Resolve(std::optional<std::string_view> operand) {
    // Checked before --hex, so with all three options the message names --lines.
    if (options_.raw && options_.lines)
      return Error({"options ", "--raw", " and ", "--lines", " cannot be combined"});
    if (options_.raw && options_.hex)
      return Error({"options ", "--raw", " and ", "--hex", " cannot be combined"});
    using Kind = PacketSource::Kind;
    // With -i even an operand of "-" is one too many. Past this point at most one of the two is
    // set.
    if (input_ && operand) return Error({"extra operand ", *operand});
    // A log or a frame's bytes come from a stream, never from the argument.
    if (operand && *operand != "-" && (options_.lines || options_.raw)) {
      return Error({"option ", options_.lines ? "--lines" : "--raw", " reads standard input or ", "-i FILE",
                    ", not the argument ", *operand});
    }
    const std::optional<std::string_view> name = input_ ? input_ : operand;
    // "-" means standard input, both as the operand and as the value of -i.
    if (name && *name != "-") {
      options_.source = {input_ ? Kind::File : Kind::Argument, *name};
    } else if (name || options_.lines || options_.raw) {
      // With no name, -l or --raw, the source keeps the default that Options gives it.
      options_.source = {Kind::StandardInput, {}};
    }
    return options_;
  }

  std::span<const std::string_view> args_;
  Options options_;
  // Empty until -i is seen, which Resolve relies on to tell a file from an argument.
  std::optional<std::string_view> input_;
};

}  // namespace

std::variant<Options, UsageError> ParseOptions(std::span<const std::string_view> args) {
  return Parser(args).Run();
}

}  // namespace wirepeek
