// The recorder's third mode: the single-part log whose parts go into bins,
// one bin per profile of the current file.
#include <QSignalSpy>
#include <QTest>

#include "recorder_fixture.h"

using namespace zt;
using namespace zt::test;

namespace {

struct Bin {
  const char* name;
  const char* tolerance;  // "" off
  const char* nominal;    // ohms
  std::uint8_t freqCode = 3;
};

struct GradingFixture : RecorderFixture {
  std::vector<LogRow> rows;

  GradingFixture() {
    QObject::connect(&rec, &Recorder::rowWritten, [this](const LogRow& r) { rows.push_back(r); });
  }
  // A profile file of these bins (R, Ω), made current.
  void openBins(const std::vector<Bin>& bins) {
    const QString file = path(QStringLiteral("bins.hex1"));
    ProfileFile pf(file);
    std::int32_t count = 0;
    for (std::size_t i = 0; i < bins.size(); ++i) {
      ProfileRecord r = book.editorRecord();
      r.ProfileName = QString::fromUtf8(bins[i].name);
      r.PrimaryKind = kPrimaryR;
      r.PrimaryUnit = 0;
      r.PrimaryNominal = QString::fromUtf8(bins[i].nominal);
      r.PrimaryTolerance = *bins[i].tolerance ? QString::fromUtf8(bins[i].tolerance) : ProfileToleranceOff();
      r.SecondaryTolerance = ProfileToleranceOff();
      r.Settings.FreqCode = bins[i].freqCode;
      if (i == 0)
        QVERIFY(pf.create(r).ok);
      else
        QVERIFY(pf.store(count, static_cast<int>(i) + 1, r).ok);
      count = static_cast<std::int32_t>(i) + 1;
    }
    QVERIFY(book.open(file));
  }
  void measure(double ohms) { rec.takeReading(Reading(ohms, QStringLiteral("%1 Ом").arg(ohms))); }
  QStringList counts() const {
    QStringList c;
    for (const GradeCountRow& r : rec.gradeCounts().rows) c << QStringLiteral("%1=%2").arg(r.name).arg(r.count);
    return c;
  }
  QStringList warnings() const {
    QStringList w;
    for (const Notice& n : notices) w << n.text;
    return w;
  }
};

const std::vector<Bin> kBins{
    {"A", "1%", "100"}, {"B", "5%", "100"}, {"C", "1%", "200"}, {"D", "", "300"},  // tolerance off: no bin
};

}  // namespace

class TestRecorderGrading : public QObject {
  Q_OBJECT
 private slots:
  void partsGoIntoBins_data();
  void partsGoIntoBins();
  void countsFollowTheLog();
  void skippedProfilesToldOnce();
  void storedProfileChangesTheBins();
  void selectedProfilesSettingsSent();
  void otherConditionsTold();
  void restoredRowsBringTheirCounts();
  void otherModesHaveNoBins();
};

void TestRecorderGrading::partsGoIntoBins_data() {
  QTest::addColumn<double>("ohms");
  QTest::addColumn<int>("bin");
  QTest::addColumn<QString>("mark");  // column 7
  QTest::addColumn<QString>("paint");
  QTest::newRow("within 1% of 100") << 100.5 << 1 << "A"
                                    << "g..";
  QTest::newRow("within 5% of 100") << 104.0 << 2 << "B"
                                    << "g..";
  QTest::newRow("within 1% of 200") << 201.0 << 3 << "C"
                                    << "g..";
  QTest::newRow("none: OUT") << 150.0 << kBinOut << "OUT"
                             << "rr.";
}

void TestRecorderGrading::partsGoIntoBins() {
  QFETCH(double, ohms);
  QFETCH(int, bin);
  QFETCH(QString, mark);
  QFETCH(QString, paint);
  GradingFixture fx;
  fx.openBins(kBins);
  fx.rec.setMode(Recorder::Mode::Grading);
  QSignalSpy graded(&fx.rec, &Recorder::graded);
  QSignalSpy verdicts(&fx.rec, &Recorder::verdict);
  fx.rec.setRecording(true);
  fx.measure(ohms);
  QCOMPARE(graded.size(), 1);
  QCOMPARE(graded.at(0).at(1).toString(), mark);
  QCOMPARE(verdicts.last().at(0).value<Verdict>().rejected(), bin <= 0);  // the panel's colour
  QCOMPARE(fx.grid().cell(1, 7), mark);
  QCOMPARE(Verdicts(fx.grid(), 1), paint);
  QCOMPARE(fx.grid().cell(1, 1), QStringLiteral("01.02.24 10:11:12"));  // the running log's time
  QCOMPARE(fx.rows.size(), std::size_t(1));
  QVERIFY(fx.rows[0].bin);
  QCOMPARE(fx.rows[0].bin->index, bin);
  QCOMPARE(fx.rows[0].bin->name, mark);
}

