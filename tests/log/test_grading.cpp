#include <QTest>

#include "grading.h"
#include "reference.h"

using namespace zt;

namespace {

// A profile as "kind unit nominal tolerance", optionally followed by the
// secondary as "| kind unit nominal tolerance"; "-" for a tolerance that is
// off. Kinds by letter (R L C, and R Q D for the secondary), units by index.
Reference Profile(const QString& spec, int number) {
  Reference r = DefaultReference();
  r.name = QStringLiteral("P%1").arg(number);
  const QStringList sides = spec.split(u'|');
  const auto side = [](const QString& text, ReferenceSide& s, const QString& kinds) {
    const QStringList f = text.simplified().split(u' ');
    s.kind = static_cast<int>(kinds.indexOf(f.at(0)));
    s.unitIndex = f.at(1).toInt();
    s.nominalText = f.at(2) == u"\"\"" ? QString() : f.at(2);
    s.toleranceOn = f.at(3) != u"-";
    s.toleranceText = s.toleranceOn ? f.at(3) : QString();
  };
  side(sides.at(0), r.primary, QStringLiteral("RLC"));
  if (sides.size() > 1) side(sides.at(1), r.secondary, QStringLiteral("RQD"));
  return r;
}

std::vector<Reference> Profiles(const QStringList& specs) {
  std::vector<Reference> out;
  for (int i = 0; i < specs.size(); ++i) out.push_back(Profile(specs.at(i), i + 1));
  return out;
}

// A series reading at 1 kHz.
ToleranceReadings Series(double r, double x) { return {1000.0, 1, r, x, 0, 0}; }

}  // namespace

class TestGrading : public QObject {
  Q_OBJECT
 private slots:
  void grade_data();
  void grade();
  void skipsWhatCanNeverBeABin();
  void verdictIsTheSortingsOwn();
  void noProfiles();
};

void TestGrading::grade_data() {
  QTest::addColumn<QStringList>("profiles");
  QTest::addColumn<double>("r");
  QTest::addColumn<double>("x");
  QTest::addColumn<int>("bin");
  QTest::addColumn<int>("profile");  // whose verdict the grade carries

  // Nested bins around 1 kΩ: the tightest first.
  const QStringList nested{"R 1 1 1%", "R 1 1 2%", "R 1 1 5%"};
  QTest::newRow("nested, within 1%") << nested << 1005.0 << 1.0 << 1 << 1;
  QTest::newRow("nested, 1% exactly (inclusive)") << nested << 1010.0 << 1.0 << 1 << 1;
  QTest::newRow("nested, within 2%") << nested << 985.0 << 1.0 << 2 << 2;
  QTest::newRow("nested, within 5%") << nested << 1040.0 << 1.0 << 3 << 3;
  QTest::newRow("nested, beyond 5%: OUT") << nested << 1100.0 << 1.0 << kBinOut << 1;

  // Disjoint bins: which part is this?
  const QStringList disjoint{"R 1 1 5%", "R 1 2,2 5%", "R 1 4,7 5%"};
  QTest::newRow("disjoint 2.2k") << disjoint << 2250.0 << 1.0 << 2 << 2;
  QTest::newRow("disjoint 4.7k") << disjoint << 4600.0 << 1.0 << 3 << 3;
  QTest::newRow("disjoint 1k") << disjoint << 951.0 << 1.0 << 1 << 1;
  // 3.3 kΩ is none of them; the nearest reference is 4.7 kΩ (-29.8 %).
  QTest::newRow("disjoint 3.3k: OUT, nearest") << disjoint << 3300.0 << 1.0 << kBinOut << 3;

  // Overlapping bins: the first that passes wins.
  const QStringList overlapping{"R 1 1 10%", "R 0 1050 10%"};
  QTest::newRow("overlapping: first wins") << overlapping << 1040.0 << 1.0 << 1 << 1;
  QTest::newRow("overlapping: only the second") << overlapping << 1120.0 << 1.0 << 2 << 2;

  // AUX: the primary fits, the secondary (Q = X / R) fails.
  const QStringList withQ{"R 1 1 5% | Q 0 10 10%"};
  QTest::newRow("both fit") << withQ << 1000.0 << 10500.0 << 1 << 1;
  QTest::newRow("secondary fails: AUX") << withQ << 1000.0 << 20000.0 << kBinAux << 1;
  QTest::newRow("primary fails: OUT") << withQ << 1200.0 << 12000.0 << kBinOut << 1;
  // A later profile passed on both sides beats an earlier primary-only fit.
  const QStringList auxThenBin{"R 1 1 5% | Q 0 10 10%", "R 1 1 10%"};
  QTest::newRow("later bin beats AUX") << auxThenBin << 1000.0 << 20000.0 << 2 << 2;
  // An AUX profile ahead of a primary that misses: still AUX.
  const QStringList auxAndMiss{"R 1 2,2 5%", "R 1 1 5% | Q 0 10 10%"};
  QTest::newRow("AUX from the second profile") << auxAndMiss << 1000.0 << 20000.0 << kBinAux << 2;
  // A secondary R with its own unit.
  const QStringList withR{"R 1 1 5% | R 0 1000 5%"};
  QTest::newRow("secondary R fits") << withR << 1010.0 << 1.0 << 1 << 1;

  // One-sided limits.
  const QStringList atLeast{"R 1 1 >"};
  QTest::newRow("> above") << atLeast << 1001.0 << 1.0 << 1 << 1;
  QTest::newRow("> equal passes") << atLeast << 1000.0 << 1.0 << 1 << 1;
  QTest::newRow("> below: OUT") << atLeast << 999.0 << 1.0 << kBinOut << 1;
  const QStringList atMost{"R 1 1 <"};
  QTest::newRow("< below") << atMost << 999.0 << 1.0 << 1 << 1;
  QTest::newRow("< above: OUT") << atMost << 1001.0 << 1.0 << kBinOut << 1;

  // Capacitors are compared on their reactance, as the sorting compares them:
  // 100 nF at 1 kHz is -1591.55 Ω; the meter reports X positive for C.
  const QStringList caps{"C 1 100 5%", "C 1 100 10%"};
  QTest::newRow("C on nominal") << caps << 1.0 << 1591.5 << 1 << 1;
  // 110 nF: the reactance deviates by +9.08 %, inside 10 %.
  QTest::newRow("C 110 nF: the 10% bin") << caps << 1.0 << 1447.0 << 2 << 2;
  // 90 nF: the reactance deviates by -11.1 %, outside 10 %.
  QTest::newRow("C 90 nF: OUT") << caps << 1.0 << 1768.4 << kBinOut << 1;
  const QStringList capsAtLeast{"C 1 100 <", "C 1 100 >"};
  // A larger capacitor passes ">" (at least the nominal), not "<".
  QTest::newRow("C larger: >") << capsAtLeast << 1.0 << 1447.0 << 2 << 2;
  QTest::newRow("C smaller: <") << capsAtLeast << 1.0 << 1768.4 << 1 << 1;

  // L 100 µH at 1 kHz: 0.6283 Ω.
  const QStringList coil{"L 0 100 2%"};
  QTest::newRow("L within 2%") << coil << 1.0 << 0.6346 << 1 << 1;
  QTest::newRow("L beyond 2%") << coil << 1.0 << 0.70 << kBinOut << 1;

  // A profile skipped as no bin takes no part; the ones after it still do.
  const QStringList withSkipped{"R 1 1 -", "R 1 1 5%"};
  QTest::newRow("primary off is no bin") << withSkipped << 1000.0 << 1.0 << 2 << 2;
}

