// The publisher against a real mosquitto broker on 127.0.0.1: what arrives,
// the retained status and the last will, a broker restart in the middle of a
// run, a broker that cannot be reached, credentials and TLS.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <mosquitto.h>

#include <atomic>
#include <thread>

#include "mqtt_broker.h"
#include "publisher.h"

using namespace zt;
using zt::test::BrokerOptions;
using zt::test::MqttBroker;
using zt::test::MqttProbe;

namespace {

PublisherTimings Fast() {
  PublisherTimings t;
  t.reconnectMinMs = 50;
  t.reconnectMaxMs = 400;
  t.keepAliveS = 5;
  t.connectTimeoutMs = 1500;
  return t;
}

BrokerConfig Local(int port) {
  BrokerConfig c;
  c.enabled = true;
  c.host = QStringLiteral("127.0.0.1");
  c.port = port;
  return c;
}

QString Id(const char* name) {
  return QStringLiteral("zt-test-%1-%2").arg(QLatin1String(name)).arg(QCoreApplication::applicationPid());
}

bool SawState(const QSignalSpy& spy, PublishState state) {
  for (const QList<QVariant>& args : spy)
    if (args.at(0).value<PublishState>() == state) return true;
  return false;
}

}  // namespace

class PublisherTest : public QObject {
  Q_OBJECT

 private slots:
  // The library's failures in the kinds a window words itself.
  void reasonKinds() {
    struct Case {
      int rc, err;
      PublishReason reason;
    };
    for (const Case& c :
         {Case{MOSQ_ERR_ERRNO, ECONNREFUSED, PublishReason::Refused},
          Case{MOSQ_ERR_ERRNO, ECONNRESET, PublishReason::Lost},
          Case{MOSQ_ERR_ERRNO, ETIMEDOUT, PublishReason::NoAnswer}, Case{MOSQ_ERR_ERRNO, ENOENT, PublishReason::Other},
          Case{MOSQ_ERR_CONN_LOST, 0, PublishReason::Lost}, Case{MOSQ_ERR_NO_CONN, 0, PublishReason::Lost},
          Case{MOSQ_ERR_EAI, 0, PublishReason::UnknownHost}, Case{MOSQ_ERR_TLS, 0, PublishReason::Tls},
          Case{MOSQ_ERR_TLS_HANDSHAKE, 0, PublishReason::Tls}, Case{MOSQ_ERR_NOMEM, 0, PublishReason::Other}})
      QCOMPARE(int(ReasonOfLibraryError(c.rc, c.err)), int(c.reason));
    QCOMPARE(int(ReasonOfRefusal(5)), int(PublishReason::NotAuthorised));
    QCOMPARE(int(ReasonOfRefusal(4)), int(PublishReason::NotAuthorised));
    QCOMPARE(int(ReasonOfRefusal(3)), int(PublishReason::Refused));
  }

  void initTestCase() { qRegisterMetaType<zt::PublishState>(); }
  void deliversReadingsAndRows();
  void retainedStatus();
  void lastWillWhenKilled();
  void brokerRestartLosesNoRow();
  void shutdownSendsWaitingRows();
  void unreachableBrokerNeverBlocks_data();
  void unreachableBrokerNeverBlocks();
  void credentials();
  void tls();
  void wakeMessages_data();
  void wakeMessages();
  void announcements();
};

