// Arbitrary bytes from a client as one line through the SCPI parser, and
// every parameter it finds through the number and boolean readers.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "error_queue.h"
#include "scpi_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zt::scpi;
  const std::string_view line(reinterpret_cast<const char*>(data), size);
  const ParsedLine parsed = ParseLine(line);
  if (parsed.error > 0 || parsed.error < -999) std::abort();
  ErrorQueue errors(4);
  for (const Command& c : parsed.commands) {
    if (c.path.empty()) std::abort();  // every command has a header
    for (const std::string& node : c.path)
      if (node.empty()) std::abort();
    (void)MatchHeader("[SENSe:]FREQuency[:CW]", c);
    (void)MatchHeader("*IDN", c);
    for (const Parameter& p : c.params) {
      for (const Unit u : {Unit::None, Unit::Hertz, Unit::Volt, Unit::Ohm, Unit::Second}) {
        const NumberResult n = NumberOf(p, u);
        if (n.error == kNoError && !std::isfinite(n.value)) std::abort();
        if (n.error) errors.push(n.error);
      }
      const BoolResult b = BooleanOf(p);
      if (b.error) errors.push(b.error);
      const std::string text = FormatNumber(p.number);
      if (text.empty() || text.size() > 20) std::abort();
    }
  }
  if (errors.size() > 4) std::abort();
  while (errors.size()) (void)errors.popFormatted();
  return 0;
}
