// The directories' database work on the grid rows, against a real database.
#include "refs_fixture.h"

#include "common/database.h"
#include "refs/refsData.h"
#include "refs/refsGridModel.h"

using refs::TRefGridModel;

namespace {

// One left-aligned column, the layout of the sections directory.
std::unique_ptr<TRefGridModel> sectionGrid()
{
    return std::make_unique<TRefGridModel>(QStringList{QStringLiteral("Секция")},
                                           QList<Qt::Alignment>{Qt::AlignLeft});
}

// Name, price and discount, the two amounts right-aligned.
std::unique_ptr<TRefGridModel> typeGrid()
{
    return std::make_unique<TRefGridModel>(
        QStringList{QStringLiteral("Тип"), QStringLiteral("Цена"), QStringLiteral("Скидка")},
        QList<Qt::Alignment>{Qt::AlignLeft, Qt::AlignRight, Qt::AlignRight});
}

} // namespace

class SectionData : public refstest::DbTest {
protected:
    int insertSection(const QString& name)
    {
        // Rows are written straight to the table, bypassing the functions under test.
        tdb->exec(QStringLiteral("insert into SECTIONS (SECTION_NAME) values ('%1')").arg(name));
        // The largest key is the row just inserted, since the test's rows are only ever added.
        return scalar(QStringLiteral("select max(SECTION_ID) from SECTIONS")).toInt();
    }
    QString nameOf(int id)
    {
        return scalar(QStringLiteral("select SECTION_NAME from SECTIONS where SECTION_ID = %1").arg(id));
    }
    int count() { return scalar(QStringLiteral("select count(*) from SECTIONS")).toInt(); }
};

TEST_F(SectionData, LoadFillsRowsWithKeysAndEndsTheReadTransaction)
{
    const int a = insertSection(QStringLiteral("Партер"));
    const int b = insertSection(QStringLiteral("Балкон"));
    auto grid = sectionGrid();
    // The returned count equals the rows loaded; rows are compared by key because their order is
    // not asserted.
    EXPECT_EQ(refs::LoadSectionRows(*grid, tdb->db, tdb->trRead), 2);
    ASSERT_EQ(grid->rowCount(), 2);
    QMap<int, QString> rows;
    for (int r = 0; r < 2; ++r)
        rows[grid->key(r)] = grid->text(r, 0);
    EXPECT_EQ(rows.value(a), QStringLiteral("Партер"));
    EXPECT_EQ(rows.value(b), QStringLiteral("Балкон"));
    // Loading must leave the read transaction ended.
    EXPECT_FALSE(tdb->trRead.active());
}

TEST_F(SectionData, EmptyTableLeavesTheKeylessRow)
{
    auto grid = sectionGrid();
    // An empty table loads zero rows, yet the grid keeps one blank row with no key for the
    // operator to type into.
    EXPECT_EQ(refs::LoadSectionRows(*grid, tdb->db, tdb->trRead), 0);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_TRUE(grid->isEmptyKeylessRow(0));
}

TEST_F(SectionData, SaveInsertsNewRowsAndUpdatesStoredOnesInGridOrder)
{
    const int a = insertSection(QStringLiteral("A"));
    const int b = insertSection(QStringLiteral("B"));
    auto grid = sectionGrid();
    grid->ensureRows(4);
    // kNewRowKey marks a row still to be inserted; a real key marks one to update.
    grid->setKey(0, refs::kNewRowKey);
    grid->setText(0, 0, QStringLiteral("New 1"));
    grid->setKey(1, a);
    grid->setText(1, 0, QStringLiteral("A renamed"));
    grid->setKey(2, refs::kNewRowKey);
    grid->setText(2, 0, QStringLiteral("New 2"));
    grid->setKey(3, b);
    grid->setText(3, 0, QStringLiteral("B renamed"));
    // Set so the test can see the successful save clear it.
    grid->setModified(true);

    refs::SaveSectionRows(*grid, tdb->db, tdb->trWrite);

    EXPECT_FALSE(grid->modified());
    EXPECT_FALSE(tdb->trWrite.active());
    EXPECT_EQ(nameOf(a), QStringLiteral("A renamed"));
    EXPECT_EQ(nameOf(b), QStringLiteral("B renamed"));
    // Keys the database gave the inserted rows are written back into their grid rows.
    const int n1 = grid->key(0);
    const int n2 = grid->key(2);
    EXPECT_GT(n1, b);
    // Inserts follow grid order, row 0 before row 2.
    EXPECT_GT(n2, n1); // the first new row went in first
    EXPECT_EQ(nameOf(n1), QStringLiteral("New 1"));
    EXPECT_EQ(nameOf(n2), QStringLiteral("New 2"));
    EXPECT_EQ(count(), 4);
}

