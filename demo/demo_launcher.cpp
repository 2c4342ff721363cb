#include "demo_launcher.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <csignal>
#include <sys/prctl.h>

#include "settings_file.h"

namespace zt {

namespace {

// How long the simulator may take to put its terminal up.
constexpr int kSimulatorReadyMs = 10000;
// How long the simulator may take to end after SIGTERM before SIGKILL.
constexpr int kSimulatorEndMs = 3000;

QString Program(const QString& binDir, const char* name, const char* variable) {
  const QString given = qEnvironmentVariable(variable);
  if (!given.isEmpty()) return given;
  const QString beside = QDir(binDir).filePath(QString::fromLatin1(name));
  if (QFileInfo(beside).isExecutable()) return beside;
  return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The child ends when the launcher ends, even by SIGKILL.
void EndWithParent() { ::prctl(PR_SET_PDEATHSIG, SIGTERM); }

}  // namespace

DemoPrograms FindDemoPrograms(const QString& binDir) {
  return {Program(binDir, "zt-logger", "ZT_LOGGER"), Program(binDir, "zt-meter-sim", "ZT_METER_SIM")};
}

QString DemoDataFolder() {
  const QString given = qEnvironmentVariable("ZT_DEMO_DATA_DIR");
  if (!given.isEmpty()) return QDir::cleanPath(given);
  QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  if (base.isEmpty()) base = QDir::home().filePath(QStringLiteral(".local/share"));
  return QDir(base).filePath(QStringLiteral("zt-logger/demo"));
}

bool PrepareDemoFolder(const QString& folder, QString* error) {
  if (!QDir().mkpath(folder)) {
    *error = QStringLiteral("cannot make the folder %1").arg(folder);
    return false;
  }
  const SettingsFileLoad load = ReadSettingsFile(folder, SettingsMissing::Create);
  (void)load;
  const SettingsWrite w = SaveAutoConnect(folder, true);
  if (!w.ok) {
    *error = w.message;
    return false;
  }
  return true;
}

QStringList DemoSimulatorArguments(const QString& dut) {
  return {QStringLiteral("--mode"),      QStringLiteral("dongle"), QStringLiteral("--model"),
          QStringLiteral("ZT40"),        QStringLiteral("--dut"),  dut,
          QStringLiteral("--print-port")};
}

DemoLauncher::DemoLauncher(DemoPrograms programs, QString dataFolder, QString dut, QObject* parent)
    : QObject(parent), programs_(std::move(programs)), dataFolder_(std::move(dataFolder)), dut_(std::move(dut)) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("RLC_DATA_DIR"), dataFolder_);
  for (QProcess* p : {&simulator_, &logger_}) {
    p->setProcessEnvironment(env);
    p->setChildProcessModifier(&EndWithParent);
  }
  // The simulator's account of itself goes where the launcher's goes; its
  // standard output is the terminal's path.
  simulator_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  logger_.setProcessChannelMode(QProcess::ForwardedChannels);
  simulatorWait_.setSingleShot(true);
  simulatorWait_.setInterval(kSimulatorReadyMs);
  connect(&simulatorWait_, &QTimer::timeout, this,
          [this] { finish(1, QStringLiteral("the simulated meter did not start")); });
  connect(&simulator_, &QProcess::readyReadStandardOutput, this, &DemoLauncher::simulatorOutput);
  connect(&simulator_, &QProcess::finished, this, [this] {
    if (logger_.state() == QProcess::NotRunning)
      finish(1, QStringLiteral("the simulated meter ended before the logger started"));
  });
  connect(&simulator_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) finish(1, QStringLiteral("cannot start %1").arg(programs_.simulator));
  });
  connect(&logger_, &QProcess::finished, this, &DemoLauncher::loggerEnded);
  connect(&logger_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError e) {
    if (e == QProcess::FailedToStart) finish(1, QStringLiteral("cannot start %1").arg(programs_.logger));
  });
}

DemoLauncher::~DemoLauncher() {
  if (logger_.state() != QProcess::NotRunning) {
    logger_.terminate();
    logger_.waitForFinished(kSimulatorEndMs);
  }
  endSimulator();
}

void DemoLauncher::start() {
  if (programs_.logger.isEmpty() || programs_.simulator.isEmpty()) {
    finish(1, programs_.logger.isEmpty() ? QStringLiteral("zt-logger not found")
                                         : QStringLiteral("zt-meter-sim not found"));
    return;
  }
  QString error;
  if (!PrepareDemoFolder(dataFolder_, &error)) {
    finish(1, error);
    return;
  }
  simulatorWait_.start();
  simulator_.start(programs_.simulator, DemoSimulatorArguments(dut_));
}

void DemoLauncher::stop() {
  if (logger_.state() != QProcess::NotRunning)
    logger_.terminate();
  else
    finish(1, QStringLiteral("stopped"));
}

void DemoLauncher::simulatorOutput() {
  simulatorLine_ += simulator_.readAllStandardOutput();
  if (logger_.state() != QProcess::NotRunning || done_ || !simulatorLine_.contains('\n')) return;
  // The terminal is registered before its path is printed: the logger finds it.
  simulatorWait_.stop();
  logger_.start(programs_.logger, {});
}

void DemoLauncher::loggerEnded(int exitCode, QProcess::ExitStatus status) {
  // A logger ended by a signal: the shell's way of saying so (its exit code is the signal).
  finish(status == QProcess::CrashExit ? 128 + exitCode : exitCode, QString());
}

void DemoLauncher::endSimulator() {
  if (simulator_.state() == QProcess::NotRunning) return;
  // SIGTERM: the simulator removes its registration on the way out.
  simulator_.terminate();
  if (!simulator_.waitForFinished(kSimulatorEndMs)) {
    simulator_.kill();
    simulator_.waitForFinished(kSimulatorEndMs);
  }
}

void DemoLauncher::finish(int code, const QString& problem) {
  if (done_) return;
  done_ = true;
  simulatorWait_.stop();
  if (logger_.state() != QProcess::NotRunning) {
    logger_.terminate();
    logger_.waitForFinished(kSimulatorEndMs);
  }
  endSimulator();
  emit finished(code, problem);
}

}  // namespace zt
