#include "countdown.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace zt {

Countdown::Countdown(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] {
    if (deadline_.hasExpired())
      emit expired();
    else
      arm();
  });
}

void Countdown::start(double seconds) {
  deadline_.setRemainingTime(std::llround(seconds * 1000.0));
  arm();
}

void Countdown::stop() { timer_.stop(); }

// QTimer takes an int of milliseconds: a long countdown is armed in steps.
void Countdown::arm() { timer_.start(int(std::min<qint64>(deadline_.remainingTime(), INT_MAX / 2))); }

}  // namespace zt
