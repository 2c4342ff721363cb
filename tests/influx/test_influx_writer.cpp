// The writer against a real influxd started by the test on 127.0.0.1: lines
// are found by a query; a server that is away, restarts or is killed
// mid-run loses none; a missing database and wrong credentials are
// configuration faults that mend themselves once the server is put right;
// lines the server refuses are counted and do not hold up the next; a full
// queue counts what it drops. And, without a server, what each answer means.
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include "influx_server.h"
#include "influx_writer.h"

using namespace zt;
using namespace zt::test;

namespace {

InfluxTimings Quick() {
  InfluxTimings t;
  t.retryMinMs = 100;
  t.retryMaxMs = 400;
  t.requestTimeoutMs = 5000;
  return t;
}

InfluxConfig Config(const InfluxServer& server, const QString& database) {
  return ParseInfluxUrl(server.url(database)).config;
}

QByteArray Line(int i) {
  return "zt_row,meter=m position=" + QByteArray::number(i) + "i,primary=" + QByteArray::number(i * 0.5) + ' ' +
         QByteArray::number(1765392401000LL + i);
}

bool WaitWritten(InfluxWriter& w, std::uint64_t n, int ms = 20000) {
  return QTest::qWaitFor([&] { return w.counters().written >= n; }, ms);
}

}  // namespace

class InfluxWriterTest : public QObject {
  Q_OBJECT

