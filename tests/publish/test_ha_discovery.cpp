// Home Assistant's discovery message for one meter: the topic, the node id
// Home Assistant accepts, and the JSON it reads (device, origin,
// availability, the sensors with their topics, templates and units).
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "ha_discovery.h"

using namespace zt;

namespace {

HaMeter Bench() {
  HaMeter m;
  m.meterId = QStringLiteral("zt41-ttyUSB0");
  m.model = QStringLiteral("ZT41");
  m.readingTopic = "lab/zt/zt41-ttyUSB0/reading";
  m.rowTopic = "lab/zt/zt41-ttyUSB0/row";
  m.statusTopic = "lab/zt/zt41-ttyUSB0/status";
  m.primaryKind = QStringLiteral("capacitance");
  m.primaryUnit = QStringLiteral("F");
  m.secondaryKind = QStringLiteral("dissipation_factor");
  m.programName = QStringLiteral("ZT Logger");
  m.version = QStringLiteral("1.6");
  m.docsUrl = QStringLiteral("https://example.invalid/docs");
  return m;
}

QJsonObject Parse(const QByteArray& bytes) {
  QJsonParseError e;
  const QJsonDocument d = QJsonDocument::fromJson(bytes, &e);
  return e.error == QJsonParseError::NoError && d.isObject() ? d.object() : QJsonObject();
}

}  // namespace

class HaDiscoveryTest : public QObject {
  Q_OBJECT

 private slots:
  void nodeIdAndTopics_data() {
    QTest::addColumn<QString>("meterId");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QByteArray>("topic");
    QTest::newRow("serial") << "zt41-ttyUSB0"
                            << "homeassistant" << QByteArray("homeassistant/device/zt41-ttyUSB0/config");
    QTest::newRow("bluetooth") << "zt42-C4_BE_84_12_34_56"
                               << "ha" << QByteArray("ha/device/zt42-C4_BE_84_12_34_56/config");
    // Topic ids keep '.', a node id may not have it.
    QTest::newRow("dot") << "zt40-serial.by-id"
                         << "homeassistant" << QByteArray("homeassistant/device/zt40-serial_by-id/config");
    QTest::newRow("empty") << ""
                           << "ha/lab" << QByteArray("ha/lab/device/zt/config");
    QTest::newRow("not ascii") << QString::fromUtf8("zt41-порт") << "homeassistant"
                               << QByteArray("homeassistant/device/zt41-____/config");
  }
  void nodeIdAndTopics() {
    QFETCH(QString, meterId);
    QFETCH(QString, prefix);
    QFETCH(QByteArray, topic);
    QCOMPARE(HaDiscoveryTopic(prefix, meterId), topic);
    QCOMPARE(HaBirthTopic(prefix), prefix.toUtf8() + "/status");
  }

  void deviceOriginAvailability() {
    const QJsonObject o = Parse(HaDiscoveryPayload(Bench()));
    QVERIFY(!o.isEmpty());
    const QJsonObject dev = o.value("dev").toObject();
    QCOMPARE(dev.value("ids").toArray(), QJsonArray{"zt-zt41-ttyUSB0"});
    QCOMPARE(dev.value("name").toString(), "zt41-ttyUSB0");
    QCOMPARE(dev.value("mdl").toString(), "ZT41");
    QCOMPARE(dev.value("sw").toString(), "ZT Logger 1.6");
    const QJsonObject origin = o.value("o").toObject();
    QCOMPARE(origin.value("name").toString(), "ZT Logger");
    QCOMPARE(origin.value("sw").toString(), "1.6");
    QCOMPARE(origin.value("url").toString(), "https://example.invalid/docs");
    const QJsonArray avty = o.value("availability").toArray();
    QCOMPARE(avty.size(), 1);
    const QJsonObject a = avty.first().toObject();
    QCOMPARE(a.value("topic").toString(), "lab/zt/zt41-ttyUSB0/status");
    QCOMPARE(a.value("payload_available").toString(), "online");
    QCOMPARE(a.value("payload_not_available").toString(), "offline");
    QVERIFY(a.value("value_template").toString().contains("value_json.link == 'up'"));
    // No docs URL: no url key (an empty one is not a URL).
    HaMeter bare = Bench();
    bare.docsUrl.clear();
    QVERIFY(!Parse(HaDiscoveryPayload(bare)).value("o").toObject().contains("url"));
  }

