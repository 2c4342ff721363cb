#pragma once
// The window's SCPI setting, kept in <data folder>/scpi.ini beside the
// window's other files: whether the server runs (off until the operator
// switches it on) and where it listens ([HOST:]PORT, 127.0.0.1:5025 by
// default).
#include <QHostAddress>
#include <QString>

namespace zt::scpi {

struct Settings {
  bool enabled = false;
  QHostAddress host = QHostAddress::LocalHost;
  quint16 port = 5025;
  // "127.0.0.1:5025", "[::1]:5025".
  QString address() const;
  bool operator==(const Settings&) const = default;
};

QString SettingsPath(const QString& dataFolder);
// A missing file is the defaults. An address that cannot be read keeps the
// default one and says so in `problem`.
Settings ReadSettings(const QString& path, QString* problem = nullptr);
// False with the system's reason when the file cannot be written.
bool WriteSettings(const QString& path, const Settings& settings, QString* error = nullptr);

}  // namespace zt::scpi
