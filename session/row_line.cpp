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

RowLineValues RowLineValuesOf(const LogRow& row) {
  RowLineValues v;
  v.timeMs = row.time.isValid() ? row.time.toMSecsSinceEpoch() : 0;
  v.position = row.position;
  v.profileNumber = row.profileNumber;
  if (row.profileNumber > 0) v.profileName = row.texts[1];
  const MeterReading& r = row.reading;
  v.model = r.model;
  v.primary = {r.primary.kind, r.primary.value, QString(), r.primary.bound};
  v.secondary = {r.secondary.kind, r.secondary.value, QString(), r.secondary.bound};
  v.noTestFrequency = r.noTestFrequency;
  v.testFreqHz = r.testFreqHz;
  v.level = r.level;
  v.series = r.settings.CircuitSeries == 1;
  v.verdict = row.verdict;
  return v;
}

QByteArray RowToLine(const LogRow& row, const RowLineContext& context) {
  return RowToLine(RowLineValuesOf(row), context);
}

QByteArray RowToLine(const LogRow& row, const RowLineContext& context, std::int64_t timeMs) {
  RowLineValues v = RowLineValuesOf(row);
  v.timeMs = timeMs;
  return RowToLine(v, context);
}

QByteArray RowToLine(const RowLineValues& r, const RowLineContext& context) {
  const Verdict& v = r.verdict;
  LinePoint p(kInfluxMeasurement);
  p.tag(u"host", context.host)
      .tag(u"meter", context.meter)
      .tag(u"model", ModelText(r.model))
      .tag(u"primary_kind", QuantityKindWord(r.primary.kind))
      .tag(u"secondary_kind", QuantityKindWord(r.secondary.kind))
      .tag(u"bin", context.bin);
  if (r.profileNumber > 0) p.tag(u"profile", QString::number(r.profileNumber));

  p.field(u"position", r.position);
  if (r.primary.kind != Quantity::None) {
    p.field(u"primary", r.primary.value).field(u"primary_bound", BoundWord(r.primary.bound));
  }
  if (r.secondary.kind != Quantity::None) {
    p.field(u"secondary", r.secondary.value).field(u"secondary_bound", BoundWord(r.secondary.bound));
  }
  if (!r.noTestFrequency) p.field(u"frequency_hz", std::int64_t(r.testFreqHz));
  if (r.level.valid()) p.field(u"level_v", r.level.volts);
  p.field(u"circuit", r.series ? u"series" : u"parallel");
  p.field(u"verdict", VerdictWord(v)).field(u"sort_result", std::int64_t(v.SortResult));
  // The deviations where the JSON lines have numbers (see RowToJson): a
  // tolerance on and a reference the check could evaluate.
  const bool evaluated = v.SortResult != kSortInvalid;
  if (v.primaryOn && evaluated) {
    p.field(u"primary_deviation", v.PrimaryDeviation).field(u"primary_value_deviation", PrimaryValueDeviation(v));
  }
  if (v.secondaryOn && evaluated) p.field(u"secondary_deviation", v.SecondaryDeviation);
  if (r.profileNumber > 0) p.field(u"profile_name", r.profileName);
  p.time(r.timeMs);
  return p.line();
}

}  // namespace zt
