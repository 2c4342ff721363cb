#include "scpi_server.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace zt::scpi {

bool ParseListenAddress(const QString& text, QHostAddress* host, quint16* port) {
  QString h;
  QString p = text.trimmed();
  if (p.startsWith(QLatin1Char('['))) {
    const qsizetype close = p.indexOf(QStringLiteral("]:"));
    if (close < 0) return false;
    h = p.mid(1, close - 1);
    p = p.mid(close + 2);
  } else if (const qsizetype colon = p.lastIndexOf(QLatin1Char(':')); colon >= 0) {
    h = p.left(colon);
    p = p.mid(colon + 1);
    if (h.contains(QLatin1Char(':'))) return false;  // an IPv6 address needs its brackets
  }
  if (p.isEmpty() || p.size() > 5) return false;
  for (const QChar c : p)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  const int n = p.toInt();
  if (n > 65535) return false;
  QHostAddress address = QHostAddress::LocalHost;
  if (!h.isEmpty() && h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0 && !address.setAddress(h))
    return false;
  *host = address;
  *port = quint16(n);
  return true;
}

// ---------------------------------------------------------------- Server

Server::Server(Session& session, const QString& version, ServerOptions options, QObject* parent)
    : QObject(parent), options_(options), instrument_(session, version), server_(new QTcpServer(this)) {
  server_->setMaxPendingConnections(options_.maxClients);
  connect(server_, &QTcpServer::newConnection, this, &Server::accept);
}

// The clients go first, while the instrument they use is still there.
Server::~Server() { close(); }

bool Server::listen(QString* error) {
  if (server_->listen(options_.host, options_.port)) return true;
  if (error) *error = server_->errorString();
  return false;
}

void Server::close() {
  server_->close();
  for (Connection* c : findChildren<Connection*>(Qt::FindDirectChildrenOnly)) delete c;
}

bool Server::isListening() const { return server_->isListening(); }
quint16 Server::port() const { return server_->serverPort(); }
QHostAddress Server::address() const { return server_->serverAddress(); }
int Server::clientCount() const { return int(findChildren<Connection*>(Qt::FindDirectChildrenOnly).size()); }

void Server::accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    if (clientCount() >= options_.maxClients) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto* c = new Connection(socket, instrument_, options_, this);
    const QString peer = c->peer();
    connect(c, &Connection::closed, this, &Server::clientDisconnected);
    emit clientConnected(peer);
  }
}

// ---------------------------------------------------------------- Connection

Connection::Connection(QTcpSocket* socket, Instrument& instrument, const ServerOptions& options, QObject* parent)
    : QObject(parent),
      socket_(socket),
      instrument_(instrument),
      options_(options),
      errors_(options.errorQueueCapacity) {
  socket_->setParent(this);
  peer_ = socket_->peerAddress().toString() + QLatin1Char(':') + QString::number(socket_->peerPort());
  // Answers are small and awaited one by one: no delay for coalescing.
  socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1);
  // What Qt buffers of this client is bounded too; the rest waits in the
  // kernel until it is read.
  socket_->setReadBufferSize(options_.maxLine * 2);
  waitTimer_.setSingleShot(true);
  connect(&waitTimer_, &QTimer::timeout, this, [this] { waitEnded(true); });
  connect(socket_, &QTcpSocket::readyRead, this, &Connection::readable);
  connect(socket_, &QTcpSocket::disconnected, this, &Connection::drop);
  connect(&instrument_, &Instrument::readingArrived, this, [this] {
    if (wait_ == Wait::Reading) waitEnded(false);
  });
  connect(&instrument_, &Instrument::readingsEnded, this, [this] {
    if (wait_ == Wait::Reading) waitEnded(false);
  });
  connect(&instrument_, &Instrument::settled, this, [this] {
    if (wait_ == Wait::Settled) waitEnded(false);
  });
  // Bytes may have come with the connection.
  QTimer::singleShot(0, this, &Connection::run);
}

Connection::~Connection() {
  // The socket (a child) goes after this: nothing of it may reach a
  // connection half taken apart.
  disconnect(socket_, nullptr, this, nullptr);
}

