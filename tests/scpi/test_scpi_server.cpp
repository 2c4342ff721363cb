// The SCPI server in front of a session and the simulated meter on a
// pseudo-terminal, with clients on loopback sockets in the same event loop:
// what a client asks reaches the meter as the window would send it, what it
// is told is what the meter's frames said, and one client's faults, floods
// or silence leave the others and the frames alone.
#include <QSet>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

#include "ble_fake.h"
#include "port_lookup.h"
#include "scpi_server.h"
#include "session.h"
#include "simulated_meter.h"

using namespace zt;

namespace {

LinkTimings Fast() {
  LinkTimings t;
  t.t2Ms = 100;
  t.t3Ms = 200;
  t.t4Ms = 150;
  t.txMs = 50;
  t.connectWaitMs = 800;
  return t;
}

sim::Options Dongle(sim::Model model = sim::Model::ZT40, int intervalCode = 3) {
  sim::Options o;
  o.connectDelayMs = 30;
  o.intervalCode = intervalCode;
  o.model = model;
  o.dut = QStringLiteral("R=1k");
  return o;
}

// A session on the simulated dongle with a server on a free port.
struct Rig {
  FakeBle ble;
  std::unique_ptr<PortLookup> lookup;
  std::unique_ptr<Session> session;
  std::unique_ptr<scpi::Server> server;
  sim::SimulatedMeter meter;
  QList<MeterReading> readings;

  Rig(const QString& folder, sim::Options o = Dongle(), scpi::ServerOptions so = {}) : meter(o) {
    qputenv("RLC_DATA_DIR", folder.toLocal8Bit());
    lookup = std::make_unique<PortLookup>([] { return QList<SerialPortEntry>{}; }, MatchRule::UsbIdentity);
    SessionDeps deps;
    deps.portLookup = lookup.get();
    deps.ble = &ble;
    deps.linkTimings = Fast();
    deps.dataFolder = folder;
    deps.langDir = QStringLiteral(ZT_LANG_DIR);
    session = std::make_unique<Session>(deps);
    QObject::connect(&session->meter(), &MeterState::rlcReading, [this](const MeterReading& r) { readings << r; });
    so.port = 0;
    server = std::make_unique<scpi::Server>(*session, QStringLiteral("9.9"), so);
  }
  ~Rig() {
    server.reset();
    session.reset();
    qunsetenv("RLC_DATA_DIR");
  }
  bool listen() { return server->listen(); }
  // Linked, measuring, and a first reading shown.
  bool connectMeter() {
    if (!meter.start()) return false;
    session->start();
    session->link().setAutoConnect(true);
    return QTest::qWaitFor([this] { return session->meter().mode() == WorkMode::Measuring && !readings.isEmpty(); },
                           8000);
  }
};

// A client that reads line by line.
class Client {
 public:
  explicit Client(quint16 port) {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    connected_ = socket_.waitForConnected(3000);
  }
  bool connected() const { return connected_; }
  QTcpSocket& socket() { return socket_; }
  void send(const QByteArray& bytes) {
    socket_.write(bytes);
    socket_.flush();
  }
  // The next answer line without its '\n'; "<none>" when none came in `ms`.
  QString line(int ms = 5000) {
    if (!QTest::qWaitFor([this] { return socket_.canReadLine(); }, ms)) return QStringLiteral("<none>");
    QByteArray l = socket_.readLine();
    l.chop(1);
    return QString::fromUtf8(l);
  }
  QString ask(const QByteArray& query, int ms = 5000) {
    send(query + '\n');
    return line(ms);
  }
  bool closedByPeer(int ms = 5000) {
    return QTest::qWaitFor([this] { return socket_.state() == QAbstractSocket::UnconnectedState; }, ms);
  }

 private:
  QTcpSocket socket_;
  bool connected_ = false;
};

double Field(const QString& answer, int i) { return answer.split(QLatin1Char(',')).value(i).toDouble(); }

}  // namespace

class ScpiServerTest : public QObject {
  Q_OBJECT

