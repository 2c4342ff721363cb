#include "ha_discovery.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace zt {

namespace {

QString Key(const char* s) { return QString::fromLatin1(s); }

// A number taken from the reading JSON; only while the reading's kind is the
// one this discovery gave the unit for, so that a reading of another kind
// (before the new discovery arrives) shows "unknown" instead of a value with
// the wrong unit. A null renders as None, which Home Assistant takes as
// unknown.
QString QuantityTemplate(const char* side, const QString& kind) {
  const QString v = QStringLiteral("value_json.%1").arg(QLatin1String(side));
  if (kind.isEmpty()) return QStringLiteral("{{ %1.value if %1 else none }}").arg(v);
  return QStringLiteral("{{ %1.value if %1 and %1.kind == '%2' else none }}").arg(v, kind);
}

QJsonObject QuantitySensor(const HaMeter& m, const char* id, const char* name, const char* side, const QString& kind,
                           const QString& unit) {
  QJsonObject o{{Key("p"), Key("sensor")},
                {Key("name"), Key(name)},
                {Key("unique_id"), HaNodeId(m.meterId) + u'_' + Key(id)},
                {Key("state_topic"), QString::fromUtf8(m.readingTopic)},
                {Key("value_template"), QuantityTemplate(side, kind)},
                {Key("state_class"), Key("measurement")}};
  if (!unit.isEmpty()) o.insert(Key("unit_of_measurement"), unit);
  return o;
}

}  // namespace

QString HaNodeId(const QString& meterId) {
  QString out;
  out.reserve(meterId.size());
  for (QChar c : meterId) {
    const bool keep =
        (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_';
    out += keep ? c : QChar(u'_');
  }
  return out.isEmpty() ? QStringLiteral("zt") : out;
}

QByteArray HaDiscoveryTopic(const QString& haPrefix, const QString& meterId) {
  return haPrefix.toUtf8() + "/device/" + HaNodeId(meterId).toUtf8() + "/config";
}

QByteArray HaBirthTopic(const QString& haPrefix) { return haPrefix.toUtf8() + "/status"; }

QByteArray HaDiscoveryPayload(const HaMeter& m) {
  const QString node = HaNodeId(m.meterId);
  QJsonObject cmps;
  cmps.insert(Key("primary"), QuantitySensor(m, "primary", "Primary", "primary", m.primaryKind, m.primaryUnit));
  cmps.insert(Key("secondary"),
              QuantitySensor(m, "secondary", "Secondary", "secondary", m.secondaryKind, m.secondaryUnit));
  cmps.insert(Key("frequency"), QJsonObject{{Key("p"), Key("sensor")},
                                            {Key("name"), Key("Test frequency")},
                                            {Key("unique_id"), node + QStringLiteral("_frequency")},
                                            {Key("state_topic"), QString::fromUtf8(m.readingTopic)},
                                            {Key("value_template"), Key("{{ value_json.frequency_hz }}")},
                                            {Key("device_class"), Key("frequency")},
                                            {Key("unit_of_measurement"), Key("Hz")},
                                            {Key("state_class"), Key("measurement")}});
  // A word, not a number: an enum sensor, which takes neither a unit nor a
  // state class.
  cmps.insert(Key("verdict"),
              QJsonObject{{Key("p"), Key("sensor")},
                          {Key("name"), Key("Verdict")},
                          {Key("unique_id"), node + QStringLiteral("_verdict")},
                          {Key("state_topic"), QString::fromUtf8(m.readingTopic)},
                          {Key("value_template"), Key("{{ value_json.verdict }}")},
                          {Key("device_class"), Key("enum")},
                          {Key("options"), QJsonArray{Key("none"), Key("pass"), Key("reject"), Key("invalid")}}});
  // The grading bin, once rows carry one, joins here as one more sensor on
  // m.rowTopic (a row's bin is decided when it is logged, not per reading).

  const QJsonObject dev{{Key("ids"), QJsonArray{QStringLiteral("zt-") + node}},
                        {Key("name"), m.meterId},
                        {Key("mdl"), m.model},
                        {Key("sw"), m.programName + u' ' + m.version}};
  QJsonObject origin{{Key("name"), m.programName}, {Key("sw"), m.version}};
  if (!m.docsUrl.isEmpty()) origin.insert(Key("url"), m.docsUrl);
  // The status is online while the logger runs; the meter is there only
  // while its link is up.
  const QJsonArray availability{
      QJsonObject{{Key("topic"), QString::fromUtf8(m.statusTopic)},
                  {Key("value_template"),
                   Key("{{ 'online' if value_json.status == 'online' and value_json.link == 'up' else 'offline' }}")},
                  {Key("payload_available"), Key("online")},
                  {Key("payload_not_available"), Key("offline")}}};
  const QJsonObject o{{Key("dev"), dev}, {Key("o"), origin}, {Key("availability"), availability}, {Key("cmps"), cmps}};
  return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace zt
