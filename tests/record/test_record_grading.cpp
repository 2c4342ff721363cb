// zt-record --grade against the simulated meter: every part of a run goes
// into its bin in the JSON lines, the CSV and the workbook (read back by an
// independent reader), --index picks whose settings the meter gets, the
// counts per bin end the run on standard error and fill the workbook's
// Statistics sheet.
#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

#include "profile_file.h"
#include "record_child.h"
#include "row_json.h"

using namespace zt;
using namespace zt::test;

namespace {

const QString kPython = QStringLiteral("/usr/bin/python3");

QJsonObject ReadBack(const QStringList& args) {
  QProcess p;
  p.start(kPython, QStringList{QStringLiteral(ZT_READ_BACK_SCRIPT)} + args);
  if (!p.waitForFinished(60000) || p.exitCode() != 0) {
    qWarning() << "reader failed:" << p.readAllStandardError();
    return {};
  }
  return QJsonDocument::fromJson(p.readAllStandardOutput()).object();
}

// A sheet's cells as rows of texts (numbers as the reader gives them).
QList<QStringList> Rows(const QJsonArray& cells) {
  QList<QStringList> rows;
  for (const QJsonValue& v : cells) {
    const QJsonArray c = v.toArray();
    const int r = c.at(0).toInt();
    const int col = c.at(1).toInt();
    while (rows.size() < r) rows << QStringList(10);
    rows[r - 1][col - 1] = c.at(2).isString() ? c.at(2).toString() : QString::number(c.at(2).toDouble());
  }
  return rows;
}

ProfileRecord Resistor(const char* name, const char* kOhms, const char* tolerance, std::uint8_t freqCode = 3,
                       std::uint8_t levelCode = 0) {
  ProfileRecord r;
  r.ProfileName = QString::fromUtf8(name);
  r.PrimaryTolerance = QString::fromUtf8(tolerance);
  r.PrimaryKind = 0;  // R
  r.PrimaryUnit = 1;  // kΩ
  r.PrimaryNominal = QString::fromUtf8(kOhms);
  r.Settings.FreqCode = freqCode;
  r.Settings.LevelCode = levelCode;
  r.Settings.CircuitSeries = 1;
  r.Settings.IntervalCode = 3;
  return r;
}

// The bins: nested 1 % and 5 % around 1 kΩ, 2.2 kΩ (stored at another
// level), 1.5 kΩ whose secondary (R, 1.4 kΩ ± 1 %) no 1.5 kΩ part meets
// (AUX), and a profile with its tolerance off (no bin).
QString WriteBins(const DataFolder& data) {
  ProfileRecord aux = Resistor("R1k5", "1.5", "5%");
  aux.SecondaryTolerance = QStringLiteral("1%");
  aux.SecondaryKind = 0;
  aux.SecondaryUnit = 1;
  aux.SecondaryNominal = QStringLiteral("1.4");
  const QList<ProfileRecord> records{Resistor("R1k 1%", "1", "1%"), Resistor("R1k 5%", "1", "5%", 4),
                                     Resistor("R2k2", "2.2", "5%", 3, 2), aux, Resistor("off", "3.3", "OFF")};
  QByteArray bytes(kProfileHeaderSize, '\0');
  const qint32 n = qint32(records.size());
  memcpy(bytes.data(), &n, 4);
  for (const ProfileRecord& r : records) bytes += EncodeProfileRecord(r);
  const QString path = data.path(QStringLiteral("bins.hex1"));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) return {};
  return path;
}

// The bin each part of the simulated meter belongs in, by its resistance.
struct Expected {
  double ohms;
  int index;
  const char* name;
};
const Expected kParts[] = {
    {1000, 1, "R1k 1%"}, {1030, 2, "R1k 5%"}, {2200, 3, "R2k2"}, {1500, kBinAux, "AUX"}, {3300, kBinOut, "OUT"},
};
const Expected* PartOf(double ohms) {
  for (const Expected& e : kParts)
    if (std::fabs(ohms - e.ohms) < e.ohms * 0.002) return &e;
  return nullptr;
}

