/*
 * Turns the argument list into Options, or into a UsageError with the message to print. Parser
 * goes through the options from left to right, finds each in kKnownOptions and records it through
 * Apply. At the first operand, or after "--", one of the Resolve methods checks which options go
 * together and chooses the packet source. Those checks wait until then so that the order of the
 * options does not matter to them. Help and version end the parse early, before any such check.
 */
#include "cli/options.h"

#include <array>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/shown_name.h"
#include "cli/selection_lists.h"

namespace wirepeek {

namespace {

// Topic has to stay ahead of Kind and Type, because ApplySelection uses the distance from Topic as
// a bit number.
enum class Id {
  Help,
  Version,
  Input,
  Lines,
  Hex,
  Raw,
  Color,
  Always,
  Never,
  ExitStatus,
  Utf8,
  Lf,
  Json,
  Topic,
  Kind,
  Type,
  Errors,
  Stats,
  Csv,
  MergeStats,
  Field,
  Har,
  Url,
  Pcap,
  WsPort,
  Encode,
};

// Required takes the following argument when no value is attached. Optional takes a long option's
// value after "=" alone, so in "--stats tsv" the word tsv is an operand.
enum class Value { None, Required, Optional };

// An option with two spellings has two entries with the same id, and an entry without a long name
// leaves it empty.
struct OptionName {
  Id id;
  char shortName;  // '\0' when there is none
  std::string_view longName;
  Value value;
  // What an optional value stands for when none is given; none when empty.
  std::string_view bare = {};
};

// The order shows: FindLong settles on the first entry when an abbreviation fits several spellings
// of one option, and the possibilities in an ambiguity message are listed in this order.
constexpr std::array kKnownOptions = {
    OptionName{Id::Help, 'h', "help", Value::None},
    OptionName{Id::Version, 'V', "version", Value::None},
    OptionName{Id::Input, 'i', "input", Value::Required},
    OptionName{Id::Lines, 'l', "lines", Value::None},
    OptionName{Id::Hex, 'x', "hex", Value::None},
    OptionName{Id::Raw, '\0', "raw", Value::None},
    // As in ls and grep, a bare --color means always.
    OptionName{Id::Color, '\0', "color", Value::Optional, "always"},
    OptionName{Id::Color, '\0', "colour", Value::Optional, "always"},
    OptionName{Id::Always, 'C', "", Value::None},
    OptionName{Id::Never, 'M', "", Value::None},
    OptionName{Id::ExitStatus, 'e', "exit-status", Value::None},
    OptionName{Id::Utf8, '\0', "utf8", Value::None},
    OptionName{Id::Lf, '\0', "lf", Value::None},
    OptionName{Id::Json, '\0', "json", Value::None},
    OptionName{Id::Url, '\0', "url", Value::None},
    OptionName{Id::Har, '\0', "har", Value::Required},
    OptionName{Id::Pcap, '\0', "pcap", Value::Required},
    OptionName{Id::WsPort, '\0', "ws-port", Value::Required},
    OptionName{Id::Encode, '\0', "encode", Value::None},
    // Selection.
    OptionName{Id::Topic, '\0', "topic", Value::Required},
    OptionName{Id::Kind, '\0', "kind", Value::Required},
    OptionName{Id::Type, '\0', "type", Value::Required},
    OptionName{Id::Errors, '\0', "errors", Value::None},
    // Statistics, CSV and logs in pieces; a bare --stats is the table.
    OptionName{Id::Stats, '\0', "stats", Value::Optional},
    OptionName{Id::Csv, '\0', "csv", Value::None},
    OptionName{Id::MergeStats, '\0', "merge-stats", Value::Optional},
    OptionName{Id::Field, '\0', "field", Value::Required},
};

// A long name in full, or an unambiguous start of one, as getopt_long
// takes it: an exact name wins, and starts that name one option under two
// spellings (color, colour) are one.
struct LongMatch {
  // Null both when nothing matches and when the name is ambiguous; the candidates tell the two
  // apart.
  const OptionName* known = nullptr;
  std::vector<const OptionName*> candidates;  // more than one when ambiguous
};

LongMatch FindLong(std::string_view name) {
  LongMatch match;
  // "--=x" arrives here as an empty name. It would equal the empty long name of -C, which has no
  // long form.
  if (name.empty()) return match;
  for (const OptionName& known : kKnownOptions) {
    if (known.longName == name) return {&known, {}};
  }
  bool ambiguous = false;
  for (const OptionName& known : kKnownOptions) {
    if (!known.longName.starts_with(name)) continue;
    match.candidates.push_back(&known);
    const OptionName& first = *match.candidates.front();
    // "--col" fits color and colour, which agree in id and value, so it is accepted. "--he" fits
    // help and hex and is ambiguous.
    ambiguous = ambiguous || first.id != known.id || first.value != known.value;
  }
  if (!ambiguous) {
    match.known = match.candidates.empty() ? nullptr : match.candidates.front();
    // Long takes a non-empty list to mean an ambiguous name, so a settled match must leave none
    // behind.
    match.candidates.clear();
  }
  return match;
}

const OptionName* FindShort(char name) {
  for (const OptionName& known : kKnownOptions) {
    // The first test keeps a NUL character from matching the entries that have no short name.
    if (known.shortName != '\0' && known.shortName == name) return &known;
  }
  return nullptr;
}

// "wirepeek: " and the pieces; each odd piece is quoted.
UsageError Error(std::initializer_list<std::string_view> pieces) {
  std::string message = "wirepeek: ";
  // Quoting goes by position alone: "option ", "--ws-port", " needs ", "--pcap" becomes wirepeek:
  // option '--ws-port' needs '--pcap'. Two plain pieces in a row must be joined into one, or the
  // second would be quoted.
  bool quoted = false;
  for (const std::string_view piece : pieces) {
    if (quoted) message += '\'';
    // An argument may hold anything: shown so that it cannot drive the terminal.
    message += quoted ? Printable(piece) : std::string(piece);
    if (quoted) message += '\'';
    quoted = !quoted;
  }
  return {message};
}

// Serves one Run. The values of --input, --har and --pcap are kept beside the Options, since the
// source they lead to depends on the other options given.
class Parser {
 public:
  explicit Parser(std::span<const std::string_view> args) : args_(args) {}

