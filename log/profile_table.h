#pragma once
// A profile record as the grid's profile table shows it: the row's texts,
// the headings the table changes, the texts of the record's units.
#include <QString>

#include <cstdint>
#include <functional>

#include "grid_row.h"
#include "lexicons.h"
#include "profile_file.h"

namespace zt {

// What the grid shows for a record in the profile table.
struct ProfileTableEnv {
  const Lexicons& lex;
  std::uint8_t meterModel = 0;
  std::uint8_t liveFreqCode = 0;             // FreqCode of the live settings
  std::function<int(int)> frequencyOfIndex;  // hertz of a frequency index (120 while the live FreqCode is 0)
};

// The ten cells of grid row `row` for record `r`. Cells the table does not
// write are empty.
GridRowTexts ProfileTableRow(const ProfileRecord& r, int row, const ProfileTableEnv& env);

// Headers the profile table changes: columns 1, 2, 3, 7, 8, 9. The others
// keep theirs (returned as a null QString).
GridRowTexts ProfileTableHeaders(const Lexicons& lex);

// Unit texts of the record's units, e.g. "кОм", "мкГн", "нФ".
QString ResistanceUnitText(int unit, const Lexicons& lex);
QString InductanceUnitText(int unit, const Lexicons& lex);
QString CapacitanceUnitText(int unit, const Lexicons& lex);

}  // namespace zt
