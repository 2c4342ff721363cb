#include "statistics_panel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace zt {

StatisticsPanel::StatisticsPanel(QWidget* parent) : ChartPart(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  title_ = new QLabel(this);
  title_->setObjectName(QStringLiteral("StatsTitle"));
  table_ = new QTableWidget(this);
  table_->setObjectName(QStringLiteral("StatsTable"));
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::ContiguousSelection);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  layout->addWidget(title_);
  layout->addWidget(table_);
}

void StatisticsPanel::retranslate(const Lexicons& lex) { title_->setText(lex.D5[chart::kStatistics]); }

void StatisticsPanel::setTable(const StatsTable& t) {
  drawn();
  table_->setRowCount(t.rowCount());
  table_->setColumnCount(t.columnCount());
  table_->setVerticalHeaderLabels(t.rowNames);
  table_->setHorizontalHeaderLabels(t.columnNames);
  for (int r = 0; r < t.rowCount(); ++r) {
    for (int c = 0; c < t.columnCount(); ++c) {
      const StatsCell& cell = t.cell(r, c);
      const QString text = cell.text.isEmpty() ? QStringLiteral("—") : cell.text;
      QTableWidgetItem* item = table_->item(r, c);
      if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        table_->setItem(r, c, item);
      }
      if (item->text() != text) item->setText(text);
    }
  }
}

}  // namespace zt
