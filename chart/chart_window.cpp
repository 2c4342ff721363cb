#include "chart_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLayout>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QShortcut>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "histogram_panel.h"
#include "profile_book.h"
#include "recorder.h"
#include "statistics_panel.h"
#include "trend_panel.h"
#include "window_placement.h"

namespace zt {

namespace {

// The drawing follows the rows at most this often.
constexpr int kSyncMs = 40;
// The size the window asks for, and the narrowest it is made to stand
// beside the main window rather than over it.
constexpr QSize kPreferredSize(1100, 760);
constexpr int kNarrowestBeside = 720;

// The frame's widths around a window's client area (none before a window
// manager has framed it).
QMargins FrameMargins(const QWidget* w) {
  const QRect f = w->frameGeometry();
  const QRect g = w->geometry();
  return {g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom()};
}

// A part of a splitter and its share of the room that the splitter gains.
struct Pane {
  QWidget* widget;
  int stretch;
};

QSplitter* Split(Qt::Orientation orientation, const QString& name, Pane first, Pane second, QWidget* parent) {
  auto* s = new QSplitter(orientation, parent);
  s->setObjectName(name);
  s->addWidget(first.widget);
  s->addWidget(second.widget);
  s->setStretchFactor(0, first.stretch);
  s->setStretchFactor(1, second.stretch);
  return s;
}

}  // namespace

ChartWindow::ChartWindow(Recorder* recorder, ProfileBook* book, const QString& stateFile, QWidget* parent)
    : QWidget(parent, Qt::Window), recorder_(recorder), book_(book), stateFile_(stateFile), lex_(&Lexicons::russian()) {
  setObjectName(QStringLiteral("ChartWindow"));
  resize(kPreferredSize);
  buildControls();
  syncTimer_ = new QTimer(this);
  syncTimer_->setSingleShot(true);
  syncTimer_->setInterval(kSyncMs);
  connect(syncTimer_, &QTimer::timeout, this, &ChartWindow::sync);

  connect(recorder_, &Recorder::rowWritten, this, &ChartWindow::onRow);
  connect(recorder_, &Recorder::rowsReset, this, &ChartWindow::onReset);
  connect(recorder_, &Recorder::modeChanged, this, [this] {
    stats_->markDirty();
    scheduleSync();
  });
  connect(book_, &ProfileBook::referenceChanged, this, &ChartWindow::onReference);

  if (const auto& last = recorder_->lastReading()) {
    subject_.letter = last->primaryLetter;
    subject_.secondaryLetter = last->secondaryLetter;
  }
  subject_.limits = book_->primaryLimits();
  restoreState();
  retranslate();
  rebuild();
}

ChartWindow::~ChartWindow() = default;

void ChartWindow::buildControls() {
  byTimeBox_ = new QCheckBox(this);
  byTimeBox_->setObjectName(QStringLiteral("CBTime"));
  secondaryBox_ = new QCheckBox(this);
  secondaryBox_->setObjectName(QStringLiteral("CBSecondary"));
  followButton_ = new QPushButton(this);
  followButton_->setObjectName(QStringLiteral("BFollow"));
  saveButton_ = new QPushButton(this);
  saveButton_->setObjectName(QStringLiteral("BSaveImage"));
  auto* bar = new QHBoxLayout;
  bar->addWidget(byTimeBox_);
  bar->addWidget(secondaryBox_);
  bar->addStretch(1);
  bar->addWidget(followButton_);
  bar->addWidget(saveButton_);

  trend_ = new TrendPanel(this);
  histogram_ = new HistogramPanel(this);
  stats_ = new StatisticsPanel(this);
  // The statistics take the window's full height beside the charts: every
  // figure down to Cpk shows without scrolling.
  charts_ = Split(Qt::Vertical, QStringLiteral("ChartCharts"), {trend_, 3}, {histogram_, 2}, this);
  split_ = Split(Qt::Horizontal, QStringLiteral("ChartSplit"), {charts_, 1}, {stats_, 0}, this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addLayout(bar);
  layout->addWidget(split_, 1);

  connect(byTimeBox_, &QCheckBox::toggled, this, &ChartWindow::setTimeAxis);
  connect(secondaryBox_, &QCheckBox::toggled, this, &ChartWindow::setSecondaryShown);
  connect(followButton_, &QPushButton::clicked, this, &ChartWindow::followNewest);
  connect(saveButton_, &QPushButton::clicked, this, &ChartWindow::askForImage);
  auto* end = new QShortcut(QKeySequence(Qt::Key_End), this);
  connect(end, &QShortcut::activated, this, &ChartWindow::followNewest);
  connect(trend_, &TrendPanel::followRequested, this, &ChartWindow::followNewest);
  connect(trend_, &TrendPanel::viewMoved, this, &ChartWindow::onViewMoved);
  connect(trend_, &TrendPanel::columnsChanged, this, [this] {
    rebuildDue_ = true;
    scheduleSync();
  });
}

void ChartWindow::setLexicons(const Lexicons* lex) {
  lex_ = lex ? lex : &Lexicons::russian();
  languageChanged();
}

void ChartWindow::languageChanged() {
  retranslate();
  for (ChartPart* part : parts()) part->markDirty();
  sync();
}

void ChartWindow::retranslate() {
  setWindowTitle(lex().D5[chart::kWindowTitle]);
  byTimeBox_->setText(lex().D5[chart::kByTime]);
  secondaryBox_->setText(lex().D5[chart::kShowSecondary]);
  followButton_->setText(lex().D5[chart::kFollow]);
  saveButton_->setText(lex().D5[chart::kSaveImage]);
  for (ChartPart* part : parts()) part->retranslate(lex());
}

std::array<ChartPart*, 3> ChartWindow::parts() const { return {trend_, histogram_, stats_}; }

QChart* ChartWindow::trendChart() const { return trend_->chart(); }
QChart* ChartWindow::histogramChart() const { return histogram_->chart(); }
QLineSeries* ChartWindow::trendSeries() const { return trend_->line(); }
QScatterSeries* ChartWindow::rejectedSeries() const { return trend_->rejected(); }
QLineSeries* ChartWindow::secondarySeries() const { return trend_->secondary(); }
QLineSeries* ChartWindow::bandUpper() const { return trend_->bandUpper(); }
QLineSeries* ChartWindow::bandLower() const { return trend_->bandLower(); }
QLineSeries* ChartWindow::histogramOutline() const { return histogram_->outline(); }
QTableWidget* ChartWindow::statsTable() const { return stats_->table(); }
const AxisScale& ChartWindow::valueScale() const { return trend_->valueScale(); }
long long ChartWindow::plottedRows() const { return trend_->plottedRows(); }
const HistogramBins& ChartWindow::histogram() const { return histogram_->bins(); }
bool ChartWindow::following() const { return trend_->following(); }
bool ChartWindow::timeAxis() const { return trend_->byTime(); }

// ---------------------------------------------------------------- the rows

void ChartWindow::rebuild() {
  rebuildDue_ = false;
  const BatchStats& rows = recorder_->batch();
  subject_.takeKindsOf(rows);
  trend_->rebuild(rows, subject_);
  histogram_->rebuild(rows, subject_);
  stats_->markDirty();
  sync();
}

void ChartWindow::onRow(const LogRow& row) {
  subject_.letter = row.reading.primaryLetter;
  subject_.secondaryLetter = row.reading.secondaryLetter;
  stats_->markDirty();
  const BatchStats& rows = recorder_->batch();
  if (const BatchSample* s = rows.at(row.position)) {
    if (trend_->add(*s, subject_))
      histogram_->add(*s, rows, subject_);
    else
      rebuildDue_ = true;  // drawn again from all rows, the histogram too
  }
  scheduleSync();
}

void ChartWindow::onReset() {
  rebuildDue_ = true;
  scheduleSync();
}

void ChartWindow::onReference() {
  subject_.limits = book_->primaryLimits();
  // The histogram's range is set around the band: a new band, new bins.
  histogram_->forgetRange();
  histogram_->rebuild(recorder_->batch(), subject_);
  trend_->markDirty();
  stats_->markDirty();
  scheduleSync();
}

void ChartWindow::scheduleSync() {
  if (!syncTimer_->isActive()) syncTimer_->start();
}

void ChartWindow::flush() {
  if (rebuildDue_ || std::ranges::any_of(parts(), &ChartPart::dirty)) sync();
}

void ChartWindow::sync() {
  syncTimer_->stop();
  if (rebuildDue_) {
    rebuild();  // draws everything
    return;
  }
  // The trend first: the histogram draws on the trend's value scale.
  if (trend_->dirty()) trend_->sync(subject_, lex());
  if (histogram_->dirty()) histogram_->sync(subject_, trend_->valueScale(), lex());
  if (stats_->dirty()) stats_->setTable(recorder_->statisticsTable());
}

// ---------------------------------------------------------------- the controls

void ChartWindow::onViewMoved() {
  followButton_->setEnabled(!trend_->following());
  // Draw the rows of the new frame at the resolution of the plot.
  rebuildDue_ = true;
  scheduleSync();
}

void ChartWindow::followNewest() {
  trend_->setFollowing(true);
  followButton_->setEnabled(false);
  rebuild();
}

void ChartWindow::setTimeAxis(bool byTime) {
  if (byTimeBox_->isChecked() != byTime) byTimeBox_->setChecked(byTime);  // comes back here
  if (trend_->byTime() == byTime) return;
  trend_->setByTime(byTime);
  followButton_->setEnabled(false);
  rebuild();
}

void ChartWindow::setSecondaryShown(bool shown) {
  if (secondaryBox_->isChecked() != shown) secondaryBox_->setChecked(shown);
  trend_->setSecondaryShown(shown);
  sync();
}

void ChartWindow::askForImage() {
  QString name = QStringLiteral("chart ") +
                 QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH-mm-ss")) + QStringLiteral(".png");
  if (!imageFolder_.isEmpty()) name = QDir(imageFolder_).filePath(name);
  const QString caption = lex().D5[chart::kSaveImage];
  const QString filter = lex().D5[chart::kImageFilter];
  QString path = prompts_.savePath ? prompts_.savePath(this, caption, name, filter)
                                   : QFileDialog::getSaveFileName(this, caption, name, filter);
  if (path.isEmpty()) return;
  if (!path.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive)) path += QStringLiteral(".png");
  if (saveImage(path)) return;
  const QString text = lex().D5[chart::kImageFailed].arg(QDir::toNativeSeparators(path));
  if (prompts_.error)
    prompts_.error(this, caption, text);
  else
    QMessageBox::critical(this, caption, text);
}

// ---------------------------------------------------------------- pictures and state

QImage ChartWindow::render(const QSize& size) {
  if (this->size() != size) resize(size);
  if (layout()) layout()->activate();
  flush();
  // The charts lay out their axes and legends on posted events: now, before drawing.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  QImage image(split_->size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  QPainter painter(&image);
  split_->render(&painter);
  return image;
}

bool ChartWindow::saveImage(const QString& path) {
  flush();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  return split_->grab().save(path, "PNG");
}

void ChartWindow::restoreState() {
  followButton_->setEnabled(false);
  split_->setSizes({740, 320});
  charts_->setSizes({420, 280});
  if (stateFile_.isEmpty()) return;
  QSettings s(stateFile_, QSettings::IniFormat);
  if (s.contains(QStringLiteral("geometry")))
    restoredGeometry_ = restoreGeometry(s.value(QStringLiteral("geometry")).toByteArray());
  // States kept under "split" and "bottom" belong to splitters arranged the
  // other way round, and restoring one turns a splitter: new keys.
  if (s.contains(QStringLiteral("columns"))) split_->restoreState(s.value(QStringLiteral("columns")).toByteArray());
  if (s.contains(QStringLiteral("charts"))) charts_->restoreState(s.value(QStringLiteral("charts")).toByteArray());
  const bool byTime = s.value(QStringLiteral("byTime"), false).toBool();
  const bool secondary = s.value(QStringLiteral("secondary"), false).toBool();
  const QSignalBlocker a(byTimeBox_), b(secondaryBox_);
  byTimeBox_->setChecked(byTime);
  secondaryBox_->setChecked(secondary);
  trend_->setByTime(byTime);
  trend_->setSecondaryShown(secondary);
}

void ChartWindow::saveState() const {
  if (stateFile_.isEmpty()) return;
  QSettings s(stateFile_, QSettings::IniFormat);
  s.setValue(QStringLiteral("geometry"), saveGeometry());
  s.setValue(QStringLiteral("columns"), split_->saveState());
  s.setValue(QStringLiteral("charts"), charts_->saveState());
  s.setValue(QStringLiteral("byTime"), trend_->byTime());
  s.setValue(QStringLiteral("secondary"), trend_->secondaryShown());
}

void ChartWindow::closeEvent(QCloseEvent* e) {
  saveState();
  QWidget::closeEvent(e);
}

void ChartWindow::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (isWindow()) placeOnScreen();
}

