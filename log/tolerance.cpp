#include "tolerance.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace zt {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Signals that the editor's values cannot be evaluated.
struct Unevaluable {};

// Division that refuses what floating point would turn into inf or NaN.
double Divide(double a, double b) {
  if (b == 0.0 || !std::isfinite(a) || !std::isfinite(b)) throw Unevaluable{};
  const double r = a / b;
  if (!std::isfinite(r)) throw Unevaluable{};
  return r;
}

// True when out of tolerance. A comparison that cannot be decided is out.
bool OutOf(const ToleranceLimitText& lim, double m, double n, double deviation) {
  switch (lim.kind) {
    case LimitKind::AtMost: return !(m <= n);
    case LimitKind::AtLeast: return !(m >= n);
    case LimitKind::Percent: return !(std::fabs(deviation) <= lim.percent);
  }
  return true;
}

}  // namespace

LimitTextError ParseToleranceLimit(const QString& boxText, QChar sep, ToleranceLimitText& out) {
  QString t = boxText.left(8);
  if (t.size() == 1) {
    if (t == QLatin1String("<")) {
      out = {LimitKind::AtMost, 0};
      return LimitTextError::None;
    }
    if (t == QLatin1String(">")) {
      out = {LimitKind::AtLeast, 0};
      return LimitTextError::None;
    }
    return LimitTextError::LoneCharacter;
  }
  if (t.endsWith(QLatin1Char('%'))) t[t.size() - 1] = QLatin1Char(' ');
  double percent = 0;
  if (!ParseLocalNumber(t, sep, percent)) return LimitTextError::NotANumber;
  out = {LimitKind::Percent, percent};
  return LimitTextError::None;
}

double ResistanceUnitFactor(int unitIndex) {
  switch (unitIndex) {
    case 1: return 1e3;
    case 2: return 1e6;
    default: return 1.0;
  }
}

double InductanceUnitFactor(int unitIndex) {
  switch (unitIndex) {
    case 0: return 1e-6;
    case 1: return 1e-3;
    default: return 1.0;
  }
}

double CapacitanceUnitFactor(int unitIndex) {
  switch (unitIndex) {
    case 0: return 1e-12;
    case 1: return 1e-9;
    case 2: return 1e-6;
    default: return 1.0;
  }
}

bool ParseLocalNumber(const QString& text, QChar sep, double& out) {
  const QString t = text.trimmed();
  if (t.isEmpty()) return false;
  QString c;
  c.reserve(t.size());
  int separators = 0;
  for (QChar ch : t) {
    if (ch == sep) {
      ++separators;
      c += QLatin1Char('.');
    } else if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || ch == QLatin1Char('+') || ch == QLatin1Char('-') ||
               ch == QLatin1Char('e') || ch == QLatin1Char('E')) {
      c += ch;
    } else {
      return false;  // another separator, a letter, a group separator...
    }
  }
  if (separators > 1) return false;
  bool ok = false;
  const double v = QLocale::c().toDouble(c, &ok);
  if (!ok || !std::isfinite(v)) return false;
  out = v;
  return true;
}

PreparedTolerance PrepareTolerance(const ToleranceSide& primary, const ToleranceSide& secondary, QChar sep) {
  const auto side = [sep](const ToleranceSide& t) {
    PreparedSide p;
    p.on = t.on;
    if (!t.on) return p;
    p.kind = t.kind;
    p.nominalRead = ParseLocalNumber(t.nominalText, sep, p.nominal);
    p.unitFactor = t.kind == kPrimaryR /* == kSecondaryR */ ? ResistanceUnitFactor(t.unitIndex) : 1.0;
    p.limitError = ParseToleranceLimit(t.toleranceText, sep, p.limit);
    return p;
  };
  PreparedTolerance r{side(primary), side(secondary)};
  // The unit boxes differ by side: only the primary has L and C.
  if (r.primary.on && r.primary.kind == kPrimaryL) r.primary.unitFactor = InductanceUnitFactor(primary.unitIndex);
  if (r.primary.on && r.primary.kind == kPrimaryC) r.primary.unitFactor = CapacitanceUnitFactor(primary.unitIndex);
  return r;
}

