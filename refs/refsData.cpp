#include "refs/refsData.h"

#include "common/database.h"
#include "refs/refsFormat.h"

namespace refs {

namespace {

using zv::InReadTransaction;

// A keyless row that is not blank was typed into: it is stored as a new row.
bool storesAsNew(const TRefGridModel& grid, int row)
{
    return grid.key(row) == kNewRowKey || grid.key(row) == kNoKey;
}

// Removes a row; a stored one is deleted from the table first.
bool DeleteRow(TRefGridModel& grid, int row, zv::TDatabase& db, zv::TTransaction& trWrite,
               const char* deleteFormat)
{
    if (row < 0 || row >= grid.rowCount())
        return false;
    const int key = grid.key(row);
    if (key != kNewRowKey && key != kNoKey) {
        zv::TQuery q(db, trWrite);
        q.setSQL(QString::asprintf(deleteFormat, key));
        zv::ExecInWriteTransaction(q, trWrite);
    }
    return grid.removeOrEmptyRow(row);
}

} // namespace

int LoadSectionRows(TRefGridModel& grid, zv::TDatabase& db, zv::TTransaction& trRead)
{
    return InReadTransaction(trRead, [&] {
        zv::TQuery q(db, trRead);
        q.setSQL(QStringLiteral("select SECTION_ID, SECTION_NAME from SECTIONS"));
        q.ExecQuery();
        int i = 0;
        for (; !q.eof(); q.next(), ++i) {
            grid.ensureRows(i + 1);
            grid.setText(i, 0, q.fieldByName(QStringLiteral("SECTION_NAME")).asString());
            grid.setKey(i, q.fieldByName(QStringLiteral("SECTION_ID")).asInteger());
        }
        q.close();
        return i;
    });
}

void SaveSectionRows(TRefGridModel& grid, zv::TDatabase& db, zv::TTransaction& trWrite)
{
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (grid.isEmptyKeylessRow(row))
            continue;
        zv::TQuery q(db, trWrite);
        if (storesAsNew(grid, row)) {
            q.setSQL(QStringLiteral("EXECUTE PROCEDURE INS_NEW_SECTION (?SECTION_NAME)"));
            q.paramByName(QStringLiteral("SECTION_NAME")).setString(grid.text(row, 0));
            zv::ExecInWriteTransaction(q, trWrite);
            grid.setKey(row, q.fieldByName(QStringLiteral("SECTION_ID")).asInteger());
        } else {
            q.setSQL(QStringLiteral("EXECUTE PROCEDURE UPDATE_SECTION (?SECTION_NAME, ?SECTION_ID)"));
            q.paramByName(QStringLiteral("SECTION_ID")).setInteger(grid.key(row));
            q.paramByName(QStringLiteral("SECTION_NAME")).setString(grid.text(row, 0));
            zv::ExecInWriteTransaction(q, trWrite);
        }
    }
    grid.setModified(false);
}

bool DeleteSectionRow(TRefGridModel& grid, int row, zv::TDatabase& db, zv::TTransaction& trWrite)
{
    return DeleteRow(grid, row, db, trWrite, "delete from Sections where Section_ID = %d");
}

int LoadTypeRows(TRefGridModel& grid, zv::TDatabase& db, zv::TTransaction& trRead)
{
    return InReadTransaction(trRead, [&] {
        zv::TQuery q(db, trRead);
        q.setSQL(QStringLiteral("select TYPEID, TYPENAME, PRICE, DISCOUNT from TICKETTYPES"));
        q.ExecQuery();
        int i = 0;
        for (; !q.eof(); q.next(), ++i) {
            grid.ensureRows(i + 1);
            grid.setText(i, 0, q.fieldByName(QStringLiteral("TYPENAME")).asString());
            grid.setKey(i, q.fieldByName(QStringLiteral("TYPEID")).asInteger());
            grid.setText(i, 1, FormatAmount(q.fieldByName(QStringLiteral("PRICE")).asDouble()));
            grid.setText(i, 2, FormatAmount(q.fieldByName(QStringLiteral("DISCOUNT")).asDouble()));
        }
        q.close();
        return i;
    });
}

