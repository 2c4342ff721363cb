#include "pseudo_terminal.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace zt::sim {

namespace {

QString LastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

bool PseudoTerminal::open(const QString& folder, const QString& name, QString* error) {
  auto fail = [&](const QString& why) {
    if (error) *error = why;
    close();
    return false;
  };
  close();
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) return fail(QStringLiteral("posix_openpt: %1").arg(LastError()));
  ::fcntl(master_, F_SETFD, FD_CLOEXEC);
  if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
    return fail(QStringLiteral("grantpt/unlockpt: %1").arg(LastError()));
  char terminal[128] = {};
  if (::ptsname_r(master_, terminal, sizeof terminal) != 0) return fail(QStringLiteral("ptsname: %1").arg(LastError()));
  slave_ = ::open(terminal, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return fail(QStringLiteral("open %1: %2").arg(QString::fromLocal8Bit(terminal), LastError()));
  termios tio{};
  if (::tcgetattr(slave_, &tio) == 0) {
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B9600);
    ::cfsetospeed(&tio, B9600);
    ::tcsetattr(slave_, TCSANOW, &tio);
  }
  ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
  path_ = QString::fromLocal8Bit(terminal);

  if (!QDir().mkpath(folder)) return fail(QStringLiteral("cannot create %1").arg(folder));
  QFile reg(QDir(folder).filePath(name));
  if (!reg.open(QIODevice::WriteOnly | QIODevice::Truncate) || reg.write(path_.toLocal8Bit()) < 0)
    return fail(QStringLiteral("cannot write %1").arg(reg.fileName()));
  reg.close();
  registeredAs_ = reg.fileName();
  return true;
}

void PseudoTerminal::close() {
  if (master_ >= 0) ::close(master_);
  if (slave_ >= 0) ::close(slave_);
  master_ = slave_ = -1;
  if (registeredAs_.isEmpty()) return;
  // Another simulator may have taken the name since; leave its file alone.
  QFile reg(registeredAs_);
  if (reg.open(QIODevice::ReadOnly)) {
    const bool ours = reg.readAll().trimmed() == path_.toLocal8Bit();
    reg.close();
    if (ours) QFile::remove(registeredAs_);
  }
  registeredAs_.clear();
}

}  // namespace zt::sim
