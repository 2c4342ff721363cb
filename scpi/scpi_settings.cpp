#include "scpi_settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include "scpi_server.h"

namespace zt::scpi {

namespace {
const QString kEnabled = QStringLiteral("server/enabled");
const QString kListen = QStringLiteral("server/listen");
}  // namespace

QString Settings::address() const {
  const QString h = host.toString();
  return (host.protocol() == QAbstractSocket::IPv6Protocol ? QLatin1Char('[') + h + QLatin1Char(']') : h) +
         QLatin1Char(':') + QString::number(port);
}

QString SettingsPath(const QString& dataFolder) { return QDir(dataFolder).filePath(QStringLiteral("scpi.ini")); }

Settings ReadSettings(const QString& path, QString* problem) {
  Settings s;
  if (!QFile::exists(path)) return s;
  QSettings ini(path, QSettings::IniFormat);
  s.enabled = ini.value(kEnabled, false).toBool();
  const QString listen = ini.value(kListen).toString();
  if (!listen.isEmpty() && !ParseListenAddress(listen, &s.host, &s.port)) {
    s.host = QHostAddress::LocalHost;
    s.port = Settings{}.port;
    if (problem) *problem = QStringLiteral("listen=%1").arg(listen);
  }
  return s;
}

bool WriteSettings(const QString& path, const Settings& settings, QString* error) {
  QSettings ini(path, QSettings::IniFormat);
  ini.setValue(kEnabled, settings.enabled);
  ini.setValue(kListen, settings.address());
  ini.sync();
  if (ini.status() == QSettings::NoError) return true;
  if (error)
    *error = ini.status() == QSettings::AccessError ? QStringLiteral("access denied") : QStringLiteral("format");
  return false;
}

}  // namespace zt::scpi