  std::variant<Options, UsageError> Run() {
    std::size_t next = 0;
    while (next < args_.size()) {
      const std::string_view arg = args_[next];
      if (arg == "--") {
        ++next;
        break;
      }
      // "-" and every argument that does not start with "-" are operands.
      if (arg.size() < 2 || arg[0] != '-') break;
      // Moved past the option before it is handled, so that Long and Short find a separate value
      // at `next` and can step over it too.
      ++next;
      std::optional<UsageError> error = arg[1] == '-' ? Long(arg, next) : Short(arg, next);
      if (error) return *std::move(error);
      if (options_.help || options_.version) {
        // Starts afresh, so nothing set by earlier options comes along. An error in an earlier
        // argument has already been returned; later arguments are not looked at.
        Options only;
        only.help = options_.help;
        only.version = options_.version;
        return only;
      }
    }
    // Decided before a single operand is picked, because here all the remaining arguments are file
    // names.
    if (options_.mergeStats) return ResolveMerge(args_.subspan(next));
    const std::optional<std::string_view> operand =
        next < args_.size() ? std::optional(args_[next]) : std::nullopt;
    return Resolve(operand);
  }

 private:
  // "--name", "--name=VALUE" or "--name VALUE"; `next` is the argument after it.
  std::optional<UsageError> Long(std::string_view arg, std::size_t& next) {
    const std::size_t equals = arg.find('=');
    // Without "=" the length is npos, which takes the rest. In "--color=never" the sign is at 7,
    // so the name is the 5 characters after the dashes.
    const std::string_view name = arg.substr(2, equals == std::string_view::npos ? equals : equals - 2);
    const LongMatch match = FindLong(name);
    if (!match.candidates.empty()) {
      UsageError error = Error({"option ", arg, " is ambiguous; possibilities:"});
      for (const OptionName* candidate : match.candidates)
        error.message += " '--" + std::string(candidate->longName) + "'";
      return error;
    }
    const OptionName* known = match.known;
    if (known == nullptr) return Error({"unrecognized option ", arg});
    // Messages name the option in full, however it was abbreviated.
    const std::string spelled = "--" + std::string(known->longName);
    if (known->value == Value::None) {
      if (equals != std::string_view::npos) return Error({"option ", spelled, " doesn't allow an argument"});
      return Apply(*known, {}, spelled);
    }
    // An empty value counts as given: "--input=" passes an empty name and does not take the next
    // argument.
    if (equals != std::string_view::npos) return Apply(*known, arg.substr(equals + 1), spelled);
    if (known->value == Value::Optional) return Apply(*known, known->bare, spelled);
    if (next == args_.size()) return Error({"option ", spelled, " requires an argument"});
    // Taken as it is, even when it starts with a dash.
    return Apply(*known, args_[next++], spelled);
  }

