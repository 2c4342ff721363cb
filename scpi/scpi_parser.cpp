#include "scpi_parser.h"

#include <charconv>
#include <cmath>

namespace zt::scpi {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t'; }
bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsWordChar(char c) { return IsAlpha(c) || IsDigit(c) || c == '_'; }
char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }
// Printable ASCII (and the tab): anything else is not text.
bool IsText(char c) {
  const auto u = static_cast<unsigned char>(c);
  return c == '\t' || (u >= 0x20 && u < 0x7f);
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Upper(a[i]) != Upper(b[i])) return false;
  return true;
}

class Lexer {
 public:
  explicit Lexer(std::string_view s) : s_(s) {}

  bool atEnd() const { return i_ >= s_.size(); }
  char peek() const { return atEnd() ? '\0' : s_[i_]; }
  char peekAt(std::size_t k) const { return i_ + k < s_.size() ? s_[i_ + k] : '\0'; }
  void skip(std::size_t n = 1) { i_ += n; }
  void skipSpace() {
    while (!atEnd() && IsSpace(s_[i_])) ++i_;
  }
  // The fault at the current byte: not text at all, or text out of place.
  int faultHere() const { return !atEnd() && !IsText(s_[i_]) ? kInvalidCharacter : kSyntaxError; }

  // letter { letter | digit | '_' }, upper-cased; empty when none.
  std::string word() {
    std::string w;
    if (atEnd() || !IsAlpha(s_[i_])) return w;
    while (!atEnd() && IsWordChar(s_[i_])) w += Upper(s_[i_++]);
    return w;
  }

  std::string_view rest() const { return s_.substr(i_); }
  std::size_t pos() const { return i_; }

 private:
  std::string_view s_;
  std::size_t i_ = 0;
};

// A decimal number at the lexer: [+-] digits [. digits] [E [+-] digits].
int ReadNumber(Lexer& lx, Parameter& p) {
  const std::string_view start = lx.rest();
  std::size_t n = 0;
  if (n < start.size() && (start[n] == '+' || start[n] == '-')) ++n;
  std::size_t digits = 0;
  while (n < start.size() && IsDigit(start[n])) ++n, ++digits;
  if (n < start.size() && start[n] == '.') {
    ++n;
    while (n < start.size() && IsDigit(start[n])) ++n, ++digits;
  }
  if (digits == 0) return kSyntaxError;
  // An exponent only when a digit follows: "1EX" is one with the suffix EX.
  if (n < start.size() && (start[n] == 'E' || start[n] == 'e')) {
    std::size_t k = n + 1;
    if (k < start.size() && (start[k] == '+' || start[k] == '-')) ++k;
    if (k < start.size() && IsDigit(start[k])) {
      while (k < start.size() && IsDigit(start[k])) ++k;
      n = k;
    }
  }
  // from_chars takes no leading '+' and never looks at the locale.
  std::string_view text = start.substr(0, n);
  if (text.front() == '+') text.remove_prefix(1);
  double v = 0;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec == std::errc::result_out_of_range) return kDataOutOfRange;
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return kSyntaxError;
  lx.skip(n);
  p.kind = Parameter::Kind::Numeric;
  p.number = v;
  // A suffix may follow after blanks: letters, then letters, digits or '/'.
  Lexer look = lx;
  look.skipSpace();
  if (IsAlpha(look.peek())) {
    lx = look;
    while (!lx.atEnd() && (IsWordChar(lx.peek()) || lx.peek() == '/')) {
      p.suffix += Upper(lx.peek());
      lx.skip();
    }
  }
  return kNoError;
}

int ReadString(Lexer& lx, Parameter& p) {
  const char quote = lx.peek();
  lx.skip();
  p.kind = Parameter::Kind::String;
  for (;;) {
    if (lx.atEnd()) return kSyntaxError;  // unterminated
    const char c = lx.peek();
    if (!IsText(c)) return kInvalidCharacter;
    lx.skip();
    if (c == quote) {
      if (lx.peek() != quote) return kNoError;
      lx.skip();  // a doubled quote stands for one
    }
    p.text += c;
  }
}

