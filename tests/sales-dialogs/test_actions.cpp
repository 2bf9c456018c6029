// The structure actions in the input window: the dialogs answered as the operator does, the
// database changed, and the tree and cards following as they must.
#include "actions_fixture.h"

// ---- holdings and cinemas ----

TEST_F(StructureActions, NewHoldingGoesLastAtTheRootAndIsSelected)
{
    // The handler is set before the action fires because the dialog is shown, filled and closed
    // with Ok inside the trigger. fillOrg fills the edits the holding checks require, so Ok is
    // accepted.
    whenShown<THolding>([](THolding& d) {
        fillOrg(d.Edits, "Новая сеть");
        d.btnOk->click();
    });
    w->DM().actnNewHolding->trigger();
    EXPECT_TRUE(shownDialog);
    // The new holding is added after the fixture's two root nodes, "Сеть" and "Ролан", rather than
    // placed among them.
    EXPECT_EQ(rootTexts(), (QStringList{u("Сеть"), u("Ролан"), u("Новая сеть")}));
    // ASSERT stops the test here if the new node is not selected, since the card checks below
    // would then read another org.
    ASSERT_EQ(current(), w->OrgTree()->topLevelItem(2));
    ASSERT_NE(w->HoldingGrid()->org(), nullptr);
    EXPECT_EQ(w->HoldingGrid()->org()->OrgName, u("Новая сеть"));
    // ORG_TYPE and PARENT_ORG are joined into one text: "h" followed by -1, so the new row has
    // type h and no parent.
    EXPECT_EQ(scalar(u("select ORG_TYPE||PARENT_ORG from GET_ORG_LIST where ORG_NAME = 'Новая сеть'")),
              u("h-1"));
}

TEST_F(StructureActions, CancelOrARefusalChangesNothing)
{
    // The Cancel attempt still shows the dialog, which shownDialog records, but stores nothing.
    // The checks at the end cover both attempts together.
    whenShown<THolding>([](THolding& d) {
        fillOrg(d.Edits, "Отменённая");
        d.btnCancel->click();
    });
    w->DM().actnNewHolding->trigger();
    EXPECT_TRUE(shownDialog);
    // The database refuses an e-mail longer than its column: its text is shown as it comes.
    whenShown<THolding>([](THolding& d) {
        fillOrg(d.Edits, "Длинная почта");
        // Forty characters pass the dialog's own check, which only needs a non-empty e-mail, but
        // exceed the 30-character EMAIL column, so the refusal comes from the database.
        d.Edits.edtEMail->setText(QString(40, QLatin1Char('m')));
        d.btnOk->click();
    });
    w->DM().actnNewHolding->trigger();
    ASSERT_FALSE(zv::MessageBox::shown().empty());
    // The refusal comes as a plain message, not as a check failure tied to a control.
    EXPECT_EQ(zv::MessageBox::shown().back().kind, zv::TMsgKind::Plain);
    EXPECT_TRUE(lastMessage().contains(u("не может быть длиннее 30 символов")));
    // After the refusal no write transaction is left open.
    EXPECT_FALSE(tdb->trWrite.active());
    EXPECT_EQ(rootTexts(), (QStringList{u("Сеть"), u("Ролан")}));
    // The three ORG rows are the fixture's own (Сеть, Октябрь, Ролан), so neither attempt added a
    // row.
    EXPECT_EQ(count("select count(*) from ORG"), 3);
}

