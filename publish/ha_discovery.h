#pragma once
// Home Assistant's MQTT discovery for one meter: a single retained
// device-based message at <ha prefix>/device/<node id>/config that makes
// Home Assistant create the meter as a device with its sensors, reading the
// values from the topics the logger already publishes. Pure: the values in,
// the topic and the JSON out.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace zt {

inline constexpr char kHaDefaultPrefix[] = "homeassistant";

// What Home Assistant is told about one meter.
struct HaMeter {
  QString meterId;  // MeterTopicId: "zt41-ttyUSB0"
  QString model;    // "ZT41"
  QByteArray readingTopic, rowTopic, statusTopic;
  // The quantities the meter reports now, as the reading JSON names them
  // ("capacitance", "F"); an empty kind: none known. A sensor's unit is
  // fixed in its discovery, so a new kind means a new message.
  QString primaryKind, primaryUnit;
  QString secondaryKind, secondaryUnit;
  QString programName;  // "ZT Logger"
  QString version;      // "1.6.0"
  QString docsUrl;
};

// The meter id as Home Assistant takes a node id: letters, digits, '_' and
// '-' ('.' and anything else become '_').
QString HaNodeId(const QString& meterId);

// <ha prefix>/device/<node id>/config
QByteArray HaDiscoveryTopic(const QString& haPrefix, const QString& meterId);
// <ha prefix>/status, where Home Assistant says "online" when it starts.
QByteArray HaBirthTopic(const QString& haPrefix);
inline constexpr char kHaBirthPayload[] = "online";

// The discovery message: compact JSON with the device ("dev"), the origin
// ("o"), availability on the meter's retained status topic, and the
// components ("cmps"): the primary value, the secondary value and the test
// frequency (numbers, state_class measurement, with units) and the verdict
// (an enum sensor).
QByteArray HaDiscoveryPayload(const HaMeter& meter);

}  // namespace zt