void PublisherTest::deliversReadingsAndRows() {
  MqttBroker broker;
  QString error;
  QVERIFY2(broker.start(&error), qPrintable(error));
  MqttProbe probe("probe-deliver");
  QVERIFY(probe.connect(broker.port()));
  QVERIFY(probe.subscribe("zt/#", 1));

  Publisher pub(Fast());
  pub.configure(Local(broker.port()), Id("deliver"));
  QTRY_COMPARE_WITH_TIMEOUT(pub.state(), PublishState::Connected, 10000);
  constexpr int kCount = 300;
  for (int i = 1; i <= kCount; ++i) {
    pub.publish("zt/m/reading", "r" + QByteArray::number(i), Qos::AtMostOnce);
    pub.publish("zt/m/row", "w" + QByteArray::number(i), Qos::AtLeastOnce);
  }
  QTRY_COMPARE_WITH_TIMEOUT(probe.count("zt/m/row"), kCount, 10000);
  QTRY_COMPARE_WITH_TIMEOUT(probe.count("zt/m/reading"), kCount, 10000);
  const auto rows = probe.on("zt/m/row");
  const auto readings = probe.on("zt/m/reading");
  for (int i = 0; i < kCount; ++i) {
    QCOMPARE(rows[i].payload, "w" + QByteArray::number(i + 1));
    QCOMPARE(rows[i].qos, 1);
    QCOMPARE(readings[i].payload, "r" + QByteArray::number(i + 1));
    QCOMPARE(readings[i].qos, 0);
    QVERIFY(!rows[i].retain && !readings[i].retain);
  }
  QTRY_COMPARE(pub.counters().ackedRows, std::uint64_t(kCount));
  const PublishCounters c = pub.counters();
  QCOMPARE(c.sentReadings, std::uint64_t(kCount));

  // A payload made when it is sent is made on the worker's thread, not here.
  std::atomic<bool> madeHere{true};
  const std::thread::id here = std::this_thread::get_id();
  pub.publish(
      "zt/m/row",
      [&madeHere, here] {
        madeHere = std::this_thread::get_id() == here;
        return QByteArray("made late");
      },
      Qos::AtLeastOnce);
  QTRY_COMPARE(probe.count("zt/m/row"), kCount + 1);
  QCOMPARE(probe.on("zt/m/row").last().payload, "made late");
  QVERIFY(!madeHere);
  QCOMPARE(c.queued, 0u);
  QCOMPARE(c.droppedReadings + c.droppedRows, 0u);
}

void PublisherTest::retainedStatus() {
  MqttBroker broker;
  QString error;
  QVERIFY2(broker.start(&error), qPrintable(error));
  MqttProbe probe("probe-status");
  QVERIFY(probe.connect(broker.port()));
  QVERIFY(probe.subscribe("zt/+/status", 1));

  Publisher pub(Fast());
  pub.setPresence("zt/a/status", "online idle", "offline");
  pub.configure(Local(broker.port()), Id("status"));
  QTRY_COMPARE_WITH_TIMEOUT(probe.count("zt/a/status"), 1, 10000);
  QCOMPARE(probe.on("zt/a/status").last().payload, "online idle");

  // The link came up: the same topic says so; a subscriber arriving later
  // gets the latest as a retained message.
  pub.setOnline("online up");
  QTRY_COMPARE(probe.count("zt/a/status"), 2);
  QCOMPARE(probe.on("zt/a/status").last().payload, "online up");
  {
    MqttProbe late("probe-status-late");
    QVERIFY(late.connect(broker.port()));
    QVERIFY(late.subscribe("zt/a/status", 1));
    QTRY_COMPARE(late.count("zt/a/status"), 1);
    QCOMPARE(late.on("zt/a/status").first().payload, "online up");
    QVERIFY(late.on("zt/a/status").first().retain);
  }

  // Another meter id: the old topic is told offline, the new one online.
  pub.setPresence("zt/b/status", "online up", "offline");
  QTRY_COMPARE(probe.count("zt/a/status"), 3);
  QCOMPARE(probe.on("zt/a/status").last().payload, "offline");
  QTRY_COMPARE(probe.count("zt/b/status"), 1);
  QCOMPARE(probe.on("zt/b/status").last().payload, "online up");

  // A clean end says offline itself (no will is left at the broker).
  pub.shutdown(1000);
  QCOMPARE(pub.state(), PublishState::Off);
  QTRY_COMPARE(probe.count("zt/b/status"), 2);
  QCOMPARE(probe.on("zt/b/status").last().payload, "offline");
  MqttProbe late("probe-status-late2");
  QVERIFY(late.connect(broker.port()));
  QVERIFY(late.subscribe("zt/+/status", 1));
  QTRY_COMPARE(late.messages().size(), 2);
  for (const auto& m : late.messages()) {
    QCOMPARE(m.payload, "offline");
    QVERIFY(m.retain);
  }
}

