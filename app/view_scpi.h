#pragma once
// The SCPI server from the window: off until the operator switches it on in
// the memo's context menu ("Сервер SCPI на 127.0.0.1:5025"); the choice and
// the address are kept in scpi.ini in the data folder, so it runs again at
// the next start. The memo says where it listens, when it stops, and when a
// client connects. The server works on the window's own session, so a
// client's settings show on the panel as the menus' do.
#include <QObject>

#include <memory>

#include "scpi_settings.h"
#include "view_context.h"

class QMenu;

namespace zt {

namespace scpi {
class Server;
}

class ScpiView : public QObject {
 public:
  explicit ScpiView(const ViewContext& v);
  ~ScpiView() override;

  // After the window's creation steps: the server starts when the setting says so.
  void start();
  // The menu item, checked while the server listens.
  void addActions(QMenu* menu);
  scpi::Server* server() const { return server_.get(); }

 private:
  void toggle();
  bool listen();
  void stop();
  void say(const QString& line);

  ViewContext v_;
  scpi::Settings settings_;
  std::unique_ptr<scpi::Server> server_;
};

}  // namespace zt