 private slots:
  void identityAndReading() {
    QTemporaryDir data;
    Rig rig(data.path());
    QVERIFY(rig.listen());
    QVERIFY(rig.connectMeter());
    Client c(rig.server->port());
    QVERIFY(c.connected());
    QCOMPARE(c.ask("*IDN?"), QStringLiteral("ZT Logger,ZT40,%1,9.9").arg(rig.session->link().portName()));

    // READ? answers with the reading that came after it; FETC? then gives
    // the same one.
    const int before = int(rig.readings.size());
    const QString read = c.ask("READ?");
    QVERIFY(rig.readings.size() > before);
    const MeterReading& r = rig.readings.last();
    QCOMPARE(read.split(QLatin1Char(',')).size(), 3);
    QVERIFY2(qAbs(Field(read, 0) - r.primary.value) <= 1e-9 * qAbs(r.primary.value), qPrintable(read));
    QVERIFY2(qAbs(Field(read, 0) - 1000.0) < 1.0, qPrintable(read));  // the DUT's 1 kΩ
    QVERIFY2(qAbs(Field(read, 1) - r.secondary.value) <= 1e-6, qPrintable(read));
    QCOMPARE(read.section(QLatin1Char(','), 2), QStringLiteral("0"));
    QCOMPARE(c.ask("FETC?"), read);
    QCOMPARE(c.ask("SYST:ERR?"), QStringLiteral("0,\"No error\""));
    // Several queries in one line: one answer line, ';' between.
    QCOMPARE(c.ask("*OPC?;SYST:VERS?;:FETCH:IMP?"), QStringLiteral("1;1999.0;") + read);
    // Blank lines are no messages, and the line after them is served at once.
    QCOMPARE(c.ask("\n\r\n  \n*OPC?"), QStringLiteral("1"));
  }

  // A frequency the model has goes out as the frequency menu's item, the
  // query answers once a frame confirmed it; one it lacks is -222.
  void frequencies_data() {
    QTest::addColumn<int>("model");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<int>("code");  // the command frame's frequency code; -1: refused
    QTest::addColumn<QString>("confirmed");
    QTest::newRow("ZT40 10 kHz") << int(sim::Model::ZT40) << QByteArray("FREQ 10000") << 4 << "10000";
    QTest::newRow("ZT40 150 kHz in kHz") << int(sim::Model::ZT40) << QByteArray("freq 150 kHz") << 14 << "150000";
    QTest::newRow("ZT40 has no 250 kHz") << int(sim::Model::ZT40) << QByteArray("FREQ 250000") << -1 << "";
    QTest::newRow("ZT41 250 kHz") << int(sim::Model::ZT41) << QByteArray("SENS:FREQ:CW 250E3") << 6 << "250000";
    QTest::newRow("ZT42 has no 20 kHz") << int(sim::Model::ZT42) << QByteArray("FREQ 20000") << -1 << "";
    QTest::newRow("not a frequency") << int(sim::Model::ZT40) << QByteArray("FREQ 12345") << -1 << "";
  }

  void frequencies() {
    QFETCH(int, model);
    QFETCH(QByteArray, command);
    QFETCH(int, code);
    QFETCH(QString, confirmed);
    QTemporaryDir data;
    Rig rig(data.path(), Dongle(sim::Model(model)));
    QVERIFY(rig.listen());
    QVERIFY(rig.connectMeter());
    Client c(rig.server->port());
    // The first choice must differ from what the meter does: 100 Hz first.
    QCOMPARE(c.ask("FREQ 100;*OPC?"), QStringLiteral("1"));
    QCOMPARE(c.ask("FREQ?"), QStringLiteral("100"));
    const int sent = int(rig.meter.receivedCommands().size());
    if (code < 0) {
      QCOMPARE(c.ask(command + ";*OPC?;:SYST:ERR?").section(QLatin1Char(';'), 1).section(QLatin1Char(','), 0, 0),
               QStringLiteral("-222"));
      QCOMPARE(rig.meter.receivedCommands().size(), sent);
      QCOMPARE(c.ask("FREQ?"), QStringLiteral("100"));
      return;
    }
    QCOMPARE(c.ask(command + ";*OPC?"), QStringLiteral("1"));
    QCOMPARE(rig.meter.receivedCommands().size(), sent + 1);
    const QByteArray frame = rig.meter.receivedCommands().last();
    QCOMPARE(frame.at(0) & 0x3f, 1);  // a settings command
    QCOMPARE(frame.at(1) & 0x1f, code);
    QCOMPARE(frame.at(1) & 0x20, 0);  // not automatic
    QCOMPARE(c.ask("FREQ?;FREQ:AUTO?"), confirmed + QStringLiteral(";0"));
    QCOMPARE(c.ask("SYST:ERR?"), QStringLiteral("0,\"No error\""));
  }

