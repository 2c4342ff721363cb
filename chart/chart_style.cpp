#include "chart_style.h"

#include <QChart>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>

#include <tuple>

#include "axis_scale.h"

namespace zt {

QLineSeries* Line(const QColor& color, Qt::PenStyle style, qreal width) {
  auto* s = new QLineSeries;
  QPen pen(color);
  pen.setStyle(style);
  pen.setWidthF(width);
  s->setPen(pen);
  return s;
}

void SetNiceRange(QValueAxis* axis, double lo, double hi) {
  std::tie(lo, hi) = ReadableRange(lo, hi);
  const NiceRange r = NiceRangeOf(lo, hi);
  if (axis->min() != r.lo || axis->max() != r.hi) axis->setRange(r.lo, r.hi);
  if (axis->tickCount() != r.ticks) axis->setTickCount(r.ticks);
  // Huge or tiny values (a Q of 10^41) in scientific notation: never a
  // label too long for the axis.
  const QString format = AxisLabelFormat(r.lo, r.hi, r.ticks);
  if (axis->labelFormat() != format) axis->setLabelFormat(format);
}

void HideFromLegend(QChart* chart, QAbstractSeries* s) {
  for (QLegendMarker* m : chart->legend()->markers(s)) m->setVisible(false);
}

}  // namespace zt