TEST_F(StructureActions, NewCinemaAtTheRoot)
{
    whenShown<TOrg>([](TOrg& d) {
        fillOrg(d.Edits, "Заря");
        d.btnOk->click();
    });
    w->DM().actnNewOrg->trigger();
    EXPECT_EQ(rootTexts(), (QStringList{u("Сеть"), u("Ролан"), u("Заря")}));
    EXPECT_EQ(current()->text(0), u("Заря"));
    // The new cinema node shows an expand indicator even before it is opened.
    EXPECT_EQ(current()->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    EXPECT_EQ(w->OrgGrid()->org()->OrgName, u("Заря"));
    // A root cinema has no holding, so the holding card is emptied.
    EXPECT_EQ(w->HoldingGrid()->org(), nullptr);
}

TEST_F(StructureActions, NewCinemaInsideAHoldingCollapsedOrExpanded)
{
    // Both states of the holding node are tried in turn. The second pass adds another cinema to
    // the same holding, so the final count includes both.
    for (bool expanded : {false, true}) {
        SCOPED_TRACE(expanded ? "expanded" : "collapsed");
        QTreeWidgetItem* holding = w->OrgTree()->topLevelItem(0);
        if (expanded)
            w->OrgTree()->expandItem(holding);
        else
            w->OrgTree()->collapseItem(holding);
        const QString name = expanded ? u("Второй") : u("Первый");
        whenShown<TOrg>([name](TOrg& d) {
            // Ticking the include box and choosing "Сеть" by its shown text makes the new cinema a
            // member of that holding.
            d.chkIncHolding->click();
            d.cmbHolding->setCurrentIndex(d.cmbHolding->findText(u("Сеть")));
            d.Edits.edtOGRN->setText(u("1"));
            d.Edits.edtRegCode->setText(u("2"));
            d.Edits.edtOrgName->setText(name);
            d.btnOk->click(); // no e-mail nor password inside a holding
        });
        w->DM().actnNewOrg->trigger();
        // The holding node is looked up again instead of reusing the old pointer, because the
        // action may rebuild the tree's items.
        holding = w->OrgTree()->topLevelItem(0);
        // Whether it started collapsed or expanded, the holding ends expanded, with the new cinema
        // as its last and only copy.
        EXPECT_TRUE(holding->isExpanded());
        EXPECT_EQ(texts(holding).count(name), 1);
        EXPECT_EQ(texts(holding).last(), name);
        ASSERT_NE(current(), nullptr);
        EXPECT_EQ(current()->text(0), name);
        EXPECT_EQ(current()->parent(), holding);
        EXPECT_EQ(w->HoldingGrid()->org()->OrgName, u("Сеть"));
        EXPECT_EQ(w->OrgGrid()->org()->OrgName, name);
        // ParentID 1 is Сеть's ORGID.
        EXPECT_EQ(w->OrgGrid()->org()->ParentID, 1);
    }
    // Октябрь plus the two cinemas added in the loop.
    EXPECT_EQ(count("select count(*) from GET_ORGS_ON_HOLDING(1)"), 3);
}

TEST_F(StructureActions, EditKeepsTypeAndHoldingAndCutsOnlyTheRecord)
{
    // node walks holding, cinema, room, day and time. With a seance selected, the edit action must
    // find the cinema three levels up.
    QTreeWidgetItem* seans = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("18:00")});
    ASSERT_NE(seans, nullptr);
    select(seans);
    // 200 characters is more than the 150 the record keeps, but the ORG_NAME column takes it
    // whole.
    const QString longName = QString(200, QChar(u'Ю'));
    whenShown<TOrg>([&](TOrg& d) {
        EXPECT_EQ(d.windowTitle(), u("Редактирование данных кинотеатра"));
        EXPECT_EQ(d.Edits.edtOrgName->text(), u("Октябрь"));
        EXPECT_EQ(d.txtHolding->text(), u("Сеть"));
        d.Edits.edtOrgName->setText(longName);
        d.Edits.edtEMail->clear(); // inside a holding the e-mail may go
        d.btnOk->click();
    });
    w->DM().actnEditOrg->trigger();
    // The stored row reads type k, parent 1, name length 200 and an empty EMAIL. So the edit kept
    // the type and holding, stored the name whole and cleared the e-mail.
    EXPECT_EQ(scalar(u("select ORG_TYPE||'|'||PARENT_ORG||'|'||char_length(ORG_NAME)||'|'||EMAIL from ORG where ORGID = 2")),
              u("k|1|200|"));
    // From the seance up through its day and its room to the cinema: three parent steps.
    QTreeWidgetItem* cinema = seans->parent()->parent()->parent();
    // The tree text shows the whole name, while the record keeps only the first 150 characters.
    EXPECT_EQ(cinema->text(0), longName);
    EXPECT_EQ(sales::NodeItem(cinema)->org()->OrgName, QString(150, QChar(u'Ю')));
    EXPECT_EQ(sales::NodeItem(cinema)->org()->ParentID, 1);
    EXPECT_EQ(w->OrgGrid()->org()->OrgName, QString(150, QChar(u'Ю')));
    // The selection stays on the seance and does not move to the edited cinema.
    EXPECT_EQ(current(), seans);

    // With the same seance still selected, actnEditHolding edits Сеть, the holding above it.
    whenShown<THolding>([](THolding& d) {
        EXPECT_EQ(d.windowTitle(), u("Редактирование данных киносети"));
        d.Edits.edtRegCode->setText(u("9"));
        d.btnOk->click();
    });
    w->DM().actnEditHolding->trigger();
    // Only the code changes; the type stays h.
    EXPECT_EQ(scalar(u("select ORG_TYPE||'|'||COD_ORG from ORG where ORGID = 1")), u("h|9"));
    // The holding card shows the new code 9 at once.
    EXPECT_EQ(w->HoldingGrid()->org()->Cod, 9);
}

