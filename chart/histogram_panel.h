#pragma once
// The histogram of the plotted quantity's values, with the band's limits
// and its nominal drawn. It keeps fixed bins, counted again only when the
// range must widen (which at least doubles it): a row costs O(1) here.

#include "chart_part.h"
#include "axis_scale.h"
#include "batch_stats.h"
#include "chart_subject.h"
#include "histogram_bins.h"

class QAreaSeries;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;

namespace zt {

class HistogramPanel : public ChartPart {
  Q_OBJECT

 public:
  explicit HistogramPanel(QWidget* parent = nullptr);

  void retranslate(const Lexicons& lex) override;

  // Counts the rows of `batch` again (of the subject's quantity), in the
  // range kept unless forgetRange() came before.
  void rebuild(const BatchStats& batch, const ChartSubject& subject);
  // A new band: the next range is set around it.
  void forgetRange() { rangeSet_ = false; }
  // Counts a newly written row's value; `batch` (which holds it) is counted
  // again when the range must widen.
  void add(const BatchSample& s, const BatchStats& batch, const ChartSubject& subject);
  // The bars, limits and axes brought up to date, on the trend's value scale.
  void sync(const ChartSubject& subject, const AxisScale& scale, const Lexicons& lex);

  QChart* chart() const;
  QLineSeries* outline() const { return upper_; }
  const HistogramBins& bins() const { return bins_; }

 private:
  QChartView* view_ = nullptr;
  QLineSeries* upper_ = nullptr;
  QAreaSeries* area_ = nullptr;
  QLineSeries* lower_ = nullptr;
  QLineSeries* limitLow_ = nullptr;
  QLineSeries* limitHigh_ = nullptr;
  QLineSeries* nominal_ = nullptr;
  QValueAxis* x_ = nullptr;
  QValueAxis* y_ = nullptr;

  HistogramBins bins_;
  bool rangeSet_ = false;
};

}  // namespace zt
