#pragma once
// What the trend and the histogram draw: the quantities of the newest rows
// with a value, the panel's letters for them, and the band of the reference
// in use. The window keeps it; both charts read it.
#include <QString>

#include "batch_stats.h"

namespace zt {

struct ChartSubject {
  Quantity kind = Quantity::None;  // the primary quantity plotted: the newest row's
  Quantity secondaryKind = Quantity::None;
  QString letter, secondaryLetter;  // the panel's letters of the newest row
  ToleranceLimits limits;           // the band of the reference in use

  // The band is drawn: it is of the plotted quantity, or nothing is plotted yet.
  bool ownBand() const { return limits.kind != Quantity::None && (kind == Quantity::None || limits.kind == kind); }
  // The quantity the value axes are labelled with.
  Quantity shown() const { return kind != Quantity::None ? kind : limits.kind; }
  // The quantities of the newest rows with a primary, and with a secondary value.
  void takeKindsOf(const BatchStats& rows);
};

}  // namespace zt