int ReadParameter(Lexer& lx, Parameter& p) {
  const char c = lx.peek();
  if (c == '"' || c == '\'') return ReadString(lx, p);
  if (IsDigit(c) || c == '+' || c == '-' || c == '.') return ReadNumber(lx, p);
  if (IsAlpha(c)) {
    p.kind = Parameter::Kind::Character;
    p.text = lx.word();
    return kNoError;
  }
  return lx.faultHere();
}

// The end of a command: blanks, then ';' or the end of the line.
bool AtCommandEnd(Lexer& lx) {
  lx.skipSpace();
  return lx.atEnd() || lx.peek() == ';';
}

// One command at the lexer (blanks before it skipped). `absolute` tells a
// header that began with ':'.
int ReadCommand(Lexer& lx, Command& cmd, bool& absolute) {
  absolute = false;
  if (lx.peek() == '*') {
    lx.skip();
    cmd.common = true;
    std::string w = lx.word();
    if (w.empty()) return lx.faultHere();
    cmd.path.push_back(std::move(w));
  } else {
    if (lx.peek() == ':') {
      absolute = true;
      lx.skip();
    }
    for (;;) {
      std::string w = lx.word();
      if (w.empty()) return lx.atEnd() ? kSyntaxError : lx.faultHere();
      cmd.path.push_back(std::move(w));
      if (lx.peek() != ':') break;
      lx.skip();
    }
  }
  if (lx.peek() == '?') {
    cmd.query = true;
    lx.skip();
  }
  if (lx.atEnd() || lx.peek() == ';') return kNoError;
  if (!IsSpace(lx.peek())) return lx.faultHere();  // "FREQ,1", "FREQ?X"
  if (AtCommandEnd(lx)) return kNoError;
  for (;;) {
    Parameter p;
    if (const int e = ReadParameter(lx, p)) return e;
    cmd.params.push_back(std::move(p));
    lx.skipSpace();
    if (lx.atEnd() || lx.peek() == ';') return kNoError;
    if (lx.peek() != ',') return lx.faultHere();
    lx.skip();
    lx.skipSpace();
  }
}

struct PatternNode {
  std::string_view name;
  bool optional = false;
};

// "[SENSe:]FREQuency[:CW]" as nodes; brackets may hold a leading or a
// trailing ':'.
std::vector<PatternNode> NodesOf(std::string_view pattern) {
  std::vector<PatternNode> nodes;
  bool optional = false;
  std::size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '[') {
      optional = true;
      ++i;
    } else if (c == ']') {
      optional = false;
      ++i;
    } else if (c == ':') {
      ++i;
    } else {
      std::size_t j = i;
      while (j < pattern.size() && pattern[j] != ':' && pattern[j] != '[' && pattern[j] != ']') ++j;
      nodes.push_back({pattern.substr(i, j - i), optional});
      i = j;
    }
  }
  return nodes;
}

bool MatchNodes(const std::vector<PatternNode>& nodes, std::size_t i, const std::vector<std::string>& path,
                std::size_t j) {
  if (i == nodes.size()) return j == path.size();
  if (nodes[i].optional && MatchNodes(nodes, i + 1, path, j)) return true;
  return j < path.size() && MatchMnemonic(nodes[i].name, path[j]) && MatchNodes(nodes, i + 1, path, j + 1);
}

struct Multiplier {
  std::string_view prefix;
  double factor;
};
constexpr Multiplier kMultipliers[] = {
    {"", 1},     {"EX", 1e18}, {"PE", 1e15}, {"T", 1e12},  {"G", 1e9},   {"MA", 1e6},  {"K", 1e3},
    {"M", 1e-3}, {"U", 1e-6},  {"N", 1e-9},  {"P", 1e-12}, {"F", 1e-15}, {"A", 1e-18},
};

}  // namespace

const char* ErrorText(int code) {
  switch (code) {
    case kNoError: return "No error";
    case kCommandError: return "Command error";
    case kInvalidCharacter: return "Invalid character";
    case kSyntaxError: return "Syntax error";
    case kDataTypeError: return "Data type error";
    case kParameterNotAllowed: return "Parameter not allowed";
    case kMissingParameter: return "Missing parameter";
    case kUndefinedHeader: return "Undefined header";
    case kInvalidSuffix: return "Invalid suffix";
    case kExecutionError: return "Execution error";
    case kSettingsConflict: return "Settings conflict";
    case kDataOutOfRange: return "Data out of range";
    case kIllegalParameterValue: return "Illegal parameter value";
    case kDataStale: return "Data stale";
    case kHardwareMissing: return "Hardware missing";
    case kQueueOverflow: return "Queue overflow";
    default: return "Unknown error";
  }
}

