#pragma once
// Whether the meter took the settings a run asked for, judged reading by
// reading: the meter answers a command only with the readings that follow,
// and the first of those may still have been measured with the old settings.
#include "meter_settings.h"

namespace zt {

// The meter reports the settings it was asked for, in everything that shapes
// a reading: frequency, level, primary and secondary parameter, circuit (each
// automatic or the same code), the interval and the hold. Sound and the
// source resistance (which only some models offer) are not compared.
bool SettingsTaken(const MeterSettings& asked, const MeterSettings& reported);

class SettingsConfirmation {
 public:
  // Readings that may pass after the settings went out before the meter is
  // asked again, and the sends before the run records with what the meter
  // keeps.
  static constexpr int kReadingsPerAttempt = 3;
  static constexpr int kAttempts = 2;

  // What the run does after a reading.
  enum class Step {
    Wait,      // nothing sent yet, or the meter may still be taking them
    Taken,     // the reading reports what was asked: record
    AskAgain,  // send the settings again (sent() follows)
    GiveUp,    // asked often enough: record with the meter's own
  };

  // A new link: nothing has been sent over it.
  void restart();
  // The settings went out. The reading that brought them out (the first
  // after the wake-up) is still being shown and tells nothing about them;
  // after AskAgain the next reading is already one after the send.
  void sent(const MeterSettings& asked);
  Step take(const MeterSettings& reported);

 private:
  MeterSettings asked_{};
  int sends_ = 0;
  int mismatches_ = 0;
  bool skipNext_ = false;
  bool askingAgain_ = false;
};

}  // namespace zt
