// The window serving SCPI: off until scpi.ini in the data folder switches it
// on, then the same commands as zt-record on the window's own session (a
// client's frequency shows on the panel's label), a memo line per client,
// and the memo's menu item switches it off and keeps that choice.
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtTest>

#include "scpi_settings.h"
#include "simulated_meter.h"
#include "window_fixture.h"

using namespace zt;
using zt::test::WindowFixture;

namespace {

QString Memo(WindowFixture& fx) {
  return fx.window().findChild<QPlainTextEdit*>(QStringLiteral("Memo1"))->toPlainText();
}

// The port of the memo's "serving" line; 0 when there is none.
quint16 ServedPort(WindowFixture& fx) {
  const QString serving = fx.lex().D4[msg::kScpiListening].arg(QStringLiteral("127.0.0.1:"));
  const QRegularExpressionMatch m =
      QRegularExpression(QRegularExpression::escape(serving) + QStringLiteral("(\\d+)")).match(Memo(fx));
  return m.hasMatch() ? quint16(m.captured(1).toUInt()) : 0;
}

QString Ask(QTcpSocket& s, const QByteArray& line) {
  s.write(line + '\n');
  if (!QTest::qWaitFor([&] { return s.canReadLine(); }, 5000)) return QStringLiteral("<none>");
  return QString::fromUtf8(s.readLine()).trimmed();
}

// The memo's context menu, its SCPI item triggered; the item's text and
// whether it was checked.
std::pair<QString, bool> UseMenu(WindowFixture& fx) {
  auto* memo = fx.window().findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
  emit memo->customContextMenuRequested(QPoint(4, 4));
  auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
  if (!menu) return {};
  auto* action = menu->findChild<QAction*>(QStringLiteral("ScpiAction"));
  if (!action) return {};
  const std::pair<QString, bool> seen{action->text(), action->isChecked()};
  menu->close();
  action->trigger();
  return seen;
}

}  // namespace

class ScpiWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // Without scpi.ini nothing listens; the menu item offers the
  // conventional port, unchecked.
  void offByDefault() {
    WindowFixture fx;
    QVERIFY(!Memo(fx).contains(QStringLiteral("SCPI")));
    auto* memo = fx.window().findChild<QPlainTextEdit*>(QStringLiteral("Memo1"));
    emit memo->customContextMenuRequested(QPoint(4, 4));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    QVERIFY(menu);
    auto* action = menu->findChild<QAction*>(QStringLiteral("ScpiAction"));
    QVERIFY(action);
    QCOMPARE(action->text(), fx.lex().D4[msg::kScpiServe].arg(QStringLiteral("127.0.0.1:5025")));
    QVERIFY(!action->isChecked());
    menu->close();
  }

  // The menu item switches it on and off; the choice is kept for the next start.
  void switchedFromTheMenu() {
    WindowFixture fx;
    scpi::Settings off;
    off.port = 0;
    QVERIFY(scpi::WriteSettings(scpi::SettingsPath(fx.dataDir.path()), off));
    fx.stop();
    fx.start();
    QCOMPARE(ServedPort(fx), quint16(0));
    QCOMPARE(UseMenu(fx), std::make_pair(fx.lex().D4[msg::kScpiServe].arg(QStringLiteral("127.0.0.1:0")), false));
    const quint16 port = ServedPort(fx);
    QVERIFY2(port, qPrintable(Memo(fx)));
    QVERIFY(scpi::ReadSettings(scpi::SettingsPath(fx.dataDir.path())).enabled);
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(3000));
    QCOMPARE(Ask(client, "SYST:ERR?"), QStringLiteral("0,\"No error\""));
    fx.stop();
    fx.start();
    QVERIFY(ServedPort(fx));  // on again at the next start
    QCOMPARE(UseMenu(fx).second, true);
    QVERIFY(Memo(fx).contains(fx.lex().D4[msg::kScpiStopped]));
    QCOMPARE(scpi::ReadSettings(scpi::SettingsPath(fx.dataDir.path())).enabled, false);
  }

  void servesTheWindowsSession() {
    WindowFixture fx;
    scpi::Settings on;
    on.enabled = true;
    on.port = 0;  // any free port
    QVERIFY(scpi::WriteSettings(scpi::SettingsPath(fx.dataDir.path()), on));
    fx.stop();
    fx.start();
    const quint16 port = ServedPort(fx);
    QVERIFY2(port, qPrintable(Memo(fx)));

    sim::Options o;
    o.intervalCode = 3;
    o.connectDelayMs = 30;
    o.dut = QStringLiteral("R=1k");
    sim::SimulatedMeter meter(o);
    QVERIFY(meter.start());
    int readings = 0;
    connect(&fx.session->meter(), &MeterState::rlcReading, this, [&readings] { ++readings; });
    fx.link().connectOrDisconnect();
    QVERIFY(QTest::qWaitFor([&] { return readings >= 1; }, 10000));

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(client.waitForConnected(3000));
    QCOMPARE(Ask(client, "*IDN?"), QStringLiteral("ZT Logger,ZT40,%1,1.6").arg(meter.portPath()));
    QVERIFY(QTest::qWaitFor([&] { return Memo(fx).contains(fx.lex().D4[msg::kScpiClient].arg(QString())); }, 2000));
    const QStringList f = Ask(client, "FETC?").split(QLatin1Char(','));
    QCOMPARE(f.size(), 3);
    QVERIFY(qAbs(f[0].toDouble() - 1000.0) < 1.0);

    // A client's setting is the menu's: the meter gets it, the panel shows it.
    QCOMPARE(Ask(client, "FREQ 100 kHz;*OPC?"), QStringLiteral("1"));
    QCOMPARE(int(meter.settings().freqCode), 5);
    QCOMPARE(Ask(client, "FREQ?"), QStringLiteral("100000"));
    QCOMPARE(fx.window().findChild<QLabel*>(QStringLiteral("L_freq_RLC"))->text().trimmed(),
             QStringLiteral("100") + fx.lex().Dlang1[1] + fx.lex().Dlang3[0]);

    // Off from the memo's menu: the client is let go, the choice kept.
    const auto [text, checked] = UseMenu(fx);
    QVERIFY(checked);
    QCOMPARE(text, fx.lex().D4[msg::kScpiServe].arg(QStringLiteral("127.0.0.1:0")));
    QVERIFY(QTest::qWaitFor([&] { return client.state() == QAbstractSocket::UnconnectedState; }, 3000));
    QCOMPARE(scpi::ReadSettings(scpi::SettingsPath(fx.dataDir.path())).enabled, false);
  }
};

QTEST_MAIN(ScpiWindowTest)
#include "test_scpi_window.moc"
