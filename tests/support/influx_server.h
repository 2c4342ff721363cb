#pragma once
// A real InfluxDB 1.x server (Debian's influxd) for tests and benchmarks: a
// configuration of its own in a temporary folder (data, meta and write-ahead
// log there too), free ports on 127.0.0.1, no reporting home; started,
// killed (SIGKILL, as a crash) and started again on the same ports with the
// same data. Queries go through its HTTP API.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace zt::test {

struct InfluxOptions {
  // With a user, authentication is on and this user is made an admin at the
  // first start; queries of the kit use it.
  QString user;
  QString password;
};

class InfluxServer {
 public:
  explicit InfluxServer(InfluxOptions options = {});
  ~InfluxServer();

  // Starts influxd and waits until it answers /ping. The first start picks
  // free ports; later starts use the same.
  bool start(QString* error = nullptr);
  // SIGTERM and waits for the end.
  void stop();
  // SIGKILL: the server dies as in a crash.
  void kill();
  bool running() const { return proc_.state() != QProcess::NotRunning; }

  int port() const { return httpPort_; }
  QString url(const QString& database) const;  // http://127.0.0.1:PORT/DATABASE
  QString log() const;

  // A statement through /query (POST, so that writing ones are taken);
  // the answer's JSON, or an empty object with `error` set.
  QJsonObject query(const QString& statement, const QString& database = {}, QString* error = nullptr);
  bool createDatabase(const QString& name, QString* error = nullptr);
  // The rows of the first series of a SELECT (each an array in the order of
  // `columns`), times in milliseconds since 1970.
  QJsonArray select(const QString& statement, const QString& database, QStringList* columns = nullptr,
                    QString* error = nullptr);
  // SELECT COUNT(position) FROM zt_row: -1 on failure.
  qint64 countRows(const QString& database, const QString& where = {});

 private:
  bool writeConfig(QString* error);

  InfluxOptions options_;
  QTemporaryDir dir_;
  QProcess proc_;
  int httpPort_ = 0;
  int rpcPort_ = 0;
  bool userMade_ = false;
};

}  // namespace zt::test
