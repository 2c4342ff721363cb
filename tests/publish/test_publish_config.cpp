// The broker's settings as the command line and publish.ini give them, the
// meter's topic id, and the bounded queue's choice of what to drop: all pure,
// no broker needed.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "broker_config.h"
#include "publish_queue.h"
#include "topics.h"

using namespace zt;

Q_DECLARE_METATYPE(zt::BrokerConfigError)

class PublishConfigTest : public QObject {
  Q_OBJECT

 private slots:
  // Each refused field with its reason, and the same verdict as the whole check.
  void fieldReasons_data() {
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("field");    // BrokerField
    QTest::addColumn<int>("problem");  // BrokerFieldProblem
    QTest::addColumn<QString>("character");
    using F = BrokerField;
    using P = BrokerFieldProblem;
    const QString ok = QStringLiteral("broker.lab");
    QTest::newRow("usable") << ok << 1883 << "zt"
                            << ""
                            << "" << int(F::None) << int(P::None) << "";
    QTest::newRow("empty host") << "" << 1883 << "zt"
                                << ""
                                << "" << int(F::Host) << int(P::Empty) << "";
    QTest::newRow("blank host") << "  " << 1883 << "zt"
                                << ""
                                << "" << int(F::Host) << int(P::Empty) << "";
    QTest::newRow("space") << "bench 3" << 1883 << "zt"
                           << ""
                           << "" << int(F::Host) << int(P::Space) << "";
    QTest::newRow("url") << "mqtt://b:1883/zt" << 1883 << "zt"
                         << ""
                         << "" << int(F::Host) << int(P::Url) << "";
    QTest::newRow("user in the host") << "me@b" << 1883 << "zt"
                                      << ""
                                      << "" << int(F::Host) << int(P::Url) << "";
    QTest::newRow("character") << "b!x" << 1883 << "zt"
                               << ""
                               << "" << int(F::Host) << int(P::Character) << "!";
    QTest::newRow("long host") << QString(254, u'a') << 1883 << "zt"
                               << ""
                               << "" << int(F::Host) << int(P::TooLong) << "";
    QTest::newRow("control in host") << "b\tx" << 1883 << "zt"
                                     << ""
                                     << "" << int(F::Host) << int(P::Control) << "";
    QTest::newRow("port 0") << ok << 0 << "zt"
                            << ""
                            << "" << int(F::Port) << int(P::PortRange) << "";
    QTest::newRow("port 65536") << ok << 65536 << "zt"
                                << ""
                                << "" << int(F::Port) << int(P::PortRange) << "";
    QTest::newRow("empty prefix") << ok << 1883 << ""
                                  << ""
                                  << "" << int(F::Prefix) << int(P::Empty) << "";
    QTest::newRow("empty level") << ok << 1883 << "a//b"
                                 << ""
                                 << "" << int(F::Prefix) << int(P::EmptyLevel) << "";
    QTest::newRow("trailing slash") << ok << 1883 << "a/"
                                    << ""
                                    << "" << int(F::Prefix) << int(P::EmptyLevel) << "";
    QTest::newRow("wildcard") << ok << 1883 << "a/+"
                              << ""
                              << "" << int(F::Prefix) << int(P::Wildcard) << "";
    QTest::newRow("dollar") << ok << 1883 << "$SYS"
                            << ""
                            << "" << int(F::Prefix) << int(P::Dollar) << "";
    QTest::newRow("long prefix") << ok << 1883 << QString(201, u'p') << ""
                                 << "" << int(F::Prefix) << int(P::TooLong) << "";
    QTest::newRow("password alone") << ok << 1883 << "zt"
                                    << ""
                                    << "pw" << int(F::User) << int(P::PasswordWithoutUser) << "";
    QTest::newRow("control in user") << ok << 1883 << "zt"
                                     << "a\nb"
                                     << "" << int(F::User) << int(P::Control) << "";
    QTest::newRow("long password") << ok << 1883 << "zt"
                                   << "u" << QString(1025, u'x') << int(F::Password) << int(P::TooLong) << "";
  }
  void fieldReasons() {
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, prefix);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, field);
    QFETCH(int, problem);
    QFETCH(QString, character);
    BrokerConfig c;
    c.host = host;
    c.port = port;
    c.prefix = prefix;
    c.user = user;
    c.password = password;
    const BrokerFieldRefusal r = CheckBrokerFields(c);
    QCOMPARE(int(r.field), field);
    QCOMPARE(int(r.problem), problem);
    if (!character.isEmpty()) QCOMPARE(r.character, character.at(0));
    QCOMPARE(r.ok(), CheckBrokerConfig(c) == BrokerConfigError::None);
  }

  void brokerUrl_data();
  void brokerUrl();
  void redactedNeverShowsThePassword();
  void iniRoundTrip_data();
  void iniRoundTrip();
  void iniDefensive_data();
  void iniDefensive();
  void iniFileIsTheOwnersOnly();
  void iniUnwritableFolder();
  void meterTopicId_data();
  void meterTopicId();
  void queueDropsOldestReadingsFirst_data();
  void queueDropsOldestReadingsFirst();
  void queueTakesRowsBackInFront();
};