TEST_F(StructureActions, DeletingAHoldingWithItsCinemas)
{
    // A sold ticket on seance 100 shows that deleting the holding also removes its sales. The
    // section is whichever one has the smallest id.
    exec("insert into SELE_TICKETS (SALE_ID, SEANS_ID, PLACEX, PLACEY, TICKET_TYPE, SECTION_ID, SALE_DATE) "
         "values (1, 100, 1, 1, 1, (select min(SECTION_ID) from SECTIONS), current_timestamp)");
    // Selecting a cinema inside the holding is enough for the holding action to act on Сеть.
    select(node(w, {u("Сеть"), u("Октябрь")}));
    // Answering No to the warning leaves both root nodes in place.
    zv::MessageBox::queueAnswer(zv::TMsgButton::No);
    w->DM().actnDelHolding->trigger();
    EXPECT_EQ(rootTexts().size(), 2);
    // The warning names the holding and lists everything that goes with it; "\r\n" breaks its
    // lines.
    EXPECT_EQ(lastMessage(), u("ВНИМАНИЕ!!!\r\nБудет удалена информация о киносети Сеть,\r\nее кинотеатрах, "
                               "кинозалах, сеансах, \r\nпроданных билетах и результатах обработки XML файлов"));

    zv::MessageBox::queueAnswer(zv::TMsgButton::Yes);
    w->DM().actnDelHolding->trigger();
    EXPECT_EQ(rootTexts(), QStringList{u("Ролан")});
    // Only Ролан's row remains. Its two rooms are the only ROOMS left, and the ticket went with
    // the holding's seance.
    EXPECT_EQ(count("select count(*) from ORG"), 1);
    EXPECT_EQ(count("select count(*) from ROOMS"), 2);
    EXPECT_EQ(count("select count(*) from SELE_TICKETS"), 0);
    EXPECT_EQ(w->HoldingGrid()->org(), nullptr);
    // The selection falls back to the first root node, Ролан, and its card is shown.
    EXPECT_EQ(current(), w->OrgTree()->topLevelItem(0));
    EXPECT_EQ(w->OrgGrid()->org()->OrgName, u("Ролан"));
}

TEST_F(StructureActions, IncludeAndExcludeRebuildTheRootLevelCollapsed)
{
    // A seance below a cinema of a holding: exclude takes that cinema out.
    select(node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("18:00")}));
    // Excluding acts on the cinema above the selected seance, so Октябрь leaves Сеть.
    w->DM().actnExclFromHolding->trigger();
    // The root level is rebuilt in this order, with every node collapsed and the first one
    // selected.
    EXPECT_EQ(rootTexts(), (QStringList{u("Сеть"), u("Октябрь"), u("Ролан")}));
    for (int i = 0; i < w->OrgTree()->topLevelItemCount(); ++i)
        EXPECT_FALSE(w->OrgTree()->topLevelItem(i)->isExpanded());
    EXPECT_EQ(current(), w->OrgTree()->topLevelItem(0));

    // The chooser opens with its first holding ticked; Ok puts "Ролан" into it.
    select(node(w, {u("Ролан"), u("Малый")}));
    // VTHoldingList lists the one holding, Сеть, already ticked, so Ok alone makes the choice.
    whenShown<THList>([](THList& d) {
        ASSERT_EQ(d.VTHoldingList->topLevelItemCount(), 1);
        EXPECT_EQ(d.VTHoldingList->topLevelItem(0)->checkState(0), Qt::Checked);
        d.btnOk->click();
    });
    w->DM().actnInclToHolding->trigger();
    EXPECT_EQ(rootTexts(), (QStringList{u("Сеть"), u("Октябрь")}));
    EXPECT_EQ(current(), w->OrgTree()->topLevelItem(0));
    EXPECT_FALSE(current()->isExpanded());
    // Ролан (ORGID 3) now has PARENT_ORG 1, which is Сеть.
    EXPECT_EQ(scalar(u("select PARENT_ORG from ORG where ORGID = 3")), u("1"));

    // A cinema of a holding cannot be included again; the message names it.
    select(node(w, {u("Сеть"), u("Ролан")}));
    // Ролан now sits inside Сеть. A second include is refused with a message that names the
    // cinema.
    w->DM().actnInclToHolding->trigger();
    EXPECT_EQ(lastMessage(), u("Кинотеатр \r\nРолан\r\nуже принадлежит киносети"));
}

// ---- rooms ----

