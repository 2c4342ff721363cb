// The SCPI parser and the plain values around it, as tables: lines into
// commands (headers, queries, parameters, ';' and relative paths, faults),
// headers against their patterns, numbers with suffixes, booleans, the
// answers' number format, one client's error queue, FETC?'s fields and the
// listen address.
#include <QtTest>

#include "error_queue.h"
#include "scpi_instrument.h"
#include "scpi_parser.h"
#include "scpi_server.h"

using namespace zt;
using namespace zt::scpi;

namespace {

// A parsed line as one text: commands separated by " | ", each as its
// header, then its parameters as N(number,SUFFIX), C(WORD), S(text); a
// fault ends it as "!code".
QString Render(const ParsedLine& p) {
  QStringList cmds;
  for (const Command& c : p.commands) {
    QString h = c.common ? QStringLiteral("*") : QString();
    QStringList nodes;
    for (const std::string& n : c.path) nodes << QString::fromStdString(n);
    h += nodes.join(QLatin1Char(':'));
    if (c.query) h += QLatin1Char('?');
    QStringList params;
    for (const Parameter& a : c.params) {
      switch (a.kind) {
        case Parameter::Kind::Numeric:
          params << QStringLiteral("N(%1,%2)").arg(a.number).arg(QString::fromStdString(a.suffix));
          break;
        case Parameter::Kind::Character: params << QStringLiteral("C(%1)").arg(QString::fromStdString(a.text)); break;
        case Parameter::Kind::String: params << QStringLiteral("S(%1)").arg(QString::fromStdString(a.text)); break;
      }
    }
    if (!params.isEmpty()) h += QLatin1Char(' ') + params.join(QLatin1Char(','));
    cmds << h;
  }
  QString out = cmds.join(QStringLiteral(" | "));
  if (p.error) out += (out.isEmpty() ? QString() : QStringLiteral(" ")) + QStringLiteral("!%1").arg(p.error);
  return out;
}

Parameter Num(double v, const char* suffix = "") {
  Parameter p;
  p.kind = Parameter::Kind::Numeric;
  p.number = v;
  p.suffix = suffix;
  return p;
}

Parameter Word(const char* w) {
  Parameter p;
  p.kind = Parameter::Kind::Character;
  p.text = w;
  return p;
}

Command Header(std::initializer_list<const char*> path, bool query = false, bool common = false) {
  Command c;
  for (const char* n : path) c.path.emplace_back(n);
  c.query = query;
  c.common = common;
  return c;
}

}  // namespace

class ScpiParserTest : public QObject {
  Q_OBJECT

