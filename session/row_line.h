#pragma once
// One logged row as a point of InfluxDB's line protocol, measurement
// `zt_row`:
//   tags    host, meter (the MQTT topic's id: model and port), model,
//           primary_kind, secondary_kind ("capacitance", ... as in the
//           JSON lines), profile (multi-part rows: the profile's number),
//           bin (when the row was graded into one)
//   fields  position (integer), primary, secondary (SI units: ohm, farad,
//           henry, degree, plain ratio), primary_bound, secondary_bound,
//           frequency_hz (integer), level_v, circuit, verdict, sort_result
//           (integer), primary_deviation, primary_value_deviation,
//           secondary_deviation (percent), profile_name
//   time    the row's own, in milliseconds since 1970 UTC
// A number the row has not (no test frequency, a deviation not computed) is
// left out rather than written as a stand-in. docs/dashboards.md lists the
// fields for a query.
#include <QByteArray>
#include <QString>

#include <cstdint>

#include "recorder.h"

namespace zt {

// The measurement every row goes into: "zt_row".
inline constexpr char16_t kInfluxMeasurement[] = u"zt_row";

// What a row does not carry itself.
struct RowLineContext {
  QString host;   // the machine the recorder runs on
  QString meter;  // MeterTopicId
  // The bin the row was graded into; empty when not graded.
  QString bin;
};

// What of a row its line needs: plain numbers and words, and one text (a
// multi-part row's profile name). Taken on the row's own thread, where it is
// a few copies of plain values; the line is made from it elsewhere.
struct RowLineValues {
  std::int64_t timeMs = 0;  // the row's time (turning a local time into UTC reads the time-zone state)
  int position = 0;
  int profileNumber = 0;
  QString profileName;
  std::uint8_t model = 0;
  QuantityValue primary, secondary;  // their unit texts are not taken
  bool noTestFrequency = false;
  std::int32_t testFreqHz = 0;
  TestLevel level;
  bool series = false;
  Verdict verdict;
};
RowLineValues RowLineValuesOf(const LogRow& row);

QByteArray RowToLine(const RowLineValues& row, const RowLineContext& context);
QByteArray RowToLine(const LogRow& row, const RowLineContext& context, std::int64_t timeMs);
QByteArray RowToLine(const LogRow& row, const RowLineContext& context);

}  // namespace zt