TEST_F(StructureActions, RoomAddedEditedAndDeleted)
{
    QTreeWidgetItem* cinema = w->OrgTree()->topLevelItem(1); // "Ролан", collapsed
    select(cinema);
    // The room dialog names the selected cinema. The handler sets 50 rows of 50 places and leaves
    // the name empty.
    whenShown<TRoom>([](TRoom& d) {
        EXPECT_EQ(d.stOrgName->text(), u("Ролан"));
        d.speLineX->setValue(50);
        d.speLineY->setValue(50);
        d.btnOk->click();
    });
    w->DM().actnAddRoom->trigger();
    // With the name left empty it defaults to "зал 1". The new room comes after Ролан's two
    // existing rooms.
    EXPECT_EQ(texts(cinema), (QStringList{u("Малый"), u("Пустой"), u("зал 1")}));
    ASSERT_EQ(current()->text(0), u("зал 1"));
    // Places is rows times places per row: 50 × 50 = 2500.
    EXPECT_EQ(w->RoomGrid()->room()->Places, 2500);

    // Thirty characters: ten more than the room record keeps.
    const QString longName = QString(30, QChar(u'К'));
    whenShown<TRoom>([&](TRoom& d) {
        EXPECT_EQ(d.windowTitle(), u("Редактирование данных кинозала"));
        EXPECT_EQ(d.edtRoomName->text(), u("зал 1"));
        d.edtRoomName->setText(longName);
        d.speLineY->setValue(10);
        d.btnOk->click();
    });
    w->DM().actnEditRoom->trigger();
    EXPECT_EQ(current()->text(0), longName);
    EXPECT_EQ(sales::NodeItem(current())->room()->RoomName, QString(20, QChar(u'К')));
    // Now 50 rows of 10 places: 500.
    EXPECT_EQ(w->RoomGrid()->room()->Places, 500);
    // The database keeps all 30 characters. The row is found by ORG_ID 3 and LINEX 50, which the
    // edit left unchanged.
    EXPECT_EQ(scalar(u("select ROOM_NAME from ROOMS where ORG_ID = 3 and LINEX = 50")), longName);

    // The warning quotes the record's name, cut to 20 characters, so it differs from the
    // 30-character tree text.
    zv::MessageBox::queueAnswer(zv::TMsgButton::Yes);
    w->DM().actnDelRoom->trigger();
    EXPECT_EQ(lastMessage(), u("ВНИМАНИЕ!!!\r\nБудет удалена информация о кинозале ") +
                                 QString(20, QChar(u'К')) +
                                 u("\r\nего сеансах, проданных билетах и результатах обработки XML файлов"));
    EXPECT_EQ(texts(cinema), (QStringList{u("Малый"), u("Пустой")}));
    // Малый and Пустой remain, both in the tree and in the database.
    EXPECT_EQ(count("select count(*) from ROOMS where ORG_ID = 3"), 2);
}

// ---- seances ----

namespace {

// An ordinary seance at the given moment.
std::function<void(TNewSeans&)> Seance(QDateTime when, const char* film = "Новый фильм")
{
    // Each call returns a new handler. film is kept as a raw pointer inside the lambda, so callers
    // pass string literals.
    return [when, film](TNewSeans& d) {
        d.dtSeansDate->setDateTime(when);
        d.edtFilmName->setText(u(film));
        d.btnOk->click();
    };
}

QDateTime At(int day, int h, int m)
{
    // Every moment falls in March 2026, the month of the fixture's seance days.
    return QDateTime(QDate(2026, 3, day), QTime(h, m), Qt::UTC);
}

} // namespace

