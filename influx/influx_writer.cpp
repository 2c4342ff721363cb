#include "influx_writer.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "publish_queue.h"

namespace zt {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// An idle worker looks for new lines this often instead of being woken by
// each one: waking a thread from the caller's write() lets the scheduler run
// the worker (making the line, posting it) on the caller's core first, which
// on a busy machine cost the frame path tens of microseconds a row. A row
// reaches the server at most this much later; a busy queue is taken batch
// after batch without a pause.
constexpr int kIdleLookMs = 200;

WriteVerdict ClassifyWriteAnswer(int status, bool networkError) {
  if (status >= 200 && status < 300) return {WriteOutcome::Written, InfluxFault::None};
  if (status == 0 || (networkError && status < 100)) return {WriteOutcome::Retry, InfluxFault::Network};
  if (status == 401 || status == 403) return {WriteOutcome::ConfigFault, InfluxFault::NotAuthorised};
  if (status == 404) return {WriteOutcome::ConfigFault, InfluxFault::NoDatabase};
  // 408 (the request took too long) and 429 (too many requests) say
  // "later", as every 5xx does.
  if (status == 408 || status == 429 || status >= 500) return {WriteOutcome::Retry, InfluxFault::ServerError};
  if (status >= 400) return {WriteOutcome::Rejected, InfluxFault::Rejected};
  // 1xx and 3xx: no write API answers so (a redirect is not followed, so
  // that the credentials never go to another server); the lines wait.
  return {WriteOutcome::Retry, InfluxFault::ServerError};
}

QString AnswerReason(const QByteArray& body) {
  constexpr qsizetype kMaxReason = 200;
  QString text;
  QJsonParseError err;
  const QJsonDocument doc = QJsonDocument::fromJson(body.left(64 * 1024), &err);
  if (err.error == QJsonParseError::NoError && doc.isObject()) {
    const QJsonObject o = doc.object();
    // 1.x: {"error": "..."}; 2.x: {"code": "...", "message": "..."}.
    text = o.value(QStringLiteral("error")).toString();
    if (text.isEmpty()) text = o.value(QStringLiteral("message")).toString();
  } else {
    text = QString::fromUtf8(body.left(kMaxReason * 4)).section(u'\n', 0, 0);
  }
  QString out;
  for (QChar c : text) {
    if (out.size() >= kMaxReason) break;
    out += (c.category() == QChar::Other_Control || c.isNull()) ? QChar(u' ') : c;
  }
  return out.trimmed();
}

struct InfluxWriter::Control {
  std::uint64_t generation = 0;
  std::thread thread;

  std::mutex mutex;
  std::condition_variable finishedCv;
  std::condition_variable wakeCv;  // the owner's stop; never a new line (see kIdleLookMs)
  bool finished = false;
  InfluxWriter* owner = nullptr;  // null once the owner has let go
  bool stop = false;
  bool flush = false;
  Clock::time_point flushDeadline;

  // Whether the worker is to end now: stopped without a flush, or the
  // flush's time is up.
  bool endNow() {
    std::lock_guard lock(mutex);
    return stop && (!flush || Clock::now() >= flushDeadline);
  }
  bool stopping() {
    std::lock_guard lock(mutex);
    return stop;
  }
};

// The worker thread: it owns the HTTP client from its creation to its end,
// and nothing else touches it.
class InfluxWorker {
 public:
  InfluxWorker(std::shared_ptr<InfluxWriter::Control> control, std::shared_ptr<PublishQueue> queue,
               std::shared_ptr<std::atomic<std::uint64_t>> rejected, InfluxConfig config, InfluxTimings timings)
      : ctl_(std::move(control)),
        queue_(std::move(queue)),
        rejected_(std::move(rejected)),
        config_(std::move(config)),
        t_(timings),
        pause_(t_.retryMinMs) {}