TEST_F(SectionData, ADatabaseErrorOnTheSecondOfThreeRowsStopsThere)
{
    const int a = insertSection(QStringLiteral("A"));
    auto grid = sectionGrid();
    grid->ensureRows(3);
    grid->setKey(0, a);
    grid->setText(0, 0, QStringLiteral("A renamed"));
    grid->setKey(1, refs::kNewRowKey);
    grid->setText(1, 0, QString(101, QLatin1Char('x'))); // longer than the column
    grid->setKey(2, refs::kNewRowKey);
    grid->setText(2, 0, QStringLiteral("Third"));
    grid->setModified(true);

    // The save stops at row 1 with the database's error and does not go on to row 2.
    EXPECT_THROW(refs::SaveSectionRows(*grid, tdb->db, tdb->trWrite), zv::TFbError);

    // Row 0's update stays written after the throw, while rows 1 and 2 keep kNewRowKey and the
    // grid stays modified, so a later save will try them again.
    EXPECT_EQ(nameOf(a), QStringLiteral("A renamed"));
    EXPECT_EQ(count(), 1); // neither the failing row nor the third
    EXPECT_EQ(grid->key(1), refs::kNewRowKey);
    EXPECT_EQ(grid->key(2), refs::kNewRowKey);
    EXPECT_TRUE(grid->modified());
    EXPECT_FALSE(tdb->trWrite.active());
}

// A save the database stops at the second of three new rows, saved again once the row is
// mended: each row is stored exactly once, the first under the key the first save gave it.
TEST_F(SectionData, ASaveRefusedMidwayAndRepeatedStoresEachRowOnce)
{
    // The same refused-then-repeated save runs once for sections and once for ticket types.
    struct Directory {
        const char* table;
        const char* nameColumn;
        std::unique_ptr<TRefGridModel> (*grid)();
        void (*save)(TRefGridModel&, zv::TDatabase&, zv::TTransaction&);
        QStringList amounts; // the cells after the name
    };
    const Directory directories[] = {
        {"SECTIONS", "SECTION_NAME", &sectionGrid, &refs::SaveSectionRows, {}},
        {"TICKETTYPES", "TYPENAME", &typeGrid, &refs::SaveTypeRows, {QStringLiteral("10,00"), QStringLiteral("0,00")}},
    };
    for (const Directory& dir : directories) {
        SCOPED_TRACE(dir.table);
        const auto rows = [&] {
            return scalar(QStringLiteral("select count(*) from %1").arg(QLatin1String(dir.table))).toInt();
        };
        const auto named = [&](const QString& name) {
            return scalar(QStringLiteral("select count(*) from %1 where %2 = '%3'")
                              .arg(QLatin1String(dir.table), QLatin1String(dir.nameColumn), name))
                .toInt();
        };
        auto grid = dir.grid();
        grid->ensureRows(3);
        // The middle name is longer than the column, so the first save fails at row 1.
        const QStringList names{QStringLiteral("First"), QString(101, QLatin1Char('x')), QStringLiteral("Third")};
        for (int r = 0; r < 3; ++r) {
            grid->setKey(r, refs::kNewRowKey);
            grid->setText(r, 0, names[r]);
            for (int c = 0; c < dir.amounts.size(); ++c)
                grid->setText(r, c + 1, dir.amounts[c]);
        }
        grid->setModified(true);
        const int before = rows();

        EXPECT_THROW(dir.save(*grid, tdb->db, tdb->trWrite), zv::TFbError);
        // Row 0 was stored before the failure and already holds its new key.
        const int first = grid->key(0);
        EXPECT_GT(first, 0);
        EXPECT_EQ(rows(), before + 1);
        EXPECT_EQ(named(QStringLiteral("First")), 1);
        EXPECT_TRUE(grid->modified());
        EXPECT_FALSE(tdb->trWrite.active());

        // Mending row 1 and saving again: row 0 keeps the same key and is not inserted a second
        // time, giving before + 3 rows in all.
        grid->setText(1, 0, QStringLiteral("Second"));
        dir.save(*grid, tdb->db, tdb->trWrite);
        EXPECT_EQ(grid->key(0), first);
        EXPECT_EQ(rows(), before + 3);
        for (const char* name : {"First", "Second", "Third"})
            EXPECT_EQ(named(QString::fromLatin1(name)), 1) << name;
        EXPECT_FALSE(grid->modified());
        EXPECT_FALSE(tdb->trWrite.active());
    }
}