void TestGrading::grade() {
  QFETCH(QStringList, profiles);
  QFETCH(double, r);
  QFETCH(double, x);
  QFETCH(int, bin);
  QFETCH(int, profile);
  const GradeRule rule(Profiles(profiles), u',');
  const Grade g = rule.grade(Series(r, x));
  QCOMPARE(g.bin, bin);
  QCOMPARE(g.profile, profile);
  QCOMPARE(g.passed(), bin > 0);
  QCOMPARE(g.verdict.rejected(), bin <= 0);
}

// Profiles that could never take a part are listed once, with the reason,
// and are not bins; the others keep their numbers.
void TestGrading::skipsWhatCanNeverBeABin() {
  const QStringList specs{
      "R 1 1 -",               // primary off
      "R 1 \"\" 5%",           // no nominal
      "R 1 1 %",               // a lone "%" as the primary limit
      "R 1 0 5%",              // nominal 0
      "R 1 1 5% | Q 0 10 %",   // a lone "%" as the secondary limit
      "R 1 1 5% | Q 0 0 10%",  // secondary nominal 0
      "R 1 1 5% | Q 0 10 -",   // secondary off: a bin
      "R 1 1 1,5%",            // a bin
  };
  const GradeRule rule(Profiles(specs), u',');
  const std::vector<SkippedProfile> expected{
      {1, "P1", GradeSkip::PrimaryOff},          {2, "P2", GradeSkip::PrimaryUnreadable},
      {3, "P3", GradeSkip::PrimaryUnreadable},   {4, "P4", GradeSkip::PrimaryUnreadable},
      {5, "P5", GradeSkip::SecondaryUnreadable}, {6, "P6", GradeSkip::SecondaryUnreadable},
  };
  QCOMPARE(rule.skipped(), expected);
  QCOMPARE(rule.binNumbers(), std::vector<int>({7, 8}));
  QCOMPARE(rule.profileCount(), 8);
  QCOMPARE(rule.profileName(5), QStringLiteral("P5"));
  QCOMPARE(rule.profileName(9), QString());
  // The secondary's lone "%" would make every part "secondary out" (AUX);
  // skipped, the part goes to the first bin that takes it.
  QCOMPARE(rule.grade(Series(1000.0, 1.0)).bin, 7);
  // A tolerance written with another separator than the file's is no number.
  const GradeRule point(Profiles({"R 1 1 1,5%"}), u'.');
  QCOMPARE(point.binCount(), 0);
  QCOMPARE(point.skipped().front().why, GradeSkip::PrimaryUnreadable);
  QCOMPARE(point.grade(Series(1000.0, 1.0)).bin, kBinOut);
}

// The grade's verdict is the sorting's own verdict against the bin's profile.
void TestGrading::verdictIsTheSortingsOwn() {
  const std::vector<Reference> refs = Profiles({"R 1 2,2 5%", "C 1 100 10% | D 0 0,1 50%"});
  const GradeRule rule(refs, u',');
  MeterReading reading;
  reading.testFreqHz = 1000.0;
  reading.settings.CircuitSeries = 1;
  reading.values.ReadingR = 100.0;
  reading.values.ReadingX = 1447.0;  // D = R / X = 0.069: within 50 % of 0.1
  const Grade g = rule.grade(reading);
  QCOMPARE(g.bin, 2);
  const Verdict sorted = SortReading(refs[1], reading, u',');
  QCOMPARE(g.verdict, sorted);
}

void TestGrading::noProfiles() {
  const GradeRule rule;
  const Grade g = rule.grade(Series(1000.0, 1.0));
  QCOMPARE(g.bin, kBinOut);
  QCOMPARE(g.profile, 0);
  QVERIFY(g.verdict.rejected());
}

QTEST_APPLESS_MAIN(TestGrading)
#include "test_grading.moc"
