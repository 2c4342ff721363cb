#pragma once
// The SCPI program message as plain values: one line from a client split
// into its commands (headers in short or long form, any case; parameters;
// queries; several commands joined by ';'), the numbers with their suffixes,
// and the standard error codes. No Qt, no sockets, no state: a line in,
// values out, whatever the bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt::scpi {

// The standard codes this server queues (SCPI-99, IEEE 488.2).
enum ErrorCode : int {
  kNoError = 0,
  kCommandError = -100,
  kInvalidCharacter = -101,
  kSyntaxError = -102,
  kDataTypeError = -104,
  kParameterNotAllowed = -108,
  kMissingParameter = -109,
  kUndefinedHeader = -113,
  kInvalidSuffix = -131,
  kExecutionError = -200,
  kSettingsConflict = -221,
  kDataOutOfRange = -222,
  kIllegalParameterValue = -224,
  kDataStale = -230,
  kHardwareMissing = -241,
  kQueueOverflow = -350,
};

// The standard text of a code ("Undefined header"); "Unknown error" for a
// code not listed above.
const char* ErrorText(int code);

struct Parameter {
  enum class Kind {
    Numeric,    // a decimal number, perhaps with a suffix ("10 kHz", "1e4", "-0.5V")
    Character,  // a mnemonic ("ON", "AUTO", "SER")
    String,     // quoted with ' or ", quotes inside doubled
  };
  Kind kind = Kind::Numeric;
  std::string text;    // Character: upper case; String: the content without quotes
  double number = 0;   // Numeric: the number as written, before the suffix
  std::string suffix;  // Numeric: the suffix, upper case, blanks removed; empty: none
};

struct Command {
  bool common = false;            // "*IDN?"
  bool query = false;             // ends in '?'
  std::vector<std::string> path;  // mnemonics, upper case, as written (suffix digits kept)
  std::vector<Parameter> params;
};

// One line (without its terminator). The commands before the first fault;
// `error` is that fault's code (0 when the whole line was understood). A
// command after ';' that does not start with ':' or '*' is taken relative
// to the previous command's path without its last node, as SCPI says.
struct ParsedLine {
  std::vector<Command> commands;
  int error = kNoError;
};
ParsedLine ParseLine(std::string_view line);

// A mnemonic against its pattern, whose upper-case letters are the short
// form ("FREQuency" matches "FREQ" and "FREQUENCY" in any case, nothing in
// between). A numeric suffix "1" on the word is the default one and matches.
bool MatchMnemonic(std::string_view pattern, std::string_view word);

// A path against a header pattern of mnemonics separated by ':', optional
// nodes in brackets: "[SENSe:]FREQuency[:CW]" matches FREQ, SENS:FREQ,
// FREQ:CW and SENS:FREQ:CW. Common commands are patterns like "*IDN".
bool MatchHeader(std::string_view pattern, const Command& command);

// Units a numeric parameter may carry.
enum class Unit { None, Hertz, Volt, Ohm, Second };

// A numeric parameter in the base unit: "10 kHz", "10KHZ", "1e4 Hz" and
// "10000" are 10000 for Unit::Hertz. The multiplier letters are SCPI's
// (K, M for milli, U, N, P, MA for mega; MHZ and MOHM are mega). A suffix
// that is no unit of `unit` is kInvalidSuffix; a mnemonic or a string is
// kDataTypeError.
struct NumberResult {
  double value = 0;
  int error = kNoError;
};
NumberResult NumberOf(const Parameter& p, Unit unit);

// ON, OFF, 1, 0 (any number: not zero is on). Otherwise kDataTypeError or
// kIllegalParameterValue.
struct BoolResult {
  bool value = false;
  int error = kNoError;
};
BoolResult BooleanOf(const Parameter& p);

// A number as a response: NR3 with ten significant digits where needed
// ("10000", "0.5", "1009.989563", "1.23456789E-09"); a value that is not a
// finite number as SCPI's not-a-number, 9.91E+37.
std::string FormatNumber(double v);
inline constexpr double kNotANumber = 9.91e37;

}  // namespace zt::scpi
