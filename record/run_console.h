#pragma once
// What zt-record says on standard error: information (silenced by --quiet),
// warnings (always), and on a terminal one progress line that each message
// clears and draws again below itself.
#include <QString>

#include <cstdio>
#include <functional>

namespace zt {

struct LogRow;

// The progress line: rows, rows per second (negative: not known yet),
// elapsed time, and the last row's readings and verdict; cut to `width`
// characters.
QString ProgressLine(int rows, qint64 elapsedMs, double perSecond, const LogRow* last, int width);

class RunConsole {
 public:
  // `progress`: draw the progress line (a terminal `columns` wide).
  RunConsole(std::FILE* err, bool quiet, bool progress, int columns);
  ~RunConsole();
  RunConsole(const RunConsole&) = delete;
  RunConsole& operator=(const RunConsole&) = delete;

  // The progress line as it is now; empty while there is none to show.
  void setStatus(std::function<QString()> status) { status_ = std::move(status); }

  void note(const QString& text);  // information
  void warn(const QString& text);  // always
  void drawProgress();
  void clearProgress();

 private:
  void say(const QString& text);

  std::FILE* err_;
  bool quiet_;
  bool progress_;
  int columns_;
  std::function<QString()> status_;
  bool progressShown_ = false;
};

}  // namespace zt
