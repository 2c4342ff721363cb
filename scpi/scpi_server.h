#pragma once
// The SCPI server: a raw TCP socket (one message per line, '\n' or "\r\n";
// each answer ends with '\n') in front of an Instrument. Several clients at
// once, each with its own error queue. The sockets never block, so the
// server runs on the thread of the Session it serves; what one client can
// cost is bounded (a line of at most 64 KiB, a bounded amount of commands
// per turn of the event loop, a bounded answer buffer), so a client that
// floods, sends garbage or never reads harms only itself.
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <deque>
#include <memory>

#include "error_queue.h"
#include "scpi_instrument.h"

class QTcpServer;
class QTcpSocket;

namespace zt {

class Session;

namespace scpi {

struct ServerOptions {
  QHostAddress host = QHostAddress::LocalHost;
  quint16 port = 5025;       // 0: any free port (port() tells which)
  int readTimeoutMs = 5000;  // READ? and *OPC? wait at most this long
  int maxClients = 16;
  qsizetype maxLine = 64 * 1024;            // a longer line closes its connection
  qsizetype maxPendingOutput = 256 * 1024;  // answers not yet read beyond this close it
  int commandsPerTurn = 64;                 // then the event loop runs before the rest
  std::size_t errorQueueCapacity = ErrorQueue::kDefaultCapacity;
};

// "[HOST:]PORT" as zt-record and the window take it: 5025, 0.0.0.0:5025,
// [::1]:5025, localhost:5025. False for anything else (port 0 is allowed:
// any free port).
bool ParseListenAddress(const QString& text, QHostAddress* host, quint16* port);

class Connection;

class Server : public QObject {
  Q_OBJECT

 public:
  Server(Session& session, const QString& version, ServerOptions options = {}, QObject* parent = nullptr);
  ~Server() override;

  // Starts listening; false with the reason when the address cannot be bound.
  bool listen(QString* error = nullptr);
  void close();
  bool isListening() const;
  quint16 port() const;
  QHostAddress address() const;
  int clientCount() const;
  Instrument& instrument() { return instrument_; }
  const ServerOptions& options() const { return options_; }

 signals:
  // `peer` as "address:port".
  void clientConnected(const QString& peer);
  void clientDisconnected(const QString& peer);

 private:
  void accept();

  ServerOptions options_;
  Instrument instrument_;
  QTcpServer* server_;
};

// One client: its socket, its error queue and the commands of its lines not
// yet carried out (a READ? waits for the meter; what follows waits with it).
class Connection : public QObject {
  Q_OBJECT

 public:
  Connection(QTcpSocket* socket, Instrument& instrument, const ServerOptions& options, QObject* parent);
  ~Connection() override;
  QString peer() const { return peer_; }

 signals:
  void closed(const QString& peer);

 private:
  struct Queued {
    Command command;
    bool lineEnd = false;  // the last command of its line: the answers go out
    int parseError = 0;    // not a command: where the line stopped making sense
  };
  void readable();
  void run();
  void takeLines(int& budget);
  void finish(std::optional<std::string> answer, bool lineEnd);
  void waitEnded(bool timedOut);
  void respond(const std::string& text);
  void drop();

  QTcpSocket* socket_;
  Instrument& instrument_;
  const ServerOptions& options_;
  QString peer_;
  ErrorQueue errors_;
  std::deque<Queued> queue_;
  std::string lineAnswer_;  // answers of the line being carried out, ';' between them
  bool lineHasAnswer_ = false;
  enum class Wait { None, Reading, Settled };
  Wait wait_ = Wait::None;
  QTimer waitTimer_;
  bool runScheduled_ = false;
  bool dropped_ = false;
};

}  // namespace scpi
}  // namespace zt