void PublisherTest::lastWillWhenKilled() {
  MqttBroker broker;
  QString error;
  QVERIFY2(broker.start(&error), qPrintable(error));
  MqttProbe probe("probe-will");
  QVERIFY(probe.connect(broker.port()));
  QVERIFY(probe.subscribe("zt/h/status", 1));

  QProcess helper;
  helper.start(QStringLiteral(ZT_PRESENCE_HELPER), {QString::number(broker.port()), QStringLiteral("zt/h/status")});
  QVERIFY(helper.waitForStarted(10000));
  QTRY_COMPARE_WITH_TIMEOUT(probe.count("zt/h/status"), 1, 10000);
  QCOMPARE(probe.on("zt/h/status").last().payload, R"({"status":"online"})");

  helper.kill();  // SIGKILL: no goodbye of its own
  QVERIFY(helper.waitForFinished(10000));
  QTRY_COMPARE_WITH_TIMEOUT(probe.count("zt/h/status"), 2, 10000);
  QCOMPARE(probe.on("zt/h/status").last().payload, R"({"status":"offline"})");
  MqttProbe late("probe-will-late");
  QVERIFY(late.connect(broker.port()));
  QVERIFY(late.subscribe("zt/h/status", 1));
  QTRY_COMPARE(late.count("zt/h/status"), 1);
  QCOMPARE(late.on("zt/h/status").first().payload, R"({"status":"offline"})");
  QVERIFY(late.on("zt/h/status").first().retain);
}

void PublisherTest::brokerRestartLosesNoRow() {
  // The broker keeps sessions across its restart, as a production broker
  // does; the subscriber's session holds what arrives while it reconnects.
  BrokerOptions o;
  o.persistence = true;
  MqttBroker broker(o);
  QString error;
  QVERIFY2(broker.start(&error), qPrintable(error));
  MqttProbe probe("probe-restart", false);
  QVERIFY(probe.connect(broker.port()));
  QVERIFY(probe.subscribe("zt/m/row", 1));

  Publisher pub(Fast());
  pub.configure(Local(broker.port()), Id("restart"));
  QTRY_COMPARE_WITH_TIMEOUT(pub.state(), PublishState::Connected, 10000);

  // Rows every 2 ms, with a burst of 3000 at once just before the broker
  // stops (rows in flight and unread at the broker when it goes), more
  // while it is away, more after it is back.
  constexpr int kBurst = 3000;
  constexpr int kRows = 600 + kBurst;
  int next = 1;
  bool restartedOk = true;
  QTimer tick;
  tick.setInterval(2);
  connect(&tick, &QTimer::timeout, this, [&] {
    const int count = next == 200 ? kBurst + 1 : 1;
    for (int i = 0; i < count; ++i) pub.publish("zt/m/row", QByteArray::number(next++), Qos::AtLeastOnce);
    if (next == 201 + kBurst) broker.stop();
    if (next == 401 + kBurst) restartedOk = broker.start();
    if (next > kRows) tick.stop();
  });
  tick.start();
  QTRY_VERIFY_WITH_TIMEOUT(!tick.isActive(), 30000);
  QVERIFY(restartedOk);

  auto distinct = [&] {
    QSet<int> seen;
    for (const auto& m : probe.on("zt/m/row")) seen.insert(m.payload.toInt());
    return seen;
  };
  QTRY_COMPARE_WITH_TIMEOUT(distinct().size(), kRows, 30000);
  QVERIFY(distinct().contains(1) && distinct().contains(kRows));
  QTRY_COMPARE_WITH_TIMEOUT(pub.counters().queued, 0u, 10000);
  QCOMPARE(pub.counters().droppedRows, 0u);
  QVERIFY(probe.connects() >= 2);  // the subscriber did go through the restart
}

// Rows queued while the broker was away, and the broker back just before the
// end: the end tries again at once instead of after the grown pause, and the
// rows go out before the offline status.
void PublisherTest::shutdownSendsWaitingRows() {
  MqttBroker broker;
  QString error;
  QVERIFY2(broker.start(&error), qPrintable(error));
  const int port = broker.port();
  broker.stop();

  PublisherTimings slow = Fast();
  slow.reconnectMinMs = 20000;  // on its own it would not try again within the test
  Publisher pub(slow);
  QSignalSpy states(&pub, &Publisher::stateChanged);
  pub.setPresence("zt/m/status", "online", "offline");
  pub.configure(Local(port), Id("flush"));
  QTRY_VERIFY_WITH_TIMEOUT(SawState(states, PublishState::Disconnected), 10000);
  for (int i = 1; i <= 50; ++i) pub.publish("zt/m/row", QByteArray::number(i), Qos::AtLeastOnce);

  QVERIFY2(broker.start(&error), qPrintable(error));
  MqttProbe probe("probe-flush");
  QVERIFY(probe.connect(broker.port()));
  QVERIFY(probe.subscribe("zt/m/#", 1));
  pub.shutdown(3000);
  QCOMPARE(pub.counters().queued, 0u);
  QTRY_COMPARE(probe.count("zt/m/row"), 50);
  QTRY_COMPARE(probe.on("zt/m/status").last().payload, "offline");
}

