#include "grading.h"

#include <cmath>

namespace zt {

namespace {

bool KindKnown(int kind) { return kind >= 0 && kind <= 2; }

// Whether a side that is on can ever be evaluated: its texts read, its kind
// is one of the boxes' and its nominal is not 0 (every deviation divides by
// it). A lone character other than "<" and ">" as the secondary limit, which
// the sorting counts as "secondary out" for every part, is no limit either.
bool SideReadable(const PreparedSide& s) {
  return s.nominalRead && s.limitError == LimitTextError::None && KindKnown(s.kind) && s.nominal != 0.0;
}

}  // namespace

ToleranceReadings ToleranceReadingsOf(const MeterReading& reading) {
  return {static_cast<double>(reading.testFreqHz),
          reading.settings.CircuitSeries,
          reading.values.ReadingR,
          reading.values.ReadingX,
          reading.values.ParallelR,
          reading.values.ParallelX};
}

GradeRule::GradeRule(const std::vector<Reference>& profiles, QChar sep) {
  profileCount_ = static_cast<int>(profiles.size());
  profiles_ = profiles;
  for (int i = 0; i < profileCount_; ++i) {
    const Reference& ref = profiles[static_cast<std::size_t>(i)];
    const int number = i + 1;
    const ToleranceSide primary{ref.primary.toleranceOn, ref.primary.toleranceText, ref.primary.kind,
                                ref.primary.unitIndex, ref.primary.nominalText};
    const ToleranceSide secondary{ref.secondary.toleranceOn, ref.secondary.toleranceText, ref.secondary.kind,
                                  ref.secondary.unitIndex, ref.secondary.nominalText};
    Bin bin{number, PrepareTolerance(primary, secondary, sep), ref};
    if (!bin.tolerance.primary.on) {
      skipped_.push_back({number, ref.name, GradeSkip::PrimaryOff});
    } else if (!SideReadable(bin.tolerance.primary)) {
      skipped_.push_back({number, ref.name, GradeSkip::PrimaryUnreadable});
    } else if (bin.tolerance.secondary.on && !SideReadable(bin.tolerance.secondary)) {
      skipped_.push_back({number, ref.name, GradeSkip::SecondaryUnreadable});
    } else {
      bins_.push_back(std::move(bin));
    }
  }
}

Grade GradeRule::grade(const MeterReading& reading) const { return grade(ToleranceReadingsOf(reading)); }

Grade GradeRule::grade(const ToleranceReadings& reading) const {
  const auto verdictOf = [](const Bin& b, const ToleranceOutcome& o, double pd, double sd) {
    Verdict v;
    v.SortResult = SortCodeOf(o);
    v.PrimaryDeviation = pd;
    v.SecondaryDeviation = sd;
    v.primaryOn = true;
    v.secondaryOn = b.tolerance.secondary.on;
    v.primaryKind = b.reference.primary.kind;
    return v;
  };
  Grade aux;
  aux.bin = kBinAux;
  Grade out;
  out.bin = kBinOut;
  out.verdict.SortResult = kSortPrimaryOut;
  double nearest = INFINITY;
  for (const Bin& b : bins_) {
    double pd = 0, sd = 0;
    const ToleranceOutcome o = EvaluateTolerance(b.tolerance, reading, pd, sd);
    if (o.primary == SideOutcome::Pass) {
      if (o.secondary == SideOutcome::Off || o.secondary == SideOutcome::Pass)
        return Grade{b.number, b.number, verdictOf(b, o, pd, sd)};
      if (aux.profile == 0) {
        aux.profile = b.number;
        aux.verdict = verdictOf(b, o, pd, sd);
      }
    } else if (aux.profile == 0 && o.primary == SideOutcome::Out && std::fabs(pd) < nearest) {
      nearest = std::fabs(pd);
      out.profile = b.number;
      out.verdict = verdictOf(b, o, pd, sd);
    }
  }
  return aux.profile != 0 ? aux : out;
}

std::vector<int> GradeRule::binNumbers() const {
  std::vector<int> n;
  n.reserve(bins_.size());
  for (const Bin& b : bins_) n.push_back(b.number);
  return n;
}

const Reference* GradeRule::reference(int number) const {
  return number >= 1 && number <= profileCount_ ? &profiles_[static_cast<std::size_t>(number - 1)] : nullptr;
}

QString GradeRule::profileName(int number) const {
  const Reference* r = reference(number);
  return r ? r->name : QString();
}

GradeBin GradeRule::binOf(const Grade& grade) const {
  return {grade.bin, grade.bin > 0 ? profileName(grade.bin) : BinWord(grade.bin)};
}

QString BinWord(int index) {
  if (index == kBinOut) return QStringLiteral("OUT");
  if (index == kBinAux) return QStringLiteral("AUX");
  return {};
}

TestConditions TestConditionsOf(const MeterSettings& s) { return {s.FreqCode, s.FreqAuto, s.LevelCode, s.LevelAuto}; }

std::vector<int> ProfilesUnderOtherConditions(const std::vector<int>& numbers,
                                              const std::vector<TestConditions>& byNumber) {
  std::vector<int> other;
  const auto at = [&](int n) -> const TestConditions* {
    return n >= 1 && n <= static_cast<int>(byNumber.size()) ? &byNumber[static_cast<std::size_t>(n - 1)] : nullptr;
  };
  const TestConditions* first = numbers.empty() ? nullptr : at(numbers.front());
  if (!first) return other;
  for (const int n : numbers)
    if (const TestConditions* c = at(n); c && !(*c == *first)) other.push_back(n);
  return other;
}

}  // namespace zt
