#include "record_scpi.h"

#include "run_console.h"
#include "scpi_server.h"
#include "scpi_settings.h"
#include "zt_version.h"

namespace zt {

RecordScpi::RecordScpi(Session& session, const ScpiListen& listen, RunConsole& console)
    : listen_(listen), console_(console) {
  scpi::ServerOptions o;
  o.host = QHostAddress(listen.host);
  o.port = listen.port;
  server_ = std::make_unique<scpi::Server>(session, QString::fromLatin1(kVersion), o);
  QObject::connect(server_.get(), &scpi::Server::clientConnected, [this](const QString& peer) {
    console_.note(QStringLiteral("SCPI client %1 connected").arg(peer));
  });
}

RecordScpi::~RecordScpi() = default;

bool RecordScpi::start(QString* error) {
  scpi::Settings where;
  where.host = QHostAddress(listen_.host);
  where.port = listen_.port;
  QString why;
  if (!server_->listen(&why)) {
    *error = QStringLiteral("cannot serve SCPI on %1: %2").arg(where.address(), why);
    return false;
  }
  where.port = server_->port();
  const QString line = QStringLiteral("serving SCPI on %1").arg(where.address());
  // A port picked by the system is known from this line only: it is written even with --quiet.
  if (listen_.port == 0)
    console_.warn(line);
  else
    console_.note(line);
  return true;
}

}  // namespace zt
