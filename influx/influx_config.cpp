#include "influx_config.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QSaveFile>
#include <QUrlQuery>

namespace zt {

namespace {

constexpr qsizetype kMaxHost = 253;
constexpr qsizetype kMaxDatabase = 255;
constexpr qsizetype kMaxCredential = 4096;     // a 2.x token is under 100 characters
constexpr qsizetype kMaxIniBytes = 64 * 1024;  // our file is a few hundred bytes

bool HasControl(const QString& s) {
  for (QChar c : s)
    if (c.category() == QChar::Other_Control || c.isNull()) return true;
  return false;
}

bool ValidHost(const QString& host) {
  if (host.isEmpty() || host.size() > kMaxHost) return false;
  for (QChar c : host)
    if (!c.isLetterOrNumber() && c != u'.' && c != u'-' && c != u'_' && c != u':') return false;
  return true;
}

}  // namespace

bool ValidInfluxDatabase(const QString& name) {
  if (name.isEmpty() || name.size() > kMaxDatabase) return false;
  for (QChar c : name)
    if (!c.isLetterOrNumber() && c != u'_' && c != u'-' && c != u'.') return false;
  return true;
}

InfluxConfigError CheckInfluxConfig(const InfluxConfig& c) {
  if (!ValidHost(c.host)) return InfluxConfigError::Host;
  if (c.port < 1 || c.port > 65535) return InfluxConfigError::Port;
  if (!ValidInfluxDatabase(c.database)) return InfluxConfigError::Database;
  if (c.user.size() > kMaxCredential || c.password.size() > kMaxCredential || HasControl(c.user) ||
      HasControl(c.password) || c.user.contains(u':'))
    return InfluxConfigError::Field;
  return InfluxConfigError::None;
}

QString InfluxConfigErrorText(InfluxConfigError error) {
  switch (error) {
    case InfluxConfigError::None: return {};
    case InfluxConfigError::Empty: return QStringLiteral("no server given");
    case InfluxConfigError::Scheme: return QStringLiteral("the server URL must start with http:// or https://");
    case InfluxConfigError::Malformed:
      return QStringLiteral("the server URL cannot be read (http[s]://[USER@]HOST[:PORT][/DATABASE])");
    case InfluxConfigError::Host: return QStringLiteral("the server URL names no usable host");
    case InfluxConfigError::Port: return QStringLiteral("the server port must be a number from 1 to 65535");
    case InfluxConfigError::Database:
      return QStringLiteral("the database name may hold letters, digits, '_', '-' and '.' only");
    case InfluxConfigError::Password:
      return QStringLiteral(
          "the URL must not hold a password (others can read a command line): give it in ZT_INFLUX_PASSWORD, "
          "or a token in ZT_INFLUX_TOKEN");
    case InfluxConfigError::Extra: return QStringLiteral("the server URL must have no query or fragment");
    case InfluxConfigError::Field: return QStringLiteral("the user name or the password is too long or not text");
  }
  return {};
}

QString InfluxConfig::redacted() const { return InfluxUrlText(*this); }

QString InfluxUrlText(const InfluxConfig& c) {
  QUrl u;
  u.setScheme(c.tls ? QStringLiteral("https") : QStringLiteral("http"));
  u.setUserName(c.user);
  u.setHost(c.host);
  u.setPort(c.port);
  u.setPath(QLatin1Char('/') + c.database);
  return u.toString();
}

QUrl InfluxConfig::writeUrl() const {
  QUrl u;
  u.setScheme(tls ? QStringLiteral("https") : QStringLiteral("http"));
  u.setHost(host);
  u.setPort(port);
  u.setPath(QStringLiteral("/write"));
  QUrlQuery q;
  q.addQueryItem(QStringLiteral("db"), database);
  q.addQueryItem(QStringLiteral("precision"), QStringLiteral("ms"));
  u.setQuery(q);
  return u;
}

QByteArray InfluxConfig::authorization() const {
  if (!user.isEmpty()) return "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
  if (!password.isEmpty()) return "Token " + password.toUtf8();
  return {};
}

InfluxUrlParse ParseInfluxUrl(QStringView text) {
  InfluxUrlParse r;
  auto fail = [&r](InfluxConfigError e) {
    r.error = e;
    r.config = InfluxConfig();
    return r;
  };
  const QString trimmed = text.trimmed().toString();
  if (trimmed.isEmpty()) return fail(InfluxConfigError::Empty);
  const qsizetype colon = trimmed.indexOf(u':');
  const QString scheme = colon > 0 ? trimmed.left(colon).toLower() : QString();
  if (scheme != u"http" && scheme != u"https") return fail(InfluxConfigError::Scheme);
  if (!trimmed.mid(colon).startsWith(u"://")) return fail(InfluxConfigError::Malformed);
  // The port is read from the text itself, so that only digits count.
  const qsizetype authStart = colon + 3;
  qsizetype authEnd = trimmed.size();
  for (QChar stop : {u'/', u'?', u'#'}) {
    const qsizetype i = trimmed.indexOf(stop, authStart);
    if (i >= 0) authEnd = std::min(authEnd, i);
  }
  const QString authority = trimmed.mid(authStart, authEnd - authStart);
  const qsizetype at = authority.lastIndexOf(u'@');
  if (at >= 0 && authority.left(at).contains(u':')) return fail(InfluxConfigError::Password);
  const QString hostPort = authority.mid(at + 1);
  const qsizetype portColon = hostPort.indexOf(u':', hostPort.lastIndexOf(u']') + 1);
  int port = InfluxConfig::kDefaultPort;
  if (portColon >= 0) {
    const QString digits = hostPort.mid(portColon + 1);
    bool digitsOnly = !digits.isEmpty() && digits.size() <= 5;
    for (QChar d : digits) digitsOnly = digitsOnly && d >= u'0' && d <= u'9';
    port = digitsOnly ? digits.toInt() : 0;
    if (port < 1 || port > 65535) return fail(InfluxConfigError::Port);
  }
  const QUrl url(trimmed, QUrl::StrictMode);
  if (!url.isValid()) return fail(InfluxConfigError::Malformed);
  if (url.hasQuery() || url.hasFragment()) return fail(InfluxConfigError::Extra);
  InfluxConfig& c = r.config;
  c.enabled = true;
  c.tls = scheme == u"https";
  c.host = url.host(QUrl::FullyDecoded);
  c.port = port;
  c.user = url.userName(QUrl::FullyDecoded);
  QString path = url.path(QUrl::FullyDecoded);
  if (path.startsWith(u'/')) path.remove(0, 1);
  if (path.endsWith(u'/')) path.chop(1);
  if (path.contains(u'/')) return fail(InfluxConfigError::Malformed);
  if (!path.isEmpty()) c.database = path;
  if (const InfluxConfigError e = CheckInfluxConfig(c); e != InfluxConfigError::None) return fail(e);
  return r;
}

// ---- influx.ini
//
// [influx]
// enabled=true
// url=http://bench@influx.lab:8086/zt
// secret=...
//
// A value is everything after the first '=' to the end of its line, blanks
// around it removed; "\\", "\n", "\r" and "\s" (a blank) stand for
// themselves, so that any secret survives.

namespace {

QByteArray Escape(const QString& value) {
  QByteArray out;
  for (char ch : value.toUtf8()) {
    switch (ch) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case ' ': out += "\\s"; break;
      case '\t': out += "\\t"; break;
      default: out += ch;
    }
  }
  return out;
}

QString Unescape(QByteArrayView value) {
  QByteArray out;
  for (qsizetype i = 0; i < value.size(); ++i) {
    const char ch = value[i];
    if (ch == '\\' && i + 1 < value.size()) {
      switch (const char next = value[++i]) {
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 's': out += ' '; break;
        case 't': out += '\t'; break;
        default: out += next;
      }
    } else {
      out += ch;
    }
  }
  return QString::fromUtf8(out);
}

}  // namespace