ParsedLine ParseLine(std::string_view line) {
  ParsedLine out;
  Lexer lx(line);
  std::vector<std::string> previous;  // the path of the last command that was not common
  for (;;) {
    lx.skipSpace();
    if (lx.atEnd()) return out;  // an empty line, or nothing after a last ';'
    Command cmd;
    bool absolute = false;
    if (const int e = ReadCommand(lx, cmd, absolute)) {
      out.error = e;
      return out;
    }
    if (!cmd.common) {
      if (!absolute && !previous.empty()) {
        std::vector<std::string> full(previous.begin(), previous.end() - 1);
        full.insert(full.end(), cmd.path.begin(), cmd.path.end());
        cmd.path = std::move(full);
      }
      previous = cmd.path;
    }
    out.commands.push_back(std::move(cmd));
    if (lx.atEnd()) return out;
    lx.skip();  // ';'
  }
}

bool MatchMnemonic(std::string_view pattern, std::string_view word) {
  // A trailing number is the node's suffix; only the default one is known.
  std::size_t end = word.size();
  while (end > 0 && IsDigit(word[end - 1])) --end;
  const std::string_view suffix = word.substr(end);
  if (!suffix.empty() && suffix != "1") return false;
  word = word.substr(0, end);
  std::size_t shortLen = 0;
  while (shortLen < pattern.size() && !(pattern[shortLen] >= 'a' && pattern[shortLen] <= 'z')) ++shortLen;
  return EqualsNoCase(word, pattern) || EqualsNoCase(word, pattern.substr(0, shortLen));
}

bool MatchHeader(std::string_view pattern, const Command& command) {
  if (!pattern.empty() && pattern.front() == '*')
    return command.common && command.path.size() == 1 && EqualsNoCase(command.path.front(), pattern.substr(1));
  if (command.common) return false;
  return MatchNodes(NodesOf(pattern), 0, command.path, 0);
}

NumberResult NumberOf(const Parameter& p, Unit unit) {
  if (p.kind != Parameter::Kind::Numeric) return {0, kDataTypeError};
  if (p.suffix.empty()) return {p.number, kNoError};
  std::string_view name;
  switch (unit) {
    case Unit::None: return {0, kInvalidSuffix};
    case Unit::Hertz: name = "HZ"; break;
    case Unit::Volt: name = "V"; break;
    case Unit::Ohm: name = "OHM"; break;
    case Unit::Second: name = "S"; break;
  }
  const std::string_view s = p.suffix;
  // The two units whose M means mega.
  if ((unit == Unit::Hertz && s == "MHZ") || (unit == Unit::Ohm && s == "MOHM")) return {p.number * 1e6, kNoError};
  if (s.size() < name.size() || s.substr(s.size() - name.size()) != name) return {0, kInvalidSuffix};
  const std::string_view prefix = s.substr(0, s.size() - name.size());
  for (const Multiplier& m : kMultipliers)
    if (m.prefix == prefix) {
      const double v = p.number * m.factor;
      if (!std::isfinite(v)) return {0, kDataOutOfRange};
      return {v, kNoError};
    }
  return {0, kInvalidSuffix};
}

BoolResult BooleanOf(const Parameter& p) {
  switch (p.kind) {
    case Parameter::Kind::Character:
      if (p.text == "ON") return {true, kNoError};
      if (p.text == "OFF") return {false, kNoError};
      return {false, kIllegalParameterValue};
    case Parameter::Kind::Numeric:
      if (!p.suffix.empty()) return {false, kInvalidSuffix};
      return {std::fabs(p.number) >= 0.5, kNoError};  // rounded to a whole number
    case Parameter::Kind::String: break;
  }
  return {false, kDataTypeError};
}

std::string FormatNumber(double v) {
  if (!std::isfinite(v) || std::fabs(v) >= kNotANumber) return "9.91E+37";
  char buf[40];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 10);
  std::string s(buf, r.ptr);
  for (char& c : s)
    if (c == 'e') c = 'E';
  return s;
}

}  // namespace zt::scpi
