#include "view_grading.h"

#include <QHeaderView>

#include "format.h"
#include "ui_constants.h"

namespace zt {

GradingView::GradingView(const ViewContext& v) : QObject(v.window), v_(v) {
  Recorder* recorder = &v_.session->recorder();
  connect(recorder, &Recorder::modeChanged, this, &GradingView::renderMode);
  connect(recorder, &Recorder::graded, this, &GradingView::renderGrade);
  connect(recorder, &Recorder::gradeCountsChanged, this, &GradingView::renderCounts);
  renderMode(recorder->mode());
}

void GradingView::renderMode(Recorder::Mode mode) {
  const bool grading = mode == Recorder::Mode::Grading;
  v_.ui->SG_Bins->setVisible(grading);
  v_.ui->L_Bin->setVisible(grading);
  v_.ui->L_Bin->clear();
  v_.ui->L_Bin->setPalette(v_.ui->Panel_RLCD->palette());
  renderCounts();
}

void GradingView::renderGrade(const Grade& grade, const QString& binText) {
  QLabel* l = v_.ui->L_Bin;
  l->setText(binText);
  QPalette pal = l->palette();
  pal.setColor(QPalette::Window, grade.passed() ? ui::PassColour() : ui::RejectColour());
  pal.setColor(QPalette::WindowText, Qt::white);
  l->setPalette(pal);
}

void GradingView::renderCounts() {
  QTableWidget* t = v_.ui->SG_Bins;
  if (!t->isVisible() && !v_.session->recorder().grading()) return;
  const GradeCounts counts = v_.session->recorder().gradeCounts();
  const Lexicon& m = v_.lex().D4;
  t->setHorizontalHeaderLabels(
      {m[msg::kGradeCountsBin], m[msg::kGradeCountsLimits], m[msg::kGradeCountsCount], m[msg::kGradeCountsPercent]});
  t->setRowCount(static_cast<int>(counts.rows.size()) + 1);
  const auto put = [t](int row, int col, const QString& text, bool right) {
    QTableWidgetItem* item = t->item(row, col);
    if (!item) {
      item = new QTableWidgetItem;
      t->setItem(row, col, item);
    }
    item->setText(text);
    item->setTextAlignment(right ? Qt::AlignRight | Qt::AlignVCenter : Qt::AlignLeft | Qt::AlignVCenter);
  };
  const Separators sep = Separators::system();
  const auto percent = [&sep](double p) { return FormatFixed(p, 4, 1, false, sep); };
  int r = 0;
  for (const GradeCountRow& row : counts.rows) {
    put(r, 0, row.name, false);
    put(r, 1, row.limits, false);
    put(r, 2, QString::number(row.count), true);
    put(r, 3, percent(row.percent), true);
    ++r;
  }
  put(r, 0, m[msg::kGradeCountsTotal], false);
  put(r, 1, QString(), false);
  put(r, 2, QString::number(counts.total), true);
  put(r, 3, counts.total > 0 ? percent(100.0) : percent(0.0), true);
}

}  // namespace zt
