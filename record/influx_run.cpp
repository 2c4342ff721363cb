#include "influx_run.h"

#include "meter_influx.h"
#include "run_console.h"

namespace zt {

InfluxRun::InfluxRun(Session* session, InfluxConfig config, RunConsole& console, QObject* parent)
    : QObject(parent), config_(std::move(config)), console_(console), influx_(std::make_unique<MeterInflux>(session)) {
  if (config_.password.isEmpty())
    config_.password = qEnvironmentVariable(config_.user.isEmpty() ? "ZT_INFLUX_TOKEN" : "ZT_INFLUX_PASSWORD");
  InfluxWriter& w = influx_->writer();
  connect(&w, &InfluxWriter::stateChanged, this,
          [this](InfluxState s, InfluxFault, const QString& detail) { stateChanged(s, detail); });
  connect(&w, &InfluxWriter::linesRejected, this, [this](std::uint64_t n, const QString& why) {
    console_.warn(QStringLiteral("InfluxDB %1 refused %2 row(s) (%3); they are not written")
                      .arg(config_.redacted())
                      .arg(n)
                      .arg(why.isEmpty() ? QStringLiteral("no reason given") : why));
  });
}

InfluxRun::~InfluxRun() = default;

void InfluxRun::start() {
  console_.note(QStringLiteral("writing rows into InfluxDB %1").arg(config_.redacted()));
  influx_->configure(config_);
}

void InfluxRun::stateChanged(InfluxState state, const QString& detail) {
  if (state == said_ || state == InfluxState::Waiting || state == InfluxState::Off) return;
  said_ = state;
  const QString server = config_.redacted();
  const QString why = detail.isEmpty() ? QStringLiteral("no reason given") : detail;
  switch (state) {
    case InfluxState::Writing: console_.note(QStringLiteral("InfluxDB %1 takes the rows").arg(server)); break;
    case InfluxState::Unreachable:
      console_.warn(
          QStringLiteral("InfluxDB %1 not reached (%2); rows wait and are written when it is back").arg(server, why));
      break;
    case InfluxState::Refused:
      console_.warn(QStringLiteral("InfluxDB %1 refuses the rows (%2): check the database, the user and the password; "
                                   "rows wait")
                        .arg(server, why));
      break;
    case InfluxState::Waiting:
    case InfluxState::Off: break;
  }
}

void InfluxRun::finish(int flushMs) {
  influx_->shutdown(flushMs);
  const InfluxCounters c = influx_->writer().counters();
  console_.note(QStringLiteral("%1 row(s) written into InfluxDB").arg(c.written));
  if (c.queued + c.dropped + c.rejected > 0)
    console_.warn(QStringLiteral("%1 row(s) were not written into InfluxDB (%2 still waiting at the end, %3 dropped "
                                 "from the full queue, %4 refused by the server)")
                      .arg(c.queued + c.dropped + c.rejected)
                      .arg(c.queued)
                      .arg(c.dropped)
                      .arg(c.rejected));
}

}  // namespace zt