TEST_F(StructureActions, NewSeanceFindsOrCreatesItsDay)
{
    struct Case {
        const char* title;
        std::function<void()> prepare; // leaves the selection on the room or below it
        QDateTime when;
    };
    // Each prepare sets room, and the checks after the action read it; the last value serves the
    // final checks.
    QTreeWidgetItem* room = nullptr;
    // The room node is looked up in every case instead of being kept from the previous one.
    auto roomNode = [&] { return node(w, {u("Сеть"), u("Октябрь"), u("Зал 1")}); };
    const Case cases[] = {
        {"room collapsed",
         [&] {
             // Room collapsed, 12:00 on the 7th: that day already exists under the room.
             room = roomNode();
             w->OrgTree()->collapseItem(room);
             select(room);
         },
         At(7, 12, 0)},
        {"room expanded without the day",
         [&] {
             // The 9th has no day node yet, so one must be created.
             room = roomNode();
             w->OrgTree()->expandItem(room);
             select(room);
         },
         At(9, 15, 0)},
        {"day collapsed",
         [&] {
             // With a collapsed day selected, the new seance still goes into the 7th.
             room = roomNode();
             w->OrgTree()->expandItem(room);
             w->OrgTree()->collapseItem(room->child(0));
             select(room->child(0));
         },
         At(7, 23, 0)},
        {"day expanded",
         [&] {
             // The selection is a seance below an expanded day.
             room = roomNode();
             w->OrgTree()->expandItem(room);
             w->OrgTree()->expandItem(room->child(0));
             select(room->child(0)->child(0));
         },
         At(7, 9, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        c.prepare();
        whenShown<TNewSeans>(Seance(c.when));
        w->DM().actnNewSeans->trigger();
        ASSERT_NE(current(), nullptr);
        // The node text is the time, and its parent's text is the date, in the formats the tree
        // shows.
        EXPECT_EQ(current()->text(0), c.when.toString(u("HH:mm")));
        ASSERT_NE(current()->parent(), nullptr);
        EXPECT_EQ(current()->parent()->text(0), c.when.toString(u("dd.MM.yyyy")));
        EXPECT_EQ(current()->parent()->parent(), room);
        // The day that holds the new seance ends expanded.
        EXPECT_TRUE(current()->parent()->isExpanded());
        ASSERT_NE(w->SeansGrid()->seans(), nullptr);
        // The seance card and the selected node refer to the same seance.
        EXPECT_EQ(w->SeansGrid()->seans()->SeansID, sales::NodeItem(current())->seans()->SeansID);
        // Each day shows once under its room.
        QStringList days = texts(room);
        // Removing duplicates and comparing sizes checks that no date got a second day node.
        days.removeDuplicates();
        EXPECT_EQ(days.size(), room->childCount());
    }
    // The 7th keeps the fixture's 18:00 and 21:30 and gains 12:00, 23:00 and 09:00, sorted by time
    // whatever the order they were added. The 9th got its own day.
    EXPECT_EQ(texts(room), (QStringList{u("07.03.2026"), u("09.03.2026")}));
    EXPECT_EQ(texts(room->child(0)), (QStringList{u("09:00"), u("12:00"), u("18:00"), u("21:30"), u("23:00")}));
}

TEST_F(StructureActions, NewSeanceStartsFromTheSelectedDayAndRefusesAbove)
{
    select(node(w, {u("Ролан"), u("Малый"), u("08.03.2026"), u("10:00")}));
    // The handler only checks the dialog's starting values; it never clicks Ok.
    whenShown<TNewSeans>([](TNewSeans& d) {
        EXPECT_EQ(d.stOrgName->text(), u("Ролан"));
        EXPECT_EQ(d.stRoomName->text(), u("Малый"));
        // The date starts from the selected day, 8 March.
        EXPECT_EQ(d.dtSeansDate->dateTime().date(), QDate(2026, 3, 8));
    });
    w->DM().actnNewSeans->trigger();
    EXPECT_TRUE(shownDialog);

    // Each level above the room is refused with the same message: a holding, a root cinema, and a
    // cinema in a holding.
    for (const QStringList& path : {QStringList{u("Сеть")}, QStringList{u("Ролан")}, QStringList{u("Сеть"), u("Октябрь")}}) {
        select(node(w, path));
        // Clearing the shown messages makes lastMessage come from this trigger alone.
        zv::MessageBox::clearShown();
        w->DM().actnNewSeans->trigger();
        EXPECT_EQ(lastMessage(), u("Не выбран кинозал или дата сеанса!")) << path.join('/').toStdString();
    }
}

TEST_F(StructureActions, NonStopSeanceWithThreeFilmsInOrder)
{
    QTreeWidgetItem* room = node(w, {u("Ролан"), u("Пустой")});
    select(room);
    whenShown<TNewSeans>([](TNewSeans& d) {
        d.dtSeansDate->setDateTime(At(10, 20, 0));
        // In the non-stop kind, edtFilmName holds the seance title and the films come from
        // FilmGrid.
        d.rbNonStop->click();
        d.edtFilmName->setText(u("Ночь ужасов"));
        // The films are entered out of number order, which shows that the order of the rows is
        // kept and not the numbers.
        const char* films[][2] = {{"Третий", "3"}, {"Первый", "1"}, {"Второй", "2"}};
        for (int i = 0; i < 3; ++i) {
            // N1Click adds a row. Column 0 takes the film name and column 1 the value read back as
            // PUNumber.
            d.N1Click();
            d.FilmGrid->item(i, 0)->setText(u(films[i][0]));
            d.FilmGrid->item(i, 1)->setText(u(films[i][1]));
        }
        d.btnOk->click();
    });
    w->DM().actnNewSeans->trigger();
    ASSERT_NE(current(), nullptr);
    const zv::TSeansRec* s = sales::NodeItem(current())->seans();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->FilmName, u("Ночь ужасов"));
    EXPECT_EQ(s->FilmCount, 3);
    ASSERT_TRUE(s->NonStop);
    ASSERT_EQ(s->NonStop->size(), 3u);
    EXPECT_EQ((*s->NonStop)[0].FilmName, u("Третий"));
    EXPECT_EQ((*s->NonStop)[1].FilmName, u("Первый"));
    EXPECT_EQ((*s->NonStop)[2].PUNumber, u("2"));
}

TEST_F(StructureActions, DeletingTheLastSeanceOfADayRemovesTheDay)
{
    // The 10:00 seance, id 300, is the only one of its day.
    QTreeWidgetItem* seans = node(w, {u("Ролан"), u("Малый"), u("08.03.2026"), u("10:00")});
    QTreeWidgetItem* room = seans->parent()->parent();
    select(seans);
    zv::MessageBox::queueAnswer(zv::TMsgButton::Yes);
    w->DM().actnDelSeans->trigger();
    EXPECT_EQ(lastMessage(), u("ВНИМАНИЕ!!!\r\nБудет удален текущий сеанс,\r\nбилеты, проданные на этот сеанс, XML "
                               "файл, связанный с текущим сеансом,\r\nрезультаты обработки XML файла\r\nПродолжить?"));
    // Deleting it removes the day node too, leaving the room with no children.
    EXPECT_EQ(room->childCount(), 0);
    EXPECT_EQ(count("select count(*) from SEANSES where SEANS_ID = 300"), 0);
}

// The database refuses one of three selected seances: the refusal is shown once, that seance
// stays in the database and in the tree, and the tree shows exactly the seances the database
// still holds.
TEST_F(StructureActions, ARefusedSeanceAmongSeveralStaysAndTheTreeMatchesTheDatabase)
{
    // The trigger raises ZV_ERROR only when this one seance is deleted; the other two go normally.
    exec("create trigger TEST_REFUSE for SEANSES active before delete as begin "
         "if (old.SEANS_ID = 5000000000) then exception ZV_ERROR 'Сеанс удалить нельзя'; end");
    struct Seance {
        // long long, because 5000000000 does not fit in 32 bits.
        long long id;
        QStringList path;
    };
    const Seance seances[] = {
        {100, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("18:00")}},
        {5000000000LL, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("21:30")}},
        {300, {u("Ролан"), u("Малый"), u("08.03.2026"), u("10:00")}},
    };
    // The selection is cleared and the three nodes are added to it with setSelected, which leaves
    // the current item as it was.
    w->OrgTree()->clearSelection();
    for (const Seance& s : seances) {
        QTreeWidgetItem* n = node(w, s.path);
        ASSERT_NE(n, nullptr);
        n->setSelected(true);
    }
    zv::MessageBox::clearShown();
    zv::MessageBox::queueAnswer(zv::TMsgButton::Yes);
    w->DM().actnDelSeans->trigger();
    // There are two messages: the confirmation, asked once for all three seances, and the refusal.
    ASSERT_EQ(zv::MessageBox::shown().size(), 2u);
    EXPECT_EQ(zv::MessageBox::shown()[1].text, u("Сеанс удалить нельзя"));
    EXPECT_EQ(zv::MessageBox::shown()[1].kind, zv::TMsgKind::Plain);
    EXPECT_EQ(count("select count(*) from SEANSES where SEANS_ID = 5000000000"), 1);
    EXPECT_NE(node(w, seances[1].path), nullptr);
    // For each seance, its node exists in the tree exactly when its row is still stored.
    for (const Seance& s : seances) {
        SCOPED_TRACE(s.id);
        const bool stored = scalar(u("select count(*) from SEANSES where SEANS_ID = %1").arg(s.id)).toInt() == 1;
        EXPECT_EQ(node(w, s.path) != nullptr, stored);
    }
    // No write transaction is left open after the partial deletion.
    EXPECT_FALSE(tdb->trWrite.active());
}