void ChartWindow::placeOnScreen() {
  QWidget* main = parentWidget() ? parentWidget()->window() : nullptr;
  const bool mainShown = main && main->isVisible();
  // Until it has a frame of its own, the main window's frame (the same
  // desktop draws both) tells how much the frame adds.
  QMargins m = FrameMargins(this);
  if (m.isNull() && mainShown) m = FrameMargins(main);
  const QSize extra(m.left() + m.right(), m.top() + m.bottom());
  const QRect frame = geometry().marginsAdded(m);
  const bool beside = !placed_ && !restoredGeometry_;
  placed_ = true;
  // The screen the window is on, or the main window's when it is on none
  // (a screen that has gone since the geometry was kept) or not placed yet.
  QScreen* on = beside ? nullptr : QGuiApplication::screenAt(frame.center());
  if (!on && mainShown) on = main->screen();
  if (!on) on = screen();
  if (!on) return;
  const QRect area = on->availableGeometry();
  const QRect want = beside ? ChartPlacement(area, mainShown ? main->frameGeometry() : QRect(), kPreferredSize + extra,
                                             QSize(kNarrowestBeside + extra.width(), 0))
                            : FitInside(area, frame);
  if (want == frame) return;
  resize(want.size() - extra);
  move(want.topLeft());
}

void ChartWindow::hideEvent(QHideEvent* e) {
  saveState();
  QWidget::hideEvent(e);
}

}  // namespace zt
