#include "influx_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTest>
#include <QTimer>
#include <QUrlQuery>

namespace zt::test {

namespace {

int FreePort() {
  QTcpServer s;
  if (!s.listen(QHostAddress::LocalHost, 0)) return 0;
  return s.serverPort();
}

struct Answer {
  int status = 0;
  QByteArray body;
  QString error;
};

Answer Request(const QUrl& url, const QByteArray& auth, const QByteArray* postBody, int timeoutMs = 10000) {
  QNetworkAccessManager nam;
  QNetworkRequest req(url);
  req.setTransferTimeout(timeoutMs);
  if (!auth.isEmpty()) req.setRawHeader("Authorization", auth);
  QNetworkReply* reply;
  if (postBody) {
    req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    reply = nam.post(req, *postBody);
  } else {
    reply = nam.get(req);
  }
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  if (!reply->isFinished()) loop.exec();
  Answer a;
  a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  a.body = reply->readAll();
  if (reply->error() != QNetworkReply::NoError) a.error = reply->errorString();
  delete reply;
  return a;
}

}  // namespace

InfluxServer::InfluxServer(InfluxOptions options) : options_(std::move(options)) {}

InfluxServer::~InfluxServer() { stop(); }

QString InfluxServer::url(const QString& database) const {
  return QStringLiteral("http://127.0.0.1:%1/%2").arg(httpPort_).arg(database);
}

QString InfluxServer::log() const {
  QFile f(dir_.filePath(QStringLiteral("influxd.log")));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll().right(8000)) : QString();
}

bool InfluxServer::writeConfig(QString* error) {
  const QByteArray d = dir_.path().toUtf8();
  QByteArray conf;
  conf += "reporting-disabled = true\n";
  conf += "bind-address = \"127.0.0.1:" + QByteArray::number(rpcPort_) + "\"\n";
  conf += "[meta]\n  dir = \"" + d + "/meta\"\n";
  conf += "[data]\n  dir = \"" + d + "/data\"\n  wal-dir = \"" + d + "/wal\"\n  query-log-enabled = false\n";
  conf += "[retention]\n  enabled = false\n";
  conf += "[shard-precreation]\n  enabled = false\n";
  conf += "[monitor]\n  store-enabled = false\n";
  conf += "[http]\n  enabled = true\n  bind-address = \"127.0.0.1:" + QByteArray::number(httpPort_) + "\"\n";
  conf += "  auth-enabled = " + QByteArray(options_.user.isEmpty() ? "false" : "true") + "\n";
  conf += "  log-enabled = false\n";
  conf += "[continuous_queries]\n  enabled = false\n";
  conf += "[subscriber]\n  enabled = false\n";
  QFile f(dir_.filePath(QStringLiteral("influxdb.conf")));
  if (!f.open(QIODevice::WriteOnly) || f.write(conf) != conf.size()) {
    if (error) *error = QStringLiteral("cannot write influxd's configuration");
    return false;
  }
  return true;
}

