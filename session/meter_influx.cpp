#include "meter_influx.h"

#include <QSysInfo>

#include "row_line.h"
#include "session.h"
#include "topics.h"

namespace zt {

namespace {

QString ModelName(std::uint8_t model) {
  switch (model) {
    case kZT40: return QStringLiteral("ZT40");
    case kZT41: return QStringLiteral("ZT41");
    case kZT42: return QStringLiteral("ZT42");
    default: return QStringLiteral("ZT");
  }
}

}  // namespace

MeterInflux::MeterInflux(Session* session, InfluxTimings timings, QObject* parent)
    : QObject(parent), session_(session), writer_(timings), host_(QSysInfo::machineHostName()) {
  connect(&session->recorder(), &Recorder::rowWritten, this, &MeterInflux::row);
}

MeterInflux::~MeterInflux() = default;

void MeterInflux::row(const LogRow& row) {
  if (!writer_.enabled()) return;
  const MeterLink& link = session_->link();
  const QString port = link.transport() == LinkTransport::Ble ? link.bleMeterId() : link.portName();
  // A graded row's bin goes into context.bin (the tag `bin`).
  RowLineContext context{host_, MeterTopicId(ModelName(row.reading.model), port), QString()};
  const std::int64_t ms = row.time.isValid() ? row.time.toMSecsSinceEpoch() : 0;
  writer_.write([row, context, ms] { return RowToLine(row, context, ms); });
}

}  // namespace zt
