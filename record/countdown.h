#pragma once
// A single-shot timer for any number of seconds (QTimer alone stops at about
// 24 days): --wait and --duration take whatever the operator gives them.
#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

namespace zt {

class Countdown : public QObject {
  Q_OBJECT
 public:
  explicit Countdown(QObject* parent = nullptr);
  void start(double seconds);
  void stop();
  bool isActive() const { return timer_.isActive(); }

 signals:
  void expired();

 private:
  void arm();
  QTimer timer_;
  QDeadlineTimer deadline_;
};

}  // namespace zt
