#include "run_console.h"

#include <QChar>

#include "recorder.h"
#include "row_json.h"

namespace zt {

namespace {

QString Elapsed(qint64 ms) {
  const qint64 s = ms / 1000;
  return QStringLiteral("%1:%2:%3")
      .arg(s / 3600, 2, 10, QChar(u'0'))
      .arg(s / 60 % 60, 2, 10, QChar(u'0'))
      .arg(s % 60, 2, 10, QChar(u'0'));
}

}  // namespace

QString ProgressLine(int rows, qint64 elapsedMs, double perSecond, const LogRow* last, int width) {
  QString line = QStringLiteral("%1 %2  %3/s  %4")
                     .arg(rows)
                     .arg(rows == 1 ? QStringLiteral("row") : QStringLiteral("rows"))
                     .arg(perSecond >= 0 ? QString::number(perSecond, 'f', 2) : QStringLiteral("-"))
                     .arg(Elapsed(elapsedMs));
  if (last) {
    line += QStringLiteral("  #%1  %2  %3").arg(last->position).arg(last->texts[2], last->texts[3]);
    const QString verdict = VerdictWord(last->verdict);
    if (verdict != QLatin1String("none")) line += QStringLiteral("  ") + verdict;
  }
  if (width > 1 && line.size() >= width) line.truncate(width - 1);
  return line;
}

RunConsole::RunConsole(std::FILE* err, bool quiet, bool progress, int columns)
    : err_(err), quiet_(quiet), progress_(progress), columns_(columns) {}

RunConsole::~RunConsole() { clearProgress(); }

void RunConsole::note(const QString& text) {
  if (!quiet_) say(text);
}

void RunConsole::warn(const QString& text) { say(text); }

void RunConsole::say(const QString& text) {
  clearProgress();
  std::fprintf(err_, "zt-record: %s\n", text.toLocal8Bit().constData());
  std::fflush(err_);
  drawProgress();
}

void RunConsole::drawProgress() {
  if (!progress_ || !status_) return;
  QString line = status_();
  if (line.isEmpty()) return;
  if (columns_ > 1 && line.size() >= columns_) line.truncate(columns_ - 1);
  std::fprintf(err_, "\r\033[K%s", line.toLocal8Bit().constData());
  std::fflush(err_);
  progressShown_ = true;
}

void RunConsole::clearProgress() {
  if (!progressShown_) return;
  std::fprintf(err_, "\r\033[K");
  std::fflush(err_);
  progressShown_ = false;
}

}  // namespace zt
