#include "run_profile.h"

#include <QDir>
#include <QFileInfo>

#include "profile_book.h"
#include "profile_file.h"

namespace zt {

bool OpenRunProfile(ProfileBook& book, const Lexicon& messages, const QString& path, int index, QString* error) {
  const QString shown = QDir::toNativeSeparators(path);
  // Opening a name that does not exist would create a new profile file, as
  // the window's "Открыть" does: a recorder only reads.
  if (!QFileInfo(path).isFile()) {
    *error = QStringLiteral("cannot read the profile file %1: no such file").arg(shown);
    return false;
  }
  // What the file is decides before anything is taken from it: a file of
  // another kind is no profile at all, and of a damaged profile file only a
  // profile that reads as the editor wrote it is used, so no stray byte
  // becomes a setting of the meter (a hold, say, that stops its readings).
  const int n = index > 0 ? index : 1;
  ProfileFileCheck check;
  const ProfileIo checked = ProfileFile(path).check(check);
  if (!checked.ok) {
    *error = QStringLiteral("cannot read the profile file %1: %2").arg(shown, checked.message);
    return false;
  }
  if (check.kind == ProfileFileKind::NotProfile) {
    *error = messages[msg::kNotProfileFile].arg(shown, check.reason);
    return false;
  }
  if (check.kind == ProfileFileKind::Damaged && n <= check.count && !check.profileClean(n)) {
    *error = QStringLiteral("the profile file %1 is damaged and profile %2 does not read as written:\n%3")
                 .arg(shown)
                 .arg(n)
                 .arg(check.problems.join(QLatin1Char('\n')));
    return false;
  }
  QString said;
  const auto listen =
      QObject::connect(&book, &ProfileBook::notice, &book, [&said](NoticeLevel, const QString& t) { said = t; });
  const bool opened = book.open(path);
  const int count = book.profileCount();
  // The session keeps the profile read last as the one in use: its settings
  // go to the meter whenever a link comes up.
  const bool read = opened && n <= count && book.ReadProfile(n);
  QObject::disconnect(listen);
  if (read) return true;
  const QString reason = said.isEmpty() ? QString() : QStringLiteral(": ") + said;
  if (!opened)
    *error = QStringLiteral("cannot read the profile file %1%2").arg(shown, reason);
  else if (count < 1)
    *error = QStringLiteral("the profile file %1 holds no profile").arg(shown);
  else if (n > count)
    *error =
        QStringLiteral("the profile file %1 holds %2 profile(s); --index %3 names none").arg(shown).arg(count).arg(n);
  else
    *error = QStringLiteral("cannot read profile %1 of %2%3").arg(n).arg(shown, reason);
  return false;
}

}  // namespace zt
