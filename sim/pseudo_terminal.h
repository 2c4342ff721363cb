#pragma once
// A pseudo-terminal that a serial program opens as its port: the device side
// (the master) for the simulator, the terminal's path registered under a
// friendly name in the virtual-ports folder, so that the logger's port
// lookup finds it. Raw, 9600 baud, the master non-blocking.
#include <QString>

namespace zt::sim {

class PseudoTerminal {
 public:
  PseudoTerminal() = default;
  ~PseudoTerminal() { close(); }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  // Opens a fresh terminal (a new path) and writes its path into the file
  // `name` in `folder` (made when missing). False, with the reason and
  // nothing left open, when either fails.
  bool open(const QString& folder, const QString& name, QString* error);
  // Closes the terminal and removes the registration, unless another
  // simulator has taken the name since (the file names another terminal).
  void close();
  bool isOpen() const { return master_ >= 0; }
  // The device side, for reads, writes and a socket notifier; -1 when closed.
  int master() const { return master_; }
  // The terminal's path (e.g. /dev/pts/7), kept after close().
  QString path() const { return path_; }

 private:
  int master_ = -1;
  int slave_ = -1;  // held open so the master never sees a hang-up while no one reads
  QString path_;
  QString registeredAs_;
};

}  // namespace zt::sim