QString InfluxIniPath(const QString& folder) { return QDir(folder).filePath(QStringLiteral("influx.ini")); }

InfluxIniLoad ParseInfluxIni(QByteArrayView text) {
  InfluxIniLoad r;
  r.status = InfluxIniLoad::Read;
  bool enabled = false;
  QString secret;
  bool urlGiven = false;
  bool inSection = false;
  int lineNo = 0;
  qsizetype pos = 0;
  while (pos < text.size()) {
    qsizetype end = text.indexOf('\n', pos);
    if (end < 0) end = text.size();
    QByteArrayView line = text.sliced(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    const QByteArrayView trimmed = line.trimmed();
    if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('#')) continue;
    if (trimmed.startsWith('[')) {
      inSection = trimmed == "[influx]";
      continue;
    }
    if (!inSection) continue;
    const qsizetype eq = line.indexOf('=');
    if (eq < 0) {
      r.problems << QStringLiteral("line %1: no '='").arg(lineNo);
      continue;
    }
    const QByteArrayView key = line.first(eq).trimmed();
    const QByteArrayView raw = line.sliced(eq + 1).trimmed();
    if (key == "enabled") {
      if (raw == "true" || raw == "false")
        enabled = raw == "true";
      else
        r.problems << QStringLiteral("line %1: the value of enabled is not usable").arg(lineNo);
    } else if (key == "url") {
      const InfluxUrlParse url = ParseInfluxUrl(Unescape(raw));
      if (url.ok()) {
        r.config = url.config;
        urlGiven = true;
      } else if (!raw.isEmpty()) {
        r.problems
            << QStringLiteral("line %1: the url is not usable: %2").arg(lineNo).arg(InfluxConfigErrorText(url.error));
      }
    } else if (key == "secret") {
      secret = Unescape(raw);
    } else {
      r.problems << QStringLiteral("line %1: unknown key %2")
                        .arg(lineNo)
                        .arg(QString::fromUtf8(key.first(qMin<qsizetype>(key.size(), 64))));
    }
  }
  if (secret.size() > kMaxCredential || HasControl(secret)) {
    r.problems << QStringLiteral("the secret is not usable");
    secret.clear();
  }
  r.config.password = secret;
  if (enabled && !urlGiven) r.problems << QStringLiteral("writing stays off: no usable url");
  r.config.enabled = enabled && urlGiven;
  return r;
}

