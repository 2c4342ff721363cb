#include "view_scpi.h"

#include <QDir>
#include <QMenu>

#include "scpi_server.h"
#include "zt_version.h"

namespace zt {

ScpiView::ScpiView(const ViewContext& v) : QObject(v.window), v_(v) {}

ScpiView::~ScpiView() = default;

void ScpiView::start() {
  QString problem;
  settings_ = scpi::ReadSettings(scpi::SettingsPath(v_.session->dataFolder()), &problem);
  if (settings_.enabled) listen();
}

void ScpiView::addActions(QMenu* menu) {
  QAction* a = menu->addAction(v_.lex().D4[msg::kScpiServe].arg(settings_.address()));
  a->setObjectName(QStringLiteral("ScpiAction"));
  a->setCheckable(true);
  a->setChecked(server_ != nullptr);
  connect(a, &QAction::triggered, this, &ScpiView::toggle);
}

void ScpiView::toggle() {
  if (server_)
    stop();
  else
    listen();
  settings_.enabled = server_ != nullptr;
  const QString path = scpi::SettingsPath(v_.session->dataFolder());
  QString error;
  if (!scpi::WriteSettings(path, settings_, &error)) {
    const QString text = v_.lex().D4[msg::kScpiSaveError].arg(QDir::toNativeSeparators(path), error);
    say(text);
    v_.tell(NoticeLevel::Warning, text);
  }
}

bool ScpiView::listen() {
  scpi::ServerOptions o;
  o.host = settings_.host;
  o.port = settings_.port;
  auto server = std::make_unique<scpi::Server>(*v_.session, QString::fromLatin1(kVersion), o);
  QString error;
  if (!server->listen(&error)) {
    say(v_.lex().D4[msg::kScpiListenError].arg(settings_.address(), error));
    return false;
  }
  connect(server.get(), &scpi::Server::clientConnected, this,
          [this](const QString& peer) { say(v_.lex().D4[msg::kScpiClient].arg(peer)); });
  server_ = std::move(server);
  scpi::Settings bound = settings_;
  bound.port = server_->port();  // port 0 asks for any free one
  say(v_.lex().D4[msg::kScpiListening].arg(bound.address()));
  return true;
}

void ScpiView::stop() {
  server_.reset();
  say(v_.lex().D4[msg::kScpiStopped]);
}

void ScpiView::say(const QString& line) { v_.ui->Memo1->appendPlainText(line); }

}  // namespace zt