  // The other settings go out as the window's menus and buttons send them.
  void settings() {
    QTemporaryDir data;
    Rig rig(data.path());
    QVERIFY(rig.listen());
    QVERIFY(rig.connectMeter());
    Client c(rig.server->port());
    QCOMPARE(c.ask("VOLT 500 mV;FUNC:IMP L,Q;CIRC SER;:SAMP:TIM 1;*OPC?"), QStringLiteral("1"));
    QCOMPARE(c.ask("VOLT?;:FUNC:IMP?;CIRC?;:SAMP:TIM?;:SYST:ERR?"), QStringLiteral("0.5;L,Q;SER;1;0,\"No error\""));
    const sim::ReportedSettings s = rig.meter.settings();
    QCOMPARE(int(s.levelCode), 2);
    QCOMPARE(int(s.primaryCode), 3);
    QCOMPARE(int(s.secondaryCode), 2);
    QCOMPARE(int(s.intervalCode), 2);
    // Automatic choices, then the defaults as the window's button.
    QCOMPARE(c.ask("VOLT:AUTO ON;:FUNC:IMP:AUTO ON;:FUNC:CIRC:AUTO 1;*OPC?"), QStringLiteral("1"));
    QCOMPARE(c.ask("VOLT:AUTO?;:FUNC:IMP:AUTO?;:FUNC:CIRC:AUTO?"), QStringLiteral("1;1,1;1"));
    QCOMPARE(c.ask("*RST;*OPC?"), QStringLiteral("1"));
    const QByteArray rst = rig.meter.receivedCommands().last();
    QCOMPARE(QByteArray(rst.mid(1, 4)).toHex(), QByteArray("2480210a"));
    // The meter chooses the frequency now.
    QCOMPARE(c.ask("FREQ:AUTO?;:VOLT:AUTO?"), QStringLiteral("1;0"));
  }

