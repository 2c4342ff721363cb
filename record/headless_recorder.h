#pragma once
// zt-record's logic: a Session (the window's controllers, wired the same
// way) driven by the command line instead of the window's buttons, with its
// rows going to a file or standard output.
//
// The course of a run: prepare() settles everything that needs no device
// (language, profile, output file) and refuses the run before any port is
// opened; start() switches automatic connection on and presses "connect".
// Once a link is up (or, on a plain USB-UART bridge, frames arrive) and the
// meter has been woken, the requested settings are sent and recording starts
// with the first reading that reports them. A lost link stops recording until
// the link is back; positions go on where they were.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <optional>

#include "countdown.h"
#include "influx_run.h"
#include "meter_link.h"
#include "meter_publishing.h"
#include "meter_settings.h"
#include "record_options.h"
#include "record_scpi.h"
#include "recorder.h"
#include "row_sink.h"
#include "run_console.h"
#include "serial_only.h"
#include "settings_confirmation.h"

namespace zt {

class Session;

// What the process around the recorder provides.
struct RecordEnv {
  QString langDir;        // the language files' folder; empty: only the design language
  QString sessionFolder;  // the session's own settings file lives here (not the window's)
  std::FILE* err = stderr;
  bool progress = false;  // one progress line on `err` (a terminal, not --quiet)
  int columns = 80;       // the terminal's width
  LinkTimings linkTimings{};
};

class HeadlessRecorder : public QObject {
  Q_OBJECT

 public:
  HeadlessRecorder(RecordOptions options, RecordEnv env, QObject* parent = nullptr);
  ~HeadlessRecorder() override;

  // The language, the profile and the output, before any device: kExitDone
  // when the run can start, else the exit status (the reason written).
  int prepare();
  // Connects and records; finished() follows once, queued.
  void start();

  Session& session() { return *session_; }
  int rowsWritten() const { return sink_ ? sink_->rows() : 0; }

 public slots:
  // SIGINT or SIGTERM: recording ends cleanly, the file is completed.
  void stop(int signalNumber);

 signals:
  void finished(int exitCode);

 private:
  // The course of the run. Waiting: no meter yet; Waking: a link is up, the
  // meter not woken yet; Configuring: the settings went out and are being
  // confirmed; Lost: the link went away after it had been up.
  enum class Phase { Prepared, Waiting, Waking, Configuring, Recording, Lost, Done };
  // How the meter of the link in use talks: through a dongle's link, or
  // straight over a plain USB-UART bridge (no link to bring up).
  enum class Route { Dongle, Bridge };
  // The broker as last said on standard error.
  enum class BrokerSeen { NotYet, Reached, Away };

  bool linked() const { return phase_ == Phase::Waking || phase_ == Phase::Configuring || phase_ == Phase::Recording; }
  void connected(Route route);
  void lost();
  void frameArrived();
  void linkStateChanged();
  void readingShown(const MeterReading& reading);
  void rowWritten(const LogRow& row);
  void startRecording();
  void waitExpired();
  void brokerState(PublishState state, const QString& detail);
  void finish(int code);

  QString portText() const;
  QString outputText() const;
  QString status() const;  // the progress line
  double rowsPerSecond() const;
  void note(const QString& text) { console_.note(text); }
  void warn(const QString& text) { console_.warn(text); }

  RecordOptions options_;
  RecordEnv env_;
  RunConsole console_;
  std::unique_ptr<PortLookup> lookup_;
  NoBle ble_;
  std::unique_ptr<Session> session_;
  std::unique_ptr<RowSink> sink_;
  std::unique_ptr<MeterPublishing> publishing_;  // --mqtt
  std::unique_ptr<RecordScpi> scpi_;             // --scpi
  std::unique_ptr<InfluxRun> influx_;            // --influx
  BrokerSeen broker_ = BrokerSeen::NotYet;

  Phase phase_ = Phase::Prepared;
  Route route_ = Route::Dongle;
  bool dongleAnswered_ = false;  // the device on the port has answered "AT" texts: a dongle
  SettingsConfirmation confirmation_;
  bool bridgeWarned_ = false;
  bool holdWarned_ = false;

  Countdown wait_;
  Countdown duration_;
  QTimer tick_;
  QElapsedTimer recordingClock_;
  QElapsedTimer lostClock_;
  std::optional<LogRow> lastRow_;
  qint64 firstRowMs_ = 0;
  qint64 lastRowMs_ = 0;
};

}  // namespace zt
