#include "histogram_panel.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

#include "chart_style.h"

namespace zt {

HistogramPanel::HistogramPanel(QWidget* parent) : ChartPart(parent) {
  auto* hist = new QChart;
  hist->legend()->hide();
  hist->setMargins(QMargins(4, 4, 4, 4));
  upper_ = new QLineSeries(this);
  upper_->setObjectName(QStringLiteral("HistogramOutline"));
  lower_ = new QLineSeries(this);
  area_ = new QAreaSeries(upper_, lower_);
  QColor bars(kLineColor);
  bars.setAlpha(140);
  area_->setBrush(bars);
  area_->setPen(QPen(kLineColor.darker(), 1.0));
  limitLow_ = Line(kRejectColor, Qt::SolidLine, 2.0);
  limitLow_->setObjectName(QStringLiteral("HistogramLower"));
  limitHigh_ = Line(kRejectColor, Qt::SolidLine, 2.0);
  limitHigh_->setObjectName(QStringLiteral("HistogramUpper"));
  nominal_ = Line(kBandColor, Qt::DashLine, 1.5);
  x_ = new QValueAxis;
  y_ = new QValueAxis;
  y_->setLabelFormat(QStringLiteral("%.0f"));
  y_->setTickType(QValueAxis::TicksDynamic);
  y_->setTickAnchor(0);
  hist->addAxis(x_, Qt::AlignBottom);
  hist->addAxis(y_, Qt::AlignLeft);
  for (QAbstractSeries* s : std::initializer_list<QAbstractSeries*>{area_, limitLow_, limitHigh_, nominal_}) {
    hist->addSeries(s);
    s->attachAxis(x_);
    s->attachAxis(y_);
  }
  view_ = new QChartView(hist, this);
  view_->setObjectName(QStringLiteral("HistogramChart"));
  view_->setRenderHint(QPainter::Antialiasing);
  view_->setMinimumSize(250, 180);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
}

void HistogramPanel::retranslate(const Lexicons& lex) {
  chart()->setTitle(lex.D5[chart::kHistogram]);
  y_->setTitleText(lex.D5[chart::kCount]);
}

QChart* HistogramPanel::chart() const { return view_->chart(); }

void HistogramPanel::rebuild(const BatchStats& batch, const ChartSubject& subject) {
  std::vector<double> values;
  values.reserve(static_cast<size_t>(batch.rowCount()));
  for (int p = 1; p < batch.endPosition(); ++p)
    if (const BatchSample* s = batch.at(p); s && s->hasValue() && s->kind == subject.kind) values.push_back(s->primary);
  const ToleranceLimits& limits = subject.limits;
  const bool band = limits.kind == subject.kind || subject.kind == Quantity::None;
  markDirty();
  if (values.empty()) {
    const auto [lo, hi] =
        band ? HistogramBins::InitialRange(limits.lower, limits.upper, kNoValue) : std::pair<double, double>{0, 1};
    bins_.setRange(lo, hi);
    rangeSet_ = false;
    return;
  }
  const auto [mn, mx] = std::minmax_element(values.begin(), values.end());
  auto [lo, hi] = rangeSet_ ? std::pair<double, double>{bins_.lo(), bins_.hi()}
                            : HistogramBins::InitialRange(band ? limits.lower : kNoValue,
                                                          band ? limits.upper : kNoValue, values.front());
  while (*mn < lo || *mx >= hi) std::tie(lo, hi) = HistogramBins::Widened(lo, hi, *mn < lo ? *mn : *mx);
  bins_.setRange(lo, hi);
  rangeSet_ = true;
  for (const double v : values) bins_.add(v);
}

void HistogramPanel::add(const BatchSample& s, const BatchStats& batch, const ChartSubject& subject) {
  if (!s.hasValue() || s.kind != subject.kind) return;
  markDirty();
  if (rangeSet_ && bins_.add(s.primary)) return;
  const auto [lo, hi] = rangeSet_ ? HistogramBins::Widened(bins_.lo(), bins_.hi(), s.primary)
                                  : HistogramBins::InitialRange(subject.limits.lower, subject.limits.upper, s.primary);
  bins_.setRange(lo, hi);
  rangeSet_ = true;
  rebuild(batch, subject);
}

void HistogramPanel::sync(const ChartSubject& subject, const AxisScale& scale, const Lexicons& lex) {
  drawn();
  const double f = scale.factor;
  QList<QPointF> outline;
  outline.reserve(2 * bins_.bins() + 2);
  for (int i = 0; i < bins_.bins(); ++i) {
    outline.append(QPointF(bins_.edge(i) / f, bins_.count(i)));
    outline.append(QPointF(bins_.edge(i + 1) / f, bins_.count(i)));
  }
  upper_->replace(outline);
  lower_->replace({QPointF(bins_.lo() / f, 0), QPointF(bins_.hi() / f, 0)});
  // Whole counts on the count axis, at most about six of them, up to a round
  // top above the highest bar.
  double step = 1;
  while (bins_.maxCount() * 1.1 / step > 6) step *= (QString::number(step).startsWith(u'2') ? 2.5 : 2);
  const double top = std::max(1.0, std::ceil(bins_.maxCount() * 1.1 / step)) * step;
  const bool ownBand = subject.ownBand();
  auto vertical = [&](QLineSeries* s, double v) {
    const bool on = ownBand && std::isfinite(v);
    s->setVisible(on);
    if (on) s->replace({QPointF(v / f, 0), QPointF(v / f, top)});
  };
  vertical(limitLow_, subject.limits.lower);
  vertical(limitHigh_, subject.limits.upper);
  vertical(nominal_, subject.limits.nominal);
  double lo = bins_.lo() / f, hi = bins_.hi() / f;
  if (ownBand) {
    for (double v : {subject.limits.lower, subject.limits.upper})
      if (std::isfinite(v)) lo = std::min(lo, v / f), hi = std::max(hi, v / f);
  }
  SetNiceRange(x_, lo, hi);
  // The interval first: a wide range at a fine interval is costly to lay out.
  if (y_->tickInterval() != step) y_->setTickInterval(step);
  if (y_->max() != top) y_->setRange(0, top);
  x_->setTitleText(AxisTitle(subject.letter, subject.shown(), scale, lex));
}

}  // namespace zt