  void run() {
    QNetworkAccessManager nam;
    // A redirect is not followed: the credentials go to this server only.
    nam.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    QNetworkRequest request(config_.writeUrl());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain; charset=utf-8"));
    if (const QByteArray auth = config_.authorization(); !auth.isEmpty())
      request.setRawHeader(QByteArrayLiteral("Authorization"), auth);
    request.setTransferTimeout(t_.requestTimeoutMs);

    std::vector<PublishMessage> batch;
    for (;;) {
      if (ctl_->endNow()) break;
      batch.clear();
      queue_->takeRows(batch, std::size_t(std::max(1, t_.maxBatch)));
      if (batch.empty()) {
        if (ctl_->stopping()) break;  // flushed: nothing is left
        sleep(milliseconds(kIdleLookMs));
        continue;
      }
      QByteArray body;
      for (PublishMessage& m : batch) {
        if (m.makePayload) {
          m.payload = m.makePayload();
          m.makePayload = nullptr;
        }
        if (!body.isEmpty()) body += '\n';
        body += m.payload;
      }
      int status = 0;
      bool networkError = false;
      QString reason;
      post(nam, request, body, &status, &networkError, &reason);
      const WriteVerdict v = ClassifyWriteAnswer(status, networkError);
      switch (v.outcome) {
        case WriteOutcome::Written:
          queue_->countAckedRows(batch.size());
          pause_ = t_.retryMinMs;
          say(InfluxState::Writing, InfluxFault::None, QString());
          break;
        case WriteOutcome::Rejected: {
          const std::uint64_t n = batch.size();
          *rejected_ += n;
          pause_ = t_.retryMinMs;
          const std::uint64_t gen = ctl_->generation;
          std::lock_guard lock(ctl_->mutex);
          if (InfluxWriter* o = ctl_->owner)
            QMetaObject::invokeMethod(
                o, [o, gen, n, reason] { o->workerRejected(gen, n, reason); }, Qt::QueuedConnection);
          break;
        }
        case WriteOutcome::Retry:
        case WriteOutcome::ConfigFault: {
          queue_->giveBackRows(std::move(batch));
          const bool config = v.outcome == WriteOutcome::ConfigFault;
          say(config ? InfluxState::Refused : InfluxState::Unreachable, v.fault, reason);
          // While flushing at the end, a server that is away is tried again
          // soon rather than after the grown pause.
          const int pause = ctl_->stopping() ? std::min(pause_, 200) : (config ? t_.retryMaxMs : pause_);
          if (!config) pause_ = std::min(pause_ * 2, t_.retryMaxMs);
          sleep(milliseconds(pause));
          break;
        }
      }
    }
  }

 private:
  void say(InfluxState s, InfluxFault f, const QString& detail) {
    if (s == said_ && f == saidFault_ && detail == saidDetail_) return;
    said_ = s;
    saidFault_ = f;
    saidDetail_ = detail;
    const std::uint64_t gen = ctl_->generation;
    std::lock_guard lock(ctl_->mutex);
    if (InfluxWriter* o = ctl_->owner)
      QMetaObject::invokeMethod(
          o, [o, gen, s, f, detail] { o->workerState(gen, s, f, detail); }, Qt::QueuedConnection);
  }

  // Waits `d`, or less when the worker is told to stop.
  void sleep(milliseconds d) {
    std::unique_lock lock(ctl_->mutex);
    ctl_->wakeCv.wait_for(lock, d, [this] { return ctl_->stop; });
  }

  // One request, waited for in a loop of this thread's own; given up when
  // the worker is to end.
  void post(QNetworkAccessManager& nam, const QNetworkRequest& request, const QByteArray& body, int* status,
            bool* networkError, QString* reason) {
    QNetworkReply* reply = nam.post(request, body);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, &loop, [this, reply] {
      if (ctl_->endNow()) reply->abort();
    });
    watch.start();
    if (!reply->isFinished()) loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    *networkError = reply->error() != QNetworkReply::NoError && *status == 0;
    if (*status == 0)
      *reason = reply->errorString();
    else
      *reason = QStringLiteral("HTTP %1").arg(*status) + [](const QString& r) {
        return r.isEmpty() ? QString() : QStringLiteral(": ") + r;
      }(AnswerReason(reply->read(64 * 1024)));
    delete reply;
  }

