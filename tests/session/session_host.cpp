// A session without a window, as a process of its own, until the window runs
// on a Session: started with RLC_DATA_DIR, it runs until killed. With
// --grading it grades (unless the journal brought a log of another mode
// back); with --record it records as "Пуск" does.
#include <QCoreApplication>

#include "session.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  zt::SessionDeps deps;
  deps.langDir = QStringLiteral(ZT_LANG_DIR);
  zt::Session session(deps);
  session.start();
  session.recorder().ShowLogHeaders();
  session.restoreJournal();
  if (app.arguments().contains(QStringLiteral("--grading")) && !session.recorder().grading())
    session.recorder().setMode(zt::Recorder::Mode::Grading);
  if (app.arguments().contains(QStringLiteral("--record"))) session.recorder().setRecording(true);
  return app.exec();
}
