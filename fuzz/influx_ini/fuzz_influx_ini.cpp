// Any bytes as influx.ini, as a server URL, and as a server's answer: the
// parsers stay inside the text, never switch writing on with unusable
// settings, whatever they return is written and read back unchanged, and an
// answer's reason is short and free of control characters.
#include <cstdint>
#include <cstdlib>

#include "influx_config.h"
#include "influx_writer.h"
#include "line_protocol.h"

namespace {

void RoundTrip(const zt::InfluxConfig& c) {
  const zt::InfluxIniLoad back = zt::ParseInfluxIni(zt::FormatInfluxIni(c));
  if (!(back.config == c) || !back.problems.isEmpty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  const zt::InfluxIniLoad ini = zt::ParseInfluxIni(bytes);
  if (ini.config.enabled && zt::CheckInfluxConfig(ini.config) != zt::InfluxConfigError::None) std::abort();
  RoundTrip(ini.config);

  const QString text = QString::fromUtf8(bytes);
  const zt::InfluxUrlParse url = zt::ParseInfluxUrl(text);
  if (url.ok()) {
    if (zt::CheckInfluxConfig(url.config) != zt::InfluxConfigError::None) std::abort();
    if (!url.config.password.isEmpty()) std::abort();
    RoundTrip(url.config);
  }

  const QString reason = zt::AnswerReason(bytes);
  if (reason.size() > 200) std::abort();
  for (QChar c : reason)
    if (c.category() == QChar::Other_Control) std::abort();

  // Whatever the text, a tag or a string field never holds a line feed.
  if (zt::EscapeTagValue(text).contains('\n') || zt::QuoteString(text).contains('\n')) std::abort();
  return 0;
}
