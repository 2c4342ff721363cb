// Grading one reading against every profile of a file: the cost per reading
// with 10 and with 1,000 profiles (the goals: under 10 µs and under 200 µs).
// The reading fits no profile, so every one is looked at (the worst case);
// half the profiles also check a secondary Q, and a quarter are capacitors.
#include <benchmark/benchmark.h>

#include <vector>

#include "grading.h"

namespace {

std::vector<zt::Reference> Profiles(int n) {
  std::vector<zt::Reference> out;
  out.reserve(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    zt::Reference r = zt::DefaultReference();
    r.name = QStringLiteral("B%1").arg(i + 1);
    r.primary.toleranceOn = true;
    r.primary.toleranceText = (i % 3 == 0) ? QStringLiteral("0,5%") : QStringLiteral("2%");
    r.primary.kind = (i % 4 == 3) ? zt::kPrimaryC : zt::kPrimaryR;
    r.primary.unitIndex = 1;
    r.primary.nominalText = QString::number(100 + i);
    if (i % 2 == 1) {
      r.secondary.toleranceOn = true;
      r.secondary.toleranceText = QStringLiteral("10%");
      r.secondary.kind = zt::kSecondaryQ;
      r.secondary.nominalText = QStringLiteral("5");
    }
    out.push_back(r);
  }
  return out;
}

void BM_GradeOut(benchmark::State& state) {
  const zt::GradeRule rule(Profiles(static_cast<int>(state.range(0))), u',');
  const zt::ToleranceReadings reading{1000.0, 1, 12.5, 3.0, 0, 0};
  for (auto _ : state) benchmark::DoNotOptimize(rule.grade(reading));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GradeOut)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Reading a file's profiles into bins (once per file or edit).
void BM_Prepare(benchmark::State& state) {
  const std::vector<zt::Reference> refs = Profiles(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(zt::GradeRule(refs, u','));
}
BENCHMARK(BM_Prepare)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