TEST_F(StructureActions, DeletingSeveralNodesVisitsEachOnce)
{
    // A day and both of its seances, plus the other cinema's seance: every seance goes once.
    QTreeWidgetItem* day = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026")});
    w->OrgTree()->expandItem(day);
    QTreeWidgetItem* other = node(w, {u("Ролан"), u("Малый"), u("08.03.2026"), u("10:00")});
    w->OrgTree()->clearSelection();
    // The day's two seances are selected on either side of the day itself, so a seance visited
    // twice would show up whatever the order.
    day->child(0)->setSelected(true);
    day->setSelected(true);
    day->child(1)->setSelected(true);
    other->setSelected(true);
    zv::MessageBox::clearShown();
    zv::MessageBox::queueAnswer(zv::TMsgButton::Yes);
    w->DM().actnDelSeans->trigger();
    // Only the confirmation is shown: no seance failed on a second visit.
    EXPECT_EQ(zv::MessageBox::shown().size(), 1u);
    // SEANSES is empty, so these three were the only stored seances.
    EXPECT_EQ(count("select count(*) from SEANSES"), 0);
    EXPECT_EQ(node(w, {u("Сеть"), u("Октябрь"), u("Зал 1")})->childCount(), 0);

    // Days: a seance of a holding's cinema among them answers once, the days still go, and a
    // seance below a deleted day is not visited again.
    exec("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME) values (1, 11, '2026-03-08 10:00:00', 'A')");
    exec("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME) values (2, 11, '2026-03-09 10:00:00', 'B')");
    exec("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME) values (3, 11, '2026-03-09 12:00:00', 'C')");
    exec("insert into SEANSES (SEANS_ID, ROOM_ID, SEANS_DATE, FILM_NAME) values (4, 10, '2026-03-09 12:00:00', 'D')");
    QTreeWidgetItem* room = node(w, {u("Ролан"), u("Малый")});
    w->OrgTree()->collapseItem(room);
    QTreeWidgetItem* hall = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1")});
    w->OrgTree()->collapseItem(hall);
    // kept is seance 4, a seance of Октябрь's room, selected among the days.
    QTreeWidgetItem* kept = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("09.03.2026"), u("12:00")});
    QTreeWidgetItem* d9 = node(w, {u("Ролан"), u("Малый"), u("09.03.2026")});
    QTreeWidgetItem* d8 = node(w, {u("Ролан"), u("Малый"), u("08.03.2026")});
    w->OrgTree()->expandItem(d9);
    w->OrgTree()->clearSelection();
    d8->setSelected(true);
    // The 12:00 seance of the 9th is selected before its day. It goes with the day and is not
    // visited again.
    d9->child(1)->setSelected(true);
    d9->setSelected(true);
    kept->setSelected(true);
    zv::MessageBox::clearShown();
    zv::MessageBox::queueAnswer(zv::TMsgButton::Yes);
    w->DM().actnDelSeansesPerDay->trigger();
    // There are two messages: the confirmation, and one refusal for kept, a seance where a day was
    // expected.
    ASSERT_EQ(zv::MessageBox::shown().size(), 2u);
    EXPECT_EQ(zv::MessageBox::shown()[0].text,
              u("ВНИМЕНИЕ!!!\r\nБудут удалены сеансы за выбранные дни, билеты,\r\nпроданные на эти сеансы. А также "
                "XML файлы, связанные с этими сеансами\r\nи результаты обработки XML файлов\r\nПродолжить?"));
    EXPECT_EQ(zv::MessageBox::shown()[1].text, u("Не выбран день для удаления сеансов"));
    EXPECT_EQ(room->childCount(), 0);
    // list() gathers the ids left: only 4.
    EXPECT_EQ(scalar(u("select list(SEANS_ID) from SEANSES")), u("4"));
}

