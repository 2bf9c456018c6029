// Shared set-up of the PostPad tests: a Russian user locale, a fresh database with a small
// business (a holding with a cinema, a cinema in no holding, rooms, seances, documents),
// and a host with a main window whose program lies in a folder of its own.
#pragma once

#include "common/dialogs.h"
#include "fakehost.h"
#include "send/frmSendRecive.h"
#include "send/sendFormat.h"
#include "send/sendListFormat.h"
#include "testdb.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace sendtest {

using zvtest::u;

inline QLocale Russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

// 1 January 1899 00:00, the empty date, as a date-time (days from 30 December 1899).
inline constexpr double kEmptyDate = -363.0;

// The program's folder of the shared host: settings file and work folder lie there.
QString ProgramDir();

// Identifiers of the seeded rows.
enum : int {
    kHolding = 10,   // "Киносеть Север", code 77
    kNetCinema = 11, // "Кинотеатр в сети", code 7, in the holding
    kFreeCinema = 20,// "Одиночный", code 9, in no holding
    kNetRoom = 100,  // room of the holding's cinema
    kFreeRoom = 200, // room of the cinema in no holding
};
// Seances: 1000 and 1001 in kNetRoom on 5 and 6 March 2026, 2000 (non-stop, two films) in
// kFreeRoom on 5 March 2026.
// Documents: 5001 of 1000 unsent, 5002 of 1000 sent without errors, 5003 of 1001 sent with
// 2 errors, 5004 of 2000 unsent.
void SeedBusiness(zvtest::TempDatabase& db);

class SendTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static void flushDeletes()
    {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Opens the window through the library's export, as DocForge does.
    TSendRecive* open();
    // Activates the window as the host's MDI area does when it comes to the front.
    void activate(TSendRecive* w);
    QString settings() const;

    std::unique_ptr<zvtest::TempDatabase> tdb;
    zvtest::FakeHost* host = nullptr;
};

} // namespace sendtest