  // Wrong commands queue their errors in this client's queue only, and the
  // server goes on.
  void errorsPerClient_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown header") << QByteArray("BOGUS:CMD 1") << "-113,\"Undefined header\"";
    QTest::newRow("query of a command") << QByteArray("*RST?") << "-113,\"Undefined header\"";
    QTest::newRow("missing parameter") << QByteArray("FREQ") << "-109,\"Missing parameter\"";
    QTest::newRow("parameter not allowed") << QByteArray("*IDN? 1") << "-108,\"Parameter not allowed\"";
    QTest::newRow("wrong unit") << QByteArray("FREQ 10 V") << "-131,\"Invalid suffix\"";
    QTest::newRow("mnemonic for a number") << QByteArray("FREQ HIGH") << "-104,\"Data type error\"";
    QTest::newRow("illegal mnemonic") << QByteArray("FUNC:CIRC DIAGONAL") << "-224,\"Illegal parameter value\"";
    QTest::newRow("level the model lacks")
        << QByteArray("VOLT 0.7") << "-222,\"Data out of range;not a level of this model\"";
    QTest::newRow("syntax") << QByteArray("FREQ,,") << "-102,\"Syntax error\"";
    QTest::newRow("bytes that are not text") << QByteArray("\x01\xfe\xff") << "-101,\"Invalid character\"";
    QTest::newRow("source on a ZT40") << QByteArray("SOUR:RES 100")
                                      << "-221,\"Settings conflict;only the ZT41 has the choice\"";
  }

  void errorsPerClient() {
    QFETCH(QByteArray, line);
    QFETCH(QString, error);
    QTemporaryDir data;
    Rig rig(data.path());
    QVERIFY(rig.listen());
    QVERIFY(rig.connectMeter());
    Client a(rig.server->port());
    Client b(rig.server->port());
    a.send(line + "\r\n");
    QCOMPARE(b.ask("SYST:ERR?"), QStringLiteral("0,\"No error\""));
    QCOMPARE(a.ask("SYST:ERR?"), error);
    QCOMPARE(a.ask("SYST:ERR?"), QStringLiteral("0,\"No error\""));
    QCOMPARE(a.ask("*IDN?").section(QLatin1Char(','), 0, 1), QStringLiteral("ZT Logger,ZT40"));
  }

  // More errors than the queue holds: the last entry says so; *CLS empties
  // the queue and *ESR? tells the classes seen.
  void queueOverflow() {
    QTemporaryDir data;
    scpi::ServerOptions so;
    so.errorQueueCapacity = 4;
    Rig rig(data.path(), Dongle(), so);
    QVERIFY(rig.listen());
    Client c(rig.server->port());
    c.send("A\nB\nC\nD\nE\nF\n");
    QCOMPARE(c.ask("*ESR?"), QString::number(scpi::kEsrCommandError | scpi::kEsrDeviceError));
    QCOMPARE(c.ask("SYST:ERR?;:SYST:ERR?;:SYST:ERR?"),
             QStringLiteral("-113,\"Undefined header\";-113,\"Undefined header\";-113,\"Undefined header\""));
    QCOMPARE(c.ask("SYST:ERR?"), QStringLiteral("-350,\"Queue overflow\""));
    c.send("X\nY\n*CLS\n");
    QCOMPARE(c.ask("SYST:ERR?;*ESR?"), QStringLiteral("0,\"No error\";0"));
  }

  // Without a link nothing waits: FETC? and READ? answer at once with status
  // 3 and -241, a setting is refused with -241 and nothing is sent.
  void noLink() {
    QTemporaryDir data;
    Rig rig(data.path());
    QVERIFY(rig.listen());
    Client c(rig.server->port());
    QCOMPARE(c.ask("FETC?"), QStringLiteral("9.91E+37,9.91E+37,3"));
    QCOMPARE(c.ask("READ?", 1000), QStringLiteral("9.91E+37,9.91E+37,3"));
    QCOMPARE(c.ask("FREQ 1000;*OPC?"), QStringLiteral("1"));
    QCOMPARE(c.ask("SYST:ERR?;:SYST:ERR?;:SYST:ERR?"),
             QStringLiteral("-241,\"Hardware missing;no link to the meter\";"
                            "-241,\"Hardware missing;no link to the meter\";"
                            "-241,\"Hardware missing;no link to the meter\""));
    QCOMPARE(c.ask("*IDN?"), QStringLiteral("ZT Logger,0,0,9.9"));
  }

  // READ? waits no longer than its bound: a meter reporting every 2 s and a
  // 300 ms wait answer "no reading" with -230.
  void readTimesOut() {
    QTemporaryDir data;
    scpi::ServerOptions so;
    so.readTimeoutMs = 300;
    Rig rig(data.path(), Dongle(sim::Model::ZT40, 1), so);
    QVERIFY(rig.listen());
    QVERIFY(rig.connectMeter());
    Client c(rig.server->port());
    // Right after a reading the next is 2 s away.
    const int n = int(rig.readings.size());
    QVERIFY(QTest::qWaitFor([&] { return rig.readings.size() > n; }, 5000));
    QCOMPARE(c.ask("READ?;SYST:ERR?"),
             QStringLiteral("9.91E+37,9.91E+37,4;-230,\"Data stale;no reading within the wait\""));
  }

  // A line over 64 KiB closes that connection; the other client and the
  // frames go on. Bytes that are not text only queue an error.
  void longLineAndGarbage() {
    QTemporaryDir data;
    Rig rig(data.path());
    QVERIFY(rig.listen());
    QVERIFY(rig.connectMeter());
    Client a(rig.server->port());
    Client b(rig.server->port());
    Client g(rig.server->port());
    QVERIFY(a.connected() && b.connected() && g.connected());
    g.send(QByteArray("\x00", 1) + "\xff\xfe\x80 garbage \x1b[2J\r\n");
    a.send(QByteArray(64 * 1024 + 1, 'A') + "\n");
    QVERIFY(a.closedByPeer());
    const int n = int(rig.readings.size());
    QCOMPARE(b.ask("*IDN?").section(QLatin1Char(','), 0, 1), QStringLiteral("ZT Logger,ZT40"));
    QCOMPARE(g.ask("SYST:ERR?"), QStringLiteral("-101,\"Invalid character\""));
    QCOMPARE(g.ask("SYST:ERR?"), QStringLiteral("0,\"No error\""));
    QVERIFY(QTest::qWaitFor([&] { return rig.readings.size() > n; }, 3000));

    // A line of exactly 64 KiB is a line.
    Client d(rig.server->port());
    d.send(QByteArray("*CLS;") + QByteArray(64 * 1024 - 5, ' ') + "\n");
    QCOMPARE(d.ask("SYST:ERR?"), QStringLiteral("0,\"No error\""));

    // Without any newline the buffer is bounded just the same.
    Client e(rig.server->port());
    e.send(QByteArray(200 * 1024, 'x'));
    QVERIFY(e.closedByPeer());
    QCOMPARE(b.ask("SYST:ERR?"), QStringLiteral("0,\"No error\""));
  }

  // A client that asks and never reads is let go once its answers pile up;
  // the others and the frames are served meanwhile.
  void clientThatNeverReads() {
    QTemporaryDir data;
    scpi::ServerOptions so;
    so.maxPendingOutput = 16 * 1024;
    Rig rig(data.path(), Dongle(), so);
    QVERIFY(rig.listen());
    QVERIFY(rig.connectMeter());
    Client mute(rig.server->port());
    Client other(rig.server->port());
    mute.socket().setReadBufferSize(1);  // reads (almost) nothing, so the kernel's buffers fill
    QSignalSpy gone(rig.server.get(), &scpi::Server::clientDisconnected);
    const int n = int(rig.readings.size());
    const QByteArray burst = QByteArray("*IDN?\n").repeated(20000);
    bool dropped = false;
    for (int i = 0; i < 100 && !dropped; ++i) {
      mute.send(burst);
      QCOMPARE(other.ask("*OPC?"), QStringLiteral("1"));
      dropped = !gone.isEmpty();
    }
    QVERIFY(dropped);
    QCOMPARE(rig.server->clientCount(), 1);
    QVERIFY(QTest::qWaitFor([&] { return rig.readings.size() > n; }, 3000));
    QCOMPARE(other.ask("SYST:ERR?"), QStringLiteral("0,\"No error\""));
  }

  // Recording from a client: the record button's state and the rows' count.
  void recording() {
    QTemporaryDir data;
    Rig rig(data.path());
    QVERIFY(rig.listen());
    QVERIFY(rig.connectMeter());
    Client c(rig.server->port());
    QCOMPARE(c.ask("LOG:STAT?;COUN?"), QStringLiteral("0;0"));
    c.send("LOG:STAT ON\n");
    QVERIFY(QTest::qWaitFor([&] { return rig.session->recorder().recording(); }, 2000));
    QVERIFY(QTest::qWaitFor([&] { return c.ask("LOG:COUN?").toInt() >= 2; }, 5000));
    QCOMPARE(c.ask("LOG:STAT OFF;STAT?"), QStringLiteral("0"));
    QVERIFY(!rig.session->recorder().recording());
    QCOMPARE(c.ask("SYST:ERR?"), QStringLiteral("0,\"No error\""));
  }

  // While grading, FETC? names the reading's bin and the counts per bin
  // are the log's; outside grading there are none to ask for.
  void grading() {
    QTemporaryDir data;
    sim::Options o = Dongle();
    o.dut = QStringLiteral("R=1k;R=1.03k;R=2k");  // bin 1 (1k 1%), bin 3 (1k 5%), OUT
    Rig rig(data.path(), o);
    QVERIFY(rig.listen());
    QVERIFY(rig.connectMeter());
    Client c(rig.server->port());
    QCOMPARE(c.ask("COMP:BIN:COUN?"), QString());
    QVERIFY(c.ask("SYST:ERR?").startsWith(QStringLiteral("-221,")));
    QCOMPARE(c.ask("FETC?").split(QLatin1Char(',')).size(), 3);

    const QString bins = data.filePath(QStringLiteral("bins.hex1"));
    QVERIFY(QFile::copy(QStringLiteral(ZT_SOURCE_DIR "/examples/bins.hex1"), bins));
    Recorder& recorder = rig.session->recorder();
    QVERIFY(rig.session->book().open(bins));
    recorder.setMode(Recorder::Mode::Grading);
    QVERIFY(recorder.grading());
    QSet<int> seen;
    QVERIFY(QTest::qWaitFor(
        [&] {
          const QStringList f = c.ask("READ?").split(QLatin1Char(','));
          if (f.size() != 4 || f[2] != u"0" || !recorder.lastGrade()) return false;
          if (f[3].toInt() != recorder.lastGrade()->bin) return false;  // the reading just graded
          seen << f[3].toInt();
          return seen.size() == 3;
        },
        15000));
    QCOMPARE(seen, (QSet<int>{1, 3, kBinOut}));

    c.send("LOG ON\n");
    QVERIFY(QTest::qWaitFor([&] { return c.ask("LOG:COUN?").toInt() >= 4; }, 10000));
    c.send("LOG OFF\n");
    QTRY_VERIFY(!recorder.recording());
    const QStringList pairs = c.ask("COMP:BIN:COUN?").split(QLatin1Char(','));
    QStringList expected;
    int total = 0;
    for (const GradeCountRow& row : recorder.gradeCounts().rows) {
      expected << QString::number(row.bin) << QString::number(row.count);
      total += row.count;
    }
    QCOMPARE(pairs, expected);
    // The profiles' bins in file order, then AUX and OUT.
    QCOMPARE(expected.first(), QStringLiteral("1"));
    QCOMPARE(expected[expected.size() - 4], QStringLiteral("-1"));
    QCOMPARE(expected[expected.size() - 2], QStringLiteral("0"));
    QCOMPARE(total, c.ask("LOG:COUN?").toInt());
    QCOMPARE(c.ask("SYST:ERR?"), QStringLiteral("0,\"No error\""));
  }
};

QTEST_GUILESS_MAIN(ScpiServerTest)
#include "test_scpi_server.moc"
