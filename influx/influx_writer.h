#pragma once
// Writes lines of InfluxDB's line protocol to a server through its HTTP
// write API (POST /write?db=...&precision=ms: InfluxDB 1.x, and 2.x through
// its 1.x compatibility API) without ever making its caller wait for the
// network. write() appends to a bounded queue and returns; a worker thread
// of its own takes what has gathered in batches (up to 5,000 lines a
// request), posts them, and keeps every line until the server has answered
// that it took them. A line whose request failed goes back to the queue and
// is written again; the server keeps one point per series and time, so a
// batch written twice (the answer lost with a server that died) is stored
// once.
//
// What the server's answer means:
//   2xx           written
//   no answer, connection refused or lost, 5xx, 429
//                 the server is away or busy: the batch is tried again after
//                 a pause growing from 1 s to 30 s
//   401, 403, 404 a configuration fault (credentials, rights, no such
//                 database): said once; the rows wait and the batch is tried
//                 again at the longest pause, so a fixed server needs no
//                 restart here
//   other 4xx     the server refuses these lines (a field of another type
//                 in the database, ...): sending them again cannot help, so
//                 they are counted as rejected, said, and the next go out
// When the queue is full the oldest line makes room; every line that goes
// that way is counted. Nothing is ever lost without a count.
#include <QByteArray>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "influx_config.h"

namespace zt {

class PublishQueue;
class InfluxWorker;

enum class InfluxState {
  Off,          // not configured, or switched off
  Waiting,      // nothing answered yet since the start or a change
  Writing,      // the last request was written
  Unreachable,  // the server is away or busy; tried again by itself
  Refused,      // a configuration fault (InfluxFault); tried again slowly
};

enum class InfluxFault {
  None,
  Network,        // no connection, lost, unknown host, no answer in time, TLS
  ServerError,    // 5xx or 429
  NotAuthorised,  // 401, 403
  NoDatabase,     // 404
  Rejected,       // another 4xx: the lines were refused
};

// What to do with a batch after the server's answer: `httpStatus` 0 when
// there was none (`networkError` then tells the transport's failure).
enum class WriteOutcome { Written, Retry, ConfigFault, Rejected };
struct WriteVerdict {
  WriteOutcome outcome = WriteOutcome::Retry;
  InfluxFault fault = InfluxFault::None;
};
WriteVerdict ClassifyWriteAnswer(int httpStatus, bool networkError);

// The server's reason from an answer's body ({"error":"..."} as 1.x and
// 2.x send it, or the first line of a text), made safe to show: at most
// 200 characters, no control characters; empty when there is none.
QString AnswerReason(const QByteArray& body);

struct InfluxTimings {
  int retryMinMs = 1000;
  int retryMaxMs = 30000;
  int requestTimeoutMs = 10000;  // a request with no answer by then is given up and tried again
  int maxBatch = 5000;           // lines per request
};

struct InfluxCounters {
  std::size_t queued = 0;      // waiting now
  std::uint64_t written = 0;   // the server said it took them
  std::uint64_t dropped = 0;   // made room while the queue was full
  std::uint64_t rejected = 0;  // the server refused them (another 4xx)
};

class InfluxWriter : public QObject {
  Q_OBJECT

 public:
  // The log's positions run to 100,000: a queue that holds as many keeps a
  // whole log through an outage (at two rows a second, about 14 hours).
  static constexpr std::size_t kDefaultCapacity = 100000;

  explicit InfluxWriter(InfluxTimings timings = {}, std::size_t capacity = kDefaultCapacity, QObject* parent = nullptr);
  ~InfluxWriter() override;

  // Starts writing to this server (replacing an earlier one; what waits
  // stays queued for the new one), or stops when the configuration is off.
  void configure(const InfluxConfig& config);
  bool enabled() const { return enabled_.load(); }
  const InfluxConfig& config() const { return config_; }

  // Queues a line (no "\n"), or a function that makes it on the worker
  // thread; it must only use what it holds. Any thread; never waits for the
  // network. Ignored while off. False when an older line was dropped.
  bool write(QByteArray line);
  bool write(std::function<QByteArray()> makeLine);

  // Writes what is queued while the server answers, for at most `flushMs`
  // (a server that is away is tried again at once), then stops the worker.
  void shutdown(int flushMs);

  InfluxState state() const { return state_; }
  InfluxFault fault() const { return fault_; }
  const QString& stateDetail() const { return detail_; }
  InfluxCounters counters() const;

  struct Control;  // shared with the worker thread

 signals:
  // Each change of state, and each batch refused (state unchanged,
  // fault Rejected, `rejected` lines).
  void stateChanged(zt::InfluxState state, zt::InfluxFault fault, const QString& detail);
  void linesRejected(std::uint64_t lines, const QString& reason);

 private:
  friend class InfluxWorker;
  void stopWorker(bool flush, int flushMs);
  void workerState(std::uint64_t generation, InfluxState state, InfluxFault fault, const QString& detail);
  void workerRejected(std::uint64_t generation, std::uint64_t lines, const QString& reason);

  InfluxTimings timings_;
  std::shared_ptr<PublishQueue> queue_;
  std::shared_ptr<std::atomic<std::uint64_t>> rejected_;
  InfluxConfig config_;
  std::shared_ptr<Control> worker_;
  std::atomic<bool> enabled_{false};
  std::uint64_t generation_ = 0;
  InfluxState state_ = InfluxState::Off;
  InfluxFault fault_ = InfluxFault::None;
  QString detail_;
};

}  // namespace zt

Q_DECLARE_METATYPE(zt::InfluxState)
Q_DECLARE_METATYPE(zt::InfluxFault)
