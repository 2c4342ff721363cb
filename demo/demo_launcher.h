#pragma once
// The demonstration: the simulated meter and the logger started together on
// a data folder of their own, so that the program can be tried without a
// meter and without touching the real settings. The simulator registers its
// pseudo-terminal in that folder's virtual-ports, where the logger looks
// for its serial devices first; automatic connection is on there. The
// simulator ends when the logger ends, however it ends (also when the
// launcher itself is killed: the kernel tells the simulator then).
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTimer>

namespace zt {

struct DemoPrograms {
  QString logger;     // zt-logger
  QString simulator;  // zt-meter-sim
};

// The programs beside `binDir` (the launcher's own folder), else on PATH;
// ZT_LOGGER and ZT_METER_SIM name others. Empty where none was found.
DemoPrograms FindDemoPrograms(const QString& binDir);

// $ZT_DEMO_DATA_DIR, else <user data>/zt-logger/demo (~/.local/share/...).
QString DemoDataFolder();

// The folder made, with a settings file whose automatic connection is on.
bool PrepareDemoFolder(const QString& folder, QString* error);

// The simulator's arguments: a ZT40 behind the Bluetooth LE dongle measuring
// `dut` (zt-meter-sim --dut), printing its terminal when it is ready.
QStringList DemoSimulatorArguments(const QString& dut);

class DemoLauncher : public QObject {
  Q_OBJECT

 public:
  DemoLauncher(DemoPrograms programs, QString dataFolder, QString dut, QObject* parent = nullptr);
  ~DemoLauncher() override;

  // Starts the simulator, then the logger once the simulator's terminal is
  // there. finished() follows in any case.
  void start();
  // The logger is asked to end (SIGTERM); the simulator follows.
  void stop();

 signals:
  // The logger's exit code (128 + the signal when a signal ended it), or 1
  // when something could not be started (`problem` says what).
  void finished(int code, const QString& problem);

 private:
  void simulatorOutput();
  void loggerEnded(int exitCode, QProcess::ExitStatus status);
  void endSimulator();
  void finish(int code, const QString& problem);

  DemoPrograms programs_;
  QString dataFolder_;
  QString dut_;
  QProcess simulator_;
  QProcess logger_;
  QTimer simulatorWait_;
  QByteArray simulatorLine_;
  bool done_ = false;
};

}  // namespace zt
