// The dialogs' checks: inputs -> the first failure (message and control) or the values taken.
#include "sales/salesEditData.h"

#include "testfiles.h"

#include <gtest/gtest.h>

using namespace sales;
using zvtest::u;

namespace {

// Every edit is filled, so CheckHolding and CheckOrg accept the result as it is. Each case then
// changes one or two fields.
TOrgEdits Filled()
{
    return TOrgEdits{u("1027700000000"), u("12"), u("kino@mail.ru"), u("pw"), u("Кинопарк"),
                     u("Москва")};
}

// One table row: the change applied to Filled(), then the expected message and the object name of
// the control to focus. Both are null when the edits are accepted.
struct EditsCase {
    const char* title;
    void (*change)(TOrgEdits&);
    const char* message; // nullptr: accepted
    const char* control;
};

} // namespace

TEST(TextToInt32, AcceptsWhatTheIntegerConversionAccepts)
{
    // Leading blanks, signs and leading zeros pass. Trailing or inner blanks, decimals, a lone
    // sign, empty text and anything beyond 2147483647 fail. The minimum is written as -2147483647
    // - 1 because the literal 2147483648 is not an int.
    struct Case {
        const char* text;
        bool ok;
        std::int32_t value;
    } cases[] = {{"12", true, 12},          {"  7", true, 7},       {"-5", true, -5},
                 {"+5", true, 5},           {"0012", true, 12},     {"12a", false, 0},
                 {"", false, 0},            {" ", false, 0},        {"-", false, 0},
                 {"1 2", false, 0},         {"12 ", false, 0},      {"1.5", false, 0},
                 {"2147483647", true, 2147483647},                  {"2147483648", false, 0},
                 {"-2147483648", true, -2147483647 - 1},            {"99999999999999999999", false, 0},
                 {"\xd9\xa3", false, 0}};
    for (const Case& c : cases) {
        // v starts at -1 and is checked only on success, so what a failure leaves in it is not
        // tested.
        std::int32_t v = -1;
        EXPECT_EQ(TextToInt32(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(CheckHolding, FirstFailureInOrderWithMessageAndFocus)
{
    // The checks run in this order: OGRN, code, e-mail, password, name. The first failure gives
    // the message and the control. The address is never required, and an OGRN of blanks counts as
    // given.
    const EditsCase cases[] = {
        {"all filled", [](TOrgEdits&) {}, nullptr, nullptr},
        {"no OGRN", [](TOrgEdits& e) { e.OGRN.clear(); }, "Не указан ОГРН киносети!", "edtOGRN"},
        {"blanks are text", [](TOrgEdits& e) { e.OGRN = u("   "); }, nullptr, nullptr},
        {"code 12a", [](TOrgEdits& e) { e.RegCode = u("12a"); },
         "Не задан код, либо код не целое число!", "edtRegCode"},
        {"no code", [](TOrgEdits& e) { e.RegCode.clear(); },
         "Не задан код, либо код не целое число!", "edtRegCode"},
        {"no e-mail", [](TOrgEdits& e) { e.EMail.clear(); }, "Не задан адрес электронной почты!",
         "edtEMail"},
        {"no password", [](TOrgEdits& e) { e.Password.clear(); }, "Не задан пароль!",
         "edtPassword"},
        {"no name", [](TOrgEdits& e) { e.OrgName.clear(); }, "Не задано наименование киносети!",
         "edtOrgName"},
        {"no address", [](TOrgEdits& e) { e.OrgAddr.clear(); }, nullptr, nullptr},
        {"nothing at all", [](TOrgEdits& e) { e = TOrgEdits{}; }, "Не указан ОГРН киносети!",
         "edtOGRN"},
        {"code and name missing: the code first",
         [](TOrgEdits& e) {
             // Both the code and the name fail; the code, checked earlier, is the one reported.
             e.RegCode = u("x");
             e.OrgName.clear();
         },
         "Не задан код, либо код не целое число!", "edtRegCode"},
    };
    for (const EditsCase& c : cases) {
        TOrgEdits edits = Filled();
        c.change(edits);
        TOrgValues values;
        // TCheckResult is empty on success and holds the failure otherwise, so it tests false when
        // the edits are accepted.
        const TCheckResult r = CheckHolding(edits, values);
        if (!c.message) {
            EXPECT_FALSE(r) << c.title;
            // On success, the OGRN and the address are copied into values.
            EXPECT_EQ(values.OGRN, edits.OGRN) << c.title;
            EXPECT_EQ(values.Address, edits.OrgAddr) << c.title;
            continue;
        }
        ASSERT_TRUE(r) << c.title;
        EXPECT_EQ(r->message, u(c.message)) << c.title;
        EXPECT_EQ(r->control, QString::fromLatin1(c.control)) << c.title;
    }
}

TEST(CheckHolding, ValuesTakenBeforeAFailureStayTaken)
{
    // The code fails. The OGRN, checked before it, is already taken, while Cod keeps 0 and
    // OrgName, checked later, keeps its earlier text.
    TOrgEdits edits = Filled();
    edits.RegCode = u("12a");
    TOrgValues values;
    values.OrgName = u("прежнее");
    ASSERT_TRUE(CheckHolding(edits, values));
    EXPECT_EQ(values.OGRN, edits.OGRN);
    EXPECT_EQ(values.Cod, 0);
    EXPECT_EQ(values.OrgName, u("прежнее"));

    // The same values object is reused. The password fails, so the code 12 and the e-mail checked
    // before it are written, and the name still is not.
    edits = Filled();
    edits.Password.clear();
    ASSERT_TRUE(CheckHolding(edits, values));
    EXPECT_EQ(values.Cod, 12);
    EXPECT_EQ(values.Mail, edits.EMail);
    EXPECT_EQ(values.OrgName, u("прежнее"));
}

TEST(CheckOrg, RootCinemaAndCinemaInAHolding)
{
    struct Case {
        const char* title;
        void (*change)(TOrgEdits&);
        TOrgChoice choice;
        std::int32_t parentBefore;
        const char* message;
        const char* control;
        std::int32_t parentAfter;
    };
    // As the outcomes below show, newRoot sets ParentID to -1, newChosen sets it to 7, and edit
    // keeps whatever was there before.
    const TOrgChoice newRoot{false, false, std::nullopt};
    const TOrgChoice newTicked{false, true, std::nullopt};
    const TOrgChoice newChosen{false, true, 7};
    const TOrgChoice edit{true, false, std::nullopt};
    auto none = [](TOrgEdits&) {};
    auto noMail = [](TOrgEdits& e) { e.EMail.clear(); };
    auto noPassword = [](TOrgEdits& e) { e.Password.clear(); };
    auto noAccount = [](TOrgEdits& e) {
        e.EMail.clear();
        e.Password.clear();
    };
    // The order is OGRN, code, the holding choice when ticked, and name. The e-mail and password
    // come last and are required only when the cinema ends at the root, with ParentID -1.
    const Case cases[] = {
        {"new root cinema", none, newRoot, -1, nullptr, nullptr, -1},
        {"no OGRN (the message as the system words it)", [](TOrgEdits& e) { e.OGRN.clear(); },
         newRoot, -1, "Не уазан ОГРН кинотеатра!", "edtOGRN", -1},
        {"bad code", [](TOrgEdits& e) { e.RegCode = u("1x"); }, newRoot, -1,
         "Не задан код, либо код не целое число!", "edtRegCode", -1},
        {"ticked, no holding chosen", none, newTicked, -1, "Не выбрана киносеть", "cmbHolding",
         -1},
        {"ticked, no holding chosen, no name: the holding first",
         [](TOrgEdits& e) { e.OrgName.clear(); }, newTicked, -1, "Не выбрана киносеть",
         "cmbHolding", -1},
        {"no name", [](TOrgEdits& e) { e.OrgName.clear(); }, newRoot, -1,
         "Не задано наименование кинотеатра!", "edtOrgName", -1},
        {"new root cinema without e-mail", noMail, newRoot, -1,
         "Не указан адрес электронной почты!", "edtEMail", -1},
        {"new root cinema without password", noPassword, newRoot, -1, "Не задан пароль!",
         "edtPassword", -1},
        {"new cinema in a holding needs no account", noAccount, newChosen, -1, nullptr, nullptr,
         7},
        {"new mode unticked: parent -1 whatever was set", none, newRoot, 7, nullptr, nullptr,
         -1},
        {"edit of a cinema in a holding: no e-mail is fine", noMail, edit, 7, nullptr, nullptr,
         7},
        {"edit of a root cinema needs the e-mail", noMail, edit, -1,
         "Не указан адрес электронной почты!", "edtEMail", -1},
        {"address never required", [](TOrgEdits& e) { e.OrgAddr.clear(); }, newRoot, -1,
         nullptr, nullptr, -1},
    };
    for (const Case& c : cases) {
        TOrgEdits edits = Filled();
        c.change(edits);
        TOrgValues values;
        values.ParentID = c.parentBefore;
        const TCheckResult r = CheckOrg(edits, c.choice, values);
        // ParentID is checked for every case, failures included.
        EXPECT_EQ(values.ParentID, c.parentAfter) << c.title;
        if (!c.message) {
            EXPECT_FALSE(r) << c.title << ": " << (r ? r->message.toStdString() : "");
            EXPECT_EQ(values.Mail, edits.EMail) << c.title;
            EXPECT_EQ(values.Password, edits.Password) << c.title;
            EXPECT_EQ(values.OrgName, edits.OrgName) << c.title;
            continue;
        }
        ASSERT_TRUE(r) << c.title;
        EXPECT_EQ(r->message, u(c.message)) << c.title;
        EXPECT_EQ(r->control, QString::fromLatin1(c.control)) << c.title;
    }
}

TEST(CheckHoldingChoice, NothingTickedIsRefused)
{
    std::int32_t holding = -1;
    // nullopt stands for no ticked holding, and the refusal points to VTHoldingList.
    const TCheckResult r = CheckHoldingChoice(std::nullopt, holding);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, u("Не выбран холдинг!"));
    EXPECT_EQ(r->control, QStringLiteral("VTHoldingList"));
    // An accepted id, here 5, is written to holding.
    EXPECT_FALSE(CheckHoldingChoice(5, holding));
    EXPECT_EQ(holding, 5);
}

TEST(CheckRoom, NameDefaultAndCounts)
{
    struct Case {
        const char* name;
        int x, y;
        const char* message;
        const char* control;
        const char* storedName;
    } cases[] = {
        {"", 0, 0, "Количество рядов в зале не может быть нулевым!", "speLineX", "зал 1"},
        {"Синий", 10, 0, "Количество мест в ряду не может быть нулевым!", "speLineY", "Синий"},
        {"", 50, 50, nullptr, nullptr, "зал 1"},
        {" ", 1, 1, nullptr, nullptr, " "},
    };
    for (const Case& c : cases) {
        TRoomValues v;
        const TCheckResult r = CheckRoom(u(c.name), c.x, c.y, v);
        // RoomName is checked for every case, failures included.
        EXPECT_EQ(v.RoomName, u(c.storedName)) << c.name;
        if (!c.message) {
            EXPECT_FALSE(r);
            EXPECT_EQ(v.LineX, c.x);
            EXPECT_EQ(v.LineY, c.y);
            continue;
        }
        ASSERT_TRUE(r);
        EXPECT_EQ(r->message, u(c.message));
        EXPECT_EQ(r->control, QString::fromLatin1(c.control));
    }
    // The rows taken before a failing places check stay taken.
    TRoomValues v;
    // The 10 rows are taken before the zero places fail.
    ASSERT_TRUE(CheckRoom(u("Синий"), 10, 0, v));
    EXPECT_EQ(v.LineX, 10);
}

namespace {

// Ordinary seances use kind 0, and every input shares 5 March 2010.
TNewSeansInput Ordinary(const char* name, const char* ud)
{
    TNewSeansInput in;
    in.kind = 0;
    in.filmName = u(name);
    in.puNumber = u(ud);
    in.seansDate = zv::EncodeDateTime(2010, 3, 5, 18, 30);
    return in;
}

// Kind 1 with a film list. The certificate edit is filled only to show it is ignored: UDNumber
// stays "0".
TNewSeansInput NonStop(const char* title, std::vector<zv::TNonStopRec> films)
{
    TNewSeansInput in;
    in.kind = 1;
    in.filmName = u(title);
    in.puNumber = u("123"); // hidden in this kind, never taken
    in.seansDate = zv::EncodeDateTime(2010, 3, 5, 22, 0);
    in.films = std::move(films);
    return in;
}

} // namespace

TEST(CheckNewSeans, OrdinarySeance)
{
    // An empty film name is refused, with focus on edtFilmName.
    TNewSeansValues v;
    auto r = CheckNewSeans(Ordinary("", "1"), v);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->message, u("Не задано название фильма"));
    EXPECT_EQ(r->control, QStringLiteral("edtFilmName"));

    r = CheckNewSeans(Ordinary("Аватар", ""), v);
    ASSERT_FALSE(r);
    EXPECT_EQ(v.SeansKind, 0);
    EXPECT_EQ(v.FilmName, u("Аватар"));
    // An empty certificate is stored as "0", and both lists stay empty for an ordinary seance.
    EXPECT_EQ(v.UDNumber, u("0"));
    EXPECT_EQ(v.SeansDate, zv::EncodeDateTime(2010, 3, 5, 18, 30));
    EXPECT_TRUE(v.ListFilms.isEmpty());
    EXPECT_TRUE(v.ListUDs.isEmpty());

    // One film's name goes whole: no list is split for an ordinary seance.
    r = CheckNewSeans(Ordinary("Фильм #1", "12#3"), v);
    ASSERT_FALSE(r);
    EXPECT_EQ(v.FilmName, u("Фильм #1"));
    EXPECT_EQ(v.UDNumber, u("12#3"));
}

TEST(CheckNewSeans, NonStopSeance)
{
    struct Case {
        const char* title;
        TNewSeansInput input;
        const char* message;
        int row, column;
        const char* films;
        const char* uds;
    } cases[] = {
        {"no title", NonStop("", {{-1, u("A"), u("1")}}), "Не задано название сеанса", -1, -1,
         "", ""},
        {"no films", NonStop("Ночь", {}), "Не задано ни одного фильма", -1, -1, "", ""},
        {"one film", NonStop("Ночь", {{-1, u("A"), u("1")}}), nullptr, -1, -1, "A", "1"},
        {"three films in order",
         NonStop("Ночь", {{-1, u("A"), u("1")}, {-1, u("B"), u("2")}, {-1, u("C"), u("3")}}),
         nullptr, -1, -1, "A#B#C", "1#2#3"},
        {"a name with the delimiter",
         NonStop("Ночь", {{-1, u("A"), u("1")}, {-1, u("B#2"), u("2")}}),
         "Название фильма не может содержать символ \"#\": им разделяются фильмы сеанса", 1, 0,
         "", ""},
        {"a certificate with the delimiter",
         NonStop("Ночь", {{-1, u("A"), u("1#")}, {-1, u("B"), u("2")}}),
         "Прокатное удостоверение не может содержать символ \"#\": им разделяются фильмы сеанса",
         0, 1, "", ""},
        {"a title with the delimiter is one text", NonStop("Ночь #1", {{-1, u("A"), u("1")}}),
         nullptr, -1, -1, "A", "1"},
    };
    for (const Case& c : cases) {
        TNewSeansValues v;
        const TCheckResult r = CheckNewSeans(c.input, v);
        // The lists are checked in every case; on a refusal they stay empty.
        EXPECT_EQ(v.ListFilms, u(c.films)) << c.title;
        EXPECT_EQ(v.ListUDs, u(c.uds)) << c.title;
        if (!c.message) {
            ASSERT_FALSE(r) << c.title;
            EXPECT_EQ(v.SeansKind, 1);
            EXPECT_EQ(v.UDNumber, u("0"));
            EXPECT_EQ(v.FilmName, c.input.filmName);
            continue;
        }
        ASSERT_TRUE(r) << c.title;
        EXPECT_EQ(r->message, u(c.message)) << c.title;
        EXPECT_EQ(r->row, c.row) << c.title;
        EXPECT_EQ(r->column, c.column) << c.title;
        // The control is FilmGrid for a bad cell or an empty list, otherwise edtFilmName for the
        // title.
        EXPECT_EQ(r->control,
                  c.row >= 0 || c.input.films.empty() ? QStringLiteral("FilmGrid")
                                                      : QStringLiteral("edtFilmName"))
            << c.title;
    }
}

TEST(Records, CutCopiesOfFullTexts)
{
    TOrgValues v;
    v.OGRN = u("12345678901234567890");
    v.OrgName = QString(200, QChar(u'Я'));
    v.Mail = QString(40, QLatin1Char('m'));
    v.Password = u("123456789");
    v.Address = QString(300, QLatin1Char('a'));
    v.Cod = 42;
    // OrgRecOf cuts each text to its limit: OGRN 20 to 15, name 200 to 150, mail 40 to 30,
    // password 9 to 8, address 300 to 255. ID, type and parent come from its other arguments.
    const zv::TOrgRec rec = OrgRecOf(5, v, u("k"), 3);
    EXPECT_EQ(rec.OrgID, 5);
    EXPECT_EQ(rec.OGRN.size(), 15);
    EXPECT_EQ(rec.OrgName, QString(150, QChar(u'Я')));
    EXPECT_EQ(rec.Mail.size(), 30);
    EXPECT_EQ(rec.Password, u("12345678"));
    EXPECT_EQ(rec.Address.size(), 255);
    EXPECT_EQ(rec.Cod, 42);
    EXPECT_EQ(rec.OrgType, u("k"));
    EXPECT_EQ(rec.ParentID, 3);

    zv::TOrgRec edited = rec;
    v.OrgName = u("Новое");
    // WriteOrgValues changes the value fields but keeps the ID, type and parent.
    WriteOrgValues(edited, v);
    EXPECT_EQ(edited.OrgName, u("Новое"));
    EXPECT_EQ(edited.OrgID, 5);
    EXPECT_EQ(edited.OrgType, u("k"));
    EXPECT_EQ(edited.ParentID, 3);

    // The room name is cut from 30 characters to 20, and Places is 50 × 50 = 2500.
    const zv::TRoomRec room = RoomRecOf(9, TRoomValues{QString(30, QLatin1Char('z')), 50, 50});
    EXPECT_EQ(room.RoomName.size(), 20);
    EXPECT_EQ(room.Places, 2500);
}
