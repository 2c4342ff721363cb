// Real SCPI clients from Debian against zt-record --scpi and the simulated
// meter: PyVISA with its pure-Python backend, and lxi. The simulator runs in
// this test's event loop, so the test sees each command frame the meter
// receives; the clients are processes of their own, waited for without
// blocking that loop.
#include <QJsonArray>
#include <QRegularExpression>
#include <QTcpSocket>

#include <csignal>
#include <sys/types.h>

#include "record_child.h"

using namespace zt;
using namespace zt::test;

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");
const QString kLxi = QStringLiteral("/usr/bin/lxi");

// A client process run to its end while the event loop goes on.
struct Run {
  int exitCode = -1;
  QByteArray out;
  QByteArray err;
};

Run RunClient(const QString& program, const QStringList& args, int ms = 60000) {
  QProcess p;
  Run r;
  QObject::connect(&p, &QProcess::readyReadStandardOutput, [&] { r.out += p.readAllStandardOutput(); });
  QObject::connect(&p, &QProcess::readyReadStandardError, [&] { r.err += p.readAllStandardError(); });
  p.start(program, args);
  if (!QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, ms)) {
    p.kill();
    p.waitForFinished(3000);
    return r;
  }
  r.out += p.readAllStandardOutput();
  r.err += p.readAllStandardError();
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  return r;
}

QStringList Answers(const Run& r) {
  QStringList a;
  for (const QJsonValue& v : QJsonDocument::fromJson(r.out).array()) a << v.toString();
  return a;
}

// zt-record serving on a free port; the port from its line on standard error.
quint16 ServedPort(Child& rec) {
  if (!rec.stderrSays(QStringLiteral("serving SCPI on 127.0.0.1:"))) return 0;
  const QRegularExpressionMatch m =
      QRegularExpression(QStringLiteral("serving SCPI on 127\\.0\\.0\\.1:(\\d+)")).match(rec.err());
  return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
}

// The first ```python block of docs/scpi.md, as printed.
QByteArray DocumentedExample() {
  const QString doc = QString::fromUtf8(FileBytes(QStringLiteral(ZT_SOURCE_DIR "/docs/scpi.md")));
  const qsizetype start = doc.indexOf(QStringLiteral("```python\n"));
  if (start < 0) return {};
  const qsizetype body = start + 10;
  const qsizetype end = doc.indexOf(QStringLiteral("```"), body);
  return end < 0 ? QByteArray() : doc.mid(body, end - body).toUtf8();
}

}  // namespace

class ScpiClientsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(QFile::exists(kRecorder), qPrintable(kRecorder));
    if (!QFile::exists(kPython) || !QFile::exists(kLxi)) QSKIP("no PyVISA or lxi (scripts/deps.sh installs them)");
    const Run probe = RunClient(kPython, {QStringLiteral("-c"), QStringLiteral("import pyvisa, pyvisa_py")});
    if (probe.exitCode != 0) QSKIP("PyVISA with its Python backend is not installed");
  }

  // zt-record --scpi with --out: the identity, a reading that matches a row
  // the recorder wrote, a frequency that reaches the meter as a command
  // frame and is read back, an unknown header; then SIGINT with the client
  // still connected ends the run cleanly, the file complete.
  void pyvisa() {
    DataFolder data;
    sim::SimulatedMeter meter(FastMeter());
    QVERIFY(meter.start());
    const QString out = data.path(QStringLiteral("rows.jsonl"));
    Child rec({"--scpi", "0", "--out", out, "--wait", "20"}, data.dir.path());
    const quint16 port = ServedPort(rec);
    QVERIFY2(port, qPrintable(rec.report()));
    QVERIFY2(rec.stderrSays(QStringLiteral("recording into")), qPrintable(rec.report()));

    const int before = int(meter.receivedCommands().size());
    const Run visa =
        RunClient(kPython, {QStringLiteral(ZT_VISA_CLIENT), QString::number(port), "q:READ?", "q:*IDN?", "w:FREQ 10000",
                            "q:*OPC?", "q:FREQ?", "q:SYST:ERR?", "w:NO:SUCH:HEADER", "q:SYST:ERR?", "q:SYST:ERR?"});
    QVERIFY2(visa.exitCode == 0, visa.err.constData());
    const QStringList a = Answers(visa);
    QCOMPARE(a.size(), 7);
    // The model is named once a frame has told it: after the first READ?.
    QCOMPARE(a[1], QStringLiteral("ZT Logger,ZT40,%1,1.6").arg(meter.portPath()));
    QCOMPARE(a[2], QStringLiteral("1"));
    QCOMPARE(a[3], QStringLiteral("10000"));
    QCOMPARE(a[4], QStringLiteral("0,\"No error\""));
    QCOMPARE(a[5], QStringLiteral("-113,\"Undefined header\""));
    QCOMPARE(a[6], QStringLiteral("0,\"No error\""));

    // FREQ 10000 reached the meter as the frequency menu's 10 kHz item.
    QList<QByteArray> commands;
    for (const QByteArray& c : meter.receivedCommands().mid(before))
      if (!(c.at(0) & 0x80)) commands << c;  // settings commands, not the wake-up
    QCOMPARE(commands.size(), 1);
    QCOMPARE(commands[0].at(0) & 0x3f, 1);
    QCOMPARE(commands[0].at(1) & 0x3f, 4);
    QCOMPARE(int(meter.settings().freqCode), 4);

    // The reading is one the recorder wrote as a row.
    const QStringList f = a[0].split(QLatin1Char(','));
    QCOMPARE(f.size(), 3);
    QCOMPARE(f[2], QStringLiteral("0"));
    const double primary = f[0].toDouble();
    const double secondary = f[1].toDouble();
    QVERIFY2(qAbs(primary - 1000.0) < 1.0, qPrintable(a[0]));  // the simulated 1 kΩ
    QVERIFY(QTest::qWaitFor(
        [&] {
          for (const QJsonObject& row : JsonLines(FileBytes(out))) {
            const double p = row.value(QStringLiteral("primary")).toObject().value(QStringLiteral("value")).toDouble();
            const double s =
                row.value(QStringLiteral("secondary")).toObject().value(QStringLiteral("value")).toDouble();
            if (qAbs(p - primary) <= 1e-9 * qAbs(p) && qAbs(s - secondary) <= 1e-9 * qMax(1.0, qAbs(s))) return true;
          }
          return false;
        },
        5000));

    // A client connected while SIGINT comes: the run ends as ever.
    QTcpSocket idle;
    idle.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(idle.waitForConnected(3000));
    idle.write("READ?\n");
    QVERIFY(rec.stderrSays(QStringLiteral("SCPI client")));
    QCOMPARE(::kill(pid_t(rec.pid()), SIGINT), 0);
    QVERIFY(rec.finish());
    QVERIFY2(rec.exitCode() == 0, qPrintable(rec.report()));
    QVERIFY2(rec.err().contains(QStringLiteral("stopped by SIGINT")), qPrintable(rec.err()));
    const QList<QJsonObject> rows = JsonLines(FileBytes(out));
    QVERIFY(!rows.isEmpty());
    for (const QJsonObject& row : rows) QVERIFY(row.contains(QStringLiteral("position")));
    QVERIFY(QTest::qWaitFor([&] { return idle.state() == QAbstractSocket::UnconnectedState; }, 3000));
  }

  // Serving alone: two PyVISA clients at once, each with a hundred queries,
  // while a third connection sends bytes that are not text and a line past
  // 64 KiB. The two get every answer and find no error of the third's.
  void twoClientsBesideGarbage() {
    DataFolder data;
    sim::SimulatedMeter meter(FastMeter());
    QVERIFY(meter.start());
    Child rec({"--scpi", "127.0.0.1:0", "--wait", "20"}, data.dir.path());
    const quint16 port = ServedPort(rec);
    QVERIFY2(port, qPrintable(rec.report()));
    QVERIFY2(rec.stderrSays(QStringLiteral("serving the meter, writing no rows")), qPrintable(rec.report()));

    QProcess a;
    QProcess b;
    const QStringList steps{
        QStringLiteral(ZT_VISA_CLIENT), QString::number(port), "q:READ?", "r:50:FETC?", "r:50:*IDN?", "q:SYST:ERR?"};
    a.start(kPython, steps);
    b.start(kPython, steps);
    QTcpSocket garbage;
    garbage.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(garbage.waitForConnected(3000));
    garbage.write(QByteArray("\x00\x01\xff\xfe\r\n", 6));
    garbage.write(QByteArray(70 * 1024, '\x80'));
    QVERIFY(QTest::qWaitFor([&] { return garbage.state() == QAbstractSocket::UnconnectedState; }, 10000));
    QVERIFY(
        QTest::qWaitFor([&] { return a.state() == QProcess::NotRunning && b.state() == QProcess::NotRunning; }, 60000));
    for (QProcess* p : {&a, &b}) {
      QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
      const QJsonArray answers = QJsonDocument::fromJson(p->readAllStandardOutput()).array();
      QCOMPARE(answers.size(), 102);
      for (int i = 0; i < 51; ++i) {
        const QStringList f = answers[i].toString().split(QLatin1Char(','));
        QCOMPARE(f.size(), 3);
        QVERIFY2(qAbs(f[0].toDouble() - 1000.0) < 1.0, qPrintable(answers[i].toString()));
      }
      for (int i = 51; i < 101; ++i)
        QCOMPARE(answers[i].toString(), QStringLiteral("ZT Logger,ZT40,%1,1.6").arg(meter.portPath()));
      QCOMPARE(answers[101].toString(), QStringLiteral("0,\"No error\""));
    }
    // Serving alone writes no rows to standard output.
    QCOMPARE(::kill(pid_t(rec.pid()), SIGINT), 0);
    QVERIFY(rec.finish());
    QVERIFY2(rec.exitCode() == 0, qPrintable(rec.report()));
    QVERIFY(rec.out().isEmpty());
  }

  // lxi: one connection per command, as it does.
  void lxi() {
    DataFolder data;
    sim::SimulatedMeter meter(FastMeter());
    QVERIFY(meter.start());
    Child rec({"--scpi", "0", "--wait", "20"}, data.dir.path());
    const quint16 port = ServedPort(rec);
    QVERIFY2(port, qPrintable(rec.report()));
    QVERIFY2(rec.stderrSays(QStringLiteral("serving the meter")), qPrintable(rec.report()));
    const QStringList base{QStringLiteral("scpi"),      QStringLiteral("-r"), QStringLiteral("-a"),
                           QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(port)};
    auto lxi = [&](const QString& command) {
      const Run r = RunClient(kLxi, base + QStringList{command});
      return r.exitCode == 0 ? QString::fromUtf8(r.out).trimmed() : QStringLiteral("<failed: %1>").arg(r.exitCode);
    };
    QCOMPARE(lxi(QStringLiteral("READ?")).split(QLatin1Char(',')).size(), 3);
    QCOMPARE(lxi(QStringLiteral("*IDN?")), QStringLiteral("ZT Logger,ZT40,%1,1.6").arg(meter.portPath()));
    QCOMPARE(lxi(QStringLiteral("FREQ 100 kHz;*OPC?")), QStringLiteral("1"));
    QCOMPARE(int(meter.settings().freqCode), 5);
    QCOMPARE(lxi(QStringLiteral("FREQ?")), QStringLiteral("100000"));
    const QStringList f = lxi(QStringLiteral("FETC?")).split(QLatin1Char(','));
    QCOMPARE(f.size(), 3);
    QVERIFY(qAbs(f[0].toDouble() - 1000.0) < 1.0);
    QCOMPARE(lxi(QStringLiteral("bogus?;:SYST:ERR?")), QStringLiteral("-113,\"Undefined header\""));
  }

  // docs/scpi.md's PyVISA example, run as printed.
  void documentedExample() {
    const QByteArray script = DocumentedExample();
    QVERIFY(script.contains("pyvisa.ResourceManager"));
    DataFolder data;
    QFile file(data.path(QStringLiteral("example.py")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    sim::SimulatedMeter meter(FastMeter());
    QVERIFY(meter.start());
    Child rec({"--scpi", "0", "--wait", "20"}, data.dir.path());
    const quint16 port = ServedPort(rec);
    QVERIFY2(port, qPrintable(rec.report()));
    QVERIFY2(rec.stderrSays(QStringLiteral("serving the meter")), qPrintable(rec.report()));
    const Run r = RunClient(kPython, {file.fileName(), QString::number(port)});
    QVERIFY2(r.exitCode == 0, r.err.constData());
    const QStringList lines = QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 4);
    QCOMPARE(lines[1], QStringLiteral("ZT Logger,ZT40,%1,1.6").arg(meter.portPath()));
    QCOMPARE(lines[0], QStringLiteral("frequency: 10000 Hz"));
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("^primary: (\\S+) secondary: (\\S+) status: 0$")).match(lines[2]);
    QVERIFY2(m.hasMatch() && qAbs(m.captured(1).toDouble() - 1000.0) < 1.0, qPrintable(lines[2]));
    QCOMPARE(lines[3], QStringLiteral("errors: 0,\"No error\""));
  }
};

QTEST_GUILESS_MAIN(ScpiClientsTest)
#include "test_scpi_clients.moc"
