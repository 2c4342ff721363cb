#include "trend_panel.h"

#include <QAreaSeries>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <tuple>

#include "chart_style.h"
#include "recorder.h"
#include "trend_view.h"

namespace zt {

namespace {

// The smallest spans the trend shows while following: positions and milliseconds.
constexpr double kMinPositionSpan = 20;
constexpr double kMinTimeSpan = 60'000;
// While following, the frame grows by this much each time the newest row
// leaves it (each growth draws everything again; growing by a share keeps
// that O(1) a row on average).
constexpr double kFrameGrowth = 1.25;
// With fewer points than this on screen each one is marked.
constexpr int kMarkedPoints = 200;
constexpr int kDotSize = 8;

QList<QPointF> Scaled(const std::vector<QPointF>& points, double factor) {
  QList<QPointF> out;
  out.reserve(static_cast<qsizetype>(points.size()));
  for (const QPointF& p : points) out.append(QPointF(p.x(), p.y() / factor));
  return out;
}

// The y range of values from lo to hi, with room around them.
std::pair<double, double> Padded(double lo, double hi) {
  double pad = (hi - lo) * 0.08;
  if (!(pad > 0)) pad = std::max(std::fabs(hi) * 0.01, 1e-15);
  return {lo - pad, hi + pad};
}

}  // namespace

TrendPanel::TrendPanel(QWidget* parent) : ChartPart(parent) {
  auto* trend = new QChart;
  trend->legend()->setAlignment(Qt::AlignBottom);
  trend->setMargins(QMargins(4, 4, 4, 4));
  line_ = Line(kLineColor);
  line_->setObjectName(QStringLiteral("TrendSeries"));
  secondary_ = Line(kSecondaryColor, Qt::SolidLine, 1.0);
  secondary_->setObjectName(QStringLiteral("SecondarySeries"));
  bandUpper_ = new QLineSeries(this);
  bandLower_ = new QLineSeries(this);
  band_ = new QAreaSeries(bandUpper_, bandLower_);
  band_->setObjectName(QStringLiteral("BandSeries"));
  QColor fill = kBandColor;
  fill.setAlpha(40);
  band_->setBrush(fill);
  QPen edge(kBandColor);
  edge.setWidthF(1.0);
  band_->setPen(edge);
  nominal_ = Line(kBandColor, Qt::DashLine, 1.0);
  nominal_->setObjectName(QStringLiteral("NominalSeries"));
  auto* rejected = new QScatterSeries;
  rejected->setObjectName(QStringLiteral("RejectedSeries"));
  addMarks(rejected, kRejectColor, [](const BatchSample& s) { return s.rejected(); });
  for (QAbstractSeries* s : std::initializer_list<QAbstractSeries*>{band_, nominal_, line_, secondary_})
    trend->addSeries(s);
  for (const Marks& m : marks_) trend->addSeries(m.series);
  xPosition_ = new QValueAxis(this);
  xPosition_->setLabelFormat(QStringLiteral("%.0f"));
  xPosition_->setTickType(QValueAxis::TicksDynamic);
  xPosition_->setTickAnchor(0);
  xPosition_->setTickInterval(5);
  xTime_ = new QDateTimeAxis(this);
  yAxis_ = new QValueAxis;
  ySecondary_ = new QValueAxis;
  ySecondary_->setLinePenColor(kSecondaryColor);
  ySecondary_->setLabelsColor(kSecondaryColor);
  trend->addAxis(yAxis_, Qt::AlignLeft);
  trend->addAxis(ySecondary_, Qt::AlignRight);
  for (QAbstractSeries* s : allSeries())
    if (s != secondary_) s->attachAxis(yAxis_);
  secondary_->attachAxis(ySecondary_);
  view_ = new TrendView(trend, this);
  view_->setObjectName(QStringLiteral("TrendChart"));
  view_->setMinimumSize(300, 200);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);
  attachXAxis();

  connect(view_, &TrendView::followRequested, this, &TrendPanel::followRequested);
  // The operator's zoom or pan (or the rubber band's) stops following.
  connect(xPosition_, &QValueAxis::rangeChanged, this, &TrendPanel::userMovedView);
  connect(xTime_, &QDateTimeAxis::rangeChanged, this, &TrendPanel::userMovedView);
  connect(yAxis_, &QValueAxis::rangeChanged, this, &TrendPanel::userMovedView);
  connect(trend, &QChart::plotAreaChanged, this, [this](const QRectF& area) {
    if (std::abs(static_cast<int>(area.width()) - decLine_.columns()) > 8) emit columnsChanged();
  });
}

