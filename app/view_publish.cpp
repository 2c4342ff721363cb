#include "view_publish.h"

#include "meter_influx.h"
#include "meter_publishing.h"
#include "publish_dialog.h"

namespace zt {

namespace {

QString BrokerName(const QString& host, int port) { return QStringLiteral("%1:%2").arg(host).arg(port); }
QString BrokerName(const BrokerConfig& c) { return BrokerName(c.host, c.port); }

}  // namespace

PublishView::PublishView(const ViewContext& v, MeterPublishing* publishing, MeterInflux* influx)
    : QObject(v.window), v_(v), publishing_(publishing), influx_(influx) {
  if (!publishing_) {
    v_.ui->BPublish->hide();
    return;
  }
  connect(v_.ui->BPublish, &QPushButton::clicked, this, [this] { BPublishClick(); });
  connect(publishing_, &MeterPublishing::stateChanged, this,
          [this](PublishState state, const QString& detail) { stateChanged(state, detail); });
  loadSettings();
  if (influx_) {
    InfluxWriter* w = &influx_->writer();
    connect(w, &InfluxWriter::stateChanged, this,
            [this](InfluxState s, InfluxFault f, const QString& detail) { influxState(s, f, detail); });
    connect(w, &InfluxWriter::linesRejected, this, [this, w](std::uint64_t n, const QString& why) {
      say(v_.lex().D4[msg::kInfluxRejected].arg(BrokerName(w->config().host, w->config().port)).arg(n).arg(why));
    });
    loadInflux();
  }
}

void PublishView::loadInflux() {
  const QString folder = v_.session->dataFolder();
  if (folder.isEmpty()) return;
  const InfluxIniLoad load = ReadInfluxIni(folder);
  if (load.status == InfluxIniLoad::Missing) return;
  const Lexicon& d4 = v_.lex().D4;
  if (load.status == InfluxIniLoad::Failed) {
    say(d4[msg::kPublishFileProblems].arg(InfluxIniPath(folder), d4[msg::kUnknownError]));
    return;
  }
  if (!load.problems.isEmpty())
    say(d4[msg::kPublishFileProblems].arg(InfluxIniPath(folder), load.problems.join(QLatin1Char('\n'))));
  influx_->configure(load.config);
}

void PublishView::applyInflux(const InfluxConfig& config) {
  if (config == influx_->writer().config()) return;
  const QString folder = v_.session->dataFolder();
  if (!folder.isEmpty()) {
    QString error;
    if (!WriteInfluxIni(folder, config, &error))
      v_.tell(NoticeLevel::Critical, v_.lex().D4[msg::kPublishSaveError].arg(InfluxIniPath(folder), error));
  }
  influx_->configure(config);
}

// Once per change, as for the broker: a server that stays away is named
// once, not at every attempt.
void PublishView::influxState(InfluxState state, InfluxFault fault, const QString& detail) {
  const Lexicon& d4 = v_.lex().D4;
  const InfluxConfig& c = influx_->writer().config();
  const QString server = BrokerName(c.host, c.port);
  const QString why = detail.isEmpty() ? d4[msg::kUnknownError] : detail;
  switch (state) {
    case InfluxState::Waiting: return;
    case InfluxState::Writing: say(d4[msg::kInfluxWriting].arg(server)); return;
    case InfluxState::Unreachable: say(d4[msg::kInfluxNotReached].arg(server, why)); return;
    case InfluxState::Refused: say(d4[msg::kInfluxRefused].arg(server, why)); return;
    case InfluxState::Off: say(d4[msg::kInfluxOff]); return;
  }
  (void)fault;
}

void PublishView::loadSettings() {
  const QString folder = v_.session->dataFolder();
  if (folder.isEmpty()) return;
  const PublishIniLoad load = ReadPublishIni(folder);
  if (load.status == PublishIniLoad::Missing) return;
  const Lexicon& d4 = v_.lex().D4;
  if (load.status == PublishIniLoad::Failed) {
    say(d4[msg::kPublishFileProblems].arg(PublishIniPath(folder), d4[msg::kUnknownError]));
    return;
  }
  // What was ignored is named (never a value: the password may be among them).
  if (!load.problems.isEmpty())
    say(d4[msg::kPublishFileProblems].arg(PublishIniPath(folder), load.problems.join(QLatin1Char('\n'))));
  publishing_->configure(load.config);
}

void PublishView::BPublishClick() {
  auto* dialog = new PublishDialog(publishing_->config(), influx_ ? influx_->writer().config() : InfluxConfig(),
                                   v_.lex(), v_.prompts, v_.window);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QDialog::accepted, this, [this, dialog] {
    apply(dialog->config());
    if (influx_) applyInflux(dialog->influxConfig());
  });
  // Window-modal (the button cannot be pressed again while it is open) and
  // without a loop of its own: the panel and the log go on while the
  // operator types.
  dialog->open();
}

void PublishView::apply(const BrokerConfig& config) {
  const QString folder = v_.session->dataFolder();
  if (!folder.isEmpty()) {
    QString error;
    if (!WritePublishIni(folder, config, &error))
      v_.tell(NoticeLevel::Critical, v_.lex().D4[msg::kPublishSaveError].arg(PublishIniPath(folder), error));
  }
  // Used in this run even when it could not be kept for the next.
  lastLine_.clear();
  publishing_->configure(config);
}

void PublishView::stateChanged(PublishState state, const QString& detail) {
  const Lexicon& d4 = v_.lex().D4;
  const BrokerConfig& c = publishing_->config();
  switch (state) {
    case PublishState::Connecting: return;  // the outcome follows
    case PublishState::Connected: say(d4[msg::kPublishReached].arg(BrokerName(c))); break;
    case PublishState::Disconnected: {
      // Attempts repeat with back-off; the memo says it once until something changes.
      // The library's common reasons in the language in use; the rest as it said them.
      QString why = detail.isEmpty() ? d4[msg::kUnknownError] : detail;
      switch (publishing_->publisher().stateReason()) {
        case PublishReason::Other: break;
        case PublishReason::Refused: why = d4[msg::kMqttRefused]; break;
        case PublishReason::Lost: why = d4[msg::kMqttLost]; break;
        case PublishReason::UnknownHost: why = d4[msg::kMqttUnknownHost]; break;
        case PublishReason::Tls: why = d4[msg::kMqttTls]; break;
        case PublishReason::NoAnswer: why = d4[msg::kMqttNoAnswer]; break;
        case PublishReason::NotAuthorised: why = d4[msg::kMqttNotAuthorised]; break;
      }
      say(d4[msg::kPublishNotReached].arg(BrokerName(c), why));
      break;
    }
    case PublishState::Off:
      if (shown_ != PublishState::Off) say(d4[msg::kPublishOff]);
      break;
  }
  shown_ = state;
}

void PublishView::say(const QString& line) {
  if (line == lastLine_) return;
  lastLine_ = line;
  v_.ui->Memo1->appendPlainText(line);
}

}  // namespace zt