ToleranceOutcome EvaluateTolerance(const PreparedTolerance& ref, const ToleranceReadings& in, double& PrimaryDeviation,
                                   double& SecondaryDeviation) {
  const bool series = in.CircuitSeries == 1;
  ToleranceOutcome out;
  try {
    if (ref.primary.on) {
      const PreparedSide& p = ref.primary;
      if (!p.nominalRead) throw Unevaluable{};
      double n = p.nominal;
      double m = 0;
      switch (p.kind) {
        case kPrimaryR:
          n *= p.unitFactor;
          m = series ? in.ReadingR : in.ParallelR;
          break;
        case kPrimaryL:
          n = n * p.unitFactor * (in.TestFreqHz * kTwoPi);
          m = series ? in.ReadingX : in.ParallelX;
          break;
        case kPrimaryC:
          n = -Divide(1.0, in.TestFreqHz * kTwoPi * n * p.unitFactor);
          m = series ? -in.ReadingX : -in.ParallelX;
          break;
        default: throw Unevaluable{};
      }
      PrimaryDeviation = Divide(m - n, std::fabs(n)) * 100.0;
      if (p.limitError != LimitTextError::None) throw Unevaluable{};
      out.primary = OutOf(p.limit, m, n, PrimaryDeviation) ? SideOutcome::Out : SideOutcome::Pass;
    }
  } catch (const Unevaluable&) {
    out.primary = SideOutcome::Unevaluable;
    return out;  // the secondary is not looked at
  }
  try {
    if (ref.secondary.on) {
      const PreparedSide& s = ref.secondary;
      if (!s.nominalRead) throw Unevaluable{};
      double n = s.nominal;
      double m = 0;
      switch (s.kind) {
        case kSecondaryR:
          n *= s.unitFactor;
          m = series ? in.ReadingR : in.ParallelR;
          break;
        case kSecondaryQ: m = Divide(in.ReadingX, in.ReadingR); break;
        case kSecondaryD: m = Divide(in.ReadingR, in.ReadingX); break;
        default: throw Unevaluable{};
      }
      SecondaryDeviation = Divide(m - n, n) * 100.0;
      switch (s.limitError) {
        case LimitTextError::None: break;
        case LimitTextError::LoneCharacter: out.secondary = SideOutcome::LoneLimit; return out;
        case LimitTextError::NotANumber: throw Unevaluable{};
      }
      out.secondary = OutOf(s.limit, m, n, SecondaryDeviation) ? SideOutcome::Out : SideOutcome::Pass;
    }
  } catch (const Unevaluable&) {
    out.secondary = SideOutcome::Unevaluable;
  }
  return out;
}

std::int32_t SortCodeOf(const ToleranceOutcome& o) {
  if (o.primary == SideOutcome::Unevaluable || o.secondary == SideOutcome::Unevaluable) return kSortInvalid;
  // A lone character as the secondary limit counts as secondary out, whatever the primary gave.
  if (o.secondary == SideOutcome::LoneLimit) return kSortSecondaryOut;
  return (o.primary == SideOutcome::Out ? kSortPrimaryOut : 0) +
         (o.secondary == SideOutcome::Out ? kSortSecondaryOut : 0);
}

std::int32_t CheckTolerance(const ToleranceInput& in, double& PrimaryDeviation, double& SecondaryDeviation) {
  const ToleranceReadings r{in.TestFreqHz, in.CircuitSeries, in.ReadingR, in.ReadingX, in.ParallelR, in.ParallelX};
  return SortCodeOf(EvaluateTolerance(PrepareTolerance(in.primary, in.secondary, in.decimalSeparator), r,
                                      PrimaryDeviation, SecondaryDeviation));
}

FilteredText FilterNumberText(const QString& text, int caret, QChar sep) {
  FilteredText r;
  r.text.reserve(text.size());
  bool separatorKept = false;
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar ch = text.at(i);
    if (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) {
      r.text += ch;
    } else if (ch == sep && !separatorKept && i > 0) {
      r.text += ch;
      separatorKept = true;
    }
  }
  r.caret = std::clamp<int>(caret, 0, static_cast<int>(r.text.size()));
  return r;
}

FilteredText FilterToleranceText(const QString& text, int caret, QChar sep) {
  FilteredText r = FilterNumberText(text, caret, sep);
  r.text += QLatin1Char('%');
  r.caret = std::clamp<int>(caret, 0, static_cast<int>(r.text.size()));
  return r;
}

}  // namespace zt