void PublishConfigTest::brokerUrl_data() {
  QTest::addColumn<QString>("url");
  QTest::addColumn<BrokerConfigError>("error");
  QTest::addColumn<QString>("host");
  QTest::addColumn<int>("port");
  QTest::addColumn<bool>("tls");
  QTest::addColumn<QString>("prefix");
  QTest::addColumn<QString>("user");
  QTest::addColumn<QString>("password");
  using E = BrokerConfigError;
  QTest::newRow("plain") << "mqtt://broker.lab" << E::None << "broker.lab" << 1883 << false << "zt"
                         << ""
                         << "";
  QTest::newRow("tls default port") << "mqtts://broker.lab" << E::None << "broker.lab" << 8883 << true << "zt"
                                    << ""
                                    << "";
  QTest::newRow("everything") << "mqtt://bench:s3cret@10.0.0.5:1884/lab/bench2" << E::None << "10.0.0.5" << 1884
                              << false << "lab/bench2"
                              << "bench"
                              << "s3cret";
  QTest::newRow("encoded credentials") << "mqtt://u%40x:p%3Aw%2F%40@h" << E::None << "h" << 1883 << false << "zt"
                                       << "u@x"
                                       << "p:w/@";
  QTest::newRow("user only") << "mqtts://bench@h:9000" << E::None << "h" << 9000 << true << "zt"
                             << "bench"
                             << "";
  QTest::newRow("ipv6") << "mqtt://[::1]:1999/zt" << E::None << "::1" << 1999 << false << "zt"
                        << ""
                        << "";
  QTest::newRow("scheme in capitals") << "MQTT://h" << E::None << "h" << 1883 << false << "zt"
                                      << ""
                                      << "";
  QTest::newRow("trailing slash") << "mqtt://h/" << E::None << "h" << 1883 << false << "zt"
                                  << ""
                                  << "";
  QTest::newRow("surrounding blanks") << "  mqtt://h:1 " << E::None << "h" << 1 << false << "zt"
                                      << ""
                                      << "";

  QTest::newRow("empty") << "" << E::Empty << "" << 0 << false << ""
                         << ""
                         << "";
  QTest::newRow("http") << "http://h" << E::Scheme << "" << 0 << false << ""
                        << ""
                        << "";
  QTest::newRow("no scheme") << "broker.lab:1883" << E::Scheme << "" << 0 << false << ""
                             << ""
                             << "";
  QTest::newRow("no slashes") << "mqtt:h" << E::Malformed << "" << 0 << false << ""
                              << ""
                              << "";
  QTest::newRow("no host") << "mqtt://" << E::Host << "" << 0 << false << ""
                           << ""
                           << "";
  QTest::newRow("port 0") << "mqtt://h:0" << E::Port << "" << 0 << false << ""
                          << ""
                          << "";
  QTest::newRow("port too big") << "mqtt://h:65536" << E::Port << "" << 0 << false << ""
                                << ""
                                << "";
  QTest::newRow("port empty") << "mqtt://h:" << E::Port << "" << 0 << false << ""
                              << ""
                              << "";
  QTest::newRow("wildcard level") << "mqtt://h/a/+/b" << E::Prefix << "" << 0 << false << ""
                                  << ""
                                  << "";
  QTest::newRow("empty level") << "mqtt://h/a//b" << E::Prefix << "" << 0 << false << ""
                               << ""
                               << "";
  QTest::newRow("system topic") << "mqtt://h/$SYS" << E::Prefix << "" << 0 << false << ""
                                << ""
                                << "";
  QTest::newRow("password without user") << "mqtt://:pw@h" << E::Credentials << "" << 0 << false << ""
                                         << ""
                                         << "";
  QTest::newRow("query") << "mqtt://h?retain=1" << E::Extra << "" << 0 << false << ""
                         << ""
                         << "";
  QTest::newRow("fragment") << "mqtt://h/zt#x" << E::Extra << "" << 0 << false << ""
                            << ""
                            << "";
  QTest::newRow("space in host") << "mqtt://bro ker" << E::Malformed << "" << 0 << false << ""
                                 << ""
                                 << "";
}

