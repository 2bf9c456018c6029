// What the PostPad core tests share: a seeded database with a cinema, a room and seances,
// and the Russian conventions the documents are written in.
#pragma once

#include "dbtest.h"
#include "testfiles.h"

#include "send/sendFormat.h"
#include "send/xmlDocument.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace sendtest {

using dbtest::At;

// 1 January 1899 00:00, the empty date, as a date-time (days from 30 December 1899).
inline constexpr double kEmptyDate = -363.0;

// The conventions the library took when it was loaded, before any test changed them.
extern QLocale StartupLocale;
using zvtest::u;

// A clock that moves on by one millisecond per reading.
inline postpad::TClock SteppingClock(zv::TDateTime start)
{
    auto t = std::make_shared<zv::TDateTime>(start);
    return [t] {
        const zv::TDateTime now = *t;
        *t += 1.0 / 86400000.0;
        return now;
    };
}

class SendCore : public ::testing::Test {
protected:
    void SetUp() override
    {
        postpad::SetUserLocale(QLocale(QLocale::Russian, QLocale::Russia));
        postpad::ForgetNameTimes();
        none = d.sectionNone();
        capNone = d.newSection("Нет");
        adult = d.newType("Взрослый", 150, 0);
        child = d.newType("Детский", 100.5, 10);
        holding = d.newOrg("Киносеть", "h", -1, 10);
        cinema = d.newOrg("Кинотеатр", "k", holding, 7);
        room = d.newRoom(cinema, "Красный зал", 10, 20);
    }
    void TearDown() override { postpad::SetUserLocale(QLocale::c()); }

    // A plain seance with two new tickets: row 3 place 12 in section "нет", row 3 place 13
    // in section "Нет".
    std::int64_t PlainSeance(const char* film = "Фильм")
    {
        const std::int64_t s = d.newSeans(room, At(2010, 3, 5, 18, 0), film);
        d.newTicket(s, adult, none, 3, 12, 150, 0, At(2010, 3, 5, 17, 59, 12));
        d.newTicket(s, child, capNone, 3, 13, 100.5, 10, At(2010, 3, 5, 17, 59, 30));
        return s;
    }

    postpad::TDocSeance Seance(std::int64_t id, const char* film)
    {
        postpad::TDocSeance s;
        s.SeansID = id;
        s.FilmName = u(film);
        s.PUNumber = QStringLiteral("111009910");
        s.SeansDate = At(2010, 3, 5, 18, 0);
        return s;
    }

    postpad::TFormResult Form(const postpad::TDocSeance& s, const postpad::TClock& clock)
    {
        return postpad::DocForgeOnSeans(d.t.db, d.t.trRead, d.t.trWrite, 7,
                                        u("Красный зал"), s, clock);
    }

    dbtest::Db d;
    std::int32_t none = 0, capNone = 0, adult = 0, child = 0;
    std::int32_t holding = 0, cinema = 0, room = 0;
};

} // namespace sendtest
