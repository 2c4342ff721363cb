// Rows into a real influxd on 127.0.0.1 (started here, data in a temporary
// folder): how many rows a second the writer gets written, batched; what a
// row costs on the writer's thread (its line); and what writing adds to the
// frame path: a logged row handed on by the recorder with InfluxDB off and
// on (the row's copy into the queue; the network is the writer's thread's).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "ble_fake.h"
#include "influx_server.h"
#include "influx_writer.h"
#include "meter_influx.h"
#include "port_lookup.h"
#include "row_line.h"
#include "session.h"

using namespace zt;

namespace {

LogRow SortedRow(int position) {
  LogRow row;
  row.position = position;
  row.time = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 89), QTimeZone(3600)).addMSecs(position);
  row.verdict = {kSortPass, 0.05, -1.25, true, true};
  row.reading.model = kZT41;
  row.reading.testFreqHz = 1000;
  row.reading.settings.CircuitSeries = 1;
  row.reading.level = {1.0, true};
  row.reading.primary = {Quantity::Resistance, 1000.5123 + position * 1e-3, QStringLiteral("Ω")};
  row.reading.secondary = {Quantity::QualityFactor, 0.0100321, QString()};
  return row;
}

test::InfluxServer* Server() {
  static std::unique_ptr<test::InfluxServer> server = [] {
    auto s = std::make_unique<test::InfluxServer>();
    QString error;
    if (!s->start(&error) || !s->createDatabase(QStringLiteral("bench"), &error)) {
      std::fprintf(stderr, "no influxd: %s\n", qPrintable(error));
      std::exit(1);
    }
    return s;
  }();
  return server.get();
}

InfluxConfig Config() { return ParseInfluxUrl(Server()->url(QStringLiteral("bench"))).config; }

// On the writer's thread, per row.
void BM_RowLine(benchmark::State& state) {
  const LogRow row = SortedRow(12345);
  const RowLineContext context{QStringLiteral("bench3"), QStringLiteral("zt41-ttyUSB0"), QString()};
  for (auto _ : state) benchmark::DoNotOptimize(RowToLine(row, context, 1765392401452));
}
BENCHMARK(BM_RowLine)->Unit(benchmark::kMicrosecond);

// Rows a second, written and acknowledged: each iteration queues `n` rows
// at once and waits until the server has taken them all.
void BM_RowsIntoInflux(benchmark::State& state) {
  const int n = int(state.range(0));
  InfluxWriter w;
  w.configure(Config());
  const RowLineContext context{QStringLiteral("bench3"), QStringLiteral("zt41-ttyUSB0"), QString()};
  int position = 0;
  std::uint64_t target = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      const LogRow row = SortedRow(++position);
      const std::int64_t ms = row.time.toMSecsSinceEpoch();
      w.write([row, context, ms] { return RowToLine(row, context, ms); });
    }
    target += std::uint64_t(n);
    if (!QTest::qWaitFor([&] { return w.counters().written >= target; }, 60000)) {
      state.SkipWithError("not written in time");
      break;
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    seconds += s;
    state.SetIterationTime(s);
  }
  state.counters["rows_per_s"] = seconds > 0 ? double(target) / seconds : 0;
  state.counters["dropped"] = double(w.counters().dropped + w.counters().rejected);
  w.shutdown(1000);
}
BENCHMARK(BM_RowsIntoInflux)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// The frame path: a logged row as the recorder hands it on, to a session
// with InfluxDB off and on.
void HandRow(benchmark::State& state, bool on) {
  QTemporaryDir data;
  qputenv("RLC_DATA_DIR", data.path().toLocal8Bit());
  FakeBle ble;
  PortLookup lookup([] { return QList<SerialPortEntry>{}; }, MatchRule::UsbIdentity);
  SessionDeps deps;
  deps.dataFolder = data.path();
  deps.portLookup = &lookup;
  deps.ble = &ble;
  Session session(deps);
  MeterInflux influx(&session);
  if (on) influx.configure(Config());
  int position = 0;
  std::vector<double> us;
  us.reserve(1 << 20);
  for (auto _ : state) {
    const LogRow row = SortedRow(++position);
    const auto t0 = std::chrono::steady_clock::now();
    emit session.recorder().rowWritten(row);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    us.push_back(s * 1e6);
    // The server takes what gathered while the loop runs on.
    if ((position & 1023) == 0) QCoreApplication::processEvents();
  }
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  if (on) {
    influx.shutdown(5000);
    const InfluxCounters c = influx.writer().counters();
    state.counters["written"] = double(c.written);
    state.counters["dropped"] = double(c.dropped + c.rejected);
  }
}
void BM_RowHandedOn(benchmark::State& state) { HandRow(state, false); }
void BM_RowHandedOnInflux(benchmark::State& state) { HandRow(state, true); }
BENCHMARK(BM_RowHandedOn)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50000);
BENCHMARK(BM_RowHandedOnInflux)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(50000);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