TEST_F(SectionData, KeylessRowIsInsertedWhenTypedIntoAndSkippedWhenBlank)
{
    auto grid = sectionGrid();
    // A blank keyless row is skipped: nothing is inserted and its key stays kNoKey.
    refs::SaveSectionRows(*grid, tdb->db, tdb->trWrite); // blank: nothing to store
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(grid->key(0), refs::kNoKey);

    // Typing through the model gives the keyless row a name, and the next save inserts it and
    // gives it a key.
    grid->setData(grid->index(0, 0), QStringLiteral("Ложа"));
    refs::SaveSectionRows(*grid, tdb->db, tdb->trWrite);
    EXPECT_EQ(count(), 1);
    ASSERT_GT(grid->key(0), 0);
    EXPECT_EQ(nameOf(grid->key(0)), QStringLiteral("Ложа"));
    EXPECT_FALSE(grid->modified());
}

TEST_F(SectionData, DeletingTheOnlyStoredRowLeavesTheKeylessRow)
{
    const int a = insertSection(QStringLiteral("A"));
    auto grid = sectionGrid();
    refs::LoadSectionRows(*grid, tdb->db, tdb->trRead);
    // The row leaves both the database and the grid, and the grid falls back to one blank keyless
    // row.
    EXPECT_TRUE(refs::DeleteSectionRow(*grid, 0, tdb->db, tdb->trWrite));
    EXPECT_EQ(count(), 0);
    EXPECT_EQ(grid->rowCount(), 1);
    EXPECT_TRUE(grid->isEmptyKeylessRow(0));
    // nameOf gives an empty string for a key no longer in the table.
    EXPECT_EQ(nameOf(a), QString());
}

TEST_F(SectionData, DeletingARowThatWasNeverStoredRunsNoStatement)
{
    // A connection that was never opened: any statement would fail.
    zvtest::TempDatabase closed(false);
    auto grid = sectionGrid();
    grid->ensureRows(2);
    grid->setKey(0, refs::kNewRowKey);
    grid->setText(0, 0, QStringLiteral("Не задана"));
    grid->setKey(1, refs::kNoKey);
    grid->setText(1, 0, QStringLiteral("typed"));
    // The first call, on the kNewRowKey row, returns false; the second, again at row 0, returns
    // true and leaves row 0 a blank keyless row, and neither call threw on the unopened
    // connection.
    EXPECT_FALSE(refs::DeleteSectionRow(*grid, 0, closed.db, closed.trWrite));
    EXPECT_TRUE(refs::DeleteSectionRow(*grid, 0, closed.db, closed.trWrite));
    EXPECT_TRUE(grid->isEmptyKeylessRow(0));
}

