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

// One write() with the writer idle, as at a meter's pace: the caller's
// whole share of a row once it is made.
void BM_WriteIdle(benchmark::State& state) {
  InfluxWriter w;
  w.configure(Config());
  std::uint64_t n = 0;
  std::vector<double> us;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    w.write(QByteArrayLiteral("zt_row,meter=idle position=1i"));
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    us.push_back(s * 1e6);
    ++n;
    QTest::qWait(2);
  }
  if (!QTest::qWaitFor([&] { return w.counters().written >= n; }, 20000)) state.SkipWithError("not written in time");
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  w.shutdown(1000);
}
BENCHMARK(BM_WriteIdle)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The frame path's share that InfluxDB touches: a displayed reading taken
// by the recording recorder (sorted, a grid row written, handed on as a
// row), with InfluxDB off and on, paced (2 ms apart, the event loop running)
// so that the writer's thread works between rows as at a meter's pace.
void LoggedReadings(benchmark::State& state, bool on) {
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
  session.recorder().setRecording(true);
  MeterReading reading = SortedRow(1).reading;
  reading.settings.LogReady = 1;
  reading.time = QDateTime::currentDateTime();
  reading.primaryLetter = QStringLiteral("R");
  reading.primaryText = QStringLiteral("1.0005 kΩ");
  int position = 0;
  std::vector<double> us;
  us.reserve(1 << 20);
  for (auto _ : state) {
    ++position;
    reading.time = reading.time.addMSecs(500);
    const auto t0 = std::chrono::steady_clock::now();
    session.recorder().takeReading(reading);
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetIterationTime(s);
    us.push_back(s * 1e6);
    // Paced alike, on or off, with the event loop running.
    QTest::qWait(2);
  }
  if (on && !QTest::qWaitFor([&] { return influx.writer().counters().written >= std::uint64_t(position); }, 20000))
    state.SkipWithError("not written in time");
  std::sort(us.begin(), us.end());
  state.counters["median_us"] = us[us.size() / 2];
  state.counters["p99_us"] = us[us.size() * 99 / 100];
  state.counters["rows"] = double(session.recorder().lastLoggedPosition());
  if (on) {
    influx.shutdown(5000);
    const InfluxCounters c = influx.writer().counters();
    state.counters["written"] = double(c.written);
    state.counters["dropped"] = double(c.dropped + c.rejected);
  }
}
void BM_LoggedReading(benchmark::State& state) { LoggedReadings(state, false); }
void BM_LoggedReadingInflux(benchmark::State& state) { LoggedReadings(state, true); }
BENCHMARK(BM_LoggedReading)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5000);
BENCHMARK(BM_LoggedReadingInflux)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