void TrendPanel::addMarks(QScatterSeries* series, const QColor& color, std::function<bool(const BatchSample&)> picks) {
  series->setColor(color);
  series->setBorderColor(color);
  series->setMarkerSize(kDotSize);
  // A drawn picture of the dot: thousands of them on a long log are copied,
  // not each painted as a circle.
  QImage dot(kDotSize, kDotSize, QImage::Format_ARGB32_Premultiplied);
  dot.fill(Qt::transparent);
  {
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawEllipse(QRectF(0.5, 0.5, kDotSize - 1, kDotSize - 1));
  }
  series->setLightMarker(dot);
  marks_.push_back(Marks{series, {}, std::move(picks)});
}

void TrendPanel::retranslate(const Lexicons& lex) {
  chart()->setTitle(lex.D5[chart::kTrend]);
  xPosition_->setTitleText(lex.D5[chart::kAxisPosition]);
  xTime_->setTitleText(lex.D5[chart::kAxisTime]);
  band_->setName(lex.D5[chart::kBand]);
  nominal_->setName(lex.D5[chart::kNominal]);
  rejected()->setName(lex.D5[chart::kRejected]);
}

QChart* TrendPanel::chart() const { return view_->chart(); }

QList<QAbstractSeries*> TrendPanel::allSeries() const {
  QList<QAbstractSeries*> all{band_, nominal_, line_, secondary_};
  for (const Marks& m : marks_) all.append(m.series);
  return all;
}

// ---------------------------------------------------------------- the rows

double TrendPanel::xOf(const BatchSample& s) const {
  return byTime_ ? static_cast<double>(s.timeMs) : static_cast<double>(s.position);
}

double TrendPanel::spanGrowth(double span) const {
  return std::max(byTime_ ? kMinTimeSpan : kMinPositionSpan, span * kFrameGrowth);
}

int TrendPanel::plotColumns() const {
  const int w = static_cast<int>(chart()->plotArea().width());
  return w >= 50 ? w : 800;
}

std::vector<const BatchSample*> TrendPanel::samplesInXOrder(const BatchStats& batch) const {
  std::vector<const BatchSample*> rows;
  rows.reserve(static_cast<size_t>(batch.rowCount()));
  for (int p = 1; p < batch.endPosition(); ++p)
    if (const BatchSample* s = batch.at(p)) rows.push_back(s);
  if (byTime_)
    std::stable_sort(rows.begin(), rows.end(), [](const BatchSample* x, const BatchSample* y) {
      return x->timeMs != y->timeMs ? x->timeMs < y->timeMs : x->seq < y->seq;
    });
  return rows;
}

std::pair<double, double> TrendPanel::shownX() const {
  if (byTime_)
    return {static_cast<double>(xTime_->min().toMSecsSinceEpoch()),
            static_cast<double>(xTime_->max().toMSecsSinceEpoch())};
  return {xPosition_->min(), xPosition_->max()};
}

void TrendPanel::takePrimary(double x, const BatchSample& s) {
  decLine_.add(x, s.primary);
  for (Marks& m : marks_)
    if (m.picks(s)) m.decimator.add(x, s.primary);
  yMin_ = haveY_ ? std::min(yMin_, s.primary) : s.primary;
  yMax_ = haveY_ ? std::max(yMax_, s.primary) : s.primary;
  haveY_ = true;
}

void TrendPanel::takeSecondary(double x, const BatchSample& s) {
  decSecondary_.add(x, s.secondary);
  sMin_ = haveS_ ? std::min(sMin_, s.secondary) : s.secondary;
  sMax_ = haveS_ ? std::max(sMax_, s.secondary) : s.secondary;
  haveS_ = true;
}