void TestRecorderGrading::countsFollowTheLog() {
  GradingFixture fx;
  fx.openBins(kBins);
  fx.rec.setMode(Recorder::Mode::Grading);
  fx.rec.setRecording(true);
  for (const double ohms : {100.5, 104.0, 99.8, 201.0, 150.0}) fx.measure(ohms);
  QCOMPARE(fx.counts(), QStringList({"A=2", "B=1", "C=1", "AUX=0", "OUT=1"}));
  const GradeCounts c = fx.rec.gradeCounts();
  QCOMPARE(c.total, 5);
  QCOMPARE(c.rows[0].percent, 40.0);
  QCOMPARE(c.rows[0].limits, QStringLiteral("R 1% 100Ом"));
  // The statistics table groups by bin: all parts, then each bin that holds a part.
  const StatsTable t = fx.rec.statisticsTable();
  QCOMPARE(t.columnNames, QStringList({QStringLiteral("Все профили"), "A", "B", "C", "OUT"}));
  QCOMPARE(t.cell(static_cast<int>(StatsRow::Count), 1).number, 2.0);
  // The workbook's sheet while grading: a row per bin and the total.
  const StatsTable g = fx.rec.gradingTable();
  QCOMPARE(g.rowNames, QStringList({"A", "B", "C", "AUX", "OUT", QStringLiteral("Всего")}));
  QCOMPARE(g.cell(0, 0).text, QStringLiteral("R 1% 100Ом"));
  QCOMPARE(g.cell(0, 1).number, 2.0);
  QCOMPARE(g.cell(0, 2).text, QStringLiteral("40.0"));
  QCOMPARE(g.cell(5, 1).number, 5.0);
  QCOMPARE(fx.rec.exportSnapshot().statistics()->rowNames, g.rowNames);

  // A row written again replaces its part: row 2 (B) measured again as C.
  fx.rec.setStartPosition(2);
  fx.measure(200.0);
  QCOMPARE(fx.counts(), QStringList({"A=2", "B=0", "C=2", "AUX=0", "OUT=1"}));

  // "Очистка" empties the log and the counts.
  QSignalSpy changed(&fx.rec, &Recorder::gradeCountsChanged);
  fx.rec.clear();
  QVERIFY(!changed.isEmpty());
  QCOMPARE(fx.counts(), QStringList({"A=0", "B=0", "C=0", "AUX=0", "OUT=0"}));
  QCOMPARE(fx.rec.gradeCounts().total, 0);
  QCOMPARE(fx.rec.gradeCounts().rows[0].percent, 0.0);
}

void TestRecorderGrading::skippedProfilesToldOnce() {
  GradingFixture fx;
  fx.openBins(kBins);
  fx.notices.clear();
  fx.rec.setMode(Recorder::Mode::Grading);
  QCOMPARE(fx.warnings(), QStringList({"Профиль 4 «D» не стал группой: основной допуск выключен."}));
  QCOMPARE(fx.rec.gradeRule().binNumbers(), std::vector<int>({1, 2, 3}));
  // Grading chosen again, the file read again: nothing new to tell.
  fx.rec.setMode(Recorder::Mode::SinglePart);
  fx.rec.setMode(Recorder::Mode::Grading);
  fx.book.LoadSettingsFile();
  QCOMPARE(fx.notices.size(), 1);
}

