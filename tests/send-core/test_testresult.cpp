// The test-result window as the operator sees it.
#include "send/frmTestResult.h"
#include "send/sendReply.h"
#include "testfiles.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using zvtest::u;

namespace {

// The format the highlighter gave the character at `pos` of the first block.
QTextCharFormat FormatAt(QPlainTextEdit* edit, int pos)
{
    // Only the first block is searched, so `pos` counts from the start of the first line. A
    // position outside every format range falls through to the default below.
    const QTextBlock block = edit->document()->firstBlock();
    for (const QTextLayout::FormatRange& r : block.layout()->formats())
        if (pos >= r.start && pos < r.start + r.length)
            return r.format;
    // An empty format makes a wrong position fail the assertions instead of crashing the test.
    return {};
}

} // namespace

TEST(SendCoreTestResult, ShowsTheSavedReplyReadOnlyAndHighlighted)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("ResXML.xml"));
    const QString reply = u("<files><result filename=\"zvn_7_1.xml\" errcount=\"2\">Ошибка</result></files>\r\n");
    zvtest::writeAll(file, reply.toUtf8());

    TTestResult w;
    w.setReplyText(postpad::ReadReplyText(file));
    w.show();
    EXPECT_EQ(w.objectName(), QStringLiteral("TestResult"));
    EXPECT_EQ(w.windowTitle(), u("Результат тестовой отправки"));
    EXPECT_EQ(w.ResultXML()->objectName(), QStringLiteral("ResultXML"));
    EXPECT_TRUE(w.ResultXML()->isReadOnly());
    EXPECT_EQ(w.ResultXML()->toPlainText(), reply.trimmed() + QStringLiteral("\n"));
    EXPECT_EQ(w.btnOk()->text(), u("Закрыть"));

    // The reply is one line and nothing precedes it in the window, so its index is also a position
    // in the first block. The offset of 2 lands on the second letter inside the quoted value.
    const int quoted = static_cast<int>(reply.indexOf(QLatin1String("\"zvn")));
    EXPECT_EQ(FormatAt(w.ResultXML(), quoted + 2).fontWeight(), QFont::Bold);
    // Position 0 is the '<' that opens the first tag.
    EXPECT_EQ(FormatAt(w.ResultXML(), 0).foreground().color(), QColor(0, 128, 128));

    // The close button accepts the dialog and hides it.
    w.btnOk()->click();
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
}