void TrendPanel::rebuild(const BatchStats& batch, const ChartSubject& subject) {
  const std::vector<const BatchSample*> rows = samplesInXOrder(batch);
  // The frame: while following, all rows with room for more; else what the operator chose.
  double x0, x1;
  if (following_) {
    double lo = 0, hi = 0;
    bool any = false;
    for (const BatchSample* s : rows) {
      const double x = xOf(*s);
      lo = any ? std::min(lo, x) : x;
      hi = any ? std::max(hi, x) : x;
      any = true;
    }
    if (!any) lo = hi = byTime_ ? static_cast<double>(QDateTime::currentMSecsSinceEpoch()) : 1;
    x0 = byTime_ ? lo - 1000 : std::max(0.0, lo - 1);
    x1 = x0 + spanGrowth(hi - x0);
    // No row lies beyond the log's last position.
    if (!byTime_) x1 = std::max(std::min(x1, Recorder::kMaxPosition + 1.0), hi + 1);
  } else {
    std::tie(x0, x1) = shownX();
  }
  const int columns = plotColumns();
  decLine_.setFrame(x0, x1, columns);
  decSecondary_.setFrame(x0, x1, columns);
  for (Marks& m : marks_) m.decimator.setFrame(x0, x1, columns);
  plotted_.assign(static_cast<size_t>(batch.endPosition()), 0);
  haveY_ = haveS_ = false;
  for (const BatchSample* s : rows) {
    plotted_[static_cast<size_t>(s->position)] = 1;
    const double x = xOf(*s);
    if (s->hasValue() && s->kind == subject.kind) takePrimary(x, *s);
    if (std::isfinite(s->secondary) && s->secondaryKind == subject.secondaryKind) takeSecondary(x, *s);
  }
  setXRange(x0, x1);
  markDirty();
}

bool TrendPanel::add(const BatchSample& s, const ChartSubject& subject) {
  const size_t p = static_cast<size_t>(s.position);
  if (p >= plotted_.size()) plotted_.resize(std::max(p + 1, plotted_.size() * 2), 0);
  // A row written again: what it replaces cannot be taken out.
  if (plotted_[p]) return false;
  plotted_[p] = 1;
  const double x = xOf(s);
  if (s.hasValue()) {
    if (s.kind != subject.kind) return false;                                  // another quantity: the axis changes
    if (following_ && (x > decLine_.x1() || x < decLine_.x0())) return false;  // a wider frame
    takePrimary(x, s);
  }
  if (std::isfinite(s.secondary) && s.secondaryKind != Quantity::None) {
    if (s.secondaryKind != subject.secondaryKind) return false;
    takeSecondary(x, s);
  }
  markDirty();
  return true;
}

// ---------------------------------------------------------------- drawing

void TrendPanel::sync(const ChartSubject& subject, const Lexicons& lex) {
  drawn();
  double magnitude = haveY_ ? std::max(std::fabs(yMin_), std::fabs(yMax_)) : 0;
  if (subject.ownBand()) {
    for (double v : {subject.limits.lower, subject.limits.upper, subject.limits.nominal})
      if (std::isfinite(v)) magnitude = std::max(magnitude, std::fabs(v));
  }
  const Quantity shown = subject.shown();
  yScale_ = ScaleFor(magnitude, shown, lex);
  secondaryScale_ = ScaleFor(haveS_ ? std::max(std::fabs(sMin_), std::fabs(sMax_)) : 0, subject.secondaryKind, lex);

  const QList<QPointF> points = Scaled(decLine_.points(), yScale_.factor);
  line_->replace(points);
  line_->setPointsVisible(points.size() < kMarkedPoints);
  for (Marks& m : marks_) m.series->replace(Scaled(m.decimator.points(), yScale_.factor));
  secondary_->replace(Scaled(decSecondary_.points(), secondaryScale_.factor));
  secondary_->setVisible(secondaryShown_);
  ySecondary_->setVisible(secondaryShown_);
  HideFromLegend(chart(), secondary_);
  if (secondaryShown_) {
    for (QLegendMarker* m : chart()->legend()->markers(secondary_)) m->setVisible(true);
  }

  line_->setName(subject.letter);
  secondary_->setName(subject.secondaryLetter);
  yAxis_->setTitleText(AxisTitle(subject.letter, shown, yScale_, lex));
  ySecondary_->setTitleText(AxisTitle(subject.secondaryLetter, subject.secondaryKind, secondaryScale_, lex));
  if (following_) setYRange(subject);
  syncBand(subject);
}