  std::shared_ptr<InfluxWriter::Control> ctl_;
  std::shared_ptr<PublishQueue> queue_;
  std::shared_ptr<std::atomic<std::uint64_t>> rejected_;
  InfluxConfig config_;
  InfluxTimings t_;
  int pause_;
  InfluxState said_ = InfluxState::Waiting;
  InfluxFault saidFault_ = InfluxFault::None;
  QString saidDetail_;
};

InfluxWriter::InfluxWriter(InfluxTimings timings, std::size_t capacity, QObject* parent)
    : QObject(parent),
      timings_(timings),
      queue_(std::make_shared<PublishQueue>(capacity)),
      rejected_(std::make_shared<std::atomic<std::uint64_t>>(0)) {
  qRegisterMetaType<zt::InfluxState>();
  qRegisterMetaType<zt::InfluxFault>();
}

InfluxWriter::~InfluxWriter() { stopWorker(true, 300); }

void InfluxWriter::configure(const InfluxConfig& config) {
  stopWorker(false, 0);
  config_ = config;
  if (!config.enabled) {
    enabled_ = false;
    workerState(generation_, InfluxState::Off, InfluxFault::None, QString());
    return;
  }
  auto control = std::make_shared<Control>();
  control->generation = ++generation_;
  control->owner = this;
  worker_ = control;
  enabled_ = true;
  state_ = InfluxState::Off;
  workerState(generation_, InfluxState::Waiting, InfluxFault::None, QString());
  control->thread = std::thread([control, queue = queue_, rejected = rejected_, config, t = timings_] {
    InfluxWorker(control, queue, rejected, config, t).run();
    std::lock_guard lock(control->mutex);
    control->finished = true;
    control->finishedCv.notify_all();
  });
}

void InfluxWriter::stopWorker(bool flush, int flushMs) {
  if (!worker_) return;
  std::shared_ptr<Control> c = std::move(worker_);
  {
    std::lock_guard lock(c->mutex);
    c->stop = true;
    c->flush = flush;
    c->flushDeadline = Clock::now() + milliseconds(flushMs);
    if (!flush) c->owner = nullptr;
  }
  c->wakeCv.notify_all();
  bool done = false;
  if (flush) {
    std::unique_lock lock(c->mutex);
    // A request in flight is given up at the deadline; a moment more for
    // that and for the thread's end.
    done = c->finishedCv.wait_for(lock, milliseconds(flushMs + 1000), [&] { return c->finished; });
    c->owner = nullptr;
  }
  // A worker still busy (a name lookup that does not return) ends by
  // itself; it owns what it touches.
  if (done)
    c->thread.join();
  else
    c->thread.detach();
}

void InfluxWriter::shutdown(int flushMs) {
  stopWorker(true, flushMs);
  enabled_ = false;
  workerState(generation_, InfluxState::Off, InfluxFault::None, QString());
}

bool InfluxWriter::write(QByteArray line) {
  if (!enabled_.load()) return true;
  PublishMessage m;
  m.payload = std::move(line);
  m.qos = Qos::AtLeastOnce;
  return queue_->push(std::move(m));
}

bool InfluxWriter::write(std::function<QByteArray()> makeLine) {
  if (!enabled_.load()) return true;
  PublishMessage m;
  m.makePayload = std::move(makeLine);
  m.qos = Qos::AtLeastOnce;
  return queue_->push(std::move(m));
}

InfluxCounters InfluxWriter::counters() const {
  const PublishCounters c = queue_->counters();
  return {c.queuedRows, c.ackedRows, c.droppedRows, rejected_->load()};
}

void InfluxWriter::workerState(std::uint64_t generation, InfluxState state, InfluxFault fault, const QString& detail) {
  if (generation != generation_) return;
  if (state == state_ && fault == fault_ && detail == detail_) return;
  state_ = state;
  fault_ = fault;
  detail_ = detail;
  emit stateChanged(state, fault, detail);
}

void InfluxWriter::workerRejected(std::uint64_t generation, std::uint64_t lines, const QString& reason) {
  if (generation != generation_) return;
  emit linesRejected(lines, reason);
}

}  // namespace zt
