#pragma once
// One point in InfluxDB's line protocol, the text its HTTP write API takes:
//   measurement,tag=value,... field=value,... timestamp
// Tags are kept sorted by key (the order the server stores them in, which
// spares it the sorting); a tag with an empty value is left out, since the
// protocol has no empty tag. Fields keep the order they were added in; a
// float that is not finite is left out, since the protocol has no NaN or
// infinity. Every name and text is escaped as the protocol requires, so no
// text of ours (a profile's title, a host name) can split a line or add a
// field.
#include <QByteArray>
#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <utility>
#include <vector>

namespace zt {

// The escaping of each element of a line.
QByteArray EscapeMeasurement(QStringView name);  // ',' and ' '
QByteArray EscapeKey(QStringView key);           // tag keys, tag values, field keys: ',' '=' ' '
QByteArray EscapeTagValue(QStringView value);    // as a key, and see below
QByteArray QuoteString(QStringView value);       // a string field: "...", with '"' and '\' escaped
// A float as the shortest text that reads back as the same double ("0.1",
// "1e-07"), never with a type suffix; empty for NaN and infinities.
QByteArray FloatText(double value);

class LinePoint {
 public:
  explicit LinePoint(QStringView measurement);

  LinePoint& tag(QStringView key, QStringView value);
  LinePoint& field(QStringView key, double value);        // float
  LinePoint& field(QStringView key, std::int64_t value);  // integer: "12i"
  LinePoint& field(QStringView key, int value) { return field(key, std::int64_t(value)); }
  // true / false; a template so that no pointer (a u"text" literal) is
  // ever taken for a bool.
  template <std::same_as<bool> B>
  LinePoint& field(QStringView key, B value) {
    return boolField(key, value);
  }
  LinePoint& field(QStringView key, QStringView value);           // string
  LinePoint& field(QStringView key, const char* value) = delete;  // say which: a string or a number
  LinePoint& time(std::int64_t stamp);                            // in the precision the write names

  bool hasFields() const { return !fields_.empty(); }
  // The line without its ending "\n"; empty when the point has no field
  // (the protocol refuses such a line).
  QByteArray line() const;

 private:
  LinePoint& boolField(QStringView key, bool value);

  QByteArray measurement_;
  std::vector<std::pair<QByteArray, QByteArray>> tags_;  // escaped key and value, sorted by key
  std::vector<QByteArray> fields_;                       // "key=value", escaped
  bool timed_ = false;
  std::int64_t time_ = 0;
};

}  // namespace zt
