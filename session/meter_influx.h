#pragma once
// A working session's logged rows written into InfluxDB through an
// InfluxWriter (influx/): every `rowWritten` of the recorder becomes a line
// of measurement `zt_row` (RowToLine), made on the writer's thread; the frame
// path only copies the row. The meter's id is that of the MQTT topics (the
// model and the port or Bluetooth address), so the two agree. The window
// and zt-record each own one.
#include <QObject>
#include <QString>

#include "influx_config.h"
#include "influx_writer.h"
#include "recorder.h"

namespace zt {

class Session;

class MeterInflux : public QObject {
  Q_OBJECT

 public:
  explicit MeterInflux(Session* session, InfluxTimings timings = {}, QObject* parent = nullptr);
  ~MeterInflux() override;

  // Starts, changes or (config.enabled false) stops the writing.
  void configure(const InfluxConfig& config) { writer_.configure(config); }
  InfluxWriter& writer() { return writer_; }
  // Writes what waits for at most `flushMs` while the server answers.
  void shutdown(int flushMs) { writer_.shutdown(flushMs); }

 private:
  void row(const LogRow& row);

  Session* session_;
  InfluxWriter writer_;
  QString host_;
  // The meter's id, made again only when its model or port changes.
  std::uint8_t idModel_ = 0xff;
  QString idPort_;
  QString meterId_;
};

}  // namespace zt
