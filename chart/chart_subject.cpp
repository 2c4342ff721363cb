#include "chart_subject.h"

#include <cmath>

namespace zt {

void ChartSubject::takeKindsOf(const BatchStats& rows) {
  kind = secondaryKind = Quantity::None;
  std::uint64_t newest = 0, newestSecondary = 0;
  for (int p = 1; p < rows.endPosition(); ++p) {
    const BatchSample* s = rows.at(p);
    if (!s) continue;
    if (s->hasValue() && s->seq >= newest) {
      newest = s->seq;
      kind = s->kind;
    }
    if (std::isfinite(s->secondary) && s->secondaryKind != Quantity::None && s->seq >= newestSecondary) {
      newestSecondary = s->seq;
      secondaryKind = s->secondaryKind;
    }
  }
}

}  // namespace zt
