// What adding, saving, deleting and returning ticket sales do to the grid's rows and the
// database, with no widget: the ticket-form counter, the sale times of new rows, the values
// of a row as the procedures take them, the procedure calls and the seance's totals.
#pragma once

#include "common/database.h"
#include "common/settings.h"
#include "sales/TicketGrid.h"
#include "sales/salespad.h"
#include "sales/ticketsData.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <stdexcept>

namespace sales {

// ---- ticket forms: [Blank] Seria and Number of the settings file ----

// The next form number (0 when missing; kBlankNumbersUsedUp once the largest number has been
// given; kBlankNumberUnreadable when the key holds no number); the series comes back through
// Seria ("" when missing).
SALESPAD_API std::int64_t ReadBlank(const QString& settingsFile, QString& Seria);
SALESPAD_API void WriteBlank(const QString& settingsFile, const QString& Seria, std::int64_t Number);

// ---- new rows ----

// Where the seconds and milliseconds of new sale times come from.
class SALESPAD_API TSaleRandom {
public:
    explicit TSaleRandom(std::uint32_t seed) : FGen(seed) {}
    void seed(std::uint32_t value) { FGen.seed(value); }
    int second() { return std::uniform_int_distribution<int>(0, 58)(FGen); }
    int msec() { return std::uniform_int_distribution<int>(0, 998)(FGen); }

private:
    std::mt19937 FGen;
};

// A new ticket's sale moment: the seance's start less one second gives the date, hour and
// minute; the second and millisecond are the drawn ones.
SALESPAD_API zv::TDateTime SaleMoment(zv::TDateTime seansDate, int second, int msec);

// What new rows take: the first ticket type and section (none: empty names, identifiers 0,
// amounts 0), the seance's start, the form series while forms are in use.
struct TNewTicketDefaults {
    const TTicketTypeRec* type = nullptr;
    const TSectionRec* section = nullptr;
    zv::TDateTime seansDate = 0;
    bool useBlank = false;
    QString seria;
};

// Form numbers stop at the largest 32-bit number: a batch fits when its last number does.
// Once that number has been given the counter is used up (kBlankNumbersUsedUp, one past it)
// and no batch fits until the operator sets a new series or start number.
constexpr std::int32_t kMaxBlankNumber = 2147483647;
static_assert(zv::kBlankNumbersUsedUp == std::int64_t(kMaxBlankNumber) + 1);
SALESPAD_API bool BlankBatchFits(std::int64_t first, int count);
// The number stored after a batch, from `next`, one past its last number: one further on, so
// that one number is left out; the largest number itself when that is `next` (it was not
// given); used up stays used up.
SALESPAD_API std::int64_t BlankNumberAfter(std::int64_t next);
// Why a batch of forms is refused.
SALESPAD_API QString BlankLimitText();
// Why a batch of forms is refused when the counter holds no number.
SALESPAD_API QString BlankUnreadableText();

// Appends `count` rows (the grid's single empty row is used for the first). While forms are in
// use the rows are numbered from `number` on and `number` is left one past the last used
// (kBlankNumbersUsedUp when that was the largest); a batch past the largest number adds no
// row and raises std::range_error with BlankLimitText(), one from an unreadable counter
// (a negative number) with BlankUnreadableText().
// Returns the row to make current: 1 when the grid had one data row, else its last row then.
SALESPAD_API int AddTicketRows(TTicketGridModel& grid, int count, const TNewTicketDefaults& defaults,
                               std::int64_t& number, TSaleRandom& random);

// ---- a row as the database takes it ----

// A cell that is not what its column needs (row or place not a whole number, an amount not
// a number, a sale date and time not in the grid's own format).
class SALESPAD_API ETicketConvertError : public std::runtime_error {
public:
    explicit ETicketConvertError(const QString& text);
};

struct TTicketValues {
    std::int32_t placeX = 0;
    std::int32_t placeY = 0;
    double price = 0;
    double discount = 0;
    std::int32_t sectionId = 0;
    std::int32_t typeId = 0;
    QString seria;
    QString number;
    zv::TDateTime saleDate = 0;
};
SALESPAD_API TTicketValues RowValues(const TTicketGridModel& grid, int row);

// The statements of the procedure components.
SALESPAD_API QString InsNewTicketSQL();
SALESPAD_API QString UpdateTicketSQL();
SALESPAD_API QString ResetTicketsSQL();

// Each call runs in the write transaction and commits; a database error is rolled back and
// raised. `q` holds the matching statement (prepared once, kept between calls).
SALESPAD_API std::int64_t InsertTicket(zv::TQuery& q, zv::TTransaction& trWrite, const TTicketValues& v,
                                       std::int64_t seansId);
SALESPAD_API void UpdateTicket(zv::TQuery& q, zv::TTransaction& trWrite, std::int64_t saleId,
                               const TTicketValues& v, std::int64_t seansId);
SALESPAD_API void ResetTicket(zv::TQuery& q, zv::TTransaction& trWrite, std::int64_t saleId);
// Removes a sale that is in no stored document; a sale a document holds raises TFbError.
SALESPAD_API void DeleteTicket(zv::TDatabase& db, zv::TTransaction& trWrite, std::int64_t saleId);

// Saves every row in grid order, each in its own transaction: new rows are inserted and take
// their identifier, stored rows whose state allows editing are updated; empty rows and locked
// rows are passed over. A database error goes to onRowError and the save goes on (a failed
// insert keeps the row new). A cell that does not convert ends the save with
// ETicketConvertError; the rows before it stay saved.
struct TSaveOutcome {
    int inserted = 0;
    int updated = 0;
    int failed = 0;
};
SALESPAD_API TSaveOutcome SaveTicketRows(TTicketGridModel& grid, zv::TQuery& ins, zv::TQuery& upd,
                                         zv::TTransaction& trWrite, std::int64_t seansId,
                                         const std::function<void(const zv::TFbError&)>& onRowError);

// ---- totals ----

struct TSeansTotals {
    std::int32_t TotalTickets = 0;
    std::int32_t AnnulTickets = 0;
    double TotalSum = 0;
    double TotalDiscount = 0;
};
// The seance's current totals; none when the seance is gone.
SALESPAD_API std::optional<TSeansTotals> ReadSeansTotals(zv::TDatabase& db, zv::TTransaction& trRead,
                                                         std::int64_t seansId);

} // namespace sales
