#pragma once
// Where rows are written: an InfluxDB server's address, its database and the
// credentials, as a plain value. Read from a URL on the command line (the
// secret from the environment) or from <data folder>/influx.ini, which the
// window writes. The secret lives in that file (readable by its owner only)
// and in memory; nothing here ever puts it into a text meant for a person.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

namespace zt {

struct InfluxConfig {
  static constexpr int kDefaultPort = 8086;

  bool enabled = false;
  bool tls = false;  // https
  QString host;
  int port = kDefaultPort;
  QString database = QStringLiteral("zt");  // 1.x: the database; 2.x: the bucket its compatibility API maps
  QString user;                             // with a password: HTTP basic authentication
  QString password;                         // with no user: a token ("Authorization: Token ...", as 2.x takes it)

  // The server as a person may see it: "http://bench@influx.lab:8086/zt",
  // never the password or token.
  QString redacted() const;
  // The write API's address: /write?db=...&precision=ms.
  QUrl writeUrl() const;
  // The value of the Authorization header; empty without credentials.
  QByteArray authorization() const;

  bool operator==(const InfluxConfig&) const = default;
};

enum class InfluxConfigError {
  None,
  Empty,      // no URL at all
  Scheme,     // neither http:// nor https://
  Malformed,  // not a URL, or a path with more than a database name in it
  Host,       //
  Port,       // not a number from 1 to 65535
  Database,   // empty, or with characters a database name has not
  Password,   // a password in the URL (others can read a command line)
  Extra,      // a query or fragment
  Field,      // the file: a user name or secret too long, or with control characters
};

// English text for the command line.
QString InfluxConfigErrorText(InfluxConfigError error);

struct InfluxUrlParse {
  InfluxConfig config;  // enabled, when the URL was taken
  InfluxConfigError error = InfluxConfigError::None;
  bool ok() const { return error == InfluxConfigError::None; }
};

// http[s]://[USER@]HOST[:PORT][/DATABASE]: port 8086 unless given, database
// "zt" unless given. The password is never part of the URL.
InfluxUrlParse ParseInfluxUrl(QStringView url);
// The URL a person types for this configuration (no secret in it).
QString InfluxUrlText(const InfluxConfig& config);

bool ValidInfluxDatabase(const QString& name);
InfluxConfigError CheckInfluxConfig(const InfluxConfig& config);

// ---- influx.ini

QString InfluxIniPath(const QString& folder);

struct InfluxIniLoad {
  enum Status { Missing, Read, Failed };
  Status status = Missing;
  InfluxConfig config;
  QStringList problems;  // what was ignored and why (never a value)
};

// Unknown keys and bad values are ignored and named; any bytes are safe.
InfluxIniLoad ParseInfluxIni(QByteArrayView text);
QByteArray FormatInfluxIni(const InfluxConfig& config);
InfluxIniLoad ReadInfluxIni(const QString& folder);
// Written through a temporary file readable by its owner only before
// anything is in it, then renamed over the old one.
bool WriteInfluxIni(const QString& folder, const InfluxConfig& config, QString* error = nullptr);

}  // namespace zt