void PublisherTest::unreachableBrokerNeverBlocks_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("nothing listens") << "refused";
  QTest::newRow("listens and never answers") << "silent";
  QTest::newRow("no such host") << "unresolvable";
}

void PublisherTest::unreachableBrokerNeverBlocks() {
  QFETCH(QString, kind);
  QTcpServer silent;  // takes connections (the kernel does) and never says a word
  QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
  BrokerConfig c = Local(silent.serverPort());
  if (kind == u"refused") {
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    c.port = probe.serverPort();
  } else if (kind == u"unresolvable") {
    c.host = QStringLiteral("broker.invalid");
  }

  Publisher pub(Fast());
  QSignalSpy states(&pub, &Publisher::stateChanged);
  pub.configure(c, Id("unreachable"));
  // More than the queue holds: rows first, then readings.
  constexpr int kRows = 100, kReadings = 15000;
  QElapsedTimer total;
  total.start();
  qint64 worstNs = 0;
  for (int i = 0; i < kRows + kReadings; ++i) {
    QElapsedTimer one;
    one.start();
    if (i < kRows)
      pub.publish("zt/m/row", QByteArray::number(i), Qos::AtLeastOnce);
    else
      pub.publish("zt/m/reading", QByteArray::number(i), Qos::AtMostOnce);
    worstNs = std::max(worstNs, one.nsecsElapsed());
  }
  // An attempt takes the worker up to 1.5 s here; a caller that waited for
  // the network even once would show it. The bound leaves room for a loaded
  // machine's scheduling.
  QVERIFY2(worstNs < 250'000'000, qPrintable(QStringLiteral("slowest call %1 ms").arg(worstNs / 1e6)));
  QVERIFY2(total.elapsed() < 2000, qPrintable(QStringLiteral("all calls %1 ms").arg(total.elapsed())));

  const PublishCounters counters = pub.counters();
  QCOMPARE(counters.queued, PublishQueue::kDefaultCapacity);
  QCOMPARE(counters.droppedRows, 0u);
  QCOMPARE(counters.droppedReadings, std::uint64_t(kRows + kReadings) - PublishQueue::kDefaultCapacity);

  // The worker keeps trying by itself and says why it cannot get through.
  QTRY_VERIFY_WITH_TIMEOUT(SawState(states, PublishState::Disconnected), 10000);
  QVERIFY(!pub.stateDetail().isEmpty() || pub.state() == PublishState::Connecting);
  QVERIFY(!SawState(states, PublishState::Connected));

  QElapsedTimer stop;
  stop.start();
  pub.shutdown(500);
  QVERIFY2(stop.elapsed() < 3000, qPrintable(QStringLiteral("shutdown took %1 ms").arg(stop.elapsed())));
}

void PublisherTest::credentials() {
  BrokerOptions o;
  o.users = {{QStringLiteral("bench"), QStringLiteral("right-pa55")}};
  MqttBroker broker(o);
  QString error;
  QVERIFY2(broker.start(&error), qPrintable(error));
  MqttProbe probe("probe-auth");
  QVERIFY(probe.connect(broker.port(), {}, "bench", "right-pa55"));
  QVERIFY(probe.subscribe("zt/#", 1));

  BrokerConfig wrong = Local(broker.port());
  wrong.user = QStringLiteral("bench");
  wrong.password = QStringLiteral("wrong-pa55");
  {
    Publisher pub(Fast());
    QSignalSpy states(&pub, &Publisher::stateChanged);
    pub.configure(wrong, Id("auth-wrong"));
    QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 4, 10000);  // refused, then tried again
    QVERIFY(!SawState(states, PublishState::Connected));
    bool refusedWithReason = false;
    for (const QList<QVariant>& args : states) {
      const QString detail = args.at(1).toString();
      QVERIFY2(!detail.contains(QStringLiteral("pa55")), qPrintable(detail));
      if (args.at(0).value<PublishState>() == PublishState::Disconnected && !detail.isEmpty()) refusedWithReason = true;
    }
    QVERIFY(refusedWithReason);
    QVERIFY(!wrong.redacted().contains(QStringLiteral("pa55")));
  }

  BrokerConfig right = wrong;
  right.password = QStringLiteral("right-pa55");
  Publisher pub(Fast());
  pub.configure(right, Id("auth-right"));
  QTRY_COMPARE_WITH_TIMEOUT(pub.state(), PublishState::Connected, 10000);
  pub.publish("zt/m/row", "1", Qos::AtLeastOnce);
  QTRY_COMPARE(probe.count("zt/m/row"), 1);
}

