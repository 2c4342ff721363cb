// zt-logger-demo: the logger with a simulated meter, for trying the program
// without one (the desktop entry's "Demonstration with a simulated meter").
#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "demo_launcher.h"
#include "zt_version.h"

namespace {

constexpr char kHelp[] =
    "Usage: zt-logger-demo [--help | --version]\n"
    "Starts the logger with a simulated meter, to try the program without a meter.\n"
    "\n"
    "The simulated meter (zt-meter-sim) is a ZT40 behind the Bluetooth LE dongle,\n"
    "measuring a 100 nF capacitor, on a pseudo-terminal of its own. The logger\n"
    "(zt-logger) connects to it by itself, and its status memo says that the\n"
    "meter is simulated and names the terminal. Closing the logger ends the\n"
    "simulated meter too, also when the logger is killed.\n"
    "\n"
    "The demonstration keeps its settings, journal and simulated devices in a\n"
    "data folder of its own, so the settings of the real meter stay as they are.\n"
    "Only one logger runs at a time: close a running one first.\n"
    "\n"
    "Environment:\n"
    "  ZT_DEMO_DATA_DIR  the demonstration's data folder (default\n"
    "                    ~/.local/share/zt-logger/demo)\n"
    "  ZT_DEMO_DUT       the simulated part, as zt-meter-sim --dut takes it\n"
    "                    (default \"C=100n,esr=0.5\")\n"
    "  ZT_LOGGER, ZT_METER_SIM\n"
    "                    the programs to start (default: those beside this\n"
    "                    program, else on PATH)\n"
    "\n"
    "Exit status: the logger's; 1 when the demonstration could not start.\n";

int gSignalPipe[2] = {-1, -1};

void OnSignal(int) {
  const char c = 1;
  [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

}  // namespace

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kHelp, stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("zt-logger-demo %s\n", zt::kVersion);
      return 0;
    }
    std::fprintf(stderr, "zt-logger-demo: unknown argument \"%s\" (see --help)\n", argv[i]);
    return 2;
  }

  QCoreApplication app(argc, argv);
  QCoreApplication::setApplicationName(QStringLiteral("zt-logger-demo"));
  QCoreApplication::setApplicationVersion(QString::fromLatin1(zt::kVersion));

  const QByteArray dutEnv = qgetenv("ZT_DEMO_DUT");
  const QString dut = dutEnv.isEmpty() ? QStringLiteral("C=100n,esr=0.5") : QString::fromLocal8Bit(dutEnv);
  zt::DemoLauncher demo(zt::FindDemoPrograms(QCoreApplication::applicationDirPath()), zt::DemoDataFolder(), dut);

  // SIGINT, SIGTERM, SIGHUP (the session ends): the logger is asked to end,
  // and the simulator follows it.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) != 0) {
    std::perror("zt-logger-demo: socketpair");
    return 1;
  }
  QSocketNotifier signalNotifier(gSignalPipe[0], QSocketNotifier::Read);
  QObject::connect(&signalNotifier, &QSocketNotifier::activated, &demo, [&demo] {
    char c;
    [[maybe_unused]] const ssize_t n = ::read(gSignalPipe[0], &c, 1);
    demo.stop();
  });
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  ::sigaction(SIGHUP, &sa, nullptr);

  int code = 0;
  QObject::connect(&demo, &zt::DemoLauncher::finished, &app, [&code](int c, const QString& problem) {
    if (!problem.isEmpty()) std::fprintf(stderr, "zt-logger-demo: %s\n", qPrintable(problem));
    code = c;
    QCoreApplication::quit();
  });
  QMetaObject::invokeMethod(&demo, &zt::DemoLauncher::start, Qt::QueuedConnection);
  app.exec();
  return code;
}
