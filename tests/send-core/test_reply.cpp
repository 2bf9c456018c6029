// The saved reply applied to a document row, against the database.
#include "sendcore_fixture.h"

#include "send/sendReply.h"

#include <QTemporaryDir>

using namespace sendtest;

namespace {

struct ReplyCase {
    const char* name;
    const char* reply;
    bool matched;
    std::int32_t errCount;   // row and database after a match
    std::vector<std::pair<std::int32_t, const char*>> results; // code, message
    bool showReply = false;
    bool error = false;
    bool otherSeance = false; // the row claims another seance: the database refuses
};

void PrintTo(const ReplyCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReplyApply : public SendCore, public ::testing::WithParamInterface<ReplyCase> {};

const char* const kName = "zvn_7_20100306_100000000.xml";

} // namespace

TEST_P(ReplyApply, RecordsWhatTheReplySays)
{
    const ReplyCase& c = GetParam();
    const std::int64_t s = PlainSeance();
    const std::int64_t other = d.newSeans(room, At(2010, 3, 5, 21, 0));
    postpad::TSendRec row;
    row.XmlName = QString::fromLatin1(kName);
    row.SendID = d.newXml(s, row.XmlName);
    row.SeansID = c.otherSeance ? other : s;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ResXML.xml"));
    zvtest::writeAll(file, QByteArray(c.reply));
    const zv::TDateTime sent = At(2010, 3, 6, 12, 0, 0, 1), received = At(2010, 3, 6, 12, 0, 2);

    const postpad::TReplyApplied r =
        postpad::UpdateSendDate(d.t.db, d.t.trWrite, file, sent, received, row);
    EXPECT_EQ(r.matched, c.matched);
    EXPECT_EQ(r.showReply, c.showReply);
    EXPECT_EQ(!r.errors.isEmpty(), c.error) << r.errors.join(QLatin1Char('|')).toStdString();

    const dbtest::Row stored = d.first(QStringLiteral("select SEND_DATE, RESULT_DATE, ERR_COUNT "
                                                      "from XML_FILES where SEND_ID = %1").arg(row.SendID));
    const dbtest::Result results = d.select(QStringLiteral(
        "select CODE, MSG, XMLNAME, SEND_ID from XML_RESULTS order by RESULT_ID"));
    if (c.matched) {
        EXPECT_DOUBLE_EQ(row.SendDate, sent);
        EXPECT_DOUBLE_EQ(row.XmlResultDate, received);
        EXPECT_EQ(row.ErrCount, c.errCount);
        EXPECT_DOUBLE_EQ(stored.at("SEND_DATE").asDateTime(), sent);
        EXPECT_DOUBLE_EQ(stored.at("RESULT_DATE").asDateTime(), received);
        EXPECT_EQ(stored.at("ERR_COUNT").asInteger(), c.errCount);
    } else {
        EXPECT_EQ(row.SendDate, kEmptyDate);
        EXPECT_EQ(row.ErrCount, 0);
        EXPECT_EQ(stored.at("SEND_DATE").asDateTime(), kEmptyDate);
    }
    ASSERT_EQ(results.rows.size(), c.results.size());
    for (size_t i = 0; i < c.results.size(); ++i) {
        EXPECT_EQ(results.rows[i].at("CODE").asInteger(), c.results[i].first);
        EXPECT_EQ(results.rows[i].at("MSG").asString(), u(c.results[i].second));
        EXPECT_EQ(results.rows[i].at("XMLNAME").asString(), row.XmlName);
        EXPECT_EQ(results.rows[i].at("SEND_ID").asInteger(), row.SendID);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SendCore, ReplyApply,
    ::testing::Values(
        ReplyCase{"NoErrors",
                  "<files><result filename=\"zvn_7_20100306_100000000.xml\" errcount=\"0\"/></files>",
                  true, 0, {}},
        ReplyCase{"TwoErrorsWithCodes",
                  "<files>\r\n  <result filename=\"zvn_7_20100306_100000000.xml\" errcount=\"2\">\r\n"
                  "    <error code=\"10\">Неверный формат</error>\r\n"
                  "    <error code=\"20\">Нет поля &amp; значения</error>\r\n  </result>\r\n</files>\r\n",
                  true, 2, {{10, "Неверный формат"}, {20, "Нет поля & значения"}}},
        ReplyCase{"CountWithoutErrorElements",
                  "<files><result filename=\"zvn_7_20100306_100000000.xml\" errcount=\"2\"/></files>",
                  true, 2, {}},
        ReplyCase{"CountsAreNotCutTo16Bits",
                  "<files><result filename=\"zvn_7_20100306_100000000.xml\" errcount=\"65536\"/></files>",
                  true, 65536, {}},
        ReplyCase{"FileNameInOtherCase",
                  "<files><result filename=\"ZVN_7_20100306_100000000.XML\" errcount=\"0\"/></files>",
                  false, 0, {}},
        ReplyCase{"ResultWithoutFileName",
                  "<files><result errcount=\"1\"><error code=\"5\">Нет имени</error></result>"
                  "<result filename=\"zvn_7_20100306_100000000.xml\" errcount=\"0\"/></files>",
                  false, 0, {}, true},
        ReplyCase{"CommentBeforeTheResult",
                  "<files><!-- принято --><result filename=\"zvn_7_20100306_100000000.xml\" "
                  "errcount=\"1\"><!-- x --><error code=\"7\">Ошибка</error></result></files>",
                  true, 1, {{7, "Ошибка"}}},
        ReplyCase{"SavedAsUtf8WhateverItDeclares",
                  "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\r\n"
                  "<files><result filename=\"zvn_7_20100306_100000000.xml\" errcount=\"1\">"
                  "<error code=\"5\">Ошибка в поле «цена»</error></result></files>",
                  true, 1, {{5, "Ошибка в поле «цена»"}}},
        ReplyCase{"FirstNodeNotFiles", "<answer><files/></answer>", false, 0, {}},
        ReplyCase{"CountNotANumber",
                  "<files><result filename=\"zvn_7_20100306_100000000.xml\" errcount=\"два\"/></files>",
                  false, 0, {}, false, true},
        ReplyCase{"NotWellFormed", "<files><result", false, 0, {}, false, true},
        // Each reference would be expanded on reading: a small reply could ask for gigabytes.
        ReplyCase{"EntitiesAreRefused",
                  "<!DOCTYPE files [<!ENTITY a \"aaaaaaaaaaaaaaaa\">]>\r\n"
                  "<files><result filename=\"zvn_7_20100306_100000000.xml\" errcount=\"1\">"
                  "<error code=\"5\">&a;&a;&a;&a;&a;&a;&a;&a;</error></result></files>",
                  false, 0, {}, false, true},
        ReplyCase{"DatabaseRefusesAndSaysSo",
                  "<files><result filename=\"zvn_7_20100306_100000000.xml\" errcount=\"0\"/></files>",
                  false, 0, {}, false, true, true}),
    [](const ::testing::TestParamInfo<ReplyCase>& i) { return std::string(i.param.name); });

TEST_F(SendCore, TestSendMatchesByNameAndWritesNothing)
{
    const std::int64_t s = PlainSeance();
    postpad::TSendRec row;
    row.XmlName = QString::fromLatin1(kName);
    row.SendID = d.newXml(s, row.XmlName);
    row.SeansID = s;
    postpad::TSendRec other = row;
    other.XmlName = QStringLiteral("zvn_7_other.xml");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ResXML.xml"));
    zvtest::writeAll(file, "<files><result filename=\"zvn_7_20100306_100000000.xml\" errcount=\"2\">"
                           "<error code=\"1\">a</error><error code=\"2\">b</error></result></files>");

    const postpad::TReplyApplied r = postpad::UpdateTestSend(file, At(2011, 1, 1), At(2011, 1, 2), row);
    EXPECT_TRUE(r.matched);
    EXPECT_EQ(row.ErrCount, 2);
    EXPECT_DOUBLE_EQ(row.SendDate, At(2011, 1, 1));
    EXPECT_FALSE(postpad::UpdateTestSend(file, At(2011, 1, 1), At(2011, 1, 2), other).matched);
    EXPECT_EQ(other.SendDate, kEmptyDate);

    EXPECT_EQ(d.first(QStringLiteral("select SEND_DATE from XML_FILES where SEND_ID = %1").arg(row.SendID))
                  .at("SEND_DATE").asDateTime(),
              kEmptyDate);
    EXPECT_EQ(d.count("select RESULT_ID from XML_RESULTS"), 0);
}
