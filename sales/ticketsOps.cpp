#include "sales/ticketsOps.h"

#include "common/settings.h"
#include "sales/salesData.h"

#include <algorithm>
#include <cmath>

namespace sales {

std::int64_t ReadBlank(const QString& settingsFile, QString& Seria)
{
    const zv::TIniFile ini(settingsFile);
    Seria = ini.ReadString(QStringLiteral("Blank"), QStringLiteral("Seria"), QString());
    return zv::ReadBlankNumber(settingsFile, 0);
}

void WriteBlank(const QString& settingsFile, const QString& Seria, std::int64_t Number)
{
    zv::TIniFile ini(settingsFile);
    ini.WriteString(QStringLiteral("Blank"), QStringLiteral("Seria"), Seria);
    ini.WriteString(QStringLiteral("Blank"), QStringLiteral("Number"), QString::number(Number));
}

zv::TDateTime SaleMoment(zv::TDateTime seansDate, int second, int msec)
{
    int y, mo, d, h, mi, s, ms;
    // One second before the start; its minute is the sale's, whatever the start's seconds.
    zv::DecodeDateTime(seansDate - 1.0 / 86400.0, y, mo, d, h, mi, s, ms);
    return zv::EncodeDateTime(y, mo, d, h, mi, second, msec);
}

bool BlankBatchFits(std::int64_t first, int count)
{
    return first >= 0 && first + std::max(count, 1) - 1 <= kMaxBlankNumber;
}

std::int64_t BlankNumberAfter(std::int64_t next)
{
    return next < kMaxBlankNumber ? next + 1 : next;
}

QString BlankLimitText()
{
    return QStringLiteral("Номер бланка не может быть больше %1: билеты не добавлены. "
                          "Задайте новую серию и начальный номер бланка.")
        .arg(kMaxBlankNumber);
}

QString BlankUnreadableText()
{
    return QStringLiteral("Номер бланка в файле настроек (раздел Blank, ключ Number) не прочитан: нужно целое "
                          "число от 0 до %1. Билеты не добавлены. Задайте начальный номер бланка: "
                          "Сервис → Настройки → Серия и номер бланка.")
        .arg(kMaxBlankNumber);
}

int AddTicketRows(TTicketGridModel& grid, int count, const TNewTicketDefaults& defaults, std::int64_t& number,
                  TSaleRandom& random)
{
    if (defaults.useBlank && number < 0)
        throw std::range_error(BlankUnreadableText().toStdString());
    if (defaults.useBlank && !BlankBatchFits(number, count))
        throw std::range_error(BlankLimitText().toStdString());
    int current = 0;
    int mark = 0;
    if (grid.RowCount() == 2) {
        current = 1;
        mark = grid.text(1, tcRow).isEmpty() ? 1 : 2; // the empty row takes the first ticket
    } else {
        current = grid.RowCount() - 1;
        mark = grid.RowCount();
    }
    const QString price = FormatTicketAmount(defaults.type ? defaults.type->Price : 0);
    const QString discount = FormatTicketAmount(defaults.type ? defaults.type->Discount : 0);
    for (int i = 0; i < count; ++i) {
        if (grid.RowCount() == mark)
            grid.appendRow();
        const int row = grid.RowCount() - 1;
        grid.setText(row, tcRow, QStringLiteral("1"));
        grid.setText(row, tcPlace, QStringLiteral("1"));
        grid.setText(row, tcSection, defaults.section ? defaults.section->SECTION_NAME : QString());
        grid.setText(row, tcType, defaults.type ? defaults.type->TypeName : QString());
        grid.setText(row, tcPrice, price);
        grid.setText(row, tcDiscount, discount);
        grid.setText(row, tcSeria, defaults.useBlank ? defaults.seria : QString());
        grid.setText(row, tcNumber, defaults.useBlank ? QString::number(number) : QString());
        const int second = random.second();
        const int msec = random.msec();
        const zv::TDateTime sold = SaleMoment(defaults.seansDate, second, msec);
        grid.setText(row, tcDate, FormatSaleDate(sold));
        grid.setText(row, tcTime, FormatSaleTime(sold));
        grid.setSaleId(row, kNewSaleId);
        grid.setObject(row, tcSection, defaults.section ? defaults.section->SECTION_ID : 0);
        grid.setObject(row, tcType, defaults.type ? defaults.type->TYpeID : 0);
        grid.setState(row, 0);
        ++mark;
        if (defaults.useBlank)
            ++number;
    }
    return current;
}

ETicketConvertError::ETicketConvertError(const QString& text) : std::runtime_error(text.toStdString()) {}

namespace {

[[noreturn]] void badCell(const TTicketGridModel& grid, int row, int column, const QString& what)
{
    throw ETicketConvertError(QStringLiteral("Строка %1, «%2»: «%3» — %4")
                                  .arg(row)
                                  .arg(grid.layout().titles[static_cast<size_t>(column)],
                                       grid.text(row, column), what));
}

std::int32_t wholeNumber(const TTicketGridModel& grid, int row, int column)
{
    bool ok = false;
    const int v = grid.text(row, column).trimmed().toInt(&ok, 10);
    if (!ok)
        badCell(grid, row, column, QStringLiteral("не целое число"));
    return v;
}

double amount(const TTicketGridModel& grid, int row, int column)
{
    const auto v = ParseTicketAmount(grid.text(row, column));
    if (!v)
        badCell(grid, row, column, QStringLiteral("не число"));
    return *v;
}

} // namespace

TTicketValues RowValues(const TTicketGridModel& grid, int row)
{
    TTicketValues v;
    v.placeX = wholeNumber(grid, row, tcRow);
    v.placeY = wholeNumber(grid, row, tcPlace);
    v.price = amount(grid, row, tcPrice);
    v.sectionId = grid.sectionId(row);
    v.typeId = grid.typeId(row);
    v.discount = amount(grid, row, tcDiscount);
    v.seria = grid.text(row, tcSeria);
    v.number = grid.text(row, tcNumber);
    // Read back with the very format the grid wrote, not the desktop's short date.
    const auto sold = ParseSaleDateTime(grid.text(row, tcDate), grid.text(row, tcTime));
    if (!sold)
        badCell(grid, row, tcTime,
                QStringLiteral("дата и время продажи «%1 %2» не в виде дд.мм.гггг чч%3мм%3сс.ззз")
                    .arg(grid.text(row, tcDate), grid.text(row, tcTime), TimeSeparator()));
    v.saleDate = *sold;
    return v;
}

QString InsNewTicketSQL()
{
    return QStringLiteral("EXECUTE PROCEDURE INS_NEW_TICKET (?PLACEX, ?PLACEY, ?PRICE, ?TICKET_TYPE, ?DISCOUNT, "
                          "?SALE_DATE, ?SEANS_ID, ?SECTION_ID, ?SERIA, ?NUMBER)");
}

QString UpdateTicketSQL()
{
    return QStringLiteral("EXECUTE PROCEDURE UPDATE_TICKET (?SALE_ID, ?PLACEX, ?PLACEY, ?PRICE, ?TICKET_TYPE, "
                          "?DISCOUNT, ?SALE_DATE, ?SEANS_ID, ?SERIA, ?NUMBER, ?SECTION_ID)");
}

QString ResetTicketsSQL()
{
    return QStringLiteral("EXECUTE PROCEDURE TICKET_RESET (?SALE_ID)");
}

namespace {

void bindValues(zv::TQuery& q, const TTicketValues& v, std::int64_t seansId)
{
    q.paramByName(QStringLiteral("PLACEX")).setInteger(v.placeX);
    q.paramByName(QStringLiteral("PLACEY")).setInteger(v.placeY);
    q.paramByName(QStringLiteral("PRICE")).setDouble(v.price);
    q.paramByName(QStringLiteral("SECTION_ID")).setInteger(v.sectionId);
    q.paramByName(QStringLiteral("TICKET_TYPE")).setInteger(v.typeId);
    q.paramByName(QStringLiteral("DISCOUNT")).setDouble(v.discount);
    q.paramByName(QStringLiteral("SALE_DATE")).setDateTime(v.saleDate);
    q.paramByName(QStringLiteral("SEANS_ID")).setInt64(seansId);
}

} // namespace

std::int64_t InsertTicket(zv::TQuery& q, zv::TTransaction& trWrite, const TTicketValues& v, std::int64_t seansId)
{
    bindValues(q, v, seansId);
    // A row keeps the form it was given even when forms were switched off before the save: that
    // form was handed out and counted. A row given none goes with nulls.
    const auto bindForm = [&q](const QString& name, const QString& text) {
        if (text.isEmpty())
            q.paramByName(name).clear();
        else
            q.paramByName(name).setString(text);
    };
    bindForm(QStringLiteral("SERIA"), v.seria);
    bindForm(QStringLiteral("NUMBER"), v.number);
    zv::ExecInWriteTransaction(q, trWrite);
    return q.fieldByName(QStringLiteral("SALE_ID")).asInt64();
}

void UpdateTicket(zv::TQuery& q, zv::TTransaction& trWrite, std::int64_t saleId, const TTicketValues& v,
                  std::int64_t seansId)
{
    q.paramByName(QStringLiteral("SALE_ID")).setInt64(saleId);
    bindValues(q, v, seansId);
    q.paramByName(QStringLiteral("SERIA")).setString(v.seria);
    q.paramByName(QStringLiteral("NUMBER")).setString(v.number);
    zv::ExecInWriteTransaction(q, trWrite);
}

void ResetTicket(zv::TQuery& q, zv::TTransaction& trWrite, std::int64_t saleId)
{
    q.paramByName(QStringLiteral("SALE_ID")).setInt64(saleId);
    zv::ExecInWriteTransaction(q, trWrite);
}

void DeleteTicket(zv::TDatabase& db, zv::TTransaction& trWrite, std::int64_t saleId)
{
    zv::TQuery q(db, trWrite);
    q.setSQL(QStringLiteral("delete from sele_tickets where sale_id = %1 and incl_to_xml = 0").arg(saleId));
    zv::ExecInWriteTransaction(q, trWrite);
    // The statement passes over a sale a document took after the grid was read: that is a
    // refusal, not a deletion.
    const bool kept = zv::InReadTransaction(trWrite, [&] {
        zv::TQuery left(db, trWrite);
        left.setSQL(QStringLiteral("select count(*) as N from sele_tickets where sale_id = %1").arg(saleId));
        left.ExecQuery();
        const bool found = !left.eof() && left.fieldByName(QStringLiteral("N")).asInteger() > 0;
        left.close();
        return found;
    });
    if (kept)
        throw zv::TFbError(QStringLiteral("Билет включен в XML-файл, удалить его нельзя"));
}

TSaveOutcome SaveTicketRows(TTicketGridModel& grid, zv::TQuery& ins, zv::TQuery& upd, zv::TTransaction& trWrite,
                            std::int64_t seansId, const std::function<void(const zv::TFbError&)>& onRowError)
{
    TSaveOutcome out;
    for (int row = 1; row < grid.RowCount(); ++row) {
        if (grid.isEmptyRow(row))
            continue; // the single empty row of a seance without sales
        const std::int64_t saleId = grid.saleId(row);
        if (saleId != kNewSaleId && !TicketStateEditable(grid.state(row)))
            continue; // locked: in a sent document
        const TTicketValues v = RowValues(grid, row);
        try {
            if (saleId == kNewSaleId) {
                grid.setSaleId(row, InsertTicket(ins, trWrite, v, seansId));
                ++out.inserted;
            } else {
                UpdateTicket(upd, trWrite, saleId, v, seansId);
                ++out.updated;
            }
        } catch (const zv::TFbError& e) {
            ++out.failed;
            if (onRowError)
                onRowError(e);
        }
    }
    return out;
}

std::optional<TSeansTotals> ReadSeansTotals(zv::TDatabase& db, zv::TTransaction& trRead, std::int64_t seansId)
{
    std::optional<TSeansTotals> totals;
    TReadScope scope(trRead);
    zv::TQuery q(db, trRead);
    q.setSQL(QStringLiteral("select SEANS_ID, FILM_NAME, UD_NUMBER, SEANS_DATE, TOTAL_TICKETS, ANNUL_TICKETS, "
                            "TOTAL_SUM, DISCOUNT_SUM from GET_FILMS_ON_ROOM where SEANS_ID = %1")
                 .arg(seansId));
    q.ExecQuery();
    if (!q.eof())
        totals = TSeansTotals{q.fieldByName(QStringLiteral("TOTAL_TICKETS")).asInteger(),
                              q.fieldByName(QStringLiteral("ANNUL_TICKETS")).asInteger(),
                              q.fieldByName(QStringLiteral("TOTAL_SUM")).asDouble(),
                              q.fieldByName(QStringLiteral("DISCOUNT_SUM")).asDouble()};
    q.close();
    return totals;
}

} // namespace sales