TEST_F(StructureActions, NewSeanceInAnOpenDayAsksBeforeUnsavedSalesGo)
{
    QTreeWidgetItem* seans = node(w, {u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("18:00")});
    select(seans);
    // Marks the open day as holding unsaved sales.
    w->setTicketsModified(true);
    zv::MessageBox::clearShown();
    // Answering No to the unsaved question still stores the seance, but the tree, the selection
    // and the sales are left as they were.
    zv::MessageBox::queueAnswer(zv::TMsgButton::No);
    whenShown<TNewSeans>(Seance(At(7, 22, 0)));
    w->DM().actnNewSeans->trigger();
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_EQ(lastMessage(), salestest::kUnsavedQuestion);
    // Stored, but the open day and the unsaved sales stay as they were.
    EXPECT_EQ(count("select count(*) from SEANSES where ROOM_ID = 10"), 3);
    EXPECT_EQ(current(), seans);
    EXPECT_TRUE(w->ticketsModified());
    // The day still shows only its two fixture seances, not the new 22:00.
    EXPECT_EQ(seans->parent()->childCount(), 2);

    // Answering Yes drops the sales, selects the new seance, and shows both new seances in the
    // day.
    zv::MessageBox::queueAnswer(zv::TMsgButton::Yes);
    whenShown<TNewSeans>(Seance(At(7, 23, 0)));
    w->DM().actnNewSeans->trigger();
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->text(0), u("23:00"));
    EXPECT_FALSE(w->ticketsModified());
    EXPECT_EQ(texts(current()->parent()), (QStringList{u("18:00"), u("21:30"), u("22:00"), u("23:00")}));
}