void PublishConfigTest::brokerUrl() {
  QFETCH(QString, url);
  QFETCH(BrokerConfigError, error);
  const BrokerUrlParse r = ParseBrokerUrl(url);
  QCOMPARE(r.error, error);
  if (error != BrokerConfigError::None) {
    QVERIFY(!r.config.enabled);
    QVERIFY(!BrokerConfigErrorText(error).isEmpty());
    return;
  }
  QFETCH(QString, host);
  QFETCH(int, port);
  QFETCH(bool, tls);
  QFETCH(QString, prefix);
  QFETCH(QString, user);
  QFETCH(QString, password);
  QVERIFY(r.config.enabled);
  QCOMPARE(r.config.host, host);
  QCOMPARE(r.config.port, port);
  QCOMPARE(r.config.tls, tls);
  QCOMPARE(r.config.prefix, prefix);
  QCOMPARE(r.config.user, user);
  QCOMPARE(r.config.password, password);
  QVERIFY(r.config.caFile.isEmpty());
}

void PublishConfigTest::redactedNeverShowsThePassword() {
  const BrokerConfig c = ParseBrokerUrl(u"mqtts://bench:pa55word@broker.lab/lab/zt").config;
  QCOMPARE(c.redacted(), QStringLiteral("mqtts://bench@broker.lab:8883/lab/zt"));
  QVERIFY(!c.redacted().contains(QStringLiteral("pa55word")));
}

void PublishConfigTest::iniRoundTrip_data() {
  QTest::addColumn<BrokerConfig>("config");
  BrokerConfig plain;
  plain.enabled = true;
  plain.host = QStringLiteral("broker.lab");
  QTest::newRow("plain") << plain;
  BrokerConfig full;
  full.enabled = true;
  full.host = QStringLiteral("fd00::17");
  full.port = 8884;
  full.tls = true;
  full.caFile = QStringLiteral("/etc/ssl/lab ca\\root.pem");
  full.prefix = QStringLiteral("лаборатория/bench 3");
  full.user = QStringLiteral(" bench=user ");
  // Every character the file format treats specially, and more.
  full.password = QStringLiteral("\t a=b\\n\\\n\r;#[broker]\tпароль\\s \f");
  full.haDiscovery = true;
  full.haPrefix = QStringLiteral("ha/лаб");
  QTest::newRow("everything special") << full;
  BrokerConfig off = full;
  off.enabled = false;
  QTest::newRow("switched off, settings kept") << off;
}

void PublishConfigTest::iniRoundTrip() {
  QFETCH(BrokerConfig, config);
  const PublishIniLoad back = ParsePublishIni(FormatPublishIni(config));
  QCOMPARE(back.status, PublishIniLoad::Read);
  QVERIFY2(back.problems.isEmpty(), qPrintable(back.problems.join(u'\n')));
  QVERIFY(back.config == config);
}