  // A bundle of short options; one that takes a value takes the rest of the
  // bundle, or else the next argument.
  std::optional<UsageError> Short(std::string_view arg, std::size_t& next) {
    // Starts after the dash. "-lxi FILE" sets lines and hex and then takes FILE for -i, while
    // "-ilx" takes "lx" as the name.
    for (std::size_t k = 1; k < arg.size(); ++k) {
      const OptionName* known = FindShort(arg[k]);
      if (known == nullptr) return Error({"invalid option -- ", arg.substr(k, 1)});
      if (known->value == Value::None) {
        if (std::optional<UsageError> error = Apply(*known, {}, arg.substr(k, 1))) return error;
        // Stops within the bundle, so "-hz" shows the help and the unknown z is never judged.
        if (options_.help || options_.version) return std::nullopt;
        continue;
      }
      // No option with an optional value has a short name in the table; one that had would be
      // treated as requiring its value here.
      if (k + 1 < arg.size()) return Apply(*known, arg.substr(k + 1), arg.substr(k, 1));
      if (next == args_.size()) return Error({"option requires an argument -- ", arg.substr(k, 1)});
      return Apply(*known, args_[next++], arg.substr(k, 1));
    }
    return std::nullopt;
  }

  // Records one option and judges its value alone; conflicts between options are left to the
  // Resolve methods. `value` is empty for an option that takes none, and `spelled` is the name for
  // messages. Where an option sets a single value, a later occurrence replaces it, except for the
  // lists in ApplySelection.
  std::optional<UsageError> Apply(const OptionName& known, std::string_view value, std::string_view spelled) {
    switch (known.id) {
      case Id::Help:
        options_.help = true;
        break;
      case Id::Version:
        options_.version = true;
        break;
      case Id::Input:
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
        // --color, -C and -M write the same field, so the last of them wins.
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
      case Id::Topic:
      case Id::Kind:
      case Id::Type:
      case Id::Errors:
        return ApplySelection(known.id, value, spelled);
      case Id::Stats:
      case Id::MergeStats:
        // Or-ed so that a --stats after --merge-stats can choose the form without turning the
        // merge off.
        options_.mergeStats |= known.id == Id::MergeStats;
        // A null pointer marks the bare option, whose `bare` is a default view. "--stats=" gives
        // an empty view that points into the argument, so it goes on to be refused as an invalid
        // value.
        if (value.data() == nullptr) {
          options_.stats = StatsMode::Table;
        } else if (value == "tsv") {
          options_.stats = StatsMode::Tsv;
        } else {
          return Error({"invalid argument ", value, " for ", spelled});
        }
        break;
      case Id::Csv:
        options_.csv = true;
        break;
      case Id::Field: {
        std::size_t field = 0;
        const auto [stop, error] = std::from_chars(value.data(), value.data() + value.size(), field);
        // from_chars stops at the first character that is no digit, so the position check refuses
        // "3x". A number too large sets the error, and fields count from 1.
        if (error != std::errc() || stop != value.data() + value.size() || field == 0)
          return Error({"invalid argument ", value, " for ", spelled});
        options_.field = field;
        // Implies --lines, so the conflicts of that option hold here too: --field with --raw is
        // reported as --raw and --lines.
        options_.lines = true;
        break;
      }
      case Id::Har:
        har_ = value;
        break;
      case Id::Url:
        options_.url = true;
        break;
      case Id::Pcap:
        options_.capture = true;
        pcap_ = value;
        break;
      case Id::WsPort: {
        unsigned port = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), port);
        // 70000 still fits `port` and is refused by the upper bound, so the narrowing below loses
        // nothing.
        if (error != std::errc() || end != value.data() + value.size() || port == 0 || port > 65535) {
          return Error({"invalid argument ", value, " for ", spelled});
        }
        // Repeating the option adds a port; it does not replace the one before.
        options_.webSocketPorts.push_back(static_cast<std::uint16_t>(port));
        break;
      }
      case Id::Encode:
        options_.encode = true;
        break;
    }
    return std::nullopt;
  }

