#pragma once
// The sorting statistics: a table with one row per statistic and one column
// per group of rows, as the recorder's statistics table gives it (the log,
// or all profiles and then each profile of the multi-part table).

#include "chart_part.h"
#include "lexicons.h"
#include "stats_table.h"

class QLabel;
class QTableWidget;

namespace zt {

class StatisticsPanel : public ChartPart {
  Q_OBJECT

 public:
  explicit StatisticsPanel(QWidget* parent = nullptr);

  void retranslate(const Lexicons& lex) override;
  // Shows `t`; a cell is touched only when its text changes.
  void setTable(const StatsTable& t);

  QTableWidget* table() const { return table_; }

 private:
  QLabel* title_ = nullptr;
  QTableWidget* table_ = nullptr;
};

}  // namespace zt