void TrendPanel::setYRange(const ChartSubject& subject) {
  double lo = haveY_ ? yMin_ : kNoValue, hi = haveY_ ? yMax_ : kNoValue;
  if (subject.ownBand()) {
    for (double v : {subject.limits.lower, subject.limits.upper, subject.limits.nominal}) {
      if (!std::isfinite(v)) continue;
      lo = std::isfinite(lo) ? std::min(lo, v) : v;
      hi = std::isfinite(hi) ? std::max(hi, v) : v;
    }
  }
  if (!std::isfinite(lo)) lo = 0, hi = 1;
  const double f = yScale_.factor;
  const auto [a, b] = Padded(lo / f, hi / f);
  settingRange_ = true;
  SetNiceRange(yAxis_, a, b);
  if (haveS_) {
    const auto [c, d] = Padded(sMin_ / secondaryScale_.factor, sMax_ / secondaryScale_.factor);
    SetNiceRange(ySecondary_, c, d);
  }
  settingRange_ = false;
}

void TrendPanel::syncBand(const ChartSubject& subject) {
  const bool ownBand = subject.ownBand();
  const ToleranceLimits& limits = subject.limits;
  band_->setVisible(ownBand && limits.any());
  nominal_->setVisible(ownBand);
  if (!ownBand) {
    HideFromLegend(chart(), band_);
    HideFromLegend(chart(), nominal_);
    return;
  }
  const auto [x0, x1] = shownX();
  const double f = yScale_.factor;
  // A one-sided band reaches to the edge of the view on its open side; far
  // beyond it, so that zooming out never shows its end.
  const double span = std::max(yAxis_->max() - yAxis_->min(), 1e-12);
  const double top = limits.hasUpper() ? limits.upper / f : yAxis_->max() + 100 * span;
  const double bottom = limits.hasLower() ? limits.lower / f : yAxis_->min() - 100 * span;
  bandUpper_->replace({QPointF(x0, top), QPointF(x1, top)});
  bandLower_->replace({QPointF(x0, bottom), QPointF(x1, bottom)});
  nominal_->replace({QPointF(x0, limits.nominal / f), QPointF(x1, limits.nominal / f)});
}

// ---------------------------------------------------------------- axes and view

void TrendPanel::setByTime(bool byTime) {
  byTime_ = byTime;
  attachXAxis();
  following_ = true;
}

void TrendPanel::setSecondaryShown(bool shown) {
  secondaryShown_ = shown;
  markDirty();
}

void TrendPanel::attachXAxis() {
  QChart* c = chart();
  QAbstractAxis* want = byTime_ ? static_cast<QAbstractAxis*>(xTime_) : xPosition_;
  QAbstractAxis* other = byTime_ ? static_cast<QAbstractAxis*>(xPosition_) : xTime_;
  const QList<QAbstractSeries*> all = allSeries();
  if (c->axes(Qt::Horizontal).contains(other)) {
    for (QAbstractSeries* s : all) s->detachAxis(other);
    c->removeAxis(other);
    other->setParent(this);  // kept for a switch back
  }
  if (!c->axes(Qt::Horizontal).contains(want)) {
    c->addAxis(want, Qt::AlignBottom);
    for (QAbstractSeries* s : all) s->attachAxis(want);
  }
}

void TrendPanel::setXRange(double x0, double x1) {
  settingRange_ = true;
  if (!byTime_) {
    // Ticks at round positions, whatever the frame's ends (the interval
    // first: a fine interval on a wide range is costly to lay out).
    const double step = std::max(1.0, (NiceRangeOf(0, x1 - x0).hi) / (NiceRangeOf(0, x1 - x0).ticks - 1));
    if (xPosition_->tickInterval() != step) xPosition_->setTickInterval(step);
  }
  if (byTime_) {
    const double span = x1 - x0;
    xTime_->setFormat(span > 86'400'000 ? QStringLiteral("dd.MM HH:mm") : QStringLiteral("HH:mm:ss"));
    xTime_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(x0)),
                     QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(x1)));
  } else {
    xPosition_->setRange(x0, x1);
  }
  settingRange_ = false;
}

void TrendPanel::userMovedView() {
  if (settingRange_) return;
  following_ = false;
  emit viewMoved();
}

}  // namespace zt