  // A list option may come once: neither its last value nor the union of
  // two lists would be the obvious reading.
  std::optional<UsageError> ApplySelection(Id id, std::string_view value, std::string_view spelled) {
    Selection& selection = options_.selection;
    // Carries no list, so unlike the others it may be repeated.
    if (id == Id::Errors) {
      selection.errorsOnly = true;
      return std::nullopt;
    }
    // Topic gives bit 0, Kind bit 1 and Type bit 2, so after --topic and --kind `listsGiven_` is
    // binary 011 and a second --kind is refused.
    const auto bit = static_cast<unsigned>(id) - static_cast<unsigned>(Id::Topic);
    if ((listsGiven_ >> bit & 1U) != 0) return Error({"option ", spelled, " may be given only once"});
    listsGiven_ |= 1U << bit;
    const bool parsed = id == Id::Topic  ? AddTopicList(value, selection)
                        : id == Id::Kind ? AddKindList(value, selection)
                                         : AddTypeList(value, selection);
    if (!parsed) return Error({"invalid argument ", value, " for ", spelled});
    return std::nullopt;
  }

  // --merge-stats reads statistics, not packets: every operand is a file.
  std::variant<Options, UsageError> ResolveMerge(std::span<const std::string_view> files) {
    // The first conflict in this order is the one reported; null means there is none.
    const char* other = input_                         ? "--input"
                        : options_.lines               ? "--lines"
                        : options_.raw                 ? "--raw"
                        : options_.hex                 ? "--hex"
                        : options_.csv                 ? "--csv"
                        : options_.selection.Narrows() ? "a selection"
                                                       : nullptr;
    if (other != nullptr) return Error({"options ", "--merge-stats", " and ", other, " cannot be combined"});
    if (options_.stats == StatsMode::Tsv && options_.json)
      return Error({"options ", "--stats=tsv", " and ", "--json", " cannot be combined"});
    // The list holds views of the arguments, which must outlive it. It may be empty: MergeStats
    // then reads standard input.
    options_.mergeFiles.assign(files.begin(), files.end());
    return options_;
  }