void PublisherTest::tls() {
  BrokerOptions o;
  o.tls = true;
  MqttBroker broker(o);
  QString error;
  QVERIFY2(broker.start(&error), qPrintable(error));
  MqttProbe probe("probe-tls");
  QVERIFY(probe.connect(broker.port()));
  QVERIFY(probe.subscribe("zt/#", 1));

  BrokerConfig c = Local(broker.tlsPort());
  c.host = QStringLiteral("localhost");
  c.tls = true;
  {
    // A broker whose certificate that authority did not sign is not trusted.
    BrokerConfig foreign = c;
    foreign.caFile = broker.foreignCaFile();
    Publisher pub(Fast());
    QSignalSpy states(&pub, &Publisher::stateChanged);
    pub.configure(foreign, Id("tls-foreign"));
    QTRY_VERIFY_WITH_TIMEOUT(states.size() >= 4, 10000);
    QVERIFY(!SawState(states, PublishState::Connected));
  }
  c.caFile = broker.caFile();
  Publisher pub(Fast());
  pub.configure(c, Id("tls"));
  QTRY_COMPARE_WITH_TIMEOUT(pub.state(), PublishState::Connected, 10000);
  pub.publish("zt/m/row", "over tls", Qos::AtLeastOnce);
  QTRY_COMPARE(probe.count("zt/m/row"), 1);
  QCOMPARE(probe.on("zt/m/row").first().payload, "over tls");
}

void PublisherTest::wakeMessages_data() {
  QTest::addColumn<QByteArray>("topic");
  QTest::addColumn<QByteArray>("payload");
  QTest::addColumn<bool>("retained");
  QTest::addColumn<bool>("wakes");
  QTest::newRow("the birth") << QByteArray("ha/status") << QByteArray("online") << false << true;
  QTest::newRow("retained copy at subscribe") << QByteArray("ha/status") << QByteArray("online") << true << false;
  QTest::newRow("offline") << QByteArray("ha/status") << QByteArray("offline") << false << false;
  QTest::newRow("line end") << QByteArray("ha/status") << QByteArray("online\n") << false << false;
  QTest::newRow("upper case") << QByteArray("ha/status") << QByteArray("ONLINE") << false << false;
  QTest::newRow("prefix of it") << QByteArray("ha/status") << QByteArray("onl") << false << false;
  QTest::newRow("empty") << QByteArray("ha/status") << QByteArray() << false << false;
  QTest::newRow("with a nul") << QByteArray("ha/status") << QByteArray("online\0", 7) << false << false;
  QTest::newRow("large") << QByteArray("ha/status") << QByteArray("online").repeated(100000) << false << false;
  QTest::newRow("another topic") << QByteArray("ha/status/x") << QByteArray("online") << false << false;
  QTest::newRow("topic's prefix") << QByteArray("ha/statu") << QByteArray("online") << false << false;
}

void PublisherTest::wakeMessages() {
  QFETCH(QByteArray, topic);
  QFETCH(QByteArray, payload);
  QFETCH(bool, retained);
  QFETCH(bool, wakes);
  QCOMPARE(IsWakeMessage(topic, payload, retained, "ha/status", "online"), wakes);
  // Without a wake topic nothing wakes.
  QVERIFY(!IsWakeMessage(topic, payload, retained, "", "online"));
  QVERIFY(!IsWakeMessage(topic, payload, retained, "ha/status", ""));
}