void SaveTypeRows(TRefGridModel& grid, zv::TDatabase& db, zv::TTransaction& trWrite)
{
    for (int row = 0; row < grid.rowCount(); ++row) {
        if (grid.isEmptyKeylessRow(row))
            continue;
        const QString name = grid.text(row, 0);
        // A name typed into the keyless row of an empty table comes without amounts: zero.
        if (grid.key(row) == kNoKey) {
            for (int column : {1, 2})
                if (grid.text(row, column).trimmed().isEmpty())
                    grid.setText(row, column, FormatAmount(0));
        }
        // Both amounts are read before the row's transaction starts.
        const double price = ParseAmount(grid.text(row, 1));
        const double discount = ParseAmount(grid.text(row, 2));
        zv::TQuery q(db, trWrite);
        if (storesAsNew(grid, row)) {
            q.setSQL(QStringLiteral("EXECUTE PROCEDURE INS_NEW_TYPE (?TYPENAME, ?PRICE, ?DISCOUNT)"));
            q.paramByName(QStringLiteral("TYPENAME")).setString(name);
            q.paramByName(QStringLiteral("PRICE")).setDouble(price);
            q.paramByName(QStringLiteral("DISCOUNT")).setDouble(discount);
            zv::ExecInWriteTransaction(q, trWrite);
            grid.setKey(row, q.fieldByName(QStringLiteral("TYPE_ID")).asInteger());
        } else {
            q.setSQL(QStringLiteral(
                "EXECUTE PROCEDURE UPDATE_TYPE (?TYPEID, ?TYPENAME, ?PRICE, ?DISCOUNT)"));
            q.paramByName(QStringLiteral("TYPEID")).setInteger(grid.key(row));
            q.paramByName(QStringLiteral("TYPENAME")).setString(name);
            q.paramByName(QStringLiteral("PRICE")).setDouble(price);
            q.paramByName(QStringLiteral("DISCOUNT")).setDouble(discount);
            zv::ExecInWriteTransaction(q, trWrite);
        }
    }
    grid.setModified(false);
}

bool DeleteTypeRow(TRefGridModel& grid, int row, zv::TDatabase& db, zv::TTransaction& trWrite)
{
    return DeleteRow(grid, row, db, trWrite, "delete from tickettypes where typeid = %d");
}

QString GetLastUpdateDate(zv::TDatabase& db, zv::TTransaction& trRead)
{
    return InReadTransaction(trRead, [&] {
        zv::TQuery q(db, trRead);
        q.setSQL(QStringLiteral("select KORR_DATE from GET_LAST_KORREK_DATE"));
        q.ExecQuery();
        QString text;
        if (!q.eof()) {
            const zv::TValue& v = q.fieldByName(QStringLiteral("KORR_DATE"));
            if (!v.isNull())
                text = FormatDate(DateOfDays(v.asDateTime()));
        }
        q.close();
        return text;
    });
}

std::vector<TFilmRec> ReadFilms(zv::TDatabase& db, zv::TTransaction& trRead)
{
    return InReadTransaction(trRead, [&] {
        zv::TQuery q(db, trRead);
        q.setSQL(QStringLiteral("select film_name, ud_number, ext_id, korr_date from films"));
        q.ExecQuery();
        std::vector<TFilmRec> films;
        const int extId = q.fieldIndex(QStringLiteral("ext_id")), name = q.fieldIndex(QStringLiteral("film_name")),
                  udNumber = q.fieldIndex(QStringLiteral("ud_number")),
                  korrDate = q.fieldIndex(QStringLiteral("korr_date"));
        for (; !q.eof(); q.next()) {
            TFilmRec f;
            f.EXT_ID = q.field(extId).asInt64();
            f.FILM_NAME = AnsiCopy(q.field(name).asString(), 512);
            f.UD_NUMBER = AnsiCopy(q.field(udNumber).asString(), 15);
            const zv::TValue& korr = q.field(korrDate);
            if (!korr.isNull())
                f.KORR_DATE = DateOfDays(korr.asDateTime());
            films.push_back(std::move(f));
        }
        q.close();
        return films;
    });
}

} // namespace refs
