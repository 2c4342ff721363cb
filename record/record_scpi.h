#pragma once
// zt-record --scpi: the SCPI server over the run's session (the same
// commands the window serves), with its lines on standard error: where it
// listens, and each client that connects.
#include <QString>

#include <memory>

#include "record_options.h"

namespace zt {

class RunConsole;
class Session;

namespace scpi {
class Server;
}

class RecordScpi {
 public:
  RecordScpi(Session& session, const ScpiListen& listen, RunConsole& console);
  ~RecordScpi();
  RecordScpi(const RecordScpi&) = delete;
  RecordScpi& operator=(const RecordScpi&) = delete;

  // Binds the address; false with the reason when it cannot.
  bool start(QString* error);

 private:
  ScpiListen listen_;
  RunConsole& console_;
  std::unique_ptr<scpi::Server> server_;
};

}  // namespace zt
