#pragma once
// The trend: the primary value of each row against its position or, by
// time, its time; marked dots over the line (the rejected rows in red); the
// band of the reference and its nominal; the secondary value on a right-hand
// axis on request. It keeps the decimated series of the frame it shows and
// whether it follows the newest rows; a row costs O(1) here.
#include <QColor>

#include <functional>
#include <vector>

#include "chart_part.h"
#include "axis_scale.h"
#include "batch_stats.h"
#include "chart_subject.h"
#include "column_decimator.h"

class QAreaSeries;
class QChart;
class QDateTimeAxis;
class QLineSeries;
class QScatterSeries;
class QValueAxis;
class QAbstractSeries;

namespace zt {

class TrendView;

class TrendPanel : public ChartPart {
  Q_OBJECT

 public:
  explicit TrendPanel(QWidget* parent = nullptr);

  void retranslate(const Lexicons& lex) override;

  // Draws the rows of `batch` again from scratch: the frame around all of them while
  // following, else the frame the operator chose.
  void rebuild(const BatchStats& batch, const ChartSubject& subject);
  // Takes a newly written row; false when it cannot be added and everything
  // must be drawn again (a row written again, another quantity, a row
  // outside the followed frame).
  bool add(const BatchSample& s, const ChartSubject& subject);
  // The series, axes and band brought up to date with the rows taken.
  void sync(const ChartSubject& subject, const Lexicons& lex);

  // Following the newest rows (the operator's zoom or pan stops it).
  bool following() const { return following_; }
  void setFollowing(bool on) { following_ = on; }
  // The rows' times along x rather than their positions; following again.
  bool byTime() const { return byTime_; }
  void setByTime(bool byTime);
  bool secondaryShown() const { return secondaryShown_; }
  void setSecondaryShown(bool shown);

  QChart* chart() const;
  QLineSeries* line() const { return line_; }
  QScatterSeries* rejected() const { return marks_.front().series; }
  QLineSeries* secondary() const { return secondary_; }
  QLineSeries* bandUpper() const { return bandUpper_; }
  QLineSeries* bandLower() const { return bandLower_; }
  // The value axis shows SI value / valueScale().factor.
  const AxisScale& valueScale() const { return yScale_; }
  // Rows plotted (taken by the decimator) since the last rebuild.
  long long plottedRows() const { return decLine_.taken(); }

 signals:
  // The operator zoomed or panned (following stopped, if it was on): the
  // rows of the new frame are to be drawn.
  void viewMoved();
  // End in the view: back to the newest rows.
  void followRequested();
  // The plot's width changed by more than a few pixels: worth drawing again.
  void columnsChanged();

 private:
  // Dots drawn over the line at the rows `picks` takes, in one colour.
  struct Marks {
    QScatterSeries* series = nullptr;
    ColumnDecimator decimator;
    std::function<bool(const BatchSample&)> picks;
  };
  void addMarks(QScatterSeries* series, const QColor& color, std::function<bool(const BatchSample&)> picks);
  void takePrimary(double x, const BatchSample& s);
  void takeSecondary(double x, const BatchSample& s);
  QList<QAbstractSeries*> allSeries() const;
  void attachXAxis();
  void setXRange(double x0, double x1);
  void setYRange(const ChartSubject& subject);
  void syncBand(const ChartSubject& subject);
  void userMovedView();
  double xOf(const BatchSample& s) const;
  double spanGrowth(double span) const;
  int plotColumns() const;
  std::vector<const BatchSample*> samplesInXOrder(const BatchStats& batch) const;
  // The ends of the x axis in use.
  std::pair<double, double> shownX() const;

  TrendView* view_ = nullptr;
  QLineSeries* line_ = nullptr;
  QLineSeries* secondary_ = nullptr;
  QLineSeries* bandUpper_ = nullptr;
  QLineSeries* bandLower_ = nullptr;
  QAreaSeries* band_ = nullptr;
  QLineSeries* nominal_ = nullptr;
  std::vector<Marks> marks_;  // the first: the rejected rows
  QValueAxis* xPosition_ = nullptr;
  QDateTimeAxis* xTime_ = nullptr;
  QValueAxis* yAxis_ = nullptr;
  QValueAxis* ySecondary_ = nullptr;

  ColumnDecimator decLine_, decSecondary_;
  AxisScale yScale_, secondaryScale_;
  double yMin_ = 0, yMax_ = 0;  // extremes of the plotted values (SI)
  double sMin_ = 0, sMax_ = 0;
  bool haveY_ = false, haveS_ = false;
  std::vector<char> plotted_;  // by position: a row is drawn there
  bool following_ = true;
  bool byTime_ = false;
  bool secondaryShown_ = false;
  bool settingRange_ = false;  // the panel itself moves the axes
};

}  // namespace zt