QByteArray FormatInfluxIni(const InfluxConfig& c) {
  QByteArray out = "[influx]\n";
  out += "enabled=" + QByteArray(c.enabled ? "true" : "false") + '\n';
  out += "url=" + (c.host.isEmpty() ? QByteArray() : Escape(InfluxUrlText(c))) + '\n';
  out += "secret=" + Escape(c.password) + '\n';
  return out;
}

InfluxIniLoad ReadInfluxIni(const QString& folder) {
  QFile f(InfluxIniPath(folder));
  if (!f.exists()) return {};
  InfluxIniLoad failed;
  failed.status = InfluxIniLoad::Failed;
  if (!f.open(QIODevice::ReadOnly)) {
    failed.problems << f.errorString();
    return failed;
  }
  const QByteArray text = f.read(kMaxIniBytes + 1);
  if (text.size() > kMaxIniBytes) {
    failed.problems << QStringLiteral("the file is larger than %1 bytes").arg(kMaxIniBytes);
    return failed;
  }
  return ParseInfluxIni(text);
}

bool WriteInfluxIni(const QString& folder, const InfluxConfig& config, QString* error) {
  QDir().mkpath(folder);
  QSaveFile f(InfluxIniPath(folder));
  // Readable by its owner only before the secret is written into it; the
  // rename keeps that mode.
  const bool ok = f.open(QIODevice::WriteOnly) && f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                  f.write(FormatInfluxIni(config)) >= 0 && f.commit();
  if (!ok && error) *error = f.errorString();
  if (!ok) f.cancelWriting();
  return ok;
}

}  // namespace zt
