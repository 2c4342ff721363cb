// The window grading against the simulated meter: the third item of CBox10
// shows the bin display and the counts table, every part logged goes into
// its bin (the reject column shows the bin's name), the counts beside the
// log add up, the panel shows the current part's bin in the pass or reject
// colour, and "Очистка" empties the counts. The recorder's own table is
// tests/log/test_recorder_grading.cpp.
#include <QTableWidget>
#include <QtTest>

#include "simulated_meter.h"
#include "ui_constants.h"
#include "window_profiles.h"

using namespace zt;
using zt::test::Control;
using zt::test::WindowFixture;

namespace {

// The bin a part's primary text belongs in (profiles A 100 Ω, B 200 Ω, 1 %).
QString BinOf(const QString& primary) {
  if (primary.startsWith(QLatin1String("R 100.00"))) return QStringLiteral("A");
  if (primary.startsWith(QLatin1String("R 200.00"))) return QStringLiteral("B");
  if (primary.startsWith(QLatin1String("R 150.00"))) return QStringLiteral("OUT");
  return QStringLiteral("?") + primary;
}

QStringList CountsShown(const QTableWidget* t) {
  QStringList rows;
  for (int r = 0; r < t->rowCount(); ++r)
    rows << QStringLiteral("%1=%2").arg(t->item(r, 0)->text(), t->item(r, 2)->text());
  return rows;
}

}  // namespace

class TestGrading : public QObject {
  Q_OBJECT

 private slots:
  void gradesTheSimulatedParts() {
    WindowFixture w;
    zt::test::OpenProfiles(w, {QStringLiteral("A"), QStringLiteral("B")}, QStringLiteral("bins.hex1"),
                           QStringLiteral("1%"));
    auto* table = Control<QTableWidget>(w.window(), "SG_Bins");
    auto* bin = Control<QLabel>(w.window(), "L_Bin");
    QVERIFY(table->isHidden());
    QVERIFY(bin->isHidden());

    sim::Options o;
    o.mode = sim::LinkMode::Dongle;
    o.connectDelayMs = 30;
    o.dut = QStringLiteral("R=100;R=200;R=150");
    o.noise = 0;
    o.intervalCode = 3;
    sim::SimulatedMeter meter(o);
    QVERIFY(meter.start());
    w.window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&w.window()));
    Control<QCheckBox>(w.window(), "CheckBox_connect_auto")->click();
    QTRY_VERIFY_WITH_TIMEOUT(w.link().linkUp(), 5000);

    auto* mode = Control<QComboBox>(w.window(), "CBox10");
    QCOMPARE(mode->count(), 3);
    QCOMPARE(mode->itemText(2), QStringLiteral("Сортировка по группам"));
    mode->setCurrentIndex(2);
    emit mode->activated(2);
    QVERIFY(w.recorder().grading());
    QVERIFY(table->isVisible());
    QVERIFY(bin->isVisible());
    QVERIFY(Control(w.window(), "B5")->isEnabled());  // "Очистка" empties the running log
    QCOMPARE(CountsShown(table), QStringList({"A=0", "B=0", "AUX=0", "OUT=0", "Всего=0"}));

    QTest::mouseClick(Control(w.window(), "SP1"), Qt::LeftButton);
    QVERIFY(w.recorder().recording());
    const LogModel& grid = *w.recorder().model();
    QTRY_VERIFY_WITH_TIMEOUT(!grid.cell(6, 0).isEmpty(), 10000);
    QTest::mouseClick(Control(w.window(), "SP1"), Qt::LeftButton);
    QVERIFY(!w.recorder().recording());

    QMap<QString, int> counted;
    int rows = 0;
    for (int r = 1; r < grid.gridRowCount() && !grid.cell(r, 0).isEmpty(); ++r, ++rows) {
      QCOMPARE(grid.cell(r, 7), BinOf(grid.cell(r, 2)));
      ++counted[grid.cell(r, 7)];
    }
    QVERIFY(rows >= 6);
    QVERIFY(counted.value("A") >= 2 && counted.value("B") >= 2 && counted.value("OUT") >= 2);
    QCOMPARE(CountsShown(table),
             QStringList({QStringLiteral("A=%1").arg(counted.value("A")),
                          QStringLiteral("B=%1").arg(counted.value("B")), "AUX=0",
                          QStringLiteral("OUT=%1").arg(counted.value("OUT")), QStringLiteral("Всего=%1").arg(rows)}));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("R 1% 100Ом"));

    // The panel shows the latest part's bin, green when it passed, red when not.
    const Grade& last = *w.recorder().lastGrade();
    QCOMPARE(bin->text(), last.passed() ? w.recorder().gradeRule().profileName(last.bin) : QStringLiteral("OUT"));
    QCOMPARE(bin->palette().color(QPalette::Window), last.passed() ? ui::PassColour() : ui::RejectColour());

    QTest::mouseClick(Control(w.window(), "B5"), Qt::LeftButton);
    QCOMPARE(CountsShown(table), QStringList({"A=0", "B=0", "AUX=0", "OUT=0", "Всего=0"}));

    // Back to single-part mode: neither shows.
    mode->setCurrentIndex(0);
    emit mode->activated(0);
    QVERIFY(table->isHidden());
    QVERIFY(bin->isHidden());
  }
};

QTEST_MAIN(TestGrading)
#include "test_grading.moc"
