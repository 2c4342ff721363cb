// The SCPI server on loopback, served from a thread of its own with a
// session whose meter state takes a frame every 5 ms (the panel's frame
// path, no device): FETC? round trips from one blocking client (median and
// 99th percentile), then 4 clients at 250 queries/s each while the frame
// path's cost per frame is compared with the same path without clients.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ble_fake.h"
#include "port_lookup.h"
#include "scpi_server.h"
#include "session.h"

using namespace zt;
using Clock = std::chrono::steady_clock;

namespace {

Frame RlcFrame(float r, float x) {
  Frame f{};
  const auto put = [&](std::size_t at, float v) {
    const auto b = EncodeFrameFloat(v);
    std::copy(b.begin(), b.end(), f.begin() + at);
  };
  put(0, r);
  put(4, x);
  const std::uint8_t settings[4] = {0x04, 0x31, 0x21, 0x04};  // 10 kHz, R and Q, 1.0 V, 1 s, loggable
  std::copy(std::begin(settings), std::end(settings), f.begin() + 8);
  f[15] = 0x01;  // RLC mode, ZT40
  f[17] = kFrameTerminator;
  f[16] = FrameSum(f);
  return f;
}

// The session, its server and the frame feed, all on one thread.
class ServerThread : public QThread {
 public:
  std::atomic<quint16> port{0};
  std::atomic<bool> failed{false};
  std::atomic<long long> frameNs{0};
  std::atomic<long long> frames{0};
  void resetFrameCost() {
    frameNs = 0;
    frames = 0;
  }
  double frameCostUs() const { return frames ? double(frameNs) / double(frames) / 1000.0 : 0; }

 protected:
  void run() override {
    QTemporaryDir data;
    FakeBle ble;
    PortLookup lookup([] { return QList<SerialPortEntry>{}; }, MatchRule::UsbIdentity);
    SessionDeps deps;
    deps.portLookup = &lookup;
    deps.ble = &ble;
    deps.dataFolder = data.path();
    deps.langDir = QStringLiteral(ZT_LANG_DIR);
    Session session(deps);
    session.meter().setMode(WorkMode::Measuring);
    scpi::ServerOptions o;
    o.port = 0;
    scpi::Server server(session, QStringLiteral("bench"), o);
    if (!server.listen()) {
      failed = true;
      return;
    }
    std::vector<Frame> feed;
    for (int i = 0; i < 64; ++i) feed.push_back(RlcFrame(1000.0f + float(i), 0.5f * float(i % 7)));
    std::size_t next = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
      QElapsedTimer t;
      t.start();
      session.meter().processFrame(feed[next++ % feed.size()]);
      frameNs += t.nsecsElapsed();
      ++frames;
    });
    tick.start(5);
    port = server.port();
    exec();
  }
};

ServerThread* g_server = nullptr;

int Connect(quint16 port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// One query and its answer line; false on a broken connection.
bool Ask(int fd, const std::string& query, std::string& answer) {
  if (::send(fd, query.data(), query.size(), 0) != ssize_t(query.size())) return false;
  answer.clear();
  char buf[256];
  while (answer.empty() || answer.back() != '\n') {
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    answer.append(buf, std::size_t(n));
  }
  return true;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

void BM_FetchRoundTrip(benchmark::State& state) {
  const int fd = Connect(g_server->port);
  std::string answer;
  Ask(fd, "READ?\n", answer);  // a reading is there
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    if (!Ask(fd, "FETC?\n", answer)) {
      state.SkipWithError("connection lost");
      break;
    }
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  ::close(fd);
  state.counters["median_us"] = Percentile(us, 0.5);
  state.counters["p99_us"] = Percentile(us, 0.99);
}
BENCHMARK(BM_FetchRoundTrip)->Iterations(20000)->UseRealTime()->Unit(benchmark::kMicrosecond);

// 4 clients, each a query every 4 ms, for 3 s: the rate reached, their
// answers' p99, and the frame path's cost per frame against the same 3 s
// without clients.
void BM_FourClientsBesideFrames(benchmark::State& state) {
  constexpr int kClients = 4;
  constexpr auto kPeriod = std::chrono::milliseconds(4);
  constexpr auto kRun = std::chrono::seconds(3);
  for (auto _ : state) {
    g_server->resetFrameCost();
    std::this_thread::sleep_for(kRun);
    const double idleUs = g_server->frameCostUs();

    g_server->resetFrameCost();
    std::atomic<long long> answered{0};
    std::vector<std::vector<double>> latencies(kClients);
    std::vector<std::thread> clients;
    const auto end = Clock::now() + kRun;
    for (int c = 0; c < kClients; ++c)
      clients.emplace_back([&, c] {
        const int fd = Connect(g_server->port);
        std::string answer;
        const char* queries[] = {"FETC?\n", "*IDN?\n", "FREQ?\n", "SYST:ERR?\n"};
        auto due = Clock::now();
        for (int i = 0; Clock::now() < end; ++i) {
          std::this_thread::sleep_until(due);
          due += kPeriod;
          const auto t0 = Clock::now();
          if (!Ask(fd, queries[i % 4], answer)) break;
          latencies[c].push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
          ++answered;
        }
        ::close(fd);
      });
    for (std::thread& t : clients) t.join();
    std::vector<double> all;
    for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
    state.counters["queries_per_s"] = double(answered) / std::chrono::duration<double>(kRun).count();
    state.counters["answer_p99_us"] = Percentile(all, 0.99);
    state.counters["frame_us_idle"] = idleUs;
    state.counters["frame_us_loaded"] = g_server->frameCostUs();
  }
}
BENCHMARK(BM_FourClientsBesideFrames)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ServerThread server;
  g_server = &server;
  server.start();
  while (!server.port) {
    if (server.failed) return 1;  // no loopback port to listen on
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  server.quit();
  server.wait();
  return 0;
}
