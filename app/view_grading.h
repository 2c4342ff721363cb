#pragma once
// Grading on screen: the current part's bin on the RLC panel (L_Bin, large,
// in the pass or reject colour) and the counts per bin beside the grid
// (SG_Bins), both shown while the recorder grades. Only rendering: the bins,
// their names, the counts and whether a part passed are the recorder's.
#include <QObject>

#include "view_context.h"

namespace zt {

class GradingView : public QObject {
 public:
  explicit GradingView(const ViewContext& v);

 private:
  void renderMode(Recorder::Mode mode);
  void renderGrade(const Grade& grade, const QString& binText);
  void renderCounts();

  ViewContext v_;
};

}  // namespace zt