TEST_F(SectionData, ADeleteTheDatabaseRefusesKeepsTheRow)
{
    const int a = insertSection(QStringLiteral("A"));
    // The trigger raises ZV_ERROR with its own message on every delete from SECTIONS.
    tdb->exec(QStringLiteral("create trigger TR_KEEP_SECTIONS for SECTIONS before delete as "
                             "begin exception ZV_ERROR 'Секция используется'; end"));
    auto grid = sectionGrid();
    refs::LoadSectionRows(*grid, tdb->db, tdb->trRead);
    try {
        refs::DeleteSectionRow(*grid, 0, tdb->db, tdb->trWrite);
        FAIL() << "no error";
    } catch (const zv::TFbError& e) {
        // The database's message reaches the caller inside the error's text.
        EXPECT_TRUE(e.text().contains(QStringLiteral("Секция используется"))) << e.what();
    }
    // The grid row keeps its key, the table its row, and the write transaction is ended.
    EXPECT_EQ(grid->key(0), a);
    EXPECT_EQ(count(), 1);
    EXPECT_FALSE(tdb->trWrite.active());
}

// The ticket-type helpers from the fixture on a plain database test.
class TypeData : public refstest::TypeRowsTest<refstest::DbTest> {};

TEST_F(TypeData, AmountsShowInTheUsersFormatAndGoBackUnchanged)
{
    // Stored with a decimal point in SQL, the amounts come back in the Russian format with a comma
    // and two decimals.
    const int id = insertType(QStringLiteral("Взрослый"), QStringLiteral("150"), QStringLiteral("12.5"));
    auto grid = typeGrid();
    EXPECT_EQ(refs::LoadTypeRows(*grid, tdb->db, tdb->trRead), 1);
    EXPECT_EQ(grid->key(0), id);
    EXPECT_EQ(grid->text(0, 0), QStringLiteral("Взрослый"));
    EXPECT_EQ(grid->text(0, 1), QStringLiteral("150,00"));
    EXPECT_EQ(grid->text(0, 2), QStringLiteral("12,50"));

    // Changed behind the grid's back; saving writes the loaded amounts back even though no cell
    // was edited, so 150,00 and 12,50 return as 150 and 12.5.
    tdb->exec(QStringLiteral("update TICKETTYPES set PRICE = 1, DISCOUNT = 1"));
    refs::SaveTypeRows(*grid, tdb->db, tdb->trWrite);
    EXPECT_DOUBLE_EQ(field(id, "PRICE").toDouble(), 150.0);
    EXPECT_DOUBLE_EQ(field(id, "DISCOUNT").toDouble(), 12.5);
}

TEST_F(TypeData, DecimalPointLocaleWritesAPoint)
{
    // The C locale overrides the fixture's Russian one for this test; TearDown restores the
    // startup locale.
    refs::SetUserLocale(QLocale::c());
    insertType(QStringLiteral("Детский"), QStringLiteral("150"), QStringLiteral("0"));
    auto grid = typeGrid();
    refs::LoadTypeRows(*grid, tdb->db, tdb->trRead);
    EXPECT_EQ(grid->text(0, 1), QStringLiteral("150.00"));
    EXPECT_EQ(grid->text(0, 2), QStringLiteral("0.00"));
}

TEST_F(TypeData, NewRowIsInsertedAndStoredOnesUpdated)
{
    const int a = insertType(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("0"));
    const int b = insertType(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("0"));
    auto grid = typeGrid();
    refs::LoadTypeRows(*grid, tdb->db, tdb->trRead);
    // appendRow returns the index of the row it added.
    const int row = grid->appendRow();
    grid->setKey(row, refs::kNewRowKey);
    grid->setText(row, 0, QStringLiteral("Льготный"));
    grid->setText(row, 1, QStringLiteral("99,90"));
    grid->setText(row, 2, QStringLiteral("10,00"));
    // An edit through the model to the stored row's price, saved as 5.5 next to the insert.
    grid->setData(grid->index(0, 1), QStringLiteral("5,50"));

    refs::SaveTypeRows(*grid, tdb->db, tdb->trWrite);

    EXPECT_FALSE(grid->modified());
    const int id = grid->key(row);
    EXPECT_GT(id, qMax(a, b));
    EXPECT_EQ(field(id, "TYPENAME"), QStringLiteral("Льготный"));
    EXPECT_DOUBLE_EQ(field(id, "PRICE").toDouble(), 99.9);
    EXPECT_DOUBLE_EQ(field(id, "DISCOUNT").toDouble(), 10.0);
    EXPECT_EQ(count(), 3);
}

