// zt-logger-demo as a process, with the real simulated meter and a stand-in
// logger that looks for the simulator's terminal where the logger would and
// then ends in one of the ways a logger ends. Whatever the way, the
// simulator is gone afterwards and its registration with it.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

// Where the simulated dongle registers its terminal.
constexpr char kRegistration[] = "virtual-ports/TI CC2540 USB CDC";

constexpr char kStandIn[] = R"(#!/bin/sh
# The logger's stand-in: what it finds where the logger looks, then its end.
cat "$RLC_DATA_DIR/virtual-ports/TI CC2540 USB CDC" > "$RLC_DATA_DIR/seen"
case "$STAND_IN_END" in
  exit3) exit 3 ;;
  killed) kill -9 $$ ;;
  waits) exec sleep 60 ;;
esac
exit 0
)";

struct Demo {
  QTemporaryDir dir;
  QString data = dir.filePath(QStringLiteral("demo data"));
  QProcess proc;

  explicit Demo(const QString& end) {
    const QString standIn = dir.filePath(QStringLiteral("logger"));
    QFile f(standIn);
    if (f.open(QIODevice::WriteOnly)) f.write(kStandIn);
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("ZT_LOGGER"), standIn);
    env.insert(QStringLiteral("ZT_METER_SIM"), QStringLiteral(ZT_METER_SIM_EXE));
    env.insert(QStringLiteral("ZT_DEMO_DATA_DIR"), data);
    env.insert(QStringLiteral("STAND_IN_END"), end);
    env.remove(QStringLiteral("RLC_DATA_DIR"));
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  }
  QString file(const char* name) const { return QDir(data).filePath(QString::fromLatin1(name)); }
  // The stand-in has looked (the terminal was registered before the logger started).
  QByteArray seen() const {
    QFile f(file("seen"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
  }
};

}  // namespace

class DemoTest : public QObject {
  Q_OBJECT

 private slots:
  void helpAndVersion() {
    QProcess p;
    p.start(QStringLiteral(ZT_DEMO_EXE), {QStringLiteral("--help")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    const QList<QByteArray> lines = p.readAllStandardOutput().split('\n');
    QVERIFY(lines.size() > 3);
    QVERIFY(lines[0].startsWith("Usage: zt-logger-demo "));
    QVERIFY(lines[1].endsWith('.'));
    QVERIFY(lines[2].isEmpty());
    p.start(QStringLiteral(ZT_DEMO_EXE), {QStringLiteral("--version")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);
    QVERIFY(p.readAllStandardOutput().startsWith("zt-logger-demo "));
    p.start(QStringLiteral(ZT_DEMO_EXE), {QStringLiteral("--what")});
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 2);
  }

  // The logger ends by itself: its code is the demonstration's.
  void loggerEnds_data() {
    QTest::addColumn<QString>("end");
    QTest::addColumn<int>("code");
    QTest::newRow("closed") << "closed" << 0;
    QTest::newRow("failed") << "exit3" << 3;
    QTest::newRow("killed") << "killed" << 128 + SIGKILL;
  }
  void loggerEnds() {
    QFETCH(QString, end);
    QFETCH(int, code);
    Demo d(end);
    d.proc.start(QStringLiteral(ZT_DEMO_EXE), {});
    QVERIFY(d.proc.waitForFinished(20000));
    QCOMPARE(d.proc.exitStatus(), QProcess::NormalExit);
    QCOMPARE(d.proc.exitCode(), code);
    // The logger found the simulator's terminal where it looks.
    QVERIFY2(d.seen().startsWith("/dev/pts/"), d.seen().constData());
    // Automatic connection on in the demonstration's own settings file.
    QFile dat(d.file("1.dat"));
    QVERIFY(dat.open(QIODevice::ReadOnly));
    const QByteArray bytes = dat.readAll();
    QVERIFY(bytes.size() > 204);
    QCOMPARE(int(bytes[204]), 1);
    // The simulator ended and took its registration with it.
    QVERIFY(!QFile::exists(d.file(kRegistration)));
  }

  // The launcher is told to stop (the session ends) or is killed outright:
  // the logger and the simulator end with it.
  void launcherEnds_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGKILL") << int(SIGKILL);
  }
  void launcherEnds() {
    QFETCH(int, signal);
    Demo d(QStringLiteral("waits"));
    d.proc.start(QStringLiteral(ZT_DEMO_EXE), {});
    QTRY_VERIFY_WITH_TIMEOUT(!d.seen().isEmpty(), 20000);
    QVERIFY(QFile::exists(d.file(kRegistration)));
    ::kill(pid_t(d.proc.processId()), signal);
    QVERIFY(d.proc.waitForFinished(20000));
    if (signal != SIGKILL) QCOMPARE(d.proc.exitCode(), 128 + SIGTERM);  // the logger's end
    // The kernel tells the simulator when its parent is gone.
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(d.file(kRegistration)), 10000);
  }
};

QTEST_GUILESS_MAIN(DemoTest)
#include "test_demo.moc"
