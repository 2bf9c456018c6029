// Helpers of the database tests: calls and reads through the database layer, the statement
// texts the windows use, and a small sample of every kind of row.
#pragma once

#include "testdb.h"

#include <QString>
#include <QStringList>
#include <map>
#include <utility>
#include <vector>

namespace dbtest {

using zv::TDateTime;
using zv::TValue;

using Row = std::map<QString, TValue>;
using Params = std::vector<std::pair<QString, TValue>>;

struct Result {
    QStringList names;
    std::vector<Row> rows;
};

TValue I32(std::int32_t v);
TValue I64(std::int64_t v);
TValue F(double v);
TValue S(const char* utf8);
TValue S(const QString& v);
TValue Dt(TDateTime v);
TValue B(const QByteArray& v);
TValue Null();

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0);
// 1 January 1899 00:00: a date not set.
TDateTime EmptyDate();
// "dd.mm.yyyy hh:nn:ss.zzz", as the windows write the day bounds.
QString Stamp(TDateTime v);
QString DayStart(TDateTime v);
QString DayEnd(TDateTime v);

// The statements as the windows write them.
namespace sql {
extern const char* const InsNewOrg;
extern const char* const UpdateOrg;
extern const char* const AddToHolding;
extern const char* const ExcludeFromHolding;
extern const char* const InsNewRoom;
extern const char* const UpdateRoom;
extern const char* const InsNewSeans;
extern const char* const InsNewTicket;
extern const char* const UpdateTicket;
extern const char* const TicketReset;
extern const char* const DelNotSendXml;
extern const char* const InsNewXml;
extern const char* const SetSendDate;
extern const char* const InsNewResult;
extern const char* const SetZipDate;
extern const char* const InsNewSection;
extern const char* const UpdateSection;
extern const char* const InsNewType;
extern const char* const UpdateType;
extern const char* const OrgColumns;   // "select ORG_ID, ... CHILD from "
extern const char* const SeansesHead;  // "select SEANS_ID, ... from GET_ALL_SEANSES"
extern const char* const XmlColumns;   // "select SEND_ID, ... ERR_COUNT from "
extern const char* const TicketColumns;// "select PLACEX, ... SECTION_ID from "
} // namespace sql

// A fresh database and the calls the windows make on it.
class Db {
public:
    zvtest::TempDatabase t;

    // Runs a statement with named inputs in the write transaction; the outputs by name.
    Row call(const QString& text, const Params& params = {});
    // The same, answering the database's error text ("" when the call succeeds).
    QString callError(const QString& text, const Params& params = {});
    // Runs a select in the read transaction.
    Result select(const QString& text);
    // The rows of a select as one column's values.
    std::vector<std::int64_t> ids(const QString& text, const char* column);
    // One row (the first) of a select; fails the test when there is none.
    Row first(const QString& text);
    std::int64_t count(const QString& text);

    std::int32_t newOrg(const char* name, const char* type, std::int32_t parent,
                        std::int32_t cod = 1);
    std::int32_t newRoom(std::int32_t org, const char* name = "Зал", int lineX = 10,
                         int lineY = 20);
    std::int64_t newSeans(std::int32_t room, TDateTime when, const char* film = "Фильм",
                          const char* films = "", const char* uds = "");
    std::int64_t newTicket(std::int64_t seans, std::int32_t type, std::int32_t section,
                           int placeX, int placeY, double price, double discount,
                           TDateTime saleDate);
    std::int32_t newType(const char* name, double price, double discount);
    std::int32_t newSection(const char* name);
    std::int32_t sectionNone(); // the section "нет" every database starts with
    std::int32_t newXml(std::int64_t seans, const QString& name,
                        const QByteArray& xml = "<seans/>", TDateTime when = 0);
    void setSent(std::int64_t seans, const QString& name, TDateTime when, int errors = 0);
    std::int32_t state(std::int64_t sale); // INCLTOXML of a sale
};

// One of every kind of row: a holding with a cinema, a cinema outside any holding, a room
// in each, an ordinary and a non-stop seance, sales, a document not sent and one sent with
// a reported error, a film. The seance at 18:00 holds sale1 and sale2 in its unsent
// document (state 1) and sale3 in none (state 0); rootSale is in the sent document.
struct Sample {
    std::int32_t holding = 0, cinema = 0, rootCinema = 0;
    std::int32_t room = 0, rootRoom = 0;
    std::int32_t adult = 0, child = 0, none = 0, stalls = 0;
    std::int64_t seans = 0, nonStop = 0, rootSeans = 0;
    std::int64_t sale1 = 0, sale2 = 0, sale3 = 0, rootSale = 0;
    std::int32_t xmlNotSent = 0, xmlSent = 0;
    TDateTime day = 0;

    void fill(Db& d);
};

} // namespace dbtest
