#pragma once
// zt-record --influx: the session's rows written into InfluxDB through a
// MeterInflux, and what standard error hears of it: the server's state once
// per change (a server that stays away is named once, not at every
// attempt), rows the server refused, and at the end how many rows were
// written and how many were not, and why. The secret comes from the
// environment: ZT_INFLUX_PASSWORD for the user the URL names, else
// ZT_INFLUX_TOKEN.
#include <QObject>

#include <memory>

#include "influx_config.h"
#include "influx_writer.h"

namespace zt {

class MeterInflux;
class RunConsole;
class Session;

class InfluxRun : public QObject {
 public:
  InfluxRun(Session* session, InfluxConfig config, RunConsole& console, QObject* parent = nullptr);
  ~InfluxRun() override;

  void start();
  // Writes what waits for at most `flushMs` while the server answers, then
  // says what was written and what was not.
  void finish(int flushMs);

 private:
  void stateChanged(InfluxState state, const QString& detail);

  InfluxConfig config_;
  RunConsole& console_;
  std::unique_ptr<MeterInflux> influx_;
  InfluxState said_ = InfluxState::Off;
};

}  // namespace zt
