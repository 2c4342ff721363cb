#include "run_grading.h"

#include <QDir>

#include "run_profile.h"
#include "session.h"

namespace zt {

bool OpenRunGrading(Session& s, const QString& path, int index, QString* error) {
  if (!OpenRunProfile(s.book(), s.lang().lexicons().D4, path, index, error)) return false;
  // The profile whose settings are sent is the selected one.
  s.book().setCurrentNumber(index > 0 ? index : 1);
  s.recorder().setMode(Recorder::Mode::Grading);
  if (s.recorder().gradeRule().binCount() > 0) return true;
  *error = QStringLiteral("no profile of %1 can be a bin (each needs its primary tolerance on and readable)")
               .arg(QDir::toNativeSeparators(path));
  return false;
}

QStringList GradeCountLines(const GradeCounts& counts) {
  QStringList lines;
  for (const GradeCountRow& r : counts.rows) {
    const QString share = QStringLiteral("%1 (%2 %)").arg(r.count).arg(r.percent, 0, 'f', 1);
    if (r.bin > 0)
      lines << QStringLiteral("bin %1 %2%3: %4")
                   .arg(r.bin)
                   .arg(r.name, r.limits.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(r.limits), share);
    else
      lines << QStringLiteral("%1: %2").arg(r.name, share);
  }
  lines << QStringLiteral("graded: %1").arg(counts.total);
  return lines;
}

}  // namespace zt
