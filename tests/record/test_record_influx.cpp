// zt-record --influx run as a program against the simulated meter and a
// real influxd started by the test on 127.0.0.1: every row is found by a
// query with the values, tags and time of its JSON line; the password comes
// from the environment and is never printed; a server killed with SIGKILL
// and started again mid-run loses no row the recorder did not report; a
// server that is not there leaves the recording as it is and the end says
// how many rows were not written.
#include <QHash>
#include <QTcpServer>

#include "influx_server.h"
#include "record_child.h"
#include "topics.h"

using namespace zt;
using namespace zt::test;

namespace {

qint64 JsonTimeMs(const QJsonObject& line) {
  return QDateTime::fromString(line.value(QStringLiteral("time")).toString(), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

}  // namespace

class RecordInfluxTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { QVERIFY2(QFile::exists(kRecorder), qPrintable(kRecorder)); }
  void cleanup() { qunsetenv("ZT_INFLUX_PASSWORD"); }

  void rowsAreFoundWithValuesTagsAndTimes() {
    InfluxServer server({QStringLiteral("bench"), QStringLiteral("s3cret-pw")});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY2(server.createDatabase(QStringLiteral("lab"), &error), qPrintable(error));

    DataFolder data;
    sim::SimulatedMeter meter(FastMeter());
    QVERIFY(meter.start());
    qputenv("ZT_INFLUX_PASSWORD", "s3cret-pw");
    Child rec({"--count", "5", "--wait", "10", "--out", "-", "--influx",
               QStringLiteral("http://bench@127.0.0.1:%1/lab").arg(server.port())},
              data.dir.path());
    QVERIFY(rec.finish());
    QVERIFY2(rec.exitCode() == 0, qPrintable(rec.report()));
    QVERIFY2(rec.err().contains(QStringLiteral("5 row(s) written into InfluxDB")), qPrintable(rec.err()));
    QVERIFY2(!rec.err().contains(QStringLiteral("s3cret")), qPrintable(rec.err()));
    const QList<QJsonObject> lines = JsonLines(rec.out());
    QCOMPARE(lines.size(), 5);

    QStringList columns;
    const QJsonArray rows =
        server.select(QStringLiteral("SELECT * FROM zt_row"), QStringLiteral("lab"), &columns, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(rows.size(), 5);
    const QString meterId = MeterTopicId(QStringLiteral("ZT40"), meter.portPath());
    for (int i = 0; i < 5; ++i) {
      QHash<QString, QJsonValue> row;
      for (int c = 0; c < columns.size(); ++c) row.insert(columns[c], rows.at(i).toArray().at(c));
      const QJsonObject& line = lines[i];
      QCOMPARE(row.value(QStringLiteral("time")).toInteger(), JsonTimeMs(line));
      QCOMPARE(row.value(QStringLiteral("position")).toInt(), line.value(QStringLiteral("position")).toInt());
      const QJsonObject primary = line.value(QStringLiteral("primary")).toObject();
      QCOMPARE(row.value(QStringLiteral("primary")).toDouble(), primary.value(QStringLiteral("value")).toDouble());
      QCOMPARE(row.value(QStringLiteral("primary_kind")).toString(), primary.value(QStringLiteral("kind")).toString());
      const QJsonObject secondary = line.value(QStringLiteral("secondary")).toObject();
      QCOMPARE(row.value(QStringLiteral("secondary")).toDouble(), secondary.value(QStringLiteral("value")).toDouble());
      QCOMPARE(row.value(QStringLiteral("secondary_kind")).toString(),
               secondary.value(QStringLiteral("kind")).toString());
      QCOMPARE(row.value(QStringLiteral("frequency_hz")).toInt(), line.value(QStringLiteral("frequency_hz")).toInt());
      QCOMPARE(row.value(QStringLiteral("verdict")).toString(), line.value(QStringLiteral("verdict")).toString());
      QCOMPARE(row.value(QStringLiteral("meter")).toString(), meterId);
      QCOMPARE(row.value(QStringLiteral("model")).toString(), QStringLiteral("ZT40"));
    }
  }

  // SIGKILL in the middle and a start again: every row the recorder wrote
  // is in the database, once.
  void killedServerLosesNoRow() {
    InfluxServer server;
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY(server.createDatabase(QStringLiteral("lab")));

    DataFolder data;
    sim::SimulatedMeter meter(FastMeter());
    QVERIFY(meter.start());
    constexpr int kRows = 14;
    Child rec({"--count", QString::number(kRows), "--wait", "10", "--out", "-", "--influx", server.url("lab")},
              data.dir.path());
    QVERIFY2(QTest::qWaitFor([&] { return server.countRows(QStringLiteral("lab")) >= 3; }, 20000),
             qPrintable(rec.err()));
    server.kill();
    QVERIFY2(QTest::qWaitFor([&] { return JsonLines(rec.out()).size() >= 8; }, 20000), qPrintable(rec.err()));
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY(rec.finish());
    QVERIFY2(rec.exitCode() == 0, qPrintable(rec.report()));
    QVERIFY2(rec.err().contains(QStringLiteral("not reached")), qPrintable(rec.err()));
    QVERIFY2(!rec.err().contains(QStringLiteral("not written")), qPrintable(rec.err()));
    QCOMPARE(JsonLines(rec.out()).size(), kRows);
    QCOMPARE(server.countRows(QStringLiteral("lab")), qint64(kRows));
  }

  // Nothing listens where the server should be: the run records at the
  // meter's pace, ends on time and says how many rows were not written.
  void absentServerLeavesRecordingAlone() {
    QTcpServer nothing;
    QVERIFY(nothing.listen(QHostAddress::LocalHost, 0));
    const int port = nothing.serverPort();
    nothing.close();

    DataFolder data;
    sim::SimulatedMeter meter(FastMeter());
    QVERIFY(meter.start());
    Child rec(
        {"--count", "6", "--wait", "10", "--out", "-", "--influx", QStringLiteral("http://127.0.0.1:%1/lab").arg(port)},
        data.dir.path());
    QVERIFY(rec.finish());
    QVERIFY2(rec.exitCode() == 0, qPrintable(rec.report()));
    const QList<QJsonObject> lines = JsonLines(rec.out());
    QCOMPARE(lines.size(), 6);
    for (int i = 1; i < lines.size(); ++i)
      QVERIFY2(JsonTimeMs(lines[i]) - JsonTimeMs(lines[i - 1]) < 1500, qPrintable(rec.err()));
    QVERIFY2(rec.err().contains(QStringLiteral("not reached")), qPrintable(rec.err()));
    QVERIFY2(rec.err().contains(QStringLiteral("6 row(s) were not written into InfluxDB (6 still waiting")),
             qPrintable(rec.err()));
  }
};

QTEST_GUILESS_MAIN(RecordInfluxTest)
#include "test_record_influx.moc"
