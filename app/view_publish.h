#pragma once
// The publishing button and dialogue over MeterPublishing: the broker's
// settings come from publish.ini in the data folder at start and go back
// there (readable by the user only) when the dialogue is confirmed; the memo
// says when the broker is reached, when it is not (once per change, with the
// reason) and when publishing is switched off. Without a publisher the
// button is hidden. The same dialogue sets the InfluxDB server, kept in
// influx.ini beside it (readable by the user only), with memo lines of its
// own.
#include <QObject>

#include "broker_config.h"
#include "influx_config.h"
#include "influx_writer.h"
#include "publisher.h"
#include "view_context.h"

namespace zt {

class MeterInflux;
class MeterPublishing;

class PublishView : public QObject {
 public:
  PublishView(const ViewContext& v, MeterPublishing* publishing, MeterInflux* influx = nullptr);

 private:
  void loadSettings();
  void BPublishClick();
  void apply(const BrokerConfig& config);
  void stateChanged(PublishState state, const QString& detail);
  void say(const QString& line);
  void loadInflux();
  void applyInflux(const InfluxConfig& config);
  void influxState(InfluxState state, InfluxFault fault, const QString& detail);

  ViewContext v_;
  MeterPublishing* publishing_;
  MeterInflux* influx_;
  PublishState shown_ = PublishState::Off;  // the last state the memo told
  QString lastLine_;
};

}  // namespace zt