 private slots:
  void answers_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("networkError");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("fault");
    using O = WriteOutcome;
    using F = InfluxFault;
    QTest::newRow("204 written") << 204 << false << int(O::Written) << int(F::None);
    QTest::newRow("200 written") << 200 << false << int(O::Written) << int(F::None);
    QTest::newRow("no answer") << 0 << true << int(O::Retry) << int(F::Network);
    QTest::newRow("401 credentials") << 401 << true << int(O::ConfigFault) << int(F::NotAuthorised);
    QTest::newRow("403 rights") << 403 << true << int(O::ConfigFault) << int(F::NotAuthorised);
    QTest::newRow("404 no database") << 404 << true << int(O::ConfigFault) << int(F::NoDatabase);
    QTest::newRow("400 refused lines") << 400 << true << int(O::Rejected) << int(F::Rejected);
    QTest::newRow("413 too large") << 413 << true << int(O::Rejected) << int(F::Rejected);
    QTest::newRow("408 later") << 408 << true << int(O::Retry) << int(F::ServerError);
    QTest::newRow("429 later") << 429 << true << int(O::Retry) << int(F::ServerError);
    QTest::newRow("500") << 500 << true << int(O::Retry) << int(F::ServerError);
    QTest::newRow("503") << 503 << true << int(O::Retry) << int(F::ServerError);
    QTest::newRow("307 not followed") << 307 << false << int(O::Retry) << int(F::ServerError);
  }
  void answers() {
    QFETCH(int, status);
    QFETCH(bool, networkError);
    QFETCH(int, outcome);
    QFETCH(int, fault);
    const WriteVerdict v = ClassifyWriteAnswer(status, networkError);
    QCOMPARE(int(v.outcome), outcome);
    QCOMPARE(int(v.fault), fault);
  }

  void reasons_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");
    QTest::newRow("1.x") << QByteArray("{\"error\":\"database not found: \\\"zt\\\"\"}")
                         << "database not found: \"zt\"";
    QTest::newRow("2.x") << QByteArray("{\"code\":\"not found\",\"message\":\"bucket not found\"}")
                         << "bucket not found";
    QTest::newRow("text: first line") << QByteArray("Bad gateway\n<html>") << "Bad gateway";
    QTest::newRow("control characters") << QByteArray("{\"error\":\"a\\u0007b\\u001b[2J\"}") << "a b [2J";
    QTest::newRow("empty") << QByteArray() << "";
    QTest::newRow("long is cut") << QByteArray(5000, 'x') << QString(200, u'x');
  }
  void reasons() {
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    QCOMPARE(AnswerReason(body), reason);
  }

  // Lines written are found by a query with their values and times; the
  // state says the server took them.
  void writtenLinesAreFound() {
    InfluxServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY2(server.createDatabase(QStringLiteral("lab"), &error), qPrintable(error));
    InfluxWriter w(Quick());
    QSignalSpy states(&w, &InfluxWriter::stateChanged);
    w.configure(Config(server, QStringLiteral("lab")));
    for (int i = 1; i <= 3; ++i) QVERIFY(w.write(Line(i)));
    QVERIFY(w.write([] { return Line(4); }));  // made on the writer's thread
    QVERIFY(WaitWritten(w, 4));
    QTRY_COMPARE(w.state(), InfluxState::Writing);
    QStringList columns;
    const QJsonArray rows = server.select(QStringLiteral("SELECT position, \"primary\" FROM zt_row"),
                                          QStringLiteral("lab"), &columns, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(columns, (QStringList{"time", "position", "primary"}));
    QCOMPARE(rows.size(), 4);
    for (int i = 0; i < 4; ++i) {
      const QJsonArray r = rows.at(i).toArray();
      QCOMPARE(r.at(0).toInteger(), 1765392401001LL + i);
      QCOMPARE(r.at(1).toInteger(), i + 1);
      QCOMPARE(r.at(2).toDouble(), (i + 1) * 0.5);
    }
    const InfluxCounters c = w.counters();
    QCOMPARE(c.queued, 0u);
    QCOMPARE(c.dropped, 0u);
    QCOMPARE(c.rejected, 0u);
  }

  // Away at the start, killed with SIGKILL in the middle: every line the
  // writer took is in the database once the server is back, none twice.
  void serverAwayOrKilledLosesNothing() {
    InfluxServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY(server.createDatabase(QStringLiteral("lab")));
    server.stop();
    InfluxWriter w(Quick());
    w.configure(Config(server, QStringLiteral("lab")));
    for (int i = 1; i <= 5; ++i) w.write(Line(i));
    QTRY_COMPARE_WITH_TIMEOUT(w.state(), InfluxState::Unreachable, 10000);
    QCOMPARE(w.fault(), InfluxFault::Network);
    QCOMPARE(w.counters().queued, 5u);
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY(WaitWritten(w, 5));

    // Lines keep coming while the server dies and comes back twice.
    int n = 5;
    for (int round = 0; round < 2; ++round) {
      for (int k = 0; k < 300; ++k) w.write(Line(++n));
      server.kill();
      for (int k = 0; k < 300; ++k) w.write(Line(++n));
      QTest::qWait(300);
      QVERIFY2(server.start(&error), qPrintable(error));
    }
    QVERIFY(WaitWritten(w, std::uint64_t(n), 30000));
    const InfluxCounters c = w.counters();
    QCOMPARE(c.dropped, 0u);
    QCOMPARE(c.rejected, 0u);
    QCOMPARE(server.countRows(QStringLiteral("lab")), qint64(n));
  }

  // No such database: a configuration fault, said with the server's reason;
  // the lines wait and go in once the database is there.
  void missingDatabaseMendsItself() {
    InfluxServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    InfluxWriter w(Quick());
    w.configure(Config(server, QStringLiteral("later")));
    w.write(Line(1));
    QTRY_COMPARE_WITH_TIMEOUT(w.state(), InfluxState::Refused, 10000);
    QCOMPARE(w.fault(), InfluxFault::NoDatabase);
    QVERIFY2(w.stateDetail().contains(u"404") && w.stateDetail().contains(u"database not found"),
             qPrintable(w.stateDetail()));
    QCOMPARE(w.counters().queued, 1u);
    QVERIFY(server.createDatabase(QStringLiteral("later")));
    QVERIFY(WaitWritten(w, 1));
    QCOMPARE(server.countRows(QStringLiteral("later")), 1);
  }

  // Wrong credentials: refused, said without the password; right ones
  // given through a new configuration: the waiting lines go in.
  void credentials() {
    InfluxServer server({QStringLiteral("admin"), QStringLiteral("right-one")});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY2(server.createDatabase(QStringLiteral("lab"), &error), qPrintable(error));
    InfluxConfig c = ParseInfluxUrl(QStringLiteral("http://admin@127.0.0.1:%1/lab").arg(server.port())).config;
    c.password = QStringLiteral("wrong-one");
    InfluxWriter w(Quick());
    w.configure(c);
    w.write(Line(1));
    QTRY_COMPARE_WITH_TIMEOUT(w.state(), InfluxState::Refused, 10000);
    QCOMPARE(w.fault(), InfluxFault::NotAuthorised);
    QVERIFY(!w.stateDetail().contains(u"wrong-one"));
    // No credentials at all: refused the same way.
    InfluxWriter anonymous(Quick());
    anonymous.configure(Config(server, QStringLiteral("lab")));
    anonymous.write(Line(2));
    QTRY_COMPARE_WITH_TIMEOUT(anonymous.fault(), InfluxFault::NotAuthorised, 10000);
    anonymous.shutdown(0);

    c.password = QStringLiteral("right-one");
    w.configure(c);
    QVERIFY(WaitWritten(w, 1));
    QCOMPARE(server.countRows(QStringLiteral("lab")), 1);
  }

  // A line the server refuses (a field of another type than the database
  // holds) is counted and said; it does not hold up the lines after it.
  void refusedLinesAreCounted() {
    InfluxServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY(server.createDatabase(QStringLiteral("lab")));
    InfluxWriter w(Quick());
    QSignalSpy rejected(&w, &InfluxWriter::linesRejected);
    w.configure(Config(server, QStringLiteral("lab")));
    w.write(Line(1));
    QVERIFY(WaitWritten(w, 1));
    w.write(QByteArray("zt_row,meter=m position=\"text\" 1765392409000"));
    QTRY_COMPARE_WITH_TIMEOUT(w.counters().rejected, 1u, 10000);
    // The count is the worker's; the signal reaches this thread queued.
    QTRY_COMPARE_WITH_TIMEOUT(rejected.size(), 1, 10000);
    QVERIFY2(rejected.at(0).at(1).toString().contains(u"conflict"), qPrintable(rejected.at(0).at(1).toString()));
    w.write(Line(2));
    QVERIFY(WaitWritten(w, 2));
    QCOMPARE(server.countRows(QStringLiteral("lab")), 2);
  }

  // A full queue makes room with its oldest line and counts it; the rest
  // are written when the server is there.
  void fullQueueCountsWhatItDrops() {
    InfluxServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY(server.createDatabase(QStringLiteral("lab")));
    server.stop();
    InfluxWriter w(Quick(), 5);
    w.configure(Config(server, QStringLiteral("lab")));
    int kept = 0;
    for (int i = 1; i <= 8; ++i) kept += w.write(Line(i)) ? 1 : 0;
    QCOMPARE(kept, 5);
    QTRY_COMPARE_WITH_TIMEOUT(w.state(), InfluxState::Unreachable, 10000);
    QCOMPARE(w.counters().dropped, 3u);
    QCOMPARE(w.counters().queued, 5u);
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY(WaitWritten(w, 5));
    // The newest five.
    const QJsonArray rows = server.select(QStringLiteral("SELECT position FROM zt_row"), QStringLiteral("lab"));
    QCOMPARE(rows.size(), 5);
    QCOMPARE(rows.first().toArray().at(1).toInt(), 4);
  }

  // The end with a server that is away: shutdown() keeps to its time and
  // what is left is counted as queued, not written.
  void shutdownKeepsToItsTime() {
    InfluxServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    server.stop();
    InfluxWriter w(Quick());
    w.configure(Config(server, QStringLiteral("lab")));
    for (int i = 1; i <= 3; ++i) w.write(Line(i));
    QElapsedTimer t;
    t.start();
    w.shutdown(500);
    QVERIFY2(t.elapsed() < 5000, qPrintable(QString::number(t.elapsed())));
    QCOMPARE(w.state(), InfluxState::Off);
    QCOMPARE(w.counters().queued, 3u);
    QCOMPARE(w.counters().written, 0u);
    // Off: nothing more is taken.
    w.write(Line(4));
    QCOMPARE(w.counters().queued, 3u);
  }
};

QTEST_GUILESS_MAIN(InfluxWriterTest)
#include "test_influx_writer.moc"