  // The order of the checks counts. Conflicts among output forms come first, as they apply to
  // --har and --pcap too; those two then go to their own methods, and what follows concerns packet
  // text, frames and JSON Lines.
  std::variant<Options, UsageError> Resolve(std::optional<std::string_view> operand) {
    if (options_.stats == StatsMode::Tsv && options_.json)
      return Error({"options ", "--stats=tsv", " and ", "--json", " cannot be combined"});
    if (options_.csv && (options_.json || options_.stats != StatsMode::None))
      return Error(
          {"options ", "--csv", " and ", options_.json ? "--json" : "--stats", " cannot be combined"});
    // Leaves before the checks below, so a clash of --har with --raw or --lines is reported under
    // its own name.
    if (har_) return ResolveHar(operand);
    if (options_.raw && options_.lines)
      return Error({"options ", "--raw", " and ", "--lines", " cannot be combined"});
    if (options_.raw && options_.hex)
      return Error({"options ", "--raw", " and ", "--hex", " cannot be combined"});
    if (options_.url && (options_.hex || options_.raw || options_.encode)) {
      return Error({"options ", "--url", " and ",
                    options_.hex   ? "--hex"
                    : options_.raw ? "--raw"
                                   : "--encode",
                    " cannot be combined"});
    }
    if (options_.encode && options_.json)
      return Error({"options ", "--encode", " and ", "--json", " cannot be combined"});
    using Kind = PacketSource::Kind;
    // Has to come before the next check, which can then treat any port as given without --pcap.
    if (options_.capture) return ResolveCapture(operand);
    if (!options_.webSocketPorts.empty()) return Error({"option ", "--ws-port", " needs ", "--pcap"});
    // Both would name the input, so one of them is too many.
    if (input_ && operand) return Error({"extra operand ", *operand});
    // JSON Lines come from a stream too.
    if (operand && *operand != "-" && options_.encode)
      return Error(
          {"option ", "--encode", " reads standard input or ", "-i FILE", ", not the argument ", *operand});
    // A log or a frame's bytes come from a stream, never from the argument.
    if (operand && *operand != "-" && (options_.lines || options_.raw)) {
      return Error({"option ", options_.lines ? "--lines" : "--raw", " reads standard input or ", "-i FILE",
                    ", not the argument ", *operand});
    }
    // Either one may be "-", which means standard input. Otherwise the name from -i is a file, and
    // an operand is the packet text itself.
    const std::optional<std::string_view> name = input_ ? input_ : operand;
    if (name && *name != "-") {
      options_.source = {input_ ? Kind::File : Kind::Argument, *name};
    } else if (name || options_.lines || options_.raw || options_.encode) {
      options_.source = {Kind::StandardInput, {}};
    }
    return options_;
  }

  // --har names its own input, which holds no packet text.
  std::variant<Options, UsageError> ResolveHar(std::optional<std::string_view> operand) {
    // Tested in this order, and the first option that is set is the one named in the message.
    for (const auto& [set, name] :
         {std::pair{options_.lines, "--lines"}, std::pair{options_.raw, "--raw"},
          std::pair{options_.hex, "--hex"}, std::pair{input_.has_value(), "--input"},
          std::pair{options_.encode, "--encode"}, std::pair{options_.capture, "--pcap"}}) {
      if (set) return Error({"options ", "--har", " and ", name, " cannot be combined"});
    }
    // Repeated here because Resolve returns before its own check. The loop has already refused
    // --pcap, so any port is misplaced.
    if (!options_.webSocketPorts.empty()) return Error({"option ", "--ws-port", " needs ", "--pcap"});
    if (operand) return Error({"extra operand ", *operand});
    options_.har = true;
    if (*har_ == "-") {
      options_.source = {PacketSource::Kind::StandardInput, {}};
    } else {
      options_.source = {PacketSource::Kind::File, *har_};
    }
    return options_;
  }

  // --pcap reads its file and nothing else.
  std::variant<Options, UsageError> ResolveCapture(std::optional<std::string_view> operand) {
    // --har is not in this list: Resolve has already sent it to ResolveHar, which refuses the
    // pair.
    for (const auto& [set, name] :
         {std::pair{options_.lines, "--lines"}, std::pair{options_.hex, "--hex"},
          std::pair{options_.raw, "--raw"}, std::pair{input_.has_value(), "--input"},
          std::pair{options_.encode, "--encode"}, std::pair{options_.url, "--url"}}) {
      if (set) return Error({"options ", "--pcap", " and ", name, " cannot be combined"});
    }
    if (operand) return Error({"extra operand ", *operand});
    using Kind = PacketSource::Kind;
    options_.source =
        *pcap_ == "-" ? PacketSource{Kind::StandardInput, {}} : PacketSource{Kind::File, *pcap_};
    return options_;
  }

  // A view: the caller's arguments must stay alive while the parser runs.
  std::span<const std::string_view> args_;
  Options options_;
  // For these three, empty optional means not given, which differs from an empty value: "--input="
  // still counts as an input and conflicts with an operand.
  std::optional<std::string_view> input_;
  std::optional<std::string_view> har_;
  std::optional<std::string_view> pcap_;
  unsigned listsGiven_ = 0;  // a bit for each of --topic, --kind, --type
};

}  // namespace

// The argument list must not hold the program name, since its first element is read as an option
// or operand.
std::variant<Options, UsageError> ParseOptions(std::span<const std::string_view> args) {
  return Parser(args).Run();
}

}  // namespace wirepeek
