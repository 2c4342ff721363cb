#include "row_line.h"

#include "line_protocol.h"
#include "row_json.h"

namespace zt {

namespace {

QString ModelText(std::uint8_t model) {
  switch (model) {
    case kZT40: return QStringLiteral("ZT40");
    case kZT41: return QStringLiteral("ZT41");
    case kZT42: return QStringLiteral("ZT42");
    default: return QString();
  }
}

}  // namespace

QByteArray RowToLine(const LogRow& row, const RowLineContext& context) {
  return RowToLine(row, context, row.time.isValid() ? row.time.toMSecsSinceEpoch() : 0);
}

QByteArray RowToLine(const LogRow& row, const RowLineContext& context, std::int64_t timeMs) {
  const MeterReading& r = row.reading;
  const Verdict& v = row.verdict;
  LinePoint p(kInfluxMeasurement);
  p.tag(u"host", context.host)
      .tag(u"meter", context.meter)
      .tag(u"model", ModelText(r.model))
      .tag(u"primary_kind", QuantityKindWord(r.primary.kind))
      .tag(u"secondary_kind", QuantityKindWord(r.secondary.kind))
      .tag(u"bin", context.bin);
  if (row.profileNumber > 0) p.tag(u"profile", QString::number(row.profileNumber));

  p.field(u"position", row.position);
  if (r.primary.kind != Quantity::None) {
    p.field(u"primary", r.primary.value).field(u"primary_bound", BoundWord(r.primary.bound));
  }
  if (r.secondary.kind != Quantity::None) {
    p.field(u"secondary", r.secondary.value).field(u"secondary_bound", BoundWord(r.secondary.bound));
  }
  if (!r.noTestFrequency) p.field(u"frequency_hz", std::int64_t(r.testFreqHz));
  if (r.level.valid()) p.field(u"level_v", r.level.volts);
  p.field(u"circuit", r.settings.CircuitSeries == 1 ? u"series" : u"parallel");
  p.field(u"verdict", VerdictWord(v)).field(u"sort_result", std::int64_t(v.SortResult));
  // The deviations where the JSON lines have numbers (see RowToJson): a
  // tolerance on and a reference the check could evaluate.
  const bool evaluated = v.SortResult != kSortInvalid;
  if (v.primaryOn && evaluated) {
    p.field(u"primary_deviation", v.PrimaryDeviation).field(u"primary_value_deviation", PrimaryValueDeviation(v));
  }
  if (v.secondaryOn && evaluated) p.field(u"secondary_deviation", v.SecondaryDeviation);
  if (row.profileNumber > 0) p.field(u"profile_name", row.texts[1]);
  p.time(timeMs);
  return p.line();
}

}  // namespace zt
