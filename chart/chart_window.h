#pragma once
// The chart window: the trend of the logged parts' primary values against
// their position (or time) with the tolerance band of the current profile,
// a histogram of the values against the same limits, and the sorting
// statistics, each a widget of its own (TrendPanel, HistogramPanel,
// StatisticsPanel) that keeps its series and its state. The window holds
// the shared controls and what both charts draw (ChartSubject), and follows
// the recorder live: a row costs O(1) here; the drawing is brought up to
// date at most every few tens of milliseconds and costs the plot's width in
// pixels, not the log's length.
#include <QString>
#include <QWidget>

#include <array>
#include <functional>

#include "axis_scale.h"
#include "chart_subject.h"
#include "histogram_bins.h"
#include "lexicons.h"

class QChart;
class QCheckBox;
class QLineSeries;
class QPushButton;
class QScatterSeries;
class QSplitter;
class QTableWidget;
class QTimer;

namespace zt {

class ProfileBook;
class Recorder;
class ChartPart;
class HistogramPanel;
class StatisticsPanel;
class TrendPanel;
struct LogRow;

class ChartWindow : public QWidget {
  Q_OBJECT

 public:
  // Where the picture goes: the file chosen in a save dialogue ("" when
  // cancelled), and how a failure is told. The window asks through these so
  // that the program's own dialogues (and tests) answer.
  struct Prompts {
    std::function<QString(QWidget* parent, const QString& caption, const QString& suggested, const QString& filter)>
        savePath;
    std::function<void(QWidget* parent, const QString& caption, const QString& text)> error;
  };

  // `stateFile`: where the window keeps its geometry and choices between runs
  // (empty: nowhere).
  ChartWindow(Recorder* recorder, ProfileBook* book, const QString& stateFile = QString(), QWidget* parent = nullptr);
  ~ChartWindow() override;

  void setPrompts(Prompts prompts) { prompts_ = std::move(prompts); }
  // Where "Save image" proposes its picture (empty: the working folder).
  void setImageFolder(const QString& folder) { imageFolder_ = folder; }
  // The lexicons of the language in use; languageChanged() after a switch.
  void setLexicons(const Lexicons* lex);
  void languageChanged();

  // Back to the newest rows: the whole log in view again, following it.
  void followNewest();
  bool following() const;
  void setTimeAxis(bool byTime);
  bool timeAxis() const;
  void setSecondaryShown(bool shown);
  // Writes the charts and the statistics as a PNG picture.
  bool saveImage(const QString& path);
  // Brings the drawing up to date now (it otherwise follows within a few
  // tens of milliseconds).
  void flush();
  // Draws everything again from the recorder's rows.
  void rebuild();
  // The charts and the table as a picture of the given size (drawn without a
  // screen).
  QImage render(const QSize& size);

  // What is drawn, for tests and the benchmark.
  QChart* trendChart() const;
  QChart* histogramChart() const;
  QLineSeries* trendSeries() const;
  QScatterSeries* rejectedSeries() const;
  QLineSeries* secondarySeries() const;
  QLineSeries* bandUpper() const;
  QLineSeries* bandLower() const;
  QLineSeries* histogramOutline() const;
  QTableWidget* statsTable() const;
  const AxisScale& valueScale() const;
  // Rows plotted (taken by the trend) since the last rebuild.
  long long plottedRows() const;
  const HistogramBins& histogram() const;

 protected:
  void closeEvent(QCloseEvent* e) override;
  void hideEvent(QHideEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  void buildControls();
  void retranslate();
  void onRow(const LogRow& row);
  void onReset();
  void onReference();
  void onViewMoved();
  void askForImage();
  void scheduleSync();
  void sync();
  void restoreState();
  void saveState() const;
  // Inside the screen; the first time (no geometry kept from an earlier
  // run) beside the main window.
  void placeOnScreen();
  const Lexicons& lex() const { return *lex_; }
  std::array<ChartPart*, 3> parts() const;

  Recorder* recorder_;
  ProfileBook* book_;
  QString stateFile_;
  QString imageFolder_;
  const Lexicons* lex_;
  Prompts prompts_;

  // Controls.
  QCheckBox* byTimeBox_ = nullptr;
  QCheckBox* secondaryBox_ = nullptr;
  QPushButton* followButton_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QSplitter* split_ = nullptr;   // the charts beside the statistics
  QSplitter* charts_ = nullptr;  // the trend over the histogram
  TrendPanel* trend_ = nullptr;
  HistogramPanel* histogram_ = nullptr;
  StatisticsPanel* stats_ = nullptr;

  ChartSubject subject_;           // what both charts draw
  bool placed_ = false;            // shown at least once
  bool restoredGeometry_ = false;  // the geometry came from the state file
  bool rebuildDue_ = false;        // everything is to be drawn again from the rows
  QTimer* syncTimer_ = nullptr;
};

}  // namespace zt
