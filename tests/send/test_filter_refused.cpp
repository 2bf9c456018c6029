// The document filter when the settings file cannot take it: the window keeps the filter it
// had (the items, the radio group and the lists), the file keeps its keys, and the operator
// reads why.
#include "send_fixture.h"

#include "common/settings.h"
#include "send/sendModels.h"
#include "settingsfaults.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace sendtest {
namespace {

// What the operator sees of the filter.
struct TFilterView {
    bool all, send, notSend; // the items of "Показывать ..."
    int group;               // the radio group's item, -1 none
    std::vector<int> docs;   // the document list
    QString sql;             // the list's last query
    bool operator==(const TFilterView&) const = default;
};

std::ostream& operator<<(std::ostream& os, const TFilterView& v)
{
    os << "items " << v.all << v.send << v.notSend << ", group " << v.group << ", docs";
    for (int d : v.docs)
        os << ' ' << d;
    return os << ", " << v.sql.toStdString();
}

class FilterRefused : public SendTest {
protected:
    TFilterView view(TSendRecive* w) const
    {
        std::vector<int> docs;
        for (int i = 0; i < w->sendRows()->rowCount(); ++i)
            docs.push_back(w->sendRows()->rec(i).SendID);
        return {w->DM().actnAllXML->isChecked(), w->DM().actnOnlySendXML->isChecked(),
                w->DM().actnOnlyNotSendXML->isChecked(), w->rgShowItems()->checkedId(), docs,
                w->lastXmlSQL()};
    }
    void writeKeys(const char* all, const char* send, const char* notSend)
    {
        zv::TIniFile ini(settings());
        ini.WriteString(u("Filter"), u("All"), u(all));
        ini.WriteString(u("Filter"), u("Send"), u(send));
        ini.WriteString(u("Filter"), u("NotSend"), u(notSend));
    }
};

// How the write is made to fail: the file and its folder read-only, or a disk on which the
// file cannot grow past `fileSize - shrink` bytes. One byte less than the file lets a key go
// from "false" to "true" but not back: a filter written key by key would be left half written.
struct TFault {
    const char* name;
    int shrink; // -1: read-only
};

// How the operator changes the filter.
struct TWay {
    const char* name;
    std::function<void(TSendRecive*)> choose;
};

TEST_F(FilterRefused, TheWindowAndTheFileKeepTheFilterAndTheOperatorReadsWhy)
{
    const TFault faults[] = {{"read-only", -1}, {"one byte less", 1}, {"full disk", 1000}};
    const TWay ways[] = {
        {"menu: all", [](TSendRecive* w) { w->DM().actnAllXML->trigger(); }},
        {"menu: sent", [](TSendRecive* w) { w->DM().actnOnlySendXML->trigger(); }},
        {"menu: not sent again", [](TSendRecive* w) { w->DM().actnOnlyNotSendXML->trigger(); }},
        {"group: all", [](TSendRecive* w) { w->rgShowItems()->button(0)->click(); }},
        {"group: sent", [](TSendRecive* w) { w->rgShowItems()->button(1)->click(); }},
        {"group: not sent again", [](TSendRecive* w) { w->rgShowItems()->button(2)->click(); }},
    };
    for (const TFault& fault : faults) {
        for (const TWay& way : ways) {
            SCOPED_TRACE(std::string(fault.name) + ", " + way.name);
            zv::MessageBox::clearShown();
            writeKeys("false", "false", "true");
            TSendRecive* w = open();
            activate(w);
            const TFilterView before = view(w);
            ASSERT_EQ(before.group, 2);
            ASSERT_EQ(before.docs, std::vector<int>{5001});
            const QByteArray file = zvtest::readAll(settings());
            {
                std::optional<zvtest::ReadOnlySettings> readOnly;
                std::optional<zvtest::FileSizeLimit> full;
                if (fault.shrink < 0)
                    readOnly.emplace(settings());
                else
                    full.emplace(std::max<qint64>(0, file.size() - fault.shrink));
                way.choose(w);
            }
            EXPECT_EQ(view(w), before);
            EXPECT_EQ(zvtest::readAll(settings()), file);
            ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
            EXPECT_TRUE(zv::MessageBox::shown().back().text.startsWith(u("Не удалось записать файл ") + settings() + u(": ")))
                << zv::MessageBox::shown().back().text.toStdString();
            EXPECT_EQ(zv::MessageBox::shown().back().kind, zv::TMsgKind::Error);

            // Writable again, the same choice goes through.
            way.choose(w);
            EXPECT_EQ(zv::MessageBox::shown().size(), 1u);
            EXPECT_NE(zvtest::readAll(settings()), QByteArray());
            w->close();
            flushDeletes();
        }
    }
}

// The filter the window normalises at its first activation: a file that cannot take it
// leaves the filter as the window read it and the keys as they stand.
TEST_F(FilterRefused, AtTheFirstActivationTheFilterStaysAsRead)
{
    writeKeys("true", "false", "true");
    TSendRecive* w = open();
    const TFilterView before = view(w);
    ASSERT_TRUE(before.all && before.notSend);
    ASSERT_EQ(before.group, -1);
    const QByteArray file = zvtest::readAll(settings());
    {
        zvtest::ReadOnlySettings readOnly(settings());
        activate(w);
    }
    EXPECT_EQ(view(w), before);
    EXPECT_EQ(zvtest::readAll(settings()), file);
    ASSERT_EQ(zv::MessageBox::shown().size(), 1u);
    EXPECT_TRUE(zv::MessageBox::shown().back().text.startsWith(u("Не удалось записать файл ") + settings() + u(": ")))
        << zv::MessageBox::shown().back().text.toStdString();
}

} // namespace
} // namespace sendtest