// "Запись" of a profile while grading: the next part is graded against it.
void TestRecorderGrading::storedProfileChangesTheBins() {
  GradingFixture fx;
  fx.openBins(kBins);
  fx.rec.setMode(Recorder::Mode::Grading);
  fx.rec.setRecording(true);
  fx.measure(300.0);
  QCOMPARE(fx.rows.back().bin->index, kBinOut);
  fx.book.step(4);                      // profile D
  QCOMPARE(fx.rec.startPosition(), 2);  // reading a bin's profile leaves the running log where it is
  fx.setPrimary(QStringLiteral("2%"), QStringLiteral("300"));
  QVERIFY(fx.book.store());
  fx.measure(300.0);
  QCOMPARE(fx.rows.back().bin->index, 4);
  QCOMPARE(fx.grid().cell(2, 7), QStringLiteral("D"));
  QCOMPARE(fx.counts(), QStringList({"A=0", "B=0", "C=0", "D=1", "AUX=0", "OUT=1"}));
}

void TestRecorderGrading::selectedProfilesSettingsSent() {
  GradingFixture fx;
  fx.openBins({{"A", "1%", "100", 3}, {"B", "1%", "200", 3}});
  fx.book.step(2);
  const Reference editor = fx.book.reference();
  QSignalSpy sent(&fx.book, &ProfileBook::settingsRead);
  fx.rec.setMode(Recorder::Mode::Grading);
  QCOMPARE(sent.size(), 1);
  MeterSettings expected;
  expected.FreqCode = 3;
  QCOMPARE(sent.at(0).at(0).value<MeterSettings>().FreqCode, expected.FreqCode);
  fx.rec.setRecording(true);  // recording sends nothing more: the meter has them
  QCOMPARE(sent.size(), 1);
  QCOMPARE(fx.book.reference(), editor);  // the editor is left as it is
}

void TestRecorderGrading::otherConditionsTold() {
  GradingFixture fx;
  fx.openBins({{"A", "1%", "100", 3}, {"B", "1%", "200", 4}, {"C", "1%", "300", 3}});
  fx.notices.clear();
  fx.rec.setMode(Recorder::Mode::Grading);
  QCOMPARE(fx.notices.size(), 1);
  QVERIFY2(fx.notices[0].text.startsWith(QStringLiteral("Профили 2 сняты при другой частоте")),
           qPrintable(fx.notices[0].text));
  QVERIFY(fx.notices[0].text.contains(QStringLiteral("настройках профиля 1")));
}

void TestRecorderGrading::restoredRowsBringTheirCounts() {
  GradingFixture fx;
  fx.openBins(kBins);
  std::vector<LogModel::StoredRow> rows(3);
  std::map<int, GradeBin> bins;
  const std::pair<const char*, int> kept[] = {{"A", 1}, {"OUT", kBinOut}, {"A", 1}};
  for (int i = 0; i < 3; ++i) {
    rows[i].gridRow = i + 1;
    rows[i].texts[0] = QString::number(i + 1);
    rows[i].texts[7] = QString::fromUtf8(kept[i].first);
    rows[i].mark = kept[i].second > 0 ? LogModel::RowMark::Pass : LogModel::RowMark::Reject;
    rows[i].verdict = kept[i].second > 0 ? 0 : 1;
    bins[i + 1] = GradeBin{kept[i].second, QString::fromUtf8(kept[i].first)};
  }
  const Recorder::Restored put = fx.rec.restoreLog(Recorder::Mode::Grading, rows, 3, bins);
  QCOMPARE(put.positions.size(), std::size_t(3));
  QVERIFY(fx.rec.grading());
  QCOMPARE(fx.grid().cell(2, 7), QStringLiteral("OUT"));
  QCOMPARE(fx.counts(), QStringList({"A=2", "B=0", "C=0", "AUX=0", "OUT=1"}));
  QCOMPARE(fx.rec.startPosition(), 4);
  fx.rec.setRecording(true);
  fx.measure(104.0);
  QCOMPARE(fx.grid().cell(4, 7), QStringLiteral("B"));
  QCOMPARE(fx.rec.gradeCounts().total, 4);
}

void TestRecorderGrading::otherModesHaveNoBins() {
  GradingFixture fx;
  fx.openBins(kBins);
  fx.rec.setMode(Recorder::Mode::Grading);
  fx.rec.setMode(Recorder::Mode::SinglePart);
  fx.rec.setRecording(true);
  fx.measure(100.5);
  QVERIFY(!fx.rows.back().bin);
  QVERIFY(fx.rec.gradeCounts().rows.empty());
  QCOMPARE(Recorder::ModeOfItem(2), std::optional(Recorder::Mode::Grading));
}

QTEST_GUILESS_MAIN(TestRecorderGrading)
#include "test_recorder_grading.moc"
