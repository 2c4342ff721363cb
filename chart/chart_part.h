#pragma once
// A part of the chart window (the trend, the histogram, the statistics): a
// widget that takes the rows as they come, cheaply, and is drawn from them
// when the window brings the drawing up to date.
#include <QWidget>

#include "lexicons.h"

namespace zt {

class ChartPart : public QWidget {
 public:
  using QWidget::QWidget;

  virtual void retranslate(const Lexicons& lex) = 0;
  // What it shows changed since it was last drawn.
  bool dirty() const { return dirty_; }
  void markDirty() { dirty_ = true; }

 protected:
  void drawn() { dirty_ = false; }

 private:
  bool dirty_ = false;
};

}  // namespace zt
