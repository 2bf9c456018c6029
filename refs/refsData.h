// What the three directories read from and write to the database, on the grid rows and the
// records they keep. No widget here: the windows call these and show the outcome.
#pragma once

#include "refs/refbook.h"
#include "refs/refsGridModel.h"

#include <QDate>
#include <QString>
#include <cstdint>
#include <vector>

namespace zv {
class TDatabase;
class TTransaction;
} // namespace zv

namespace refs {

// ---- sections: one column, the name ----
// Fills the grid from its first row on (growing it as needed); returns the number of rows read.
REFBOOK_API int LoadSectionRows(TRefGridModel& grid, zv::TDatabase& db, zv::TTransaction& trRead);
// Stores every row in grid order: new rows (and a keyless row that was typed into) are
// inserted and take their new key, stored rows are updated, a blank keyless row is passed
// over. The first database error has been rolled back when it is raised: rows before it
// stay stored, it and the rows after it are not tried. Only a save that gets through every
// row clears the modified mark.
REFBOOK_API void SaveSectionRows(TRefGridModel& grid, zv::TDatabase& db, zv::TTransaction& trWrite);
// Removes a row, deleting a stored one from the table first (a database error leaves the row).
// Returns true when the row was the grid's only one and has been emptied.
REFBOOK_API bool DeleteSectionRow(TRefGridModel& grid, int row, zv::TDatabase& db,
                                  zv::TTransaction& trWrite);

// ---- ticket types: name, price, discount; amounts as text in the user's format ----
REFBOOK_API int LoadTypeRows(TRefGridModel& grid, zv::TDatabase& db, zv::TTransaction& trRead);
// As SaveSectionRows; in addition an amount that is not a number raises EConvertError
// before that row's transaction starts. The keyless row typed into takes blank amounts as 0.
REFBOOK_API void SaveTypeRows(TRefGridModel& grid, zv::TDatabase& db, zv::TTransaction& trWrite);
REFBOOK_API bool DeleteTypeRow(TRefGridModel& grid, int row, zv::TDatabase& db,
                               zv::TTransaction& trWrite);

// ---- films: read only ----
struct TFilmRec {
    std::int64_t EXT_ID = 0;
    QString FILM_NAME; // single-byte copy, up to 512 characters
    QString UD_NUMBER; // single-byte copy, up to 15 characters
    QDate KORR_DATE;   // invalid when the database has none
};
// The date of the last correction of the list as "dd.mm.yyyy"; empty when there is none.
REFBOOK_API QString GetLastUpdateDate(zv::TDatabase& db, zv::TTransaction& trRead);
REFBOOK_API std::vector<TFilmRec> ReadFilms(zv::TDatabase& db, zv::TTransaction& trRead);

} // namespace refs
