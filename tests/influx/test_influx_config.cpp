// The InfluxDB server's settings: the URL zt-record takes (as a table of
// accepted and refused texts; a password in it is refused), the write
// address and the Authorization header made from them, and influx.ini:
// written readable by its owner only, read back unchanged, any bytes safe.
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "influx_config.h"

using namespace zt;

class InfluxConfigTest : public QObject {
  Q_OBJECT

 private slots:
  void urls_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("redacted");  // when taken
    using E = InfluxConfigError;
    QTest::newRow("defaults") << "http://influx.lab" << int(E::None) << "http://influx.lab:8086/zt";
    QTest::newRow("port and database") << "http://127.0.0.1:18086/bench_3" << int(E::None)
                                       << "http://127.0.0.1:18086/bench_3";
    QTest::newRow("https, user") << "https://bench@influx.lab/zt" << int(E::None) << "https://bench@influx.lab:8086/zt";
    QTest::newRow("trailing slash") << "http://h:1/db/" << int(E::None) << "http://h:1/db";
    QTest::newRow("blanks around") << "  http://h  " << int(E::None) << "http://h:8086/zt";
    QTest::newRow("empty") << "" << int(E::Empty) << "";
    QTest::newRow("mqtt scheme") << "mqtt://h" << int(E::Scheme) << "";
    QTest::newRow("no scheme") << "influx.lab:8086" << int(E::Scheme) << "";
    QTest::newRow("password in it") << "http://bench:secret@h/zt" << int(E::Password) << "";
    QTest::newRow("empty password in it") << "http://bench:@h/zt" << int(E::Password) << "";
    QTest::newRow("port 0") << "http://h:0" << int(E::Port) << "";
    QTest::newRow("port too big") << "http://h:65536" << int(E::Port) << "";
    QTest::newRow("port not digits") << "http://h:80a" << int(E::Port) << "";
    QTest::newRow("two levels") << "http://h/db/rp" << int(E::Malformed) << "";
    QTest::newRow("odd database") << "http://h/my%20db" << int(E::Database) << "";
    QTest::newRow("query") << "http://h/zt?db=x" << int(E::Extra) << "";
    QTest::newRow("fragment") << "http://h/zt#x" << int(E::Extra) << "";
    QTest::newRow("no host") << "http:///zt" << int(E::Host) << "";
  }
  void urls() {
    QFETCH(QString, url);
    QFETCH(int, error);
    QFETCH(QString, redacted);
    const InfluxUrlParse r = ParseInfluxUrl(url);
    QCOMPARE(int(r.error), error);
    QCOMPARE(r.config.enabled, r.ok());
    if (r.ok()) {
      QCOMPARE(r.config.redacted(), redacted);
      // What a person sees reads back as the same server.
      QCOMPARE(ParseInfluxUrl(r.config.redacted()).config, r.config);
    } else {
      QVERIFY(!InfluxConfigErrorText(r.error).isEmpty());
      QVERIFY(!InfluxConfigErrorText(r.error).contains(u"secret"));
    }
  }

  void writeAddressAndCredentials() {
    InfluxConfig c = ParseInfluxUrl(u"http://bench@127.0.0.1:18086/lab").config;
    QCOMPARE(c.writeUrl().toString(), QStringLiteral("http://127.0.0.1:18086/write?db=lab&precision=ms"));
    c.password = QStringLiteral("pä:ss");
    QCOMPARE(c.authorization(), "Basic " + QByteArray("bench:p\xc3\xa4:ss").toBase64());
    QVERIFY(!c.redacted().contains(u"pä"));
    // No user: the secret is a token, as InfluxDB 2.x takes it.
    c.user.clear();
    c.password = QStringLiteral("tok==");
    QCOMPARE(c.authorization(), QByteArray("Token tok=="));
    c.password.clear();
    QVERIFY(c.authorization().isEmpty());
  }

  void iniRoundTripAndMode() {
    QTemporaryDir dir;
    InfluxConfig c = ParseInfluxUrl(u"https://bench@influx.lab:9999/lab").config;
    c.password = QStringLiteral(" a\\b=c d  ");  // blanks at the ends, a backslash
    QString error;
    QVERIFY2(WriteInfluxIni(dir.path(), c, &error), qPrintable(error));
    QCOMPARE(QFile(InfluxIniPath(dir.path())).permissions() &
                 ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
             QFileDevice::Permissions());
    const InfluxIniLoad back = ReadInfluxIni(dir.path());
    QCOMPARE(back.status, InfluxIniLoad::Read);
    QVERIFY2(back.problems.isEmpty(), qPrintable(back.problems.join(u'\n')));
    QCOMPARE(back.config, c);
    // Switched off with no server: read back the same, off.
    QVERIFY(WriteInfluxIni(dir.path(), InfluxConfig(), &error));
    QCOMPARE(ReadInfluxIni(dir.path()).config, InfluxConfig());
    QCOMPARE(ReadInfluxIni(dir.path() + QStringLiteral("/none")).status, InfluxIniLoad::Missing);
  }

  void iniRefusals_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("problems");
    QTest::newRow("good") << QByteArray("[influx]\nenabled=true\nurl=http://h/zt\nsecret=x\n") << true << 0;
    QTest::newRow("CRLF") << QByteArray("[influx]\r\nenabled=true\r\nurl=http://h/zt\r\n") << true << 0;
    QTest::newRow("on without url") << QByteArray("[influx]\nenabled=true\n") << false << 1;
    QTest::newRow("bad url") << QByteArray("[influx]\nenabled=true\nurl=http://a:b@h\n") << false << 2;
    QTest::newRow("bad enabled") << QByteArray("[influx]\nenabled=maybe\nurl=http://h\n") << false << 1;
    QTest::newRow("unknown key, other section") << QByteArray("[x]\nurl=1\n[influx]\nfoo=1\n") << false << 1;
    QTest::newRow("no equals") << QByteArray("[influx]\nurl\n") << false << 1;
    QTest::newRow("binary") << QByteArray("\0\xff[influx\n=\n\\", 10) << false << 0;
  }
  void iniRefusals() {
    QFETCH(QByteArray, text);
    QFETCH(bool, enabled);
    QFETCH(int, problems);
    const InfluxIniLoad r = ParseInfluxIni(text);
    QCOMPARE(r.config.enabled, enabled);
    QCOMPARE(r.problems.size(), problems);
    for (const QString& p : r.problems) QVERIFY2(!p.contains(u"b@h"), qPrintable(p));  // never a value
  }
};

QTEST_GUILESS_MAIN(InfluxConfigTest)
#include "test_influx_config.moc"
