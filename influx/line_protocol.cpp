#include "line_protocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace zt {

namespace {

// A line ends at a line feed, and the protocol has no escape for one (nor
// for any other control character): such a character becomes a blank.
QByteArray Utf8WithoutControls(QStringView text) {
  QByteArray utf8 = text.toUtf8();
  for (char& c : utf8)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return utf8;
}

QByteArray Escape(QStringView text, const char* special) {
  const QByteArray utf8 = Utf8WithoutControls(text);
  QByteArray out;
  out.reserve(utf8.size() + 4);
  for (char c : utf8) {
    if (std::strchr(special, c) && c != '\0') out += '\\';
    out += c;
  }
  return out;
}

}  // namespace

QByteArray EscapeMeasurement(QStringView name) { return Escape(name, ", "); }

QByteArray EscapeKey(QStringView key) { return Escape(key, ",= "); }

QByteArray EscapeTagValue(QStringView value) {
  // The server reads a backslash in a tag as "the next character is
  // literal" and keeps "\\" as two characters: a backslash before a comma,
  // a blank or the end of the value would swallow the separator that
  // follows. No escape writes one safely, so it is written as '/'.
  QString text = value.toString();
  text.replace(u'\\', u'/');
  return Escape(text, ",= ");
}

QByteArray QuoteString(QStringView value) {
  QByteArray out = Escape(value, "\"\\");
  out.prepend('"');
  out.append('"');
  return out;
}

QByteArray FloatText(double value) {
  if (!std::isfinite(value)) return {};
  char buf[32];
  const auto r = std::to_chars(buf, buf + sizeof buf, value);
  return QByteArray(buf, r.ptr - buf);
}

LinePoint::LinePoint(QStringView measurement) : measurement_(EscapeMeasurement(measurement)) {}

LinePoint& LinePoint::tag(QStringView key, QStringView value) {
  if (value.isEmpty() || key.isEmpty()) return *this;
  QByteArray k = EscapeKey(key);
  QByteArray v = EscapeTagValue(value);
  auto at =
      std::lower_bound(tags_.begin(), tags_.end(), k, [](const auto& t, const QByteArray& x) { return t.first < x; });
  if (at != tags_.end() && at->first == k)
    at->second = std::move(v);  // the same tag again: the last value holds
  else
    tags_.emplace(at, std::move(k), std::move(v));
  return *this;
}

LinePoint& LinePoint::field(QStringView key, double value) {
  const QByteArray text = FloatText(value);
  if (!text.isEmpty()) fields_.push_back(EscapeKey(key) + '=' + text);
  return *this;
}

LinePoint& LinePoint::field(QStringView key, std::int64_t value) {
  fields_.push_back(EscapeKey(key) + '=' + QByteArray::number(qint64(value)) + 'i');
  return *this;
}

LinePoint& LinePoint::boolField(QStringView key, bool value) {
  fields_.push_back(EscapeKey(key) + (value ? "=true" : "=false"));
  return *this;
}

LinePoint& LinePoint::field(QStringView key, QStringView value) {
  fields_.push_back(EscapeKey(key) + '=' + QuoteString(value));
  return *this;
}

LinePoint& LinePoint::time(std::int64_t stamp) {
  timed_ = true;
  time_ = stamp;
  return *this;
}

QByteArray LinePoint::line() const {
  if (fields_.empty()) return {};
  QByteArray out = measurement_;
  for (const auto& [k, v] : tags_) out += ',' + k + '=' + v;
  out += ' ';
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (i) out += ',';
    out += fields_[i];
  }
  if (timed_) out += ' ' + QByteArray::number(qint64(time_));
  return out;
}

}  // namespace zt
