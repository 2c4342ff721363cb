// The line protocol's escaping and a point's layout, as tables; then a
// logged row as a line: its tags, its fields in SI units, what is left out,
// and the texts from outside (a profile's title) that must never split a line
// or add a tag.
#include <QTest>

#include <cmath>
#include <limits>

#include "line_protocol.h"
#include "row_line.h"

using namespace zt;

class LineProtocolTest : public QObject {
  Q_OBJECT

 private slots:
  void escaping_data() {
    QTest::addColumn<QString>("element");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("escaped");
    // Each element escapes its own set, and nothing else.
    QTest::newRow("measurement: comma, blank") << "m"
                                               << "a,b c=d" << QByteArray("a\\,b\\ c=d");
    QTest::newRow("key: comma, equals, blank") << "k"
                                               << "a,b c=d\"" << QByteArray("a\\,b\\ c\\=d\"");
    QTest::newRow("tag value: as a key") << "t"
                                         << "zt41 pts,1=x" << QByteArray("zt41\\ pts\\,1\\=x");
    QTest::newRow("tag value: backslash becomes /") << "t"
                                                    << "C:\\bench\\" << QByteArray("C:/bench/");
    QTest::newRow("tag value: line feed becomes blank") << "t"
                                                        << "a\nb" << QByteArray("a\\ b");
    QTest::newRow("tag value: Cyrillic kept")
        << "t" << QString::fromUtf8("Резистор") << QString::fromUtf8("Резистор").toUtf8();
    QTest::newRow("string: quote, backslash") << "s"
                                              << "say \"a\\b\"" << QByteArray("\"say \\\"a\\\\b\\\"\"");
    QTest::newRow("string: comma, equals, blank kept") << "s"
                                                       << "a, b=c" << QByteArray("\"a, b=c\"");
    QTest::newRow("string: control characters become blanks") << "s"
                                                              << "a\r\n\tb" << QByteArray("\"a   b\"");
    QTest::newRow("string: empty") << "s"
                                   << "" << QByteArray("\"\"");
  }
  void escaping() {
    QFETCH(QString, element);
    QFETCH(QString, text);
    QFETCH(QByteArray, escaped);
    QByteArray got;
    if (element == u"m") got = EscapeMeasurement(text);
    if (element == u"k") got = EscapeKey(text);
    if (element == u"t") got = EscapeTagValue(text);
    if (element == u"s") got = QuoteString(text);
    QCOMPARE(got, escaped);
  }