TEST_F(StructureActions, EditingOtherFieldsKeepsTheStoredTextsWhole)
{
    // Names longer than the records hold, and a character Windows-1251 lacks.
    const QString orgName = u("Кино ☺ ") + QString(160, QChar(u'Щ'));
    const QString roomName = u("Большой зал имени братьев Люмьер");
    // The names are written straight into the database, bypassing the dialogs, and then the tree
    // is read again.
    tdb->exec(u("update ORG set ORG_NAME = '%1' where ORGID = 3").arg(orgName));
    tdb->exec(u("update ROOMS set ROOM_NAME = '%1' where ROOMID = 11").arg(roomName));
    w->GetOrgList(-1);
    QTreeWidgetItem* cinema = w->OrgTree()->topLevelItem(1);
    w->OrgTree()->expandItem(cinema);
    QTreeWidgetItem* room = cinema->child(0);
    ASSERT_NE(room, nullptr);
    // In the record, the character missing from Windows-1251 becomes "?" and the name is cut to
    // 150 characters.
    EXPECT_EQ(sales::NodeItem(cinema)->org()->OrgName, (u("Кино ? ") + QString(160, QChar(u'Щ'))).left(150));

    select(room->parent());
    whenShown<TOrg>([&](TOrg& d) {
        // The dialog shows the full stored name, not the record's cut copy.
        EXPECT_EQ(d.Edits.edtOrgName->text(), orgName);
        d.Edits.edtOGRN->setText(u("1027700000003"));
        d.Edits.edtEMail->setText(u("new@x.ru"));
        d.Edits.edtPassword->setText(u("pw"));
        d.btnOk->click();
    });
    w->DM().actnEditOrg->trigger();
    // Saving other fields writes the full name back, not the record's cut copy.
    EXPECT_EQ(scalar(u("select ORG_NAME from ORG where ORGID = 3")), orgName);
    EXPECT_EQ(scalar(u("select EMAIL from ORG where ORGID = 3")), u("new@x.ru"));

    select(room);
    whenShown<TRoom>([&](TRoom& d) {
        EXPECT_EQ(d.edtRoomName->text(), roomName);
        d.speLineX->setValue(7);
        d.btnOk->click();
    });
    w->DM().actnEditRoom->trigger();
    // ROOM_NAME stays whole while LINEX changes to 7.
    EXPECT_EQ(scalar(u("select ROOM_NAME||'|'||LINEX from ROOMS where ROOMID = 11")), roomName + u("|7"));
    // The room record holds only the first 20 characters.
    EXPECT_EQ(sales::NodeItem(room)->room()->RoomName, roomName.left(20));
}

TEST_F(StructureActions, ActionsThatMoveTheSelectionAskBeforeUnsavedSalesGo)
{
    // roland is a seance of a root cinema. october is a seance of a cinema in a holding, which the
    // exclude case needs.
    const QStringList roland{u("Ролан"), u("Малый"), u("08.03.2026"), u("10:00")};
    const QStringList october{u("Сеть"), u("Октябрь"), u("Зал 1"), u("07.03.2026"), u("18:00")};
    struct Case {
        const char* title;
        QStringList seans;
        std::function<void()> run;
    };
    const Case cases[] = {
        {"new holding", roland,
         [&] {
             whenShown<THolding>([](THolding& d) {
                 fillOrg(d.Edits, "Новая сеть");
                 d.btnOk->click();
             });
             w->DM().actnNewHolding->trigger();
         }},
        {"new cinema", roland,
         [&] {
             whenShown<TOrg>([](TOrg& d) {
                 fillOrg(d.Edits, "Заря");
                 d.btnOk->click();
             });
             w->DM().actnNewOrg->trigger();
         }},
        {"new room", roland,
         [&] {
             whenShown<TRoom>([](TRoom& d) {
                 d.speLineX->setValue(5);
                 d.speLineY->setValue(5);
                 d.btnOk->click();
             });
             w->DM().actnAddRoom->trigger();
         }},
        {"new seance on another day", roland,
         [&] {
             whenShown<TNewSeans>(Seance(At(9, 15, 0)));
             w->DM().actnNewSeans->trigger();
         }},
        {"include", roland,
         [&] {
             whenShown<THList>([](THList& d) { d.btnOk->click(); });
             w->DM().actnInclToHolding->trigger();
         }},
        {"exclude", october, [&] { w->DM().actnExclFromHolding->trigger(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QTreeWidgetItem* seans = node(w, c.seans);
        ASSERT_NE(seans, nullptr);
        select(seans);
        w->DM().actnOneTicket->trigger(); // an unsaved sale
        ASSERT_TRUE(w->ticketsModified());
        zv::MessageBox::clearShown();
        // Each action meets the unsaved question first, and No must leave everything as it was.
        zv::MessageBox::queueAnswer(zv::TMsgButton::No);
        c.run();
        // No keeps the seance selected and its unsaved sale in the grid.
        EXPECT_EQ(lastMessage(), salestest::kUnsavedQuestion);
        EXPECT_EQ(current(), seans);
        EXPECT_TRUE(w->ticketsModified());
        // The grid's last row still carries kNewSaleId, the unsaved sale.
        EXPECT_EQ(w->TGrid()->rows().saleId(w->TGrid()->rows().RowCount() - 1), sales::kNewSaleId);
        // Reset so the next case starts without unsaved sales.
        w->setTicketsModified(false);
    }
}