  // Every sensor: its platform, a unique id of this meter, the reading topic
  // and the field its template picks.
  void sensors_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<QString>("stateClass");
    QTest::newRow("primary") << "primary"
                             << "value_json.primary.value"
                             << "F"
                             << "measurement";
    QTest::newRow("secondary (a plain ratio)") << "secondary"
                                               << "value_json.secondary.value"
                                               << ""
                                               << "measurement";
    QTest::newRow("frequency") << "frequency"
                               << "value_json.frequency_hz"
                               << "Hz"
                               << "measurement";
    QTest::newRow("verdict (a word)") << "verdict"
                                      << "value_json.verdict"
                                      << ""
                                      << "";
  }
  void sensors() {
    QFETCH(QString, id);
    QFETCH(QString, field);
    QFETCH(QString, unit);
    QFETCH(QString, stateClass);
    const QJsonObject cmps = Parse(HaDiscoveryPayload(Bench())).value("cmps").toObject();
    QCOMPARE(cmps.size(), 4);
    const QJsonObject c = cmps.value(id).toObject();
    QCOMPARE(c.value("p").toString(), "sensor");
    QCOMPARE(c.value("unique_id").toString(), "zt41-ttyUSB0_" + id);
    QCOMPARE(c.value("state_topic").toString(), "lab/zt/zt41-ttyUSB0/reading");
    QVERIFY2(c.value("value_template").toString().contains(field), qPrintable(c.value("value_template").toString()));
    QCOMPARE(c.value("unit_of_measurement").toString(), unit);
    QCOMPARE(c.contains("unit_of_measurement"), !unit.isEmpty());
    QCOMPARE(c.value("state_class").toString(), stateClass);
    QVERIFY(!c.value("name").toString().isEmpty());
  }

  void verdictIsAnEnum() {
    const QJsonObject v = Parse(HaDiscoveryPayload(Bench())).value("cmps").toObject().value("verdict").toObject();
    QCOMPARE(v.value("device_class").toString(), "enum");
    QCOMPARE(v.value("options").toArray(), (QJsonArray{"none", "pass", "reject", "invalid"}));
  }

  // The unit follows the quantity; the template shows a value only while the
  // reading is of the quantity the unit was given for.
  void unitsFollowTheQuantity_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("unit");
    QTest::newRow("inductance") << "inductance"
                                << "H";
    QTest::newRow("resistance") << "resistance" << QString::fromUtf8("Ω");
    QTest::newRow("phase angle") << "phase_angle" << QString::fromUtf8("°");
    QTest::newRow("no quantity") << ""
                                 << "";
  }
  void unitsFollowTheQuantity() {
    QFETCH(QString, kind);
    QFETCH(QString, unit);
    HaMeter m = Bench();
    m.secondaryKind = kind;
    m.secondaryUnit = unit;
    const QJsonObject c = Parse(HaDiscoveryPayload(m)).value("cmps").toObject().value("secondary").toObject();
    QCOMPARE(c.value("unit_of_measurement").toString(), unit);
    const QString tpl = c.value("value_template").toString();
    QCOMPARE(tpl.contains("value_json.secondary.kind == '" + kind + "'"), !kind.isEmpty());
    QVERIFY(!tpl.contains("kind ==") || !kind.isEmpty());
  }
};

QTEST_GUILESS_MAIN(HaDiscoveryTest)
#include "test_ha_discovery.moc"
