#pragma once
// The meter as a SCPI instrument: every command the server knows, carried
// out on a Session's controllers exactly as the window's controls do it (a
// setting is the menu item the window would pick, sent the same way), and
// every query answered from what the meter's frames confirmed. One object
// for all clients; each client brings its own error queue.
#include <QObject>
#include <QString>

#include <optional>
#include <string>

#include "error_queue.h"
#include "menus.h"
#include "meter_reading.h"
#include "scpi_parser.h"

namespace zt {

class Session;

namespace scpi {

// What FETC? and READ? answer in their third field.
enum FetchStatus : int {
  kFetchValid = 0,
  kFetchOverRange = 1,  // the panel shows a limit (">20.00 MΩ"): the value is that limit
  kFetchAsleep = 2,     // the meter is in its economy or sleep state
  kFetchNoLink = 3,     // no link to the meter
  kFetchNoReading = 4,  // a link, but no reading yet (or none for the no-data time)
};

// The fields of a FETC? answer, in order. (A field added here is one more
// value in FormatFetch.)
struct FetchFields {
  double primary = kNotANumber;
  double secondary = kNotANumber;
  int status = kFetchNoReading;
  // While grading: the reading's bin (a profile's number, -1 AUX, 0 OUT; 0
  // too for a status other than valid or over range).
  std::optional<int> bin;
};
// "<primary>,<secondary>,<status>[,<bin>]"; a value that is not valid is
// 9.91E+37.
std::string FormatFetch(const FetchFields& f);
// The fields of a reading: SI units (ohm, farad, henry; D and Q plain; the
// phase angle in degrees), status over range where either is a limit.
FetchFields FetchOfReading(const MeterReading& r);

// What *IDN? names as the maker.
inline constexpr char kMaker[] = "ZT Logger";

class Instrument : public QObject {
  Q_OBJECT

 public:
  // How a command ends: answered (or silent) now, or waiting for the meter.
  struct Reply {
    enum class Kind {
      Done,
      AwaitReading,  // READ?: the next reading, then readAnswer()
      AwaitSettled,  // *OPC? / *WAI / *OPC: the meter has answered the last settings sent
    };
    Kind kind = Kind::Done;
    std::optional<std::string> text;  // Done: the response, if the command is a query
  };

  Instrument(Session& session, QString version, QObject* parent = nullptr);

  // Carries out one command; errors go to `errors`.
  Reply execute(const Command& command, ErrorQueue& errors);
  // What a READ? answers once its wait ended: the reading that arrived, or,
  // on time-out (`timedOut`) or with the link gone, the state with its error.
  std::string readAnswer(ErrorQueue& errors, bool timedOut);
  // What a wait for the settings answers when it ended (*OPC? "1"); a
  // time-out queues an error first.
  std::optional<std::string> settledAnswer(const Command& command, ErrorQueue& errors, bool timedOut);

  // A settings command went out and no reading has answered it yet.
  bool settingsPending() const { return settingsPending_; }
  // The latest reading since the link came up (none after the no-data time).
  const std::optional<MeterReading>& lastReading() const { return lastReading_; }
  int rowsWritten() const { return rows_; }

 signals:
  // A reading arrived (READ? waiters answer).
  void readingArrived();
  // No reading can come any more (the link went down): waiters answer now.
  void readingsEnded();
  // The settings sent have been answered by a reading (or never will be).
  void settled();

 private:
  using Handler = Reply (Instrument::*)(const Command&, ErrorQueue&);
  struct Entry {
    const char* pattern;
    Handler set;    // null: no command form
    Handler query;  // null: no query form
  };
  static const Entry kTable[];

  // ---- IEEE 488.2
  Reply idn(const Command&, ErrorQueue&);
  Reply rst(const Command&, ErrorQueue&);
  Reply cls(const Command&, ErrorQueue&);
  Reply esr(const Command&, ErrorQueue&);
  Reply opc(const Command&, ErrorQueue&);
  Reply opcQuery(const Command&, ErrorQueue&);
  Reply wai(const Command&, ErrorQueue&);
  Reply systErr(const Command&, ErrorQueue&);
  Reply systVers(const Command&, ErrorQueue&);
  // ---- measurement
  Reply fetch(const Command&, ErrorQueue&);
  Reply read(const Command&, ErrorQueue&);
  // ---- settings
  Reply setFreq(const Command&, ErrorQueue&);
  Reply freq(const Command&, ErrorQueue&);
  Reply setFreqAuto(const Command&, ErrorQueue&);
  Reply freqAuto(const Command&, ErrorQueue&);
  Reply setVolt(const Command&, ErrorQueue&);
  Reply volt(const Command&, ErrorQueue&);
  Reply setVoltAuto(const Command&, ErrorQueue&);
  Reply voltAuto(const Command&, ErrorQueue&);
  Reply setImpedance(const Command&, ErrorQueue&);
  Reply impedance(const Command&, ErrorQueue&);
  Reply setImpedanceAuto(const Command&, ErrorQueue&);
  Reply impedanceAuto(const Command&, ErrorQueue&);
  Reply setCircuit(const Command&, ErrorQueue&);
  Reply circuit(const Command&, ErrorQueue&);
  Reply setCircuitAuto(const Command&, ErrorQueue&);
  Reply circuitAuto(const Command&, ErrorQueue&);
  Reply setSource(const Command&, ErrorQueue&);
  Reply source(const Command&, ErrorQueue&);
  Reply setSourceAuto(const Command&, ErrorQueue&);
  Reply sourceAuto(const Command&, ErrorQueue&);
  Reply setInterval(const Command&, ErrorQueue&);
  Reply interval(const Command&, ErrorQueue&);
  Reply setHold(const Command&, ErrorQueue&);
  Reply hold(const Command&, ErrorQueue&);
  Reply setBeeper(const Command&, ErrorQueue&);
  Reply beeper(const Command&, ErrorQueue&);
  // ---- recording
  Reply setLogState(const Command&, ErrorQueue&);
  Reply logState(const Command&, ErrorQueue&);
  Reply logCount(const Command&, ErrorQueue&);
  Reply binCounts(const Command&, ErrorQueue&);

  // The settings the answers come from: those of the latest reading, or,
  // before one has come, the logger's mirror with a -230 queued.
  const MeterSettings& confirmed(ErrorQueue& errors) const;
  std::uint8_t model() const;
  // Readings can come: a link is up, or a plain USB-UART bridge (which
  // brings up no link) delivers them.
  bool linked() const;
  // A settings change may go to the meter now; otherwise the reason is queued.
  bool canSend(ErrorQueue& errors) const;
  // Menu item `item` of `menu`, chosen as the window's list does.
  Reply choose(Menu menu, int item, ErrorQueue& errors);
  Reply sent();
  FetchFields currentFetch(ErrorQueue& errors) const;

  void readingShown(const MeterReading& reading);
  void linkDown();

  Session& session_;
  QString version_;
  std::optional<MeterReading> lastReading_;
  bool modelKnown_ = false;  // a frame has told the model since the link came up
  bool settingsPending_ = false;
  // Rows written since the log was last emptied. (Per-bin counts would be
  // kept beside it from each row.)
  int rows_ = 0;
};

}  // namespace scpi
}  // namespace zt