void Connection::readable() { run(); }

void Connection::run() {
  runScheduled_ = false;
  int budget = options_.commandsPerTurn;
  while (!dropped_ && wait_ == Wait::None && budget > 0) {
    if (queue_.empty()) {
      // A blank line gives no command, but the lines after it still count.
      const bool hadLine = socket_->canReadLine();
      takeLines(budget);
      if (dropped_ || !hadLine) return;
      continue;
    }
    --budget;
    Queued& q = queue_.front();
    if (q.parseError) {
      errors_.push(q.parseError);
      const bool end = q.lineEnd;
      queue_.pop_front();
      finish(std::nullopt, end);
      continue;
    }
    const Instrument::Reply reply = instrument_.execute(q.command, errors_);
    if (reply.kind == Instrument::Reply::Kind::Done) {
      const bool end = q.lineEnd;
      queue_.pop_front();
      finish(reply.text, end);
      continue;
    }
    wait_ = reply.kind == Instrument::Reply::Kind::AwaitReading ? Wait::Reading : Wait::Settled;
    waitTimer_.start(options_.readTimeoutMs);
    return;
  }
  if (dropped_ || wait_ != Wait::None || runScheduled_) return;
  if (!queue_.empty() || socket_->canReadLine()) {
    // The rest after the event loop has served the others.
    runScheduled_ = true;
    QTimer::singleShot(0, this, &Connection::run);
  }
}

void Connection::takeLines(int& budget) {
  if (!socket_->canReadLine()) {
    if (socket_->bytesAvailable() > options_.maxLine + 2) drop();
    return;
  }
  // readLine(n) reads at most n - 1 bytes: the line, its "\r\n", and one
  // more to tell a line that is too long.
  QByteArray line = socket_->readLine(options_.maxLine + 4);
  if (!line.endsWith('\n')) {
    drop();
    return;
  }
  line.chop(1);
  if (line.endsWith('\r')) line.chop(1);
  if (line.size() > options_.maxLine) {
    drop();
    return;
  }
  --budget;
  ParsedLine parsed = ParseLine(std::string_view(line.constData(), std::size_t(line.size())));
  for (Command& c : parsed.commands) queue_.push_back({std::move(c), false, 0});
  if (parsed.error) queue_.push_back({Command{}, false, parsed.error});
  if (!queue_.empty()) queue_.back().lineEnd = true;
}

void Connection::finish(std::optional<std::string> answer, bool lineEnd) {
  if (answer) {
    if (lineHasAnswer_) lineAnswer_ += ';';
    lineAnswer_ += *answer;
    lineHasAnswer_ = true;
  }
  if (!lineEnd || !lineHasAnswer_) return;
  lineAnswer_ += '\n';
  respond(lineAnswer_);
  lineAnswer_.clear();
  lineHasAnswer_ = false;
}

void Connection::waitEnded(bool timedOut) {
  if (wait_ == Wait::None || queue_.empty() || dropped_) return;
  const Wait was = wait_;
  wait_ = Wait::None;
  waitTimer_.stop();
  const Queued q = std::move(queue_.front());
  queue_.pop_front();
  if (was == Wait::Reading)
    finish(instrument_.readAnswer(errors_, timedOut), q.lineEnd);
  else
    finish(instrument_.settledAnswer(q.command, errors_, timedOut), q.lineEnd);
  // The rest of this client's commands after the other clients' turn.
  if (!runScheduled_ && !dropped_) {
    runScheduled_ = true;
    QTimer::singleShot(0, this, &Connection::run);
  }
}

void Connection::respond(const std::string& text) {
  if (dropped_) return;
  // A client that does not read its answers is let go before it costs more.
  if (socket_->bytesToWrite() + qint64(text.size()) > options_.maxPendingOutput) {
    drop();
    return;
  }
  socket_->write(text.data(), qint64(text.size()));
}

void Connection::drop() {
  if (dropped_) return;
  dropped_ = true;
  waitTimer_.stop();
  disconnect(socket_, nullptr, this, nullptr);
  socket_->abort();
  emit closed(peer_);
  deleteLater();
}

}  // namespace zt::scpi