sim::Options Parts() {
  sim::Options o = FastMeter();
  o.dut = QStringLiteral("R=1k;R=1.03k;R=2.2k;R=1.5k;R=3.3k");
  return o;
}

}  // namespace

class RecordGradingTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY2(QFile::exists(kRecorder), qPrintable(kRecorder));
    if (!QFile::exists(kPython)) QSKIP("no system Python to read the files back");
  }

  // JSON lines: each row's bin object and its reject text; the settings of
  // --index 2 reach the meter; the counts and the warnings on standard error.
  void jsonLinesCarryTheBins() {
    DataFolder data;
    const QString bins = WriteBins(data);
    QVERIFY(!bins.isEmpty());
    sim::SimulatedMeter meter(Parts());
    QVERIFY(meter.start());
    const QString out = data.path(QStringLiteral("graded.jsonl"));
    Child rec({"--grade", bins, "--index", "2", "--count", "15", "--wait", "10", "--out", out}, data.dir.path());
    QVERIFY(rec.finish());
    QVERIFY2(rec.exitCode() == 0, qPrintable(rec.report()));
    QCOMPARE(int(meter.settings().freqCode), 4);  // profile 2's settings

    const QList<QJsonObject> rows = JsonLines(FileBytes(out));
    QCOMPARE(rows.size(), 15);
    QMap<int, int> counts;
    for (const QJsonObject& row : rows) {
      const double ohms = row.value(QStringLiteral("primary")).toObject().value(QStringLiteral("value")).toDouble();
      const Expected* part = PartOf(ohms);
      QVERIFY2(part, qPrintable(QString::number(ohms)));
      const QJsonObject bin = row.value(QStringLiteral("bin")).toObject();
      QCOMPARE(bin.value(QStringLiteral("index")).toInt(-99), part->index);
      QCOMPARE(bin.value(QStringLiteral("name")).toString(), QString::fromUtf8(part->name));
      QCOMPARE(row.value(QStringLiteral("texts")).toObject().value(QStringLiteral("reject")).toString(),
               QString::fromUtf8(part->name));
      QCOMPARE(row.value(QStringLiteral("frequency_hz")).toInt(), 10000);
      ++counts[part->index];
    }
    QCOMPARE(counts.size(), 5);  // 15 frames in a row: every part three times
    const QString err = rec.err();
    for (const Expected& e : kParts) {
      const QString line = e.index > 0 ? QStringLiteral("bin %1 %2 (").arg(e.index).arg(QString::fromUtf8(e.name))
                                       : QStringLiteral("%1: ").arg(QString::fromUtf8(e.name));
      QVERIFY2(err.contains(line + (e.index > 0 ? QString() : QString::number(counts[e.index]))), qPrintable(err));
    }
    QVERIFY2(err.contains(QStringLiteral("bin 1 R1k 1% (R 1% 1kΩ): %1 (").arg(counts[1])), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("graded: 15")), qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("Profile 5 \"off\" is no bin: the primary tolerance is off.")),
             qPrintable(err));
    QVERIFY2(err.contains(QStringLiteral("Profiles 2, 3 were stored at another frequency or level than profile 1")),
             qPrintable(err));
  }

  // CSV and the workbook carry the bin's name in the reject column; the
  // workbook's Statistics sheet holds the counts per bin.
  void csvAndWorkbook_data() {
    QTest::addColumn<QString>("out");
    QTest::newRow("CSV") << "graded.csv";
    QTest::newRow("workbook") << "graded.xlsx";
  }

  void csvAndWorkbook() {
    QFETCH(QString, out);
    DataFolder data;
    const QString bins = WriteBins(data);
    sim::SimulatedMeter meter(Parts());
    QVERIFY(meter.start());
    const QString path = data.path(out);
    Child rec({"--grade", bins, "--count", "10", "--wait", "10", "--quiet", "--out", path}, data.dir.path());
    QVERIFY(rec.finish());
    QVERIFY2(rec.exitCode() == 0, qPrintable(rec.report()));
    QVERIFY2(!rec.err().contains(QStringLiteral("graded:")), qPrintable(rec.err()));  // --quiet
    QCOMPARE(int(meter.settings().freqCode), 3);                                      // profile 1's settings

    QList<QStringList> grid;
    QList<QStringList> statistics;
    if (out.endsWith(QLatin1String(".csv"))) {
      for (const QJsonValue& r :
           ReadBack({QStringLiteral("csv"), path, QStringLiteral(",")}).value(QStringLiteral("rows")).toArray()) {
        QStringList row;
        for (const QJsonValue& f : r.toArray()) row << f.toString();
        grid << row;
      }
    } else {
      const QJsonObject back = ReadBack({QStringLiteral("xlsx"), path});
      QCOMPARE(back.value(QStringLiteral("names")).toArray().at(1).toString(), QStringLiteral("Statistics"));
      grid = Rows(back.value(QStringLiteral("cells")).toArray());
      statistics = Rows(back.value(QStringLiteral("others")).toArray().at(0).toArray());
    }
    QCOMPARE(grid.size(), 11);
    QCOMPARE(grid[0][7], QStringLiteral("Reject"));
    QMap<QString, int> counts;
    for (int r = 1; r < grid.size(); ++r) {
      // "R 1.0300 kΩ": the part by its value.
      const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^R ([0-9.]+) ?(k?)Ω$")).match(grid[r][2]);
      QVERIFY2(m.hasMatch(), qPrintable(grid[r][2]));
      const Expected* part = PartOf(m.captured(1).toDouble() * (m.captured(2).isEmpty() ? 1 : 1000));
      QVERIFY2(part, qPrintable(grid[r][2]));
      QCOMPARE(grid[r][7], QString::fromUtf8(part->name));
      ++counts[grid[r][7]];
    }
    if (statistics.isEmpty()) return;
    // Rows: the headings, a row per bin, AUX, OUT and the total.
    QCOMPARE(statistics.size(), 8);
    QCOMPARE(statistics[0].mid(1, 3), QStringList({"Limits", "Parts", "%"}));
    QCOMPARE(statistics[1][0], QStringLiteral("R1k 1%"));
    QCOMPARE(statistics[1][1], QStringLiteral("R 1% 1kΩ"));
    QCOMPARE(statistics[3][1], QStringLiteral("R 5% 2.2kΩ"));
    QCOMPARE(statistics[4][1], QStringLiteral("R 5% 1.5kΩ; R 1% 1.4kΩ"));
    QCOMPARE(statistics[4][2], QStringLiteral("0"));  // its parts fail the secondary: AUX
    QCOMPARE(statistics[5][0], QStringLiteral("AUX"));
    for (int r = 1; r <= 6; ++r) QCOMPARE(statistics[r][2], QString::number(counts.value(statistics[r][0])));
    QCOMPARE(statistics[7][0], QStringLiteral("Total"));
    QCOMPARE(statistics[7][2], QStringLiteral("10"));
  }

  // A file where no profile can be a bin is refused before any device.
  void fileWithoutBinsRefused() {
    DataFolder data;
    ProfileRecord off = Resistor("off", "1", "OFF");
    QByteArray bytes(kProfileHeaderSize, '\0');
    const qint32 n = 1;
    memcpy(bytes.data(), &n, 4);
    bytes += EncodeProfileRecord(off);
    const QString path = data.path(QStringLiteral("none.hex1"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    f.close();
    Child rec({"--grade", path, "--wait", "1", "--out", data.path(QStringLiteral("x.jsonl"))}, data.dir.path());
    QVERIFY(rec.finish());
    QCOMPARE(rec.exitCode(), 2);
    QVERIFY2(rec.err().contains(QStringLiteral("can be a bin")), qPrintable(rec.err()));
  }
};

QTEST_GUILESS_MAIN(RecordGradingTest)
#include "test_record_grading.moc"