// Retained announcements: kept on the broker, sent again on the wake message
// and on nothing else, cleared when they are no longer wanted.
void PublisherTest::announcements() {
  MqttBroker broker;
  QString error;
  QVERIFY2(broker.start(&error), qPrintable(error));
  MqttProbe probe("probe-announce");
  QVERIFY(probe.connect(broker.port()));
  QVERIFY(probe.subscribe("ha/#", 1));
  QVERIFY(probe.subscribe("zt/#", 1));
  // A retained "online" is waiting before the publisher subscribes: the
  // copy the broker hands over asks for nothing (the connect announces).
  QVERIFY(probe.publish("ha/status", "online", true));
  QTRY_COMPARE(probe.count("ha/status"), 1);

  Publisher pub(Fast());
  pub.setAnnouncements("ha/status", "online", {{"ha/device/m/config", "{\"a\":1}"}});
  pub.configure(Local(broker.port()), Id("announce"));
  QTRY_COMPARE_WITH_TIMEOUT(probe.count("ha/device/m/config"), 1, 10000);
  QCOMPARE(probe.on("ha/device/m/config").last().payload, "{\"a\":1}");

  // Messages that must not wake it, then two rows in turn: the worker has
  // read what came before the first row's acknowledgement when that is
  // counted, and an announcement sent on it would come before the second.
  int rows = 0;
  auto roundTrip = [&] {
    ++rows;
    const std::uint64_t acked = pub.counters().ackedRows;
    pub.publish("zt/m/row", QByteArray::number(rows), Qos::AtLeastOnce);
    return QTest::qWaitFor([&] { return pub.counters().ackedRows > acked && probe.count("zt/m/row") == rows; }, 10000);
  };
  const QList<QByteArray> noise{"offline", "online\n", "ONLINE", QByteArray(), QByteArray("online").repeated(50000)};
  for (const QByteArray& n : noise) QVERIFY(probe.publish("ha/status", n));
  QVERIFY(probe.publish("ha/status/more", "online"));
  QTRY_COMPARE(probe.count("ha/status"), 1 + int(noise.size()));
  QTRY_COMPARE(probe.count("ha/status/more"), 1);
  QVERIFY(roundTrip());
  QVERIFY(roundTrip());
  QCOMPARE(probe.count("ha/device/m/config"), 1);

  // Home Assistant starts: everything again.
  QVERIFY(probe.publish("ha/status", "online"));
  QTRY_COMPARE_WITH_TIMEOUT(probe.count("ha/device/m/config"), 2, 10000);
  QCOMPARE(probe.on("ha/device/m/config").last().payload, "{\"a\":1}");

  // A changed payload goes out by itself; a subscriber arriving later gets
  // it retained.
  pub.setAnnouncements("ha/status", "online", {{"ha/device/m/config", "{\"a\":2}"}, {"ha/device/n/config", "n"}});
  QTRY_COMPARE(probe.count("ha/device/n/config"), 1);
  QTRY_COMPARE(probe.count("ha/device/m/config"), 3);
  QCOMPARE(probe.on("ha/device/m/config").last().payload, "{\"a\":2}");
  {
    MqttProbe late("probe-announce-late");
    QVERIFY(late.connect(broker.port()));
    QVERIFY(late.subscribe("ha/device/m/config", 1));
    QTRY_COMPARE(late.count("ha/device/m/config"), 1);
    QCOMPARE(late.on("ha/device/m/config").first().payload, "{\"a\":2}");
    QVERIFY(late.on("ha/device/m/config").first().retain);
  }

  // No longer wanted: an empty retained message clears each at the broker.
  pub.setAnnouncements({}, {}, {});
  QTRY_COMPARE(probe.count("ha/device/m/config"), 4);
  QTRY_COMPARE(probe.count("ha/device/n/config"), 2);
  QCOMPARE(probe.on("ha/device/m/config").last().payload, QByteArray());
  QCOMPARE(probe.on("ha/device/n/config").last().payload, QByteArray());
  // Unsubscribed: the birth wakes nothing any more.
  QVERIFY(probe.publish("ha/status", "online"));
  QTRY_COMPARE(probe.count("ha/status"), 3 + int(noise.size()));
  QVERIFY(roundTrip());
  QVERIFY(roundTrip());
  QCOMPARE(probe.count("ha/device/m/config"), 4);
  // A subscriber arriving later finds nothing retained there: its second
  // subscription's retained marker comes after whatever the first had.
  QVERIFY(probe.publish("ha/marker", "m", true));
  MqttProbe late("probe-announce-late2");
  QVERIFY(late.connect(broker.port()));
  QVERIFY(late.subscribe("ha/device/+/config", 1));
  QVERIFY(late.subscribe("ha/marker", 1));
  QTRY_COMPARE(late.count("ha/marker"), 1);
  QCOMPARE(late.count("ha/device/m/config") + late.count("ha/device/n/config"), 0);
}

QTEST_GUILESS_MAIN(PublisherTest)
#include "test_publisher.moc"
