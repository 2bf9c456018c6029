#include "common/cards.h"
#include "testfiles.h"

#include <QGroupBox>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using zvtest::u;

namespace {

QLocale Russian()
{
    return QLocale(QLocale::Russian, QLocale::Russia);
}

zv::TSeansRec nonStop(int count, int films)
{
    zv::TSeansRec s;
    s.SeansID = 1;
    s.FilmName = u("Ночь кино");
    s.SeansDate = s.SeansTime = zv::EncodeDateTime(2026, 3, 7, 23, 5);
    s.FilmCount = count;
    s.NonStop = std::make_shared<zv::TNonStopList>();
    for (int k = 1; k <= films; ++k)
        s.NonStop->push_back({k, u("Фильм %1").arg(k), u("ПУ%1").arg(k)});
    return s;
}

} // namespace

TEST(CardLayout, NonStopSeanceWithThreeFilms)
{
    const zv::TCardLayout l = zv::SeansCardLayout(nonStop(3, 3), Russian());
    EXPECT_EQ(l.boxHeight, 118);
    EXPECT_EQ(l.nodeHeight, 100);
    EXPECT_EQ(l.textAt(256, 2), u("СЕАНС (НАЗВАНИЕ):"));
    EXPECT_EQ(l.textAt(400, 2), u("Ночь кино"));
    EXPECT_EQ(l.textAt(56, 2), u("07.03.2026"));
    EXPECT_EQ(l.textAt(208, 2), u("23:05"));
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(l.textAt(280, 16 * k + 2), u("Фильм %1").arg(k));
        EXPECT_EQ(l.textAt(136, 16 * k + 2), u("ПУ%1").arg(k));
    }
    EXPECT_EQ(l.textAt(8, 66), u("ПРОДАНО БИЛЕТОВ:"));
    EXPECT_EQ(l.textAt(8, 82), u("СУММА ВЫРУЧКИ:"));
}

TEST(CardLayout, FilmCountBeyondTheListPaintsOnlyTheFilmsItHas)
{
    const zv::TCardLayout l = zv::SeansCardLayout(nonStop(3, 1), Russian());
    EXPECT_EQ(l.nodeHeight, 100);
    EXPECT_EQ(l.textAt(280, 18), u("Фильм 1"));
    EXPECT_TRUE(l.textAt(280, 34).isEmpty());
    EXPECT_TRUE(l.textAt(8, 50).isEmpty());
    EXPECT_EQ(l.textAt(8, 66), u("ПРОДАНО БИЛЕТОВ:"));
    // No list at all.
    zv::TSeansRec s = nonStop(2, 0);
    s.NonStop.reset();
    EXPECT_EQ(zv::SeansCardLayout(s, Russian()).textAt(8, 50), u("ПРОДАНО БИЛЕТОВ:"));
}

TEST(CardLayout, OrdinarySeanceSumsWrittenSevenWide)
{
    zv::TSeansRec s;
    s.FilmName = u("Фильм");
    s.PUNumber = u("121000111");
    s.TotalSum = 12.5;
    s.TotalDiscount = 1250.5;
    s.TotalTickets = 4;
    s.AnnulTickets = 1;
    const zv::TCardLayout l = zv::SeansCardLayout(s, Russian());
    EXPECT_EQ(l.nodeHeight, 68);
    EXPECT_EQ(l.boxHeight, 86);
    EXPECT_EQ(l.textAt(124, 50), u("  12,50"));
    EXPECT_EQ(l.textAt(328, 50), u("1250,50"));
    EXPECT_EQ(l.textAt(144, 34), u("4"));
    EXPECT_EQ(l.textAt(340, 34), u("1"));
    EXPECT_EQ(l.textAt(280, 18), u("Фильм"));
    EXPECT_TRUE(l.textAt(256, 2).isEmpty());
    EXPECT_EQ(zv::FormatSum7(12.5, QLocale::c()), u("  12.50"));
}

TEST(CardLayout, OrganisationCardShowsTheCodeUnderItsLabel)
{
    zv::TOrgRec o;
    o.OrgID = 991;
    o.Cod = 37;
    o.OrgName = u("Октябрь");
    o.OGRN = u("1027700000001");
    o.Mail = u("k@x.ru");
    o.Address = u("ул. Ленина, 1");
    for (const char* label : {"ID:", "КОД:"}) {
        const zv::TCardLayout l = zv::OrgCardLayout(o, u(label));
        EXPECT_EQ(l.nodeHeight, 52);
        EXPECT_EQ(l.boxHeight, 70);
        EXPECT_EQ(l.textAt(8, 18), u(label));
        EXPECT_EQ(l.textAt(48, 18), u("37"));
        EXPECT_EQ(l.textAt(128, 2), u("Октябрь"));
        EXPECT_EQ(l.textAt(136, 18), u("1027700000001"));
        EXPECT_EQ(l.textAt(330, 18), u("k@x.ru"));
        EXPECT_EQ(l.textAt(64, 34), u("ул. Ленина, 1"));
        for (const zv::TCardText& t : l.texts)
            EXPECT_FALSE(t.text.contains(u("991")));
    }
    zv::TRoomRec r{4, u("Зал 1"), 12, 20, 240};
    const zv::TCardLayout rl = zv::RoomCardLayout(r);
    EXPECT_EQ(rl.nodeHeight, 36);
    EXPECT_EQ(rl.boxHeight, 54);
    EXPECT_EQ(rl.textAt(146, 18), u("240"));
}

TEST(CardLayout, NodeWidthRule)
{
    EXPECT_EQ(zv::CardNodeWidth(600, false, 17, 18, 4), 558);
    EXPECT_EQ(zv::CardNodeWidth(600, true, 17, 18, 4), 541);
}

TEST(RecordCard, SeanceCardSizesItsBoxAndPaintsItsFrame)
{
    QGroupBox box(u("Сеанс"));
    auto* card = new zv::TRecordCard(zv::TRecordCard::Kind::Seans, u("SeansGrid"), &box);
    card->setBox(&box);
    card->resize(500, 100);
    card->setSeans(nonStop(3, 3));
    EXPECT_EQ(box.height(), 118);
    EXPECT_EQ(card->nodeHeight(), 100);
    QImage img(500, 100, QImage::Format_RGB32);
    img.fill(Qt::white);
    card->render(&img);
    // The frame's top edge one pixel inside the node cell.
    EXPECT_EQ(QColor(img.pixel(zv::TRecordCard::kMargin + 30, 1)), QColor(0, 0, 255));
    card->clear();
    EXPECT_FALSE(card->hasNode());
}
