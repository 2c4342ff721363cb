#pragma once
// Grading a run (--grade FILE, --index N): every profile of the file is a
// bin, and profile N's settings go to the meter. At the end the counts per
// bin are told and go to the workbook's Statistics sheet.
#include <QString>
#include <QStringList>

#include "recorder.h"

namespace zt {

class Session;

// Opens `path` as the run's profile file (refused as --profile refuses a
// file), reads profile `index` (1 when 0) for its settings and switches the
// recorder to grading. False, with the reason, also when no profile of the
// file can be a bin.
bool OpenRunGrading(Session& session, const QString& path, int index, QString* error);

// The counts per bin as lines for standard error:
// "bin 1 R1k (R 1% 1kΩ): 12 (40.0 %)", ..., "AUX: 0 (0.0 %)", "OUT: ...",
// "graded: 30".
QStringList GradeCountLines(const GradeCounts& counts);

}  // namespace zt