 private slots:
  void lines_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("parsed");
    auto row = [](const char* name, QByteArray line, const char* parsed) {
      QTest::newRow(name) << line << QString::fromUtf8(parsed);
    };
    row("common query", "*IDN?", "*IDN?");
    row("common in lower case", "*idn?", "*IDN?");
    row("query of a path", "syst:err?", "SYST:ERR?");
    row("leading colon", ":FREQ?", "FREQ?");
    row("number", "FREQ 10000", "FREQ N(10000,)");
    row("number with exponent", "FREQ 1.5E4", "FREQ N(15000,)");
    row("signed number", "VOLT +0.5", "VOLT N(0.5,)");
    row("leading point", "VOLT .5", "VOLT N(0.5,)");
    row("suffix after a blank", "FREQ 10 kHz", "FREQ N(10,KHZ)");
    row("suffix joined", "FREQ 10KHZ", "FREQ N(10,KHZ)");
    row("E that begins a suffix", "FREQ 1EX", "FREQ N(1,EX)");
    row("mnemonic parameter", "FUNC:CIRC ser", "FUNC:CIRC C(SER)");
    row("two parameters", "FUNC:IMP R, Q", "FUNC:IMP C(R),C(Q)");
    row("quoted string", "X 'it''s'", "X S(it's)");
    row("double-quoted string", "X \"a,b;c\"", "X S(a,b;c)");
    row("tabs and blanks", "\t FREQ \t 100 \t", "FREQ N(100,)");
    row("empty line", "", "");
    row("blank line", "   ", "");
    row("two commands", "*CLS;*IDN?", "*CLS | *IDN?");
    row("trailing semicolon", "FREQ?;", "FREQ?");
    // After ';' a header is relative to the previous one's path without its last node.
    row("relative path", "FUNC:IMP R,Q;CIRC SER", "FUNC:IMP C(R),C(Q) | FUNC:CIRC C(SER)");
    row("root again", "FUNC:IMP R,Q;:FREQ 100", "FUNC:IMP C(R),C(Q) | FREQ N(100,)");
    row("common keeps the path", "FUNC:IMP?;*OPC?;CIRC?", "FUNC:IMP? | *OPC? | FUNC:CIRC?");
    row("root-level neighbours", "FREQ 100;VOLT 1", "FREQ N(100,) | VOLT N(1,)");
    // Faults: the commands before the fault stay.
    row("comma after header", "FREQ,1", "!-102");
    row("empty parameter", "FUNC:IMP R,,Q", "!-102");
    row("trailing comma", "FUNC:IMP R,", "!-102");
    row("unterminated string", "X 'abc", "!-102");
    row("bare star", "*", "!-102");
    row("bare colon", ":", "!-102");
    row("double colon", "SYST::ERR?", "!-102");
    row("character after query", "FREQ?X", "!-102");
    row("no digits", "FREQ +", "!-102");
    row("block data", "X #15hello", "!-102");
    row("fault after a good command", "*CLS;FREQ ,", "*CLS !-102");
    row("byte above ASCII", "FREQ \xff", "!-101");
    row("control byte in header", "FR\x01EQ?", "!-101");
    row("NUL", QByteArray("*IDN\0?", 6), "!-101");
    row("byte in a string", "X '\x80'", "!-101");
    row("number too large", "FREQ 1e999", "!-222");
  }

  void lines() {
    QFETCH(QByteArray, line);
    QFETCH(QString, parsed);
    QCOMPARE(Render(ParseLine(std::string_view(line.constData(), std::size_t(line.size())))), parsed);
  }

  void mnemonics_data() {
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("matches");
    QTest::newRow("short form") << "FREQuency"
                                << "FREQ" << true;
    QTest::newRow("long form") << "FREQuency"
                               << "FREQUENCY" << true;
    QTest::newRow("any case") << "FREQuency"
                              << "frequency" << true;
    QTest::newRow("between short and long") << "FREQuency"
                                            << "FREQU" << false;
    QTest::newRow("shorter than short") << "FREQuency"
                                        << "FRE" << false;
    QTest::newRow("default suffix") << "SENSe"
                                    << "SENS1" << true;
    QTest::newRow("another suffix") << "SENSe"
                                    << "SENS2" << false;
    QTest::newRow("all capitals") << "CW"
                                  << "cw" << true;
  }

  void mnemonics() {
    QFETCH(QString, pattern);
    QFETCH(QString, word);
    QFETCH(bool, matches);
    QCOMPARE(MatchMnemonic(pattern.toStdString(), word.toStdString()), matches);
  }

  void headers() {
    const char* freq = "[SENSe:]FREQuency[:CW]";
    QVERIFY(MatchHeader(freq, Header({"FREQ"})));
    QVERIFY(MatchHeader(freq, Header({"SENS", "FREQ"})));
    QVERIFY(MatchHeader(freq, Header({"FREQ", "CW"})));
    QVERIFY(MatchHeader(freq, Header({"SENSE", "FREQUENCY", "CW"}, true)));
    QVERIFY(!MatchHeader(freq, Header({"CW"})));
    QVERIFY(!MatchHeader(freq, Header({"FREQ", "AUTO"})));
    QVERIFY(!MatchHeader(freq, Header({"SENS"})));
    QVERIFY(!MatchHeader(freq, Header({"FREQ"}, false, true)));  // "*FREQ"
    QVERIFY(MatchHeader("*IDN", Header({"IDN"}, true, true)));
    QVERIFY(!MatchHeader("*IDN", Header({"IDN"}, true, false)));  // "IDN?" is no common command
    QVERIFY(MatchHeader("SYSTem:ERRor[:NEXT]", Header({"SYSTEM", "ERR", "NEXT"}, true)));
    QVERIFY(!MatchHeader("SYSTem:ERRor[:NEXT]", Header({"SYST", "ERR", "NEXT", "X"}, true)));
  }

  void numbers_data() {
    QTest::addColumn<double>("number");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<int>("unit");
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("error");
    auto row = [](const char* name, double n, const char* s, Unit u, double v, int e) {
      QTest::newRow(name) << n << QString::fromLatin1(s) << int(u) << v << e;
    };
    row("plain", 10000, "", Unit::Hertz, 10000, kNoError);
    row("unit alone", 100, "HZ", Unit::Hertz, 100, kNoError);
    row("kilo", 10, "KHZ", Unit::Hertz, 10000, kNoError);
    row("MHZ is mega", 0.1, "MHZ", Unit::Hertz, 100000, kNoError);
    row("MA is mega", 0.1, "MAHZ", Unit::Hertz, 100000, kNoError);
    row("milli volt", 500, "MV", Unit::Volt, 0.5, kNoError);
    row("micro volt", 100000, "UV", Unit::Volt, 0.1, kNoError);
    row("kilo ohm", 1.6, "KOHM", Unit::Ohm, 1600, kNoError);
    row("MOHM is mega", 2, "MOHM", Unit::Ohm, 2e6, kNoError);
    row("milliseconds", 500, "MS", Unit::Second, 0.5, kNoError);
    row("wrong unit", 10, "V", Unit::Hertz, 0, kInvalidSuffix);
    row("multiplier without unit", 10, "K", Unit::Hertz, 0, kInvalidSuffix);
    row("unknown multiplier", 10, "QHZ", Unit::Hertz, 0, kInvalidSuffix);
    row("suffix where none belongs", 1, "S", Unit::None, 0, kInvalidSuffix);
    row("overflow by the multiplier", 1e300, "EXHZ", Unit::Hertz, 0, kDataOutOfRange);
  }

  void numbers() {
    QFETCH(double, number);
    QFETCH(QString, suffix);
    QFETCH(int, unit);
    QFETCH(double, value);
    QFETCH(int, error);
    const NumberResult r = NumberOf(Num(number, suffix.toLatin1().constData()), Unit(unit));
    QCOMPARE(r.error, error);
    if (error == kNoError) QVERIFY2(qAbs(r.value - value) <= 1e-9 * qAbs(value), qPrintable(QString::number(r.value)));
  }

  void numberOfOtherKinds() {
    QCOMPARE(NumberOf(Word("MAX"), Unit::Hertz).error, int(kDataTypeError));
    Parameter s;
    s.kind = Parameter::Kind::String;
    s.text = "100";
    QCOMPARE(NumberOf(s, Unit::Hertz).error, int(kDataTypeError));
  }

  void booleans() {
    struct Case {
      Parameter p;
      bool value;
      int error;
    };
    Parameter str;
    str.kind = Parameter::Kind::String;
    str.text = "ON";
    const Case cases[] = {
        {Word("ON"), true, kNoError},
        {Word("OFF"), false, kNoError},
        {Num(1), true, kNoError},
        {Num(0), false, kNoError},
        {Num(0.4), false, kNoError},
        {Num(-2), true, kNoError},
        {Num(1e300), true, kNoError},
        {Word("YES"), false, kIllegalParameterValue},
        {Num(1, "V"), false, kInvalidSuffix},
        {str, false, kDataTypeError},
    };
    for (const Case& c : cases) {
      const BoolResult r = BooleanOf(c.p);
      QCOMPARE(r.error, c.error);
      if (!c.error) QCOMPARE(r.value, c.value);
    }
  }

  void formattedNumbers_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 10000.0 << "10000";
    QTest::newRow("fraction") << 0.5 << "0.5";
    QTest::newRow("ten digits") << 1009.9895629882812 << "1009.989563";
    QTest::newRow("small") << 1.23456789e-9 << "1.23456789E-09";
    QTest::newRow("large") << 2.5e12 << "2.5E+12";
    QTest::newRow("negative") << -12.5 << "-12.5";
    QTest::newRow("not a number") << qQNaN() << "9.91E+37";
    QTest::newRow("infinity") << qInf() << "9.91E+37";
    QTest::newRow("SCPI's not-a-number") << kNotANumber << "9.91E+37";
  }

  void formattedNumbers() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(FormatNumber(value)), text);
  }

  void errorTexts() {
    QCOMPARE(QString::fromLatin1(ErrorText(kUndefinedHeader)), QStringLiteral("Undefined header"));
    QCOMPARE(QString::fromLatin1(ErrorText(kDataStale)), QStringLiteral("Data stale"));
    QCOMPARE(QString::fromLatin1(ErrorText(-999)), QStringLiteral("Unknown error"));
  }

  // Oldest first; full: the newest entry becomes -350 once; read: room again.
  void errorQueue() {
    ErrorQueue q(3);
    QCOMPARE(QString::fromStdString(q.popFormatted()), QStringLiteral("0,\"No error\""));
    q.push(kUndefinedHeader);
    q.push(kDataOutOfRange, "not on this model");
    q.push(kSyntaxError);
    q.push(kMissingParameter);
    q.push(kDataStale);
    QCOMPARE(q.size(), std::size_t(3));
    QCOMPARE(QString::fromStdString(q.popFormatted()), QStringLiteral("-113,\"Undefined header\""));
    QCOMPARE(QString::fromStdString(q.popFormatted()), QStringLiteral("-222,\"Data out of range;not on this model\""));
    QCOMPARE(QString::fromStdString(q.popFormatted()), QStringLiteral("-350,\"Queue overflow\""));
    QCOMPARE(q.pop().code, 0);
    q.push(kDataStale, "say \"hi\"");
    QCOMPARE(QString::fromStdString(q.popFormatted()), QStringLiteral("-230,\"Data stale;say \"\"hi\"\"\""));
  }

  void eventStatus() {
    ErrorQueue q;
    q.push(kUndefinedHeader);
    q.push(kDataOutOfRange);
    QCOMPARE(int(q.takeEsr()), kEsrCommandError | kEsrExecutionError);
    QCOMPARE(int(q.takeEsr()), 0);
    q.push(kQueueOverflow);
    q.setEsr(kEsrOperationComplete);
    QCOMPARE(int(q.esr()), kEsrDeviceError | kEsrOperationComplete);
    q.clear();
    QCOMPARE(int(q.esr()), 0);
    QCOMPARE(q.size(), std::size_t(0));
  }

  void fetchOfReading() {
    MeterReading r;
    r.primary = {Quantity::Resistance, 1000.5, QStringLiteral("Ω"), Bound::Exact};
    r.secondary = {Quantity::PhaseAngle, -0.25, QStringLiteral("°"), Bound::Exact};
    QCOMPARE(QString::fromStdString(FormatFetch(FetchOfReading(r))), QStringLiteral("1000.5,-0.25,0"));
    r.primary.bound = Bound::Above;  // ">20.00 MΩ"
    r.primary.value = 20e6;
    r.secondary = {};  // no secondary quantity
    QCOMPARE(QString::fromStdString(FormatFetch(FetchOfReading(r))), QStringLiteral("20000000,9.91E+37,1"));
    QCOMPARE(QString::fromStdString(FormatFetch(FetchFields{})), QStringLiteral("9.91E+37,9.91E+37,4"));
  }

  void listenAddresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::newRow("port alone") << "5025" << true << "127.0.0.1" << 5025;
    QTest::newRow("any free port") << "0" << true << "127.0.0.1" << 0;
    QTest::newRow("all interfaces") << "0.0.0.0:5025" << true << "0.0.0.0" << 5025;
    QTest::newRow("localhost") << "localhost:6000" << true << "127.0.0.1" << 6000;
    QTest::newRow("IPv6 in brackets") << "[::1]:5025" << true << "::1" << 5025;
    QTest::newRow("IPv6 without brackets") << "::1:5025" << false << "" << 0;
    QTest::newRow("port too large") << "65536" << false << "" << 0;
    QTest::newRow("not a number") << "50x5" << false << "" << 0;
    QTest::newRow("no port") << "127.0.0.1:" << false << "" << 0;
    QTest::newRow("host name") << "lab-pc:5025" << false << "" << 0;
    QTest::newRow("empty") << "" << false << "" << 0;
  }

  void listenAddresses() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(QString, host);
    QFETCH(int, port);
    QHostAddress h;
    quint16 p = 1;
    QCOMPARE(ParseListenAddress(text, &h, &p), ok);
    if (!ok) return;
    QCOMPARE(h.toString(), host);
    QCOMPARE(int(p), port);
  }
};

QTEST_APPLESS_MAIN(ScpiParserTest)
#include "test_scpi_parser.moc"
