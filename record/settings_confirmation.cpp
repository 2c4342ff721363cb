#include "settings_confirmation.h"

#include <cstdint>
#include <utility>

namespace zt {

bool SettingsTaken(const MeterSettings& asked, const MeterSettings& reported) {
  auto same = [](std::uint8_t askedAuto, std::uint8_t reportedAuto, std::uint8_t askedCode, std::uint8_t reportedCode) {
    const bool autoAsked = askedAuto == 1;
    if (autoAsked != (reportedAuto == 1)) return false;
    return autoAsked || askedCode == reportedCode;
  };
  return same(asked.FreqAuto, reported.FreqAuto, asked.FreqCode, reported.FreqCode) &&
         same(asked.LevelAuto, reported.LevelAuto, asked.LevelCode, reported.LevelCode) &&
         same(asked.PrimaryAuto, reported.PrimaryAuto, asked.PrimaryCode, reported.PrimaryCode) &&
         same(asked.SecondaryAuto, reported.SecondaryAuto, asked.SecondaryCode, reported.SecondaryCode) &&
         same(asked.CircuitAuto, reported.CircuitAuto, asked.CircuitSeries & 1, reported.CircuitSeries & 1) &&
         // Interval code 0 asks for nothing: the meter keeps its own.
         (asked.IntervalCode == 0 || asked.IntervalCode == reported.IntervalCode) &&
         (asked.Hold & 1) == (reported.Hold & 1);
}

void SettingsConfirmation::restart() { *this = SettingsConfirmation(); }

void SettingsConfirmation::sent(const MeterSettings& asked) {
  asked_ = asked;
  ++sends_;
  mismatches_ = 0;
  skipNext_ = !std::exchange(askingAgain_, false);
}

SettingsConfirmation::Step SettingsConfirmation::take(const MeterSettings& reported) {
  if (std::exchange(skipNext_, false) || sends_ == 0) return Step::Wait;
  if (SettingsTaken(asked_, reported)) return Step::Taken;
  if (++mismatches_ < kReadingsPerAttempt) return Step::Wait;
  if (sends_ < kAttempts) {
    askingAgain_ = true;
    return Step::AskAgain;
  }
  return Step::GiveUp;
}

}  // namespace zt
