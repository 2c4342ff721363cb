#pragma once
// Grading: a reading sorted into one of several bins, one bin per profile of
// a profile file, with the same check as the sorting against a single
// reference (CheckTolerance's formulas and comparisons, each profile with its
// own kinds, nominal values, units and tolerances).
//
// The bin is the first profile, in file order, that the reading passes on
// both parameters (a parameter whose tolerance is off passes). When none
// passes but the primary of at least one fits (its secondary fails), the bin
// is AUX; when no primary fits, OUT. A profile whose primary tolerance is off,
// or whose values can never be evaluated, is no bin: it is skipped, and
// `skipped()` says which and why.
#include <QChar>
#include <QString>
#include <cstdint>
#include <vector>

#include "meter_reading.h"
#include "meter_settings.h"
#include "reference.h"
#include "tolerance.h"

namespace zt {

// Bin indices: a profile's number (1-based), or one of these.
inline constexpr int kBinOut = 0;
inline constexpr int kBinAux = -1;

// A row's bin as it leaves the program (JSON lines, the journal, MQTT): the
// index and the profile's name, or the fixed words "OUT" and "AUX".
struct GradeBin {
  int index = kBinOut;
  QString name;
  bool operator==(const GradeBin&) const = default;
};
// "OUT", "AUX" (fixed words, whatever the language), "" for a profile's bin.
QString BinWord(int index);

// Why a profile is no bin.
enum class GradeSkip : std::uint8_t {
  PrimaryOff,           // the primary tolerance is off: it would take every part
  PrimaryUnreadable,    // the primary nominal or tolerance is not a number or a limit (or the nominal is 0)
  SecondaryUnreadable,  // the same for the secondary
};

struct SkippedProfile {
  int number = 0;
  QString name;
  GradeSkip why = GradeSkip::PrimaryOff;
  bool operator==(const SkippedProfile&) const = default;
};

// One reading graded.
struct Grade {
  int bin = kBinOut;  // a profile number, kBinAux or kBinOut
  // The profile the verdict (and its deviations) is against: the bin's; for
  // AUX the first profile whose primary fits; for OUT the profile whose
  // primary deviation is the smallest (0 when there is no bin at all).
  int profile = 0;
  Verdict verdict;

  bool passed() const { return bin > 0; }
};

class GradeRule {
 public:
  GradeRule() = default;
  // The bins of `profiles`, profile 1 first (profiles[i] is number i + 1),
  // whose texts are written with `decimalSeparator`.
  GradeRule(const std::vector<Reference>& profiles, QChar decimalSeparator);

  Grade grade(const ToleranceReadings& reading) const;
  Grade grade(const MeterReading& reading) const;

  // The profiles that are bins, in file order (their numbers).
  std::vector<int> binNumbers() const;
  int binCount() const { return static_cast<int>(bins_.size()); }
  int profileCount() const { return profileCount_; }
  const std::vector<SkippedProfile>& skipped() const { return skipped_; }
  // The name of profile `number` ("" for OUT, AUX or a number not in the file).
  QString profileName(int number) const;
  // Profile `number` as it was read (nullptr for a number not in the file).
  const Reference* reference(int number) const;
  // The bin of a grade as it leaves the program.
  GradeBin binOf(const Grade& grade) const;

 private:
  struct Bin {
    int number = 0;
    PreparedTolerance tolerance;
    Reference reference;
  };
  std::vector<Bin> bins_;
  std::vector<Reference> profiles_;  // every profile, by number - 1
  std::vector<SkippedProfile> skipped_;
  int profileCount_ = 0;
};

// The test conditions a profile was stored with: the frequency and the level
// (codes and their automatic flags) of its meter settings.
struct TestConditions {
  std::uint8_t FreqCode = 0, FreqAuto = 0, LevelCode = 0, LevelAuto = 0;
  bool operator==(const TestConditions&) const = default;
};
TestConditions TestConditionsOf(const MeterSettings& settings);
// The profiles (numbers, of `numbers`) whose conditions differ from those of
// the first of them; empty when they all agree.
std::vector<int> ProfilesUnderOtherConditions(const std::vector<int>& numbers,
                                              const std::vector<TestConditions>& byNumber);

// The readings a check compares, from a displayed reading.
ToleranceReadings ToleranceReadingsOf(const MeterReading& reading);

}  // namespace zt
