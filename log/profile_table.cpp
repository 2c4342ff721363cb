#include "profile_table.h"

#include "format.h"

namespace zt {

namespace {

QString KindLetter(int kind, const char* letters) {
  return (kind >= 0 && kind < 3) ? QString(QLatin1Char(letters[kind])) + QLatin1Char(' ') : QString();
}

}  // namespace

QString ResistanceUnitText(int unit, const Lexicons& lex) {
  const QString prefix = unit == 1 ? lex.Dlang1[1] : unit == 2 ? lex.Dlang1[0] : QString();
  return prefix + OhmSign(lex);
}

QString InductanceUnitText(int unit, const Lexicons& lex) {
  const QString prefix = unit == 0 ? MicroSign(lex) : unit == 1 ? lex.Dlang1[2] : QString();
  return prefix + lex.Dlang3[4];
}

QString CapacitanceUnitText(int unit, const Lexicons& lex) {
  const QString prefix = unit == 0 ? lex.Dlang1[5] : unit == 1 ? lex.Dlang1[4] : unit == 2 ? MicroSign(lex) : QString();
  return prefix + lex.Dlang3[5];
}

GridRowTexts ProfileTableHeaders(const Lexicons& lex) {
  GridRowTexts h;
  h[1] = lex.D2[11];
  h[2] = lex.D2[12];
  h[3] = lex.D2[13];
  h[7] = lex.D2[15];
  h[8] = lex.D2[14];
  h[9] = QLatin1String("");  // emptied, not kept
  return h;
}

GridRowTexts ProfileTableRow(const ProfileRecord& r, int row, const ProfileTableEnv& env) {
  const Lexicons& lex = env.lex;
  const MeterSettings& s = r.Settings;
  GridRowTexts c;
  c[0] = FormatFixed(row, 7, 0, false, Separators{});
  c[1] = r.ProfileName;
  if (r.PrimaryTolerance != ProfileToleranceOff()) {
    QString unit;
    switch (r.PrimaryKind) {
      case 0: unit = ResistanceUnitText(r.PrimaryUnit, lex); break;
      case 1: unit = InductanceUnitText(r.PrimaryUnit, lex); break;
      case 2: unit = CapacitanceUnitText(r.PrimaryUnit, lex); break;
      default: break;
    }
    c[2] = KindLetter(r.PrimaryKind, "RLC") + r.PrimaryTolerance + QLatin1Char(' ') + r.PrimaryNominal + unit;
  }
  if (r.SecondaryTolerance != ProfileToleranceOff()) {
    const QString unit = r.SecondaryKind == 0 ? ResistanceUnitText(r.SecondaryUnit, lex) : QString();
    c[3] = KindLetter(r.SecondaryKind, "RQD") + r.SecondaryTolerance + QLatin1Char(' ') + r.SecondaryNominal + unit;
  }
  QString interval;
  switch (s.IntervalCode) {
    case 1: interval = QStringLiteral("2"); break;
    case 2: interval = QStringLiteral("1"); break;
    case 3: interval = QStringLiteral("0.5"); break;
    default: break;
  }
  c[7] = interval + lex.D3[5];
  c[8] = QString::number(r.StartPosition);
  if (s.CircuitAuto == 1)
    c[4] = QStringLiteral("A");
  else
    c[4] = s.CircuitSeries == 1 ? lex.Dlang2[2] : s.CircuitSeries == 0 ? lex.Dlang2[3] : QString();

  int i = s.FreqCode;
  if ((env.meterModel == 2 && i > 5) || (env.meterModel == 1 && i > 6) || (env.meterModel == 0 && i > 14)) i = 3;
  const int f = env.frequencyOfIndex ? env.frequencyOfIndex(i) : 0;
  QString freq;
  if (f > 999) {
    freq = QString::number(f / 1000) + lex.Dlang1[1] + lex.Dlang3[0];
  } else if (env.liveFreqCode != 0) {
    freq = QString::number(f) + lex.Dlang3[0];
  }
  c[5] = (s.FreqAuto == 1 ? QStringLiteral("A") : QString()) + freq;

  int l = s.LevelCode;
  QString level;
  if (env.meterModel == 2) {
    if (l > 2) l = 0;
    level = l == 2 ? QStringLiteral("0.1") : QStringLiteral("0.7");
  } else if (env.meterModel == 0 || env.meterModel == 1) {
    if (l > 3) l = 0;
    level = l == 2 ? QStringLiteral("0.5") : l == 3 ? QStringLiteral("0.1") : QStringLiteral("1.0");
  }
  c[6] = (s.LevelAuto == 1 ? QStringLiteral("A") : QString()) + level + lex.Dlang3[1];
  return c;
}

}  // namespace zt