bool InfluxServer::start(QString* error) {
  if (running()) return true;
  const bool first = httpPort_ == 0;
  for (int attempt = 0; attempt < (first ? 5 : 1); ++attempt) {
    if (first) {
      httpPort_ = FreePort();
      rpcPort_ = FreePort();
      if (httpPort_ == 0 || rpcPort_ == 0 || httpPort_ == rpcPort_) continue;
    }
    if (!writeConfig(error)) return false;
    proc_.setStandardOutputFile(dir_.filePath(QStringLiteral("influxd.log")), QIODevice::Append);
    proc_.setStandardErrorFile(dir_.filePath(QStringLiteral("influxd.log")), QIODevice::Append);
    proc_.start(QStringLiteral("influxd"), {QStringLiteral("-config"), dir_.filePath(QStringLiteral("influxdb.conf"))});
    if (!proc_.waitForStarted(10000)) {
      if (error) *error = QStringLiteral("influxd does not start: ") + proc_.errorString();
      return false;
    }
    QElapsedTimer t;
    t.start();
    bool ready = false;
    const QUrl ping(QStringLiteral("http://127.0.0.1:%1/ping").arg(httpPort_));
    while (!ready && running() && t.elapsed() < 20000) {
      ready = Request(ping, {}, nullptr, 1000).status == 204;
      if (!ready) QTest::qWait(50);
    }
    if (ready) {
      if (!options_.user.isEmpty() && !userMade_) {
        const QJsonObject made = query(QStringLiteral("CREATE USER \"%1\" WITH PASSWORD '%2' WITH ALL PRIVILEGES")
                                           .arg(options_.user, options_.password),
                                       {}, error);
        if (made.isEmpty()) return false;
        userMade_ = true;
      }
      return true;
    }
    if (running()) {
      proc_.kill();
      proc_.waitForFinished(5000);
    }
    if (error) *error = QStringLiteral("influxd did not answer: ") + log();
  }
  return false;
}

void InfluxServer::stop() {
  if (!running()) return;
  proc_.terminate();
  if (!proc_.waitForFinished(15000)) kill();
}

void InfluxServer::kill() {
  if (!running()) return;
  proc_.kill();
  proc_.waitForFinished(5000);
}

QJsonObject InfluxServer::query(const QString& statement, const QString& database, QString* error) {
  QUrl u(QStringLiteral("http://127.0.0.1:%1/query").arg(httpPort_));
  QUrlQuery params;
  params.addQueryItem(QStringLiteral("q"), statement);
  if (!database.isEmpty()) params.addQueryItem(QStringLiteral("db"), database);
  params.addQueryItem(QStringLiteral("epoch"), QStringLiteral("ms"));
  const QByteArray body = params.toString(QUrl::FullyEncoded).toUtf8();
  QByteArray auth;
  if (!options_.user.isEmpty() && userMade_)
    auth = "Basic " + (options_.user + QLatin1Char(':') + options_.password).toUtf8().toBase64();
  const Answer a = Request(u, auth, &body);
  const QJsonObject o = QJsonDocument::fromJson(a.body).object();
  QString why;
  if (a.status != 200)
    why = QStringLiteral("HTTP %1 %2 %3").arg(a.status).arg(a.error, QString::fromUtf8(a.body));
  else if (o.contains(QStringLiteral("error")))
    why = o.value(QStringLiteral("error")).toString();
  else
    for (const QJsonValue& r : o.value(QStringLiteral("results")).toArray())
      if (r.toObject().contains(QStringLiteral("error"))) why = r.toObject().value(QStringLiteral("error")).toString();
  if (!why.isEmpty()) {
    if (error) *error = why;
    return {};
  }
  return o;
}

bool InfluxServer::createDatabase(const QString& name, QString* error) {
  return !query(QStringLiteral("CREATE DATABASE \"%1\"").arg(name), {}, error).isEmpty();
}

QJsonArray InfluxServer::select(const QString& statement, const QString& database, QStringList* columns,
                                QString* error) {
  const QJsonObject o = query(statement, database, error);
  const QJsonObject series = o.value(QStringLiteral("results"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QStringLiteral("series"))
                                 .toArray()
                                 .at(0)
                                 .toObject();
  if (columns) {
    columns->clear();
    for (const QJsonValue& c : series.value(QStringLiteral("columns")).toArray()) *columns << c.toString();
  }
  return series.value(QStringLiteral("values")).toArray();
}

qint64 InfluxServer::countRows(const QString& database, const QString& where) {
  QString error;
  const QString q = QStringLiteral("SELECT COUNT(position) FROM zt_row") +
                    (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
  const QJsonArray values = select(q, database, nullptr, &error);
  if (!error.isEmpty()) return -1;
  if (values.isEmpty()) return 0;  // no row at all: no series
  return values.at(0).toArray().at(1).toInteger();
}

}  // namespace zt::test