TEST_F(TypeData, APriceThatIsNoNumberStopsTheSaveAtItsRow)
{
    const int a = insertType(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("0"));
    auto grid = typeGrid();
    refs::LoadTypeRows(*grid, tdb->db, tdb->trRead);
    grid->setData(grid->index(0, 1), QStringLiteral("7,00"));
    // The first appended row's price is no number, the second is a valid one.
    for (const char* price : {"сто", "150,00"}) {
        const int r = grid->appendRow();
        grid->setKey(r, refs::kNewRowKey);
        grid->setText(r, 0, QStringLiteral("T"));
        grid->setText(r, 1, QString::fromUtf8(price));
        grid->setText(r, 2, QStringLiteral("0,00"));
    }

    EXPECT_THROW(refs::SaveTypeRows(*grid, tdb->db, tdb->trWrite), refs::EConvertError);

    // Row 0's new price of 7 is written before conversion fails at row 1, and neither new row is
    // inserted.
    EXPECT_DOUBLE_EQ(field(a, "PRICE").toDouble(), 7.0);
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(grid->key(1), refs::kNewRowKey);
    EXPECT_EQ(grid->key(2), refs::kNewRowKey);
    EXPECT_TRUE(grid->modified());
    EXPECT_FALSE(tdb->trWrite.active());
}

TEST_F(TypeData, ADatabaseErrorOnTheSecondOfThreeRowsStopsThere)
{
    const int a = insertType(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("0"));
    const int b = insertType(QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("0"));
    const int c = insertType(QStringLiteral("C"), QStringLiteral("3"), QStringLiteral("0"));
    auto grid = typeGrid();
    refs::LoadTypeRows(*grid, tdb->db, tdb->trRead);
    // Every loaded row is given the price 50,00.
    for (int r = 0; r < 3; ++r)
        grid->setData(grid->index(r, 1), QStringLiteral("50,00"));
    // The second row's type went away behind the window's back.
    const int second = grid->key(1);
    // The update for row 1 then finds no row and the save throws there.
    tdb->exec(QStringLiteral("delete from TICKETTYPES where TYPEID = %1").arg(second));

    EXPECT_THROW(refs::SaveTypeRows(*grid, tdb->db, tdb->trWrite), zv::TFbError);

    const int first = grid->key(0);
    const int third = grid->key(2);
    EXPECT_DOUBLE_EQ(field(first, "PRICE").toDouble(), 50.0);
    // The third row keeps its old price, since the save stopped before it.
    EXPECT_NE(field(third, "PRICE").toDouble(), 50.0);
    EXPECT_TRUE(grid->modified());
    EXPECT_FALSE(tdb->trWrite.active());
    // The keys were needed only to create the rows.
    Q_UNUSED(a);
    Q_UNUSED(b);
    Q_UNUSED(c);
}

TEST_F(TypeData, KeylessRowIsInsertedWhenTypedIntoAndSkippedWhenBlank)
{
    auto grid = typeGrid();
    refs::LoadTypeRows(*grid, tdb->db, tdb->trRead);
    // The keyless row left by loading an empty table is blank, so nothing is stored.
    refs::SaveTypeRows(*grid, tdb->db, tdb->trWrite);
    EXPECT_EQ(count(), 0);

    grid->setData(grid->index(0, 0), QStringLiteral("Студенческий"));
    grid->setData(grid->index(0, 1), QStringLiteral("80,00"));
    grid->setData(grid->index(0, 2), QStringLiteral("0,00"));
    refs::SaveTypeRows(*grid, tdb->db, tdb->trWrite);
    ASSERT_EQ(count(), 1);
    EXPECT_GT(grid->key(0), 0);
    EXPECT_DOUBLE_EQ(field(grid->key(0), "PRICE").toDouble(), 80.0);
}

