#pragma once
// What the charts of the chart window share: their colours, a line series of
// a given pen, and how a value axis takes a range.
#include <QColor>
#include <QPen>

class QAbstractSeries;
class QChart;
class QLineSeries;
class QValueAxis;

namespace zt {

inline const QColor kLineColor(31, 119, 180);
inline const QColor kRejectColor(255, 0, 0);  // as the grid marks a reject
inline const QColor kBandColor(0, 128, 0);    // as the grid marks a pass
inline const QColor kSecondaryColor(230, 120, 20);

// A line series drawn with the given pen.
QLineSeries* Line(const QColor& color, Qt::PenStyle style = Qt::SolidLine, qreal width = 1.5);

// Round ends and ticks that take [lo, hi]; the axis is touched only when
// they change, as each change lays out the whole chart again.
void SetNiceRange(QValueAxis* axis, double lo, double hi);

// The series has no entry in the chart's legend.
void HideFromLegend(QChart* chart, QAbstractSeries* s);

}  // namespace zt