void PublishConfigTest::iniDefensive_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<QString>("host");
  QTest::addColumn<int>("port");
  QTest::addColumn<QString>("prefix");
  QTest::addColumn<int>("problems");
  QTest::newRow("empty") << QByteArray() << false << "" << 1883 << "zt" << 0;
  QTest::newRow("crlf and comments") << QByteArray(
                                            "; mine\r\n[broker]\r\n# on\r\nenabled=true\r\nhost=h\r\nport=2000\r\n")
                                     << true << "h" << 2000 << "zt" << 0;
  QTest::newRow("other sections ignored")
      << QByteArray("[other]\nhost=x\n[broker]\nhost=h\n[more]\nport=5\n") << false << "h" << 1883 << "zt" << 0;
  QTest::newRow("tls default port") << QByteArray("[broker]\ntls=true\nhost=h\n") << false << "h" << 8883 << "zt" << 0;
  QTest::newRow("bad values keep defaults")
      << QByteArray("[broker]\nenabled=maybe\nhost=a b\nport=99999\nprefix=a/+\nwhat=ever\nno equals sign\n") << false
      << "" << 1883 << "zt" << 6;
  QTest::newRow("enabled without host stays off")
      << QByteArray("[broker]\nenabled=true\n") << false << "" << 1883 << "zt" << 1;
  QTest::newRow("garbage") << QByteArray("\0\xff[broker\n=\n\\\n[broker]\nhost=\\", 27) << false << "" << 1883 << "zt"
                           << 1;
}

void PublishConfigTest::iniDefensive() {
  QFETCH(QByteArray, text);
  const PublishIniLoad r = ParsePublishIni(text);
  QFETCH(bool, enabled);
  QFETCH(QString, host);
  QFETCH(int, port);
  QFETCH(QString, prefix);
  QFETCH(int, problems);
  QCOMPARE(r.config.enabled, enabled);
  QCOMPARE(r.config.host, host);
  QCOMPARE(r.config.port, port);
  QCOMPARE(r.config.prefix, prefix);
  QCOMPARE(r.problems.size(), problems);
}

void PublishConfigTest::iniFileIsTheOwnersOnly() {
  QTemporaryDir dir;
  QCOMPARE(ReadPublishIni(dir.path()).status, PublishIniLoad::Missing);
  // An old file that others could read stays no longer so after a write.
  QFile old(PublishIniPath(dir.path()));
  QVERIFY(old.open(QIODevice::WriteOnly));
  old.write("[broker]\n");
  old.close();
  QVERIFY(old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther));
  BrokerConfig c;
  c.enabled = true;
  c.host = QStringLiteral("h");
  c.user = QStringLiteral("u");
  c.password = QStringLiteral("secret");
  for (int write = 0; write < 2; ++write) {
    QString error;
    QVERIFY2(WritePublishIni(dir.path(), c, &error), qPrintable(error));
    const QFileDevice::Permissions mode = QFile::permissions(PublishIniPath(dir.path()));
    QVERIFY(mode.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QVERIFY(!(mode & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther |
                      QFileDevice::WriteOther | QFileDevice::ExeGroup | QFileDevice::ExeOther)));
    const PublishIniLoad back = ReadPublishIni(dir.path());
    QCOMPARE(back.status, PublishIniLoad::Read);
    QVERIFY(back.config == c);
    c.password = QStringLiteral("another");
  }
  // Not ours if it is this large; nothing of it is read.
  QFile big(PublishIniPath(dir.path()));
  QVERIFY(big.open(QIODevice::WriteOnly));
  big.write("[broker]\nhost=h\n" + QByteArray(70 * 1024, ';'));
  big.close();
  QCOMPARE(ReadPublishIni(dir.path()).status, PublishIniLoad::Failed);
}

