#pragma once
// The profile a run sorts against (--profile FILE, --index N), read the way a
// recorder must: only reading, and refusing before anything is taken from a
// file of another kind or a profile that does not read as it was written.
#include <QString>

#include "lexicons.h"

namespace zt {

class ProfileBook;

// Opens `path` in `book` and reads profile `index` (1 when 0) as the one in
// use, so that its settings go to the meter whenever a link comes up. False,
// with the reason in `error`, when the file is missing, of another kind,
// damaged in that profile, or holds no such profile. `messages`: table D4 of
// the language in use.
bool OpenRunProfile(ProfileBook& book, const Lexicon& messages, const QString& path, int index, QString* error);

}  // namespace zt