TEST_F(TypeData, DeletingTheOnlyTypeLeavesTheKeylessRow)
{
    insertType(QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("0"));
    auto grid = typeGrid();
    refs::LoadTypeRows(*grid, tdb->db, tdb->trRead);
    EXPECT_TRUE(refs::DeleteTypeRow(*grid, 0, tdb->db, tdb->trWrite));
    EXPECT_EQ(count(), 0);
    EXPECT_TRUE(grid->isEmptyKeylessRow(0));
}

class FilmData : public refstest::DbTest {
protected:
    // korr is an SQL expression, a timestamp literal or null, spliced into the statement as it
    // stands.
    void insertFilm(qint64 id, const QString& name, const QString& ud, const QString& korr)
    {
        tdb->exec(QStringLiteral("insert into FILMS (EXT_ID, FILM_NAME, UD_NUMBER, KORR_DATE) "
                                 "values (%1, '%2', '%3', %4)")
                      .arg(id)
                      .arg(name, ud, korr));
    }
};

TEST_F(FilmData, ReadsEveryFilmWithItsFull64BitId)
{
    // Both ids need more than 32 bits, so a narrower read would change them.
    insertFilm(3000000000LL, QStringLiteral("Большой фильм"), QStringLiteral("111000123"),
               QStringLiteral("timestamp '15.03.2024 10:30:00'"));
    insertFilm(1099511627776LL, QStringLiteral("Без даты"), QStringLiteral("1234567890123456789"),
               QStringLiteral("null"));
    const auto films = refs::ReadFilms(tdb->db, tdb->trRead);
    EXPECT_FALSE(tdb->trRead.active());
    ASSERT_EQ(films.size(), 2u);
    QMap<qint64, refs::TFilmRec> byId;
    for (const auto& f : films)
        byId[f.EXT_ID] = f;
    ASSERT_TRUE(byId.contains(3000000000LL));
    ASSERT_TRUE(byId.contains(1099511627776LL));
    EXPECT_EQ(byId[3000000000LL].FILM_NAME, QStringLiteral("Большой фильм"));
    // Only the date part of the correction timestamp is kept; a null one gives an invalid QDate.
    EXPECT_EQ(byId[3000000000LL].KORR_DATE, QDate(2024, 3, 15));
    EXPECT_FALSE(byId[1099511627776LL].KORR_DATE.isValid());
    // The 19-digit number reads back as its first 15 characters.
    EXPECT_EQ(byId[1099511627776LL].UD_NUMBER, QStringLiteral("123456789012345"));
}

TEST_F(FilmData, LastCorrectionDateIsTheNewestOrEmpty)
{
    // An empty string when no correction was ever recorded, and the read transaction is still
    // ended.
    EXPECT_EQ(refs::GetLastUpdateDate(tdb->db, tdb->trRead), QString());
    EXPECT_FALSE(tdb->trRead.active());
    insertFilm(1, QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("timestamp '01.02.2023 00:00:00'"));
    insertFilm(2, QStringLiteral("B"), QStringLiteral("2"), QStringLiteral("timestamp '09.11.2024 23:59:00'"));
    EXPECT_EQ(refs::GetLastUpdateDate(tdb->db, tdb->trRead), QStringLiteral("09.11.2024"));
    insertFilm(3, QStringLiteral("C"), QStringLiteral("3"), QStringLiteral("timestamp '05.05.2020 00:00:00'"));
    // An older correction does not move the date back.
    EXPECT_EQ(refs::GetLastUpdateDate(tdb->db, tdb->trRead), QStringLiteral("09.11.2024"));
    // An emptied list keeps the date of its last correction.
    tdb->exec(QStringLiteral("delete from FILMS"));
    EXPECT_EQ(refs::GetLastUpdateDate(tdb->db, tdb->trRead), QStringLiteral("09.11.2024"));
    // The update finds no rows, and the date moves only when a newer film is inserted.
    tdb->exec(QStringLiteral("update FILMS set KORR_DATE = KORR_DATE"));
    insertFilm(4, QStringLiteral("D"), QStringLiteral("4"), QStringLiteral("timestamp '10.11.2024 08:00:00'"));
    EXPECT_EQ(refs::GetLastUpdateDate(tdb->db, tdb->trRead), QStringLiteral("10.11.2024"));
}
