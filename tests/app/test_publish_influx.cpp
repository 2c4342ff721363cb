// The InfluxDB fields of the publishing dialogue over the window's session:
// the server and its password are kept in influx.ini (readable by the user
// only) and used at once and at the next start, so that a row the window
// logs is found in a real influxd on 127.0.0.1; the memo names the server,
// never the password; a URL holding a password keeps the dialogue open with
// the field named. The writer itself is tested in tests/influx.
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QTimeZone>
#include <QtTest>

#include "influx_server.h"
#include "publish_dialog.h"
#include "window_profiles.h"

using namespace zt;
using zt::test::Control;
using zt::test::InfluxServer;
using zt::test::Lines;
using zt::test::WindowFixture;
using zt::test::WindowOptions;

namespace {

WindowOptions WithInflux() {
  WindowOptions o;
  o.publishing = true;
  o.influx = true;
  o.influxTimings.retryMinMs = 100;
  o.influxTimings.retryMaxMs = 300;
  return o;
}

PublishDialog* OpenDialog(WindowFixture& fx) {
  QTest::mouseClick(Control(fx.window(), "BPublish"), Qt::LeftButton);
  return fx.window().findChild<PublishDialog*>(QStringLiteral("PublishDialog"));
}

void Confirm(PublishDialog* d) {
  Control<QDialogButtonBox>(*d, "PublishButtons")->button(QDialogButtonBox::Ok)->click();
}

LogRow Row(int position) {
  LogRow row;
  row.position = position;
  row.time = QDateTime(QDate(2026, 12, 11), QTime(10, 0, position), QTimeZone(3600));
  row.reading.model = kZT41;
  row.reading.testFreqHz = 1000;
  row.reading.primary = {Quantity::Resistance, 100.5, QStringLiteral("Ω"), Bound::Exact};
  return row;
}

}  // namespace

class TestPublishInflux : public QObject {
  Q_OBJECT

 private slots:
  void serverKeptAndUsed() {
    InfluxServer server({QStringLiteral("bench"), QStringLiteral("s3cret-pw")});
    QString error;
    QVERIFY2(server.start(&error), qPrintable(error));
    QVERIFY2(server.createDatabase(QStringLiteral("lab"), &error), qPrintable(error));

    WindowFixture fx(WithInflux());
    fx.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fx.window()));
    PublishDialog* d = OpenDialog(fx);
    QVERIFY(d);
    QVERIFY(Control<QLineEdit>(*d, "InfluxUrl")->text().isEmpty());  // none until given
    Control<QLineEdit>(*d, "InfluxUrl")->setText(QStringLiteral("http://bench@127.0.0.1:%1/lab").arg(server.port()));
    Control<QLineEdit>(*d, "InfluxSecret")->setText(QStringLiteral("s3cret-pw"));
    Confirm(d);

    const QString ini = InfluxIniPath(fx.session->dataFolder());
    QCOMPARE(QFile::permissions(ini), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(ReadInfluxIni(fx.session->dataFolder()).config.password, QStringLiteral("s3cret-pw"));

    // Used at once: a logged row is in the database, and the memo says so.
    emit fx.recorder().rowWritten(Row(1));
    QTRY_COMPARE_WITH_TIMEOUT(server.countRows(QStringLiteral("lab")), 1, 10000);
    const QString writing = QStringLiteral("InfluxDB: сервер 127.0.0.1:%1 принимает строки").arg(server.port());
    QTRY_VERIFY_WITH_TIMEOUT(Lines(Control<QPlainTextEdit>(fx.window(), "Memo1")).contains(writing), 10000);

    // The next start writes again from the file.
    fx.stop();
    fx.start();
    emit fx.recorder().rowWritten(Row(2));
    QTRY_COMPARE_WITH_TIMEOUT(server.countRows(QStringLiteral("lab")), 2, 10000);
    const QJsonArray rows =
        server.select(QStringLiteral("SELECT \"primary\", position FROM zt_row"), QStringLiteral("lab"));
    QCOMPARE(rows.at(1).toArray().at(0).toInteger(), Row(2).time.toMSecsSinceEpoch());

    // Emptied: off, said once.
    d = OpenDialog(fx);
    QVERIFY(d);
    QCOMPARE(Control<QLineEdit>(*d, "InfluxSecret")->text(), QStringLiteral("s3cret-pw"));
    Control<QLineEdit>(*d, "InfluxUrl")->clear();
    Confirm(d);
    QTRY_VERIFY_WITH_TIMEOUT(
        Lines(Control<QPlainTextEdit>(fx.window(), "Memo1")).contains(QStringLiteral("InfluxDB: запись выключена")),
        10000);
    QVERIFY(!ReadInfluxIni(fx.session->dataFolder()).config.enabled);
    QVERIFY(!Control<QPlainTextEdit>(fx.window(), "Memo1")->toPlainText().contains(u"s3cret"));
  }

  // A URL that holds a password (or is not one) keeps the dialogue open and
  // names the field; nothing is kept.
  void unusableUrlKeepsTheDialogOpen() {
    WindowFixture fx(WithInflux());
    fx.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&fx.window()));
    for (const char* url : {"http://bench:pw@influx.lab/zt", "influx.lab:8086"}) {
      PublishDialog* d = OpenDialog(fx);
      QVERIFY(d);
      Control<QLineEdit>(*d, "InfluxUrl")->setText(QString::fromLatin1(url));
      fx.prompts.messages.clear();
      Confirm(d);
      QVERIFY(d->isVisible());
      QCOMPARE(fx.prompts.messages.size(), 1);
      QVERIFY2(fx.prompts.messages.first().text.contains(u"InfluxDB (адрес)"),
               qPrintable(fx.prompts.messages.first().text));
      QVERIFY(!fx.prompts.messages.first().text.contains(u"pw@"));
      d->reject();
      QTRY_VERIFY(!fx.window().findChild<PublishDialog*>(QStringLiteral("PublishDialog")));
    }
    QVERIFY(!QFile::exists(InfluxIniPath(fx.session->dataFolder())));
  }
};

QTEST_MAIN(TestPublishInflux)
#include "test_publish_influx.moc"