void PublishConfigTest::iniUnwritableFolder() {
  QTemporaryDir dir;
  // The "folder" is a file: nothing can be written inside.
  QFile blocker(dir.filePath(QStringLiteral("f")));
  QVERIFY(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  QString error;
  QVERIFY(!WritePublishIni(blocker.fileName(), BrokerConfig{}, &error));
  QVERIFY(!error.isEmpty());
}

void PublishConfigTest::meterTopicId_data() {
  QTest::addColumn<QString>("model");
  QTest::addColumn<QString>("port");
  QTest::addColumn<QString>("id");
  QTest::newRow("usb serial") << "ZT41"
                              << "/dev/ttyUSB0"
                              << "zt41-ttyUSB0";
  QTest::newRow("pty") << "ZT40"
                       << "/dev/pts/7"
                       << "zt40-pts_7";
  QTest::newRow("windows") << "ZT42"
                           << "COM7"
                           << "zt42-COM7";
  QTest::newRow("windows device path") << "ZT42"
                                       << "\\\\.\\COM12"
                                       << "zt42-COM12";
  QTest::newRow("bluetooth") << "ZT42"
                             << "C4:BE:84:12:34:56"
                             << "zt42-C4_BE_84_12_34_56";
  QTest::newRow("wildcards and separators") << "ZT+41"
                                            << "a/b+c#d e"
                                            << "zt_41-a_b_c_d_e";
  QTest::newRow("non-ascii") << "ЗТ41"
                             << "порт"
                             << "__41-____";
  QTest::newRow("nothing known") << ""
                                 << ""
                                 << "zt-none";
}

void PublishConfigTest::meterTopicId() {
  QFETCH(QString, model);
  QFETCH(QString, port);
  QFETCH(QString, id);
  QCOMPARE(MeterTopicId(model, port), id);
  QCOMPARE(MeterTopicName(QStringLiteral("lab/zt"), id, MeterTopic::Row), ("lab/zt/" + id + "/row").toUtf8());
}

void PublishConfigTest::queueDropsOldestReadingsFirst_data() {
  // Pushes into a queue of 3: 'r' a reading, 'w' a row, numbered in order.
  QTest::addColumn<QString>("pushes");
  QTest::addColumn<QString>("readingsLeft");
  QTest::addColumn<QString>("rowsLeft");
  QTest::addColumn<int>("droppedReadings");
  QTest::addColumn<int>("droppedRows");
  QTest::newRow("fits") << "rwr"
                        << "13"
                        << "2" << 0 << 0;
  QTest::newRow("oldest reading goes") << "rrrr"
                                       << "234"
                                       << "" << 1 << 0;
  QTest::newRow("readings make room for a row") << "rwrw"
                                                << "3"
                                                << "24" << 1 << 0;
  QTest::newRow("rows go only when no reading is left") << "wwwrw"
                                                        << ""
                                                        << "235" << 1 << 1;
  QTest::newRow("a reading makes room for itself") << "wwrr"
                                                   << "4"
                                                   << "12" << 1 << 0;
}

void PublishConfigTest::queueDropsOldestReadingsFirst() {
  QFETCH(QString, pushes);
  PublishQueue q(3);
  for (int i = 0; i < pushes.size(); ++i) {
    const bool row = pushes[i] == u'w';
    q.push({"t", QByteArray::number(i + 1), {}, row ? Qos::AtLeastOnce : Qos::AtMostOnce, false});
  }
  std::vector<PublishMessage> readings, rows;
  q.takeReadings(readings, 100);
  q.takeRows(rows, 100);
  auto numbers = [](const std::vector<PublishMessage>& v) {
    QString s;
    for (const auto& m : v) s += QString::fromLatin1(m.payload);
    return s;
  };
  QTEST(numbers(readings), "readingsLeft");
  QTEST(numbers(rows), "rowsLeft");
  QTEST(int(q.counters().droppedReadings), "droppedReadings");
  QTEST(int(q.counters().droppedRows), "droppedRows");
}

void PublishConfigTest::queueTakesRowsBackInFront() {
  PublishQueue q(4);
  for (int i = 1; i <= 4; ++i) q.push({"t", QByteArray::number(i), {}, Qos::AtLeastOnce, false});
  std::vector<PublishMessage> sent;
  q.takeRows(sent, 2);  // 1 and 2 in flight
  q.push({"t", "r", {}, Qos::AtMostOnce, false});
  q.push({"t", "5", {}, Qos::AtLeastOnce, false});
  // The connection ends: 1 and 2 come back in front of 3, 4, 5; the reading
  // makes room, then the oldest row.
  q.giveBackRows(std::move(sent));
  std::vector<PublishMessage> rows, readings;
  q.takeRows(rows, 10);
  q.takeReadings(readings, 10);
  QString order;
  for (const auto& m : rows) order += QString::fromLatin1(m.payload);
  QCOMPARE(order, QStringLiteral("2345"));
  QVERIFY(readings.empty());
  QCOMPARE(q.counters().droppedReadings, 1u);
  QCOMPARE(q.counters().droppedRows, 1u);
}

QTEST_GUILESS_MAIN(PublishConfigTest)
#include "test_publish_config.moc"
