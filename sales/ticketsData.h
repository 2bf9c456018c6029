// What the ticket grid reads and writes without a widget: the seance's sales, the ticket-type
// and section lists, the texts of amounts, dates and times, and the grid's layout file.
#pragma once

#include "sales/salespad.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zv {
class TDatabase;
class TTransaction;
} // namespace zv

namespace sales {

class TTicketGridModel;

// ---- texts ----

// The desktop's number and time conventions as the ticket grid writes them; the desktop's
// own locale unless set (tests pick the convention they need).
SALESPAD_API QLocale TicketLocale();
SALESPAD_API void SetTicketLocale(const QLocale& locale);

// "%4.2f" with the locale's decimal separator: -150 -> "-150,00" for a decimal comma.
SALESPAD_API QString FormatTicketAmount(double value);
// The reverse, for texts the grid wrote: empty when the text is no number.
SALESPAD_API std::optional<double> ParseTicketAmount(const QString& text);

// Sale date "dd.mm.yyyy" and time "hh:nn:ss.zzz" (the locale's time separator for ':') of a
// day count since 30.12.1899.
SALESPAD_API QString FormatSaleDate(double dateTime);
SALESPAD_API QString FormatSaleTime(double dateTime);
// Reads back exactly those two texts; empty when either does not fit its format.
SALESPAD_API std::optional<double> ParseSaleDateTime(const QString& date, const QString& time);
// The locale's time separator.
SALESPAD_API QString TimeSeparator();

// ---- reference lists ----

struct TTicketTypeRec {
    std::int32_t TYpeID = 0;
    QString TypeName;
    double Price = 0;
    double Discount = 0;
};

struct TSectionRec {
    std::int32_t SECTION_ID = 0;
    QString SECTION_NAME;
};

// The lists in the order the database gives them; the first entry is what new rows take.
// Each runs in the read transaction and ends it, also on error.
SALESPAD_API std::vector<TTicketTypeRec> LoadTicketTypes(zv::TDatabase& db, zv::TTransaction& trRead);
SALESPAD_API std::vector<TSectionRec> LoadSections(zv::TDatabase& db, zv::TTransaction& trRead);

// ---- sales of a seance ----

// The select of a seance's sales: without returned sales and the reversal rows of returns
// when hideReturned, else all of them; sorted by row, place and sale time.
SALESPAD_API QString TicketsQuery(std::int64_t seansId, bool hideReturned);

// Makes the grid's data rows the seance's sales, one row per sale from grid row 1 on (one
// empty row when there is none), in the read transaction, which it ends also on error. An
// error leaves the rows read before it in the grid. The modified flag is left as it is.
// Returns the number of sales.
SALESPAD_API int LoadTickets(TTicketGridModel& grid, zv::TDatabase& db, zv::TTransaction& trRead,
                             std::int64_t seansId, bool hideReturned);

// ---- the layout file Ticket.hdr ----

// The grid's layout: 11 columns and 2 rows, the texts of the header row and the widths.
struct TTicketLayout {
    std::array<QString, 11> titles;   // row 0; column 0 carries none
    std::array<int, 11> widths{};     // pixels

    bool operator==(const TTicketLayout&) const = default;
};

// A layout file that cannot be read or does not describe the ticket grid. The text is the
// operator's.
class SALESPAD_API ETicketLayoutError : public std::runtime_error {
public:
    explicit ETicketLayoutError(const QString& text);
};

// The layout the program knows by itself: the titles and the widths of the shipped file.
SALESPAD_API TTicketLayout DefaultTicketLayout();

// Reads the grid's text format: "cols,rows" on the first line, then "cw<c>index,width" lines
// and "col,row,text" lines. Anything but 11 columns and 2 rows, a width outside 0..1000, a cell
// outside the grid, a text in data row 1 or a line of neither kind raises ETicketLayoutError
// naming `fileName`.
SALESPAD_API TTicketLayout ParseTicketLayout(const QByteArray& content, const QString& fileName);
// Reads the file (at most 64 KB of it count; a longer file is refused).
SALESPAD_API TTicketLayout LoadTicketLayout(const QString& path);
// "Ticket.hdr" in the folder of the given program.
SALESPAD_API QString TicketLayoutPath(const QString& exeName);

} // namespace sales
