// Shared set-up of the ticket grid tests: a Russian user locale, a fresh database with a
// room of 12 rows by 20 places, one seance, two ticket types and the section "нет".
#pragma once

#include "common/dialogs.h"
#include "dbtest.h"
#include "sales/TicketGrid.h"
#include "sales/ticketsData.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace gridtest {

using dbtest::At;

class GridDbTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        FSavedLocale = sales::TicketLocale();
        sales::SetTicketLocale(QLocale(QLocale::Russian, QLocale::Russia));
        zv::MessageBox::clearShown();
        d = std::make_unique<dbtest::Db>();
        none = d->sectionNone();
        adult = d->newType("Взрослый", 150, 0);
        child = d->newType("Детский", 100.5, 10);
        const auto org = d->newOrg("Кинотеатр «Луч»", "k", -1, 12);
        room = d->newRoom(org, "Малый зал", 12, 20);
        seans = d->newSeans(room, At(2026, 12, 12, 18, 0));
    }
    void TearDown() override
    {
        d.reset();
        sales::SetTicketLocale(FSavedLocale);
    }

    std::int64_t sale(int x, int y, double price, double when, double discount = 0)
    {
        return d->newTicket(seans, adult, none, x, y, price, discount, when);
    }
    void setState(std::int64_t saleId, int state)
    {
        d->t.exec(QStringLiteral("update SELE_TICKETS set INCL_TO_XML = %1 where SALE_ID = %2")
                      .arg(state)
                      .arg(saleId));
    }
    void returnSale(std::int64_t saleId) { d->call(dbtest::sql::TicketReset, {{"SALE_ID", dbtest::I64(saleId)}}); }

    // A layout file of the given content in the test's own folder.
    QString layoutFile(const QByteArray& content)
    {
        const QString path = FDir.path() + QStringLiteral("/Ticket.hdr");
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(content);
        return path;
    }

    std::unique_ptr<dbtest::Db> d;
    std::int32_t none = 0, adult = 0, child = 0, room = 0;
    std::int64_t seans = 0;

private:
    QLocale FSavedLocale;
    QTemporaryDir FDir;
};

} // namespace gridtest
