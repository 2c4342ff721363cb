#include "headless_recorder.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

#include <csignal>

#include "export_writer.h"
#include "lang_man.h"
#include "menus.h"
#include "row_json.h"
#include "run_grading.h"
#include "run_profile.h"
#include "session.h"
#include "zt_version.h"

namespace zt {

namespace {

// How long the end of a run waits for rows still on their way to the broker.
constexpr int kPublishFlushMs = 3000;

QString Seconds(double s) { return QString::number(s, 'g', 6); }

}  // namespace

// ---------------------------------------------------------------- the recorder

HeadlessRecorder::HeadlessRecorder(RecordOptions options, RecordEnv env, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      env_(std::move(env)),
      console_(env_.err, options_.quiet, env_.progress, env_.columns) {
  if (!options_.port.isEmpty()) lookup_ = std::make_unique<SinglePortLookup>(options_.port);
  SessionDeps deps;
  deps.portLookup = lookup_.get();
  deps.ble = &ble_;
  deps.linkTimings = env_.linkTimings;
  // The window's settings file (last profile, automatic connection, language)
  // neither applies to a recorder run nor changes through it.
  deps.dataFolder = env_.sessionFolder;
  deps.langDir = env_.langDir;
  session_ = std::make_unique<Session>(deps);
  connect(session_.get(), &Session::notice, this, [this](NoticeLevel level, const QString& text) {
    if (level == NoticeLevel::Information)
      note(text);
    else
      warn(text);
  });
  connect(&wait_, &Countdown::expired, this, &HeadlessRecorder::waitExpired);
  connect(&duration_, &Countdown::expired, this, [this] {
    note(QStringLiteral("recorded for %1 s").arg(Seconds(options_.durationS)));
    finish(kExitDone);
  });
  console_.setStatus([this] { return status(); });
  tick_.setInterval(1000);
  connect(&tick_, &QTimer::timeout, this, [this] { console_.drawProgress(); });
}

HeadlessRecorder::~HeadlessRecorder() {
  console_.clearProgress();
  // The publishing goes before the session it listens to, the session
  // before the components it was given.
  influx_.reset();
  publishing_.reset();
  session_.reset();
}

int HeadlessRecorder::prepare() {
  Session& s = *session_;
  // The session's own settings file comes into being (empty, nothing to
  // apply) and the link's poll is armed; nothing reaches a device before the
  // event loop runs, and a refused run never starts it.
  s.start();

  const int lang = FindLanguage(s.lang(), options_.lang);
  if (lang < 0) {
    warn(QStringLiteral("no language '%1' (there are: %2)")
             .arg(options_.lang, s.lang().languageNames().join(QStringLiteral(", "))));
    return kExitUsage;
  }
  // The session's settings file names the default language, and opening a
  // profile file reads it again: it names English unless the design language
  // was asked for, so that the language asked for stays in use.
  s.settings().SaveLanguageIndex(lang == 0 ? 0 : 1);
  s.lang().switchTo(lang);

  QString error;
  if (!options_.profile.isEmpty() &&
      !OpenRunProfile(s.book(), s.lang().lexicons().D4, options_.profile, options_.index, &error)) {
    warn(error);
    return kExitUsage;
  }
  if (!options_.grade.isEmpty() && !OpenRunGrading(s, options_.grade, options_.index, &error)) {
    warn(error);
    return kExitUsage;
  }
  if (options_.start > 0) s.recorder().setStartPosition(options_.start);

  if (options_.mqtt) {
    BrokerConfig& broker = *options_.mqtt;
    if (!broker.caFile.isEmpty() && !QFileInfo(broker.caFile).isReadable()) {
      warn(QStringLiteral("cannot read the CA file %1").arg(QDir::toNativeSeparators(broker.caFile)));
      return kExitUsage;
    }
    if (!broker.user.isEmpty() && broker.password.isEmpty()) broker.password = qEnvironmentVariable("ZT_MQTT_PASSWORD");
    publishing_ = std::make_unique<MeterPublishing>(session_.get(), QStringLiteral("zt-record"));
    connect(publishing_.get(), &MeterPublishing::stateChanged, this, &HeadlessRecorder::brokerState);
  }
  if (options_.influx) influx_ = std::make_unique<InfluxRun>(session_.get(), *options_.influx, console_);

  SinkOptions so;
  so.format = options_.format;
  so.path = options_.out;
  so.csvSeparator = CsvSeparatorFor(QLocale::system().decimalPoint());
  so.messages = s.lang().lexicons().D4;
  if (!options_.capture.isEmpty()) {
    LinkCapture& capture = s.capture();
    if (!capture.start(options_.capture, QStringLiteral("zt-record %1").arg(QLatin1String(kVersion)), &error)) {
      warn(QStringLiteral("cannot write the capture %1: %2").arg(QDir::toNativeSeparators(options_.capture), error));
      return kExitOutput;
    }
    // A capture that cannot go on ends alone; the recording does not.
    connect(&capture, &LinkCapture::failed, this, [this](const QString& why) {
      warn(QStringLiteral("the capture %1 ended: %2; recording goes on")
               .arg(QDir::toNativeSeparators(options_.capture), why));
    });
  }
  if (options_.scpi) {
    scpi_ = std::make_unique<RecordScpi>(s, *options_.scpi, console_);
    if (!scpi_->start(&error)) {
      warn(error);
      return kExitOutput;
    }
  }
  if (options_.serveOnly) return kExitDone;  // no rows to write
  sink_ = MakeRowSink(so);
  GridRowTexts headings;
  for (int c = 0; c < kLogColumns; ++c) headings[c] = s.recorder().model()->header(c);
  if (!sink_->open(headings, &error)) {
    warn(error);
    return kExitOutput;
  }
  return kExitDone;
}

void HeadlessRecorder::start() {
  Session& s = *session_;
  MeterLink& link = s.link();
  // After the session's own connections: the meter's state has taken each
  // frame and the recorder each reading before these run.
  connect(&link, &MeterLink::linkCameUp, this, [this] { connected(Route::Dongle); });
  connect(&link, &MeterLink::settled, this, [this] {
    if (phase_ == Phase::Waking) phase_ = Phase::Configuring;
  });
  connect(&link, &MeterLink::frameReceived, this, &HeadlessRecorder::frameArrived);
  connect(&link, &MeterLink::stateChanged, this, &HeadlessRecorder::linkStateChanged);
  connect(&link, &MeterLink::linkEvent, this, [this](LinkEvent e) {
    if (e == LinkEvent::Connecting || e == LinkEvent::ConnectFailed || e == LinkEvent::NoConnection ||
        e == LinkEvent::Connected || e == LinkEvent::Ok)
      dongleAnswered_ = true;
  });
  connect(&s.meter(), &MeterState::rlcReading, this, &HeadlessRecorder::readingShown);
  // The session sends the settings as the window does, at the first reading
  // after a link has settled; here they are then confirmed (or asked again).
  s.setIntervalOnLink(options_.intervalItem);
  connect(&s, &Session::linkSettingsSent, this, [this](const MeterSettings& asked) { confirmation_.sent(asked); });
  connect(&s.recorder(), &Recorder::rowWritten, this, &HeadlessRecorder::rowWritten);

  if (publishing_) {
    note(QStringLiteral("publishing to %1").arg(options_.mqtt->redacted()));
    if (options_.mqtt->haDiscovery)
      note(QStringLiteral("announcing the meter to Home Assistant under %1/").arg(options_.mqtt->haPrefix));
    publishing_->configure(*options_.mqtt);
  }
  if (influx_) influx_->start();

  phase_ = Phase::Waiting;
  if (options_.waitS > 0) wait_.start(options_.waitS);
  if (env_.progress) tick_.start();
  note(options_.port.isEmpty() ? QStringLiteral("looking for the meter's USB bridge")
                               : QStringLiteral("looking for the meter on %1").arg(portText()));
  // Automatic connection keeps trying (and reconnects after a loss); the
  // press tries at once rather than at the poll's first tick.
  link.setAutoConnect(true);
  link.connectOrDisconnect();
}

QString HeadlessRecorder::portText() const {
  const QString port = session_->link().portName();
  return QDir::toNativeSeparators(port.isEmpty() ? options_.port : port);
}

QString HeadlessRecorder::outputText() const {
  return options_.toStdout() ? QStringLiteral("standard output") : QDir::toNativeSeparators(options_.out);
}

// ---------------------------------------------------------------- the link

void HeadlessRecorder::connected(Route route) {
  if (linked() || phase_ == Phase::Done) return;
  route_ = route;
  wait_.stop();
  const bool back = phase_ == Phase::Lost;
  phase_ = Phase::Waking;
  if (back)
    warn(QStringLiteral("link back on %1 after %2 s; going on at position %3")
             .arg(portText())
             .arg(lostClock_.elapsed() / 1000)
             .arg(session_->recorder().startPosition()));
  else
    note(QStringLiteral("connected to the meter on %1%2")
             .arg(portText(), route == Route::Bridge ? QStringLiteral(" (USB-UART bridge)") : QString()));
  confirmation_.restart();
  if (!session_->hasLinkSettings()) {
    startRecording();
  } else if (route == Route::Bridge) {
    // Settings go to the meter only over a link that is up, and a plain
    // bridge never brings one up: the meter keeps what it has.
    if (!bridgeWarned_)
      warn(
          QStringLiteral("the meter is on a plain USB-UART bridge, which carries no settings: "
                         "the requested settings are not sent, the meter keeps its own"));
    bridgeWarned_ = true;
    startRecording();
  }
  // Otherwise: the settings go out with the first reading after the wake-up.
}

void HeadlessRecorder::frameArrived() {
  if (phase_ == Phase::Done) return;
  MeterLink& link = session_->link();
  // Frames while no link is up, from a device that never answered the
  // dongle's texts: a plain USB-UART bridge. Measuring is switched on as the
  // operator does in the window, so that the frames are shown and logged.
  if (link.linkUp() || dongleAnswered_) return;
  if (session_->meter().mode() == WorkMode::EditingProfile) session_->meter().setMode(WorkMode::Measuring);
  connected(Route::Bridge);
}

void HeadlessRecorder::linkStateChanged() {
  const LinkState state = session_->link().state();
  if (state == LinkState::NoDevice) dongleAnswered_ = false;  // whatever comes next is asked afresh
  if (!linked()) return;
  const bool gone = route_ == Route::Bridge ? state == LinkState::NoDevice : state != LinkState::Up;
  if (gone) lost();
}

void HeadlessRecorder::lost() {
  session_->recorder().stop();
  phase_ = Phase::Lost;
  lostClock_.start();
  warn(options_.waitS > 0
           ? QStringLiteral("link to the meter lost after %1 row(s); waiting up to %2 s for it to come back")
                 .arg(rowsWritten())
                 .arg(Seconds(options_.waitS))
           : QStringLiteral("link to the meter lost after %1 row(s); waiting for it to come back").arg(rowsWritten()));
  if (options_.waitS > 0) wait_.start(options_.waitS);
}

void HeadlessRecorder::waitExpired() {
  if (phase_ == Phase::Done || linked()) return;
  if (phase_ == Phase::Waiting) {
    QString why;
    if (session_->link().portOpen())
      why = QStringLiteral(": the bridge on %1 is there, but no meter answered").arg(portText());
    else if (!options_.port.isEmpty())
      why = QStringLiteral(": %1 %2").arg(portText(), QFileInfo::exists(options_.port)
                                                          ? QStringLiteral("could not be opened")
                                                          : QStringLiteral("does not exist"));
    else
      why = QStringLiteral(": no meter bridge found");
    warn(QStringLiteral("no meter within %1 s%2").arg(Seconds(options_.waitS), why));
    finish(kExitNoDevice);
    return;
  }
  warn(QStringLiteral("the link did not come back within %1 s").arg(Seconds(options_.waitS)));
  finish(kExitLinkLost);
}

// ---------------------------------------------------------------- readings and rows

void HeadlessRecorder::readingShown(const MeterReading& reading) {
  if (phase_ == Phase::Recording) {
    if (reading.settings.Hold == 1 && !holdWarned_) {
      holdWarned_ = true;
      warn(QStringLiteral("the meter's hold is on: readings are not logged while it is"));
    }
    return;
  }
  if (phase_ != Phase::Configuring) return;
  switch (confirmation_.take(reading.settings)) {
    case SettingsConfirmation::Step::Wait: return;
    case SettingsConfirmation::Step::AskAgain: session_->sendLinkSettings(); return;
    case SettingsConfirmation::Step::GiveUp:
      warn(QStringLiteral("the meter did not take the requested settings; recording with its own"));
      break;
    case SettingsConfirmation::Step::Taken: break;
  }
  startRecording();
}

void HeadlessRecorder::startRecording() {
  if (phase_ == Phase::Done) return;
  const bool first = !recordingClock_.isValid();
  phase_ = Phase::Recording;
  // Serving alone, recording starts only when a client asks for it.
  if (!options_.serveOnly) session_->recorder().setRecording(true);
  if (first) {
    recordingClock_.start();
    if (options_.durationS > 0) duration_.start(options_.durationS);
    note(options_.serveOnly ? QStringLiteral("serving the meter, writing no rows")
                            : QStringLiteral("recording into %1").arg(outputText()));
  }
  console_.drawProgress();
}

void HeadlessRecorder::rowWritten(const LogRow& row) {
  if (phase_ == Phase::Done || !sink_) return;
  Recorder& recorder = session_->recorder();
  if (phase_ != Phase::Recording) {
    // A row the recorder wrote by itself while recording was off (the
    // meter's hold logs while the settings are still being confirmed): not
    // part of this recording, and its position is given back.
    recorder.setStartPosition(row.position);
    return;
  }
  QString error;
  if (!sink_->write(row, &error)) {
    if (sink_->readerGone()) {
      finish(kExitDone);
      return;
    }
    warn(error);
    finish(kExitOutput);
    return;
  }
  lastRow_ = row;
  const qint64 now = recordingClock_.elapsed();
  if (sink_->rows() == 1) firstRowMs_ = now;
  lastRowMs_ = now;
  console_.drawProgress();
  if (options_.count > 0 && sink_->rows() >= options_.count) {
    finish(kExitDone);
  } else if (recorder.logFull()) {
    // The recorder has said so (a notice) and stopped.
    finish(kExitDone);
  }
}

// ---------------------------------------------------------------- ending

void HeadlessRecorder::stop(int signalNumber) {
  if (phase_ == Phase::Done) return;
  note(QStringLiteral("stopped by %1")
           .arg(signalNumber == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT")));
  finish(kExitDone);
}

void HeadlessRecorder::finish(int code) {
  if (phase_ == Phase::Done) return;
  phase_ = Phase::Done;
  wait_.stop();
  duration_.stop();
  tick_.stop();
  session_->recorder().stop();
  QString error;
  const Recorder& recorder = session_->recorder();
  if (sink_ && recorder.grading()) sink_->setStatistics(recorder.gradingTable());
  if (sink_ && !sink_->finish(&error)) {
    warn(error);
    code = kExitOutput;
  }
  console_.clearProgress();
  if (sink_ && !sink_->readerGone())
    note(QStringLiteral("%1 row(s) written to %2").arg(sink_->rows()).arg(outputText()));
  if (recorder.grading())
    for (const QString& line : GradeCountLines(recorder.gradeCounts())) note(line);
  if (publishing_) {
    // Rows still waiting get a few seconds while the broker is there; then
    // the status says offline.
    publishing_->shutdown(kPublishFlushMs);
    const PublishCounters c = publishing_->publisher().counters();
    if (const std::uint64_t rows = c.queuedRows + c.droppedRows)
      warn(QStringLiteral("%1 row(s) were not published to the broker").arg(rows));
    if (const std::uint64_t readings = c.droppedReadings + (c.queued - c.queuedRows))
      note(QStringLiteral("%1 reading(s) were not published to the broker").arg(readings));
  }
  // The same few seconds for the rows still waiting for InfluxDB.
  if (influx_) influx_->finish(kPublishFlushMs);
  // The dongle is told to let go of the meter; the port is closed.
  session_->link().shutdown();
  // After the link's last words (the "AT" of the close).
  LinkCapture& capture = session_->capture();
  if (capture.active()) {
    capture.stop();
    note(QStringLiteral("%1 burst(s) and write(s) captured into %2")
             .arg(capture.recordsWritten())
             .arg(QDir::toNativeSeparators(options_.capture)));
  }
  QMetaObject::invokeMethod(
      this, [this, code] { emit finished(code); }, Qt::QueuedConnection);
}

// The broker's state, once per change between reached and not: a broker
// that stays away is named once, not at every attempt.
void HeadlessRecorder::brokerState(PublishState state, const QString& detail) {
  const QString broker = options_.mqtt->redacted();
  if (state == PublishState::Connected && broker_ != BrokerSeen::Reached) {
    broker_ = BrokerSeen::Reached;
    note(QStringLiteral("broker %1 reached").arg(broker));
  } else if (state == PublishState::Disconnected && broker_ != BrokerSeen::Away) {
    warn(QStringLiteral("broker %1 not reached (%2); rows wait and are sent when it is back")
             .arg(broker, detail.isEmpty() ? QStringLiteral("no reason given") : detail));
    broker_ = BrokerSeen::Away;
  }
}

// ---------------------------------------------------------------- standard error

double HeadlessRecorder::rowsPerSecond() const {
  // Over the rows written so far, so that the figure is the meter's pace
  // from the first row on, whatever time the connection took.
  const int n = rowsWritten();
  if (n < 2 || lastRowMs_ <= firstRowMs_) return -1;
  return (n - 1) * 1000.0 / double(lastRowMs_ - firstRowMs_);
}

QString HeadlessRecorder::status() const {
  switch (phase_) {
    case Phase::Prepared:
    case Phase::Done: return {};
    case Phase::Waiting: return QStringLiteral("waiting for the meter");
    case Phase::Lost: return QStringLiteral("link lost %1 s ago, waiting").arg(lostClock_.elapsed() / 1000);
    case Phase::Waking:
    case Phase::Configuring: return QStringLiteral("setting the meter up");
    case Phase::Recording: break;
  }
  return ProgressLine(rowsWritten(), recordingClock_.elapsed(), rowsPerSecond(), lastRow_ ? &*lastRow_ : nullptr,
                      env_.columns);
}

}  // namespace zt