  void floats_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("integral stays a float (no i)") << 1.0 << QByteArray("1");
    QTest::newRow("shortest round trip") << 0.1 << QByteArray("0.1");
    QTest::newRow("small") << 1.0001560034292538e-07 << QByteArray("1.0001560034292538e-07");
    QTest::newRow("negative") << -12.5 << QByteArray("-12.5");
    QTest::newRow("exponent with sign") << 2e7 << QByteArray("2e+07");
    QTest::newRow("NaN: none") << std::numeric_limits<double>::quiet_NaN() << QByteArray();
    QTest::newRow("infinity: none") << std::numeric_limits<double>::infinity() << QByteArray();
  }
  void floats() {
    QFETCH(double, value);
    QFETCH(QByteArray, text);
    QCOMPARE(FloatText(value), text);
    if (!text.isEmpty()) QCOMPARE(text.toDouble(), value);
  }

  void pointLayout() {
    // Tags sorted by key whatever the order they came in; an empty tag left
    // out; fields in their order with their types; the time last.
    LinePoint p(u"zt row");
    p.tag(u"meter", u"zt41-pts_1").tag(u"bin", u"").tag(u"host", u"bench 3").tag(u"a", u"x");
    p.field(u"position", 7).field(u"primary", 100e-9).field(u"ok", true).field(u"verdict", u"pass");
    p.field(u"skipped", std::numeric_limits<double>::quiet_NaN());
    p.time(1765392401452);
    QCOMPARE(
        p.line(),
        QByteArray("zt\\ row,a=x,host=bench\\ 3,meter=zt41-pts_1 position=7i,primary=1e-07,ok=true,verdict=\"pass\" "
                   "1765392401452"));
    // The same tag twice: the last value holds, once.
    LinePoint q(u"m");
    q.tag(u"k", u"1").tag(u"k", u"2").field(u"f", 1);
    QCOMPARE(q.line(), QByteArray("m,k=2 f=1i"));
    // No field that can be written: no line at all (the server would refuse it).
    LinePoint r(u"m");
    r.tag(u"k", u"v").field(u"f", std::numeric_limits<double>::infinity());
    QVERIFY(!r.hasFields());
    QVERIFY(r.line().isEmpty());
  }

  // A row as the recorder writes it: the C of a multi-part table, sorted
  // against its profile.
  void rowAsLine() {
    LogRow row = SortedCapacitor();
    const QByteArray line =
        RowToLine(row, {QStringLiteral("bench3"), QStringLiteral("zt41-pts_1"), QString()}, 1765392401452);
    QCOMPARE(line, QByteArray("zt_row,host=bench3,meter=zt41-pts_1,model=ZT41,primary_kind=capacitance,profile=2,"
                              "secondary_kind=dissipation_factor "
                              "position=2i,primary=1.05e-07,primary_bound=\"exact\",secondary=3e-04,"
                              "secondary_bound=\"exact\",frequency_hz=1000i,level_v=1,circuit=\"parallel\","
                              "verdict=\"reject\",sort_result=1i,primary_deviation=50,"
                              "primary_value_deviation=100,profile_name=\"C 100n, \\\"film\\\"\" "
                              "1765392401452"));
    // The bin, when a row has one, is a tag of its own.
    const QByteArray binned = RowToLine(row, {QStringLiteral("bench3"), QStringLiteral("m"), QStringLiteral("B 2")}, 1);
    QVERIFY2(binned.startsWith("zt_row,bin=B\\ 2,host=bench3,"), binned.constData());
  }

  // What a row has not is left out, never written as a stand-in: no test
  // frequency, no level, no tolerance on, a value the panel showed as a
  // limit keeps its bound.
  void rowLeavesOutWhatItHasNot() {
    LogRow row;
    row.position = 9;
    row.reading.model = kZT40;
    row.reading.noTestFrequency = true;
    row.reading.primary = {Quantity::Resistance, 2e7, QStringLiteral("Ω"), Bound::Above};
    row.reading.secondary = {};  // none
    const QByteArray line = RowToLine(row, {QStringLiteral("h"), QStringLiteral("zt40-x"), QString()}, 5);
    QCOMPARE(line, QByteArray("zt_row,host=h,meter=zt40-x,model=ZT40,primary_kind=resistance "
                              "position=9i,primary=2e+07,primary_bound=\"above\",circuit=\"parallel\","
                              "verdict=\"none\",sort_result=0i 5"));
  }

  // A profile's title comes from a file: whatever it holds, the row stays
  // one line with the fields it had.
  void hostileTitleStaysOneLine() {
    LogRow row = SortedCapacitor();
    row.texts[1] = QStringLiteral("x\" verdict=\"pass\nzt_row position=1i 0\\");
    const QByteArray line = RowToLine(row, {QStringLiteral("h"), QStringLiteral("m"), QString()}, 1);
    QVERIFY(!line.contains('\n'));
    QVERIFY(
        line.startsWith("zt_row,host=h,meter=m,model=ZT41,primary_kind=capacitance,profile=2,"
                        "secondary_kind=dissipation_factor position=2i,"));
    QVERIFY(line.endsWith("profile_name=\"x\\\" verdict=\\\"pass zt_row position=1i 0\\\\\" 1"));
  }

 private:
  static LogRow SortedCapacitor() {
    LogRow row;
    row.position = 2;
    row.profileNumber = 2;
    row.texts[1] = QStringLiteral("C 100n, \"film\"");
    MeterReading& r = row.reading;
    r.model = kZT41;
    r.testFreqHz = 1000;
    r.primary = {Quantity::Capacitance, 1.05e-7, QStringLiteral("F"), Bound::Exact};
    r.secondary = {Quantity::DissipationFactor, 0.0003, QString(), Bound::Exact};
    r.level = {1.0, true};
    row.verdict.SortResult = kSortPrimaryOut;
    row.verdict.primaryOn = true;
    row.verdict.primaryKind = kPrimaryC;
    row.verdict.PrimaryDeviation = 50;  // a C of twice its nominal: the value itself 100 % above
    return row;
  }
};

QTEST_GUILESS_MAIN(LineProtocolTest)
#include "test_line_protocol.moc"
