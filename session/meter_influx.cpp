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
  if (row.reading.model != idModel_ || port != idPort_) {
    idModel_ = row.reading.model;
    idPort_ = port;
    meterId_ = MeterTopicId(ModelName(idModel_), idPort_);
  }
  // A graded row's bin goes into context.bin (the tag `bin`).
  writer_.write([values = RowLineValuesOf(row), context = RowLineContext{host_, meterId_, QString()}] {
    return RowToLine(values, context);
  });
}

}  // namespace zt
