#include "send/frmTestResult.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

QTextCharFormat Format(const QColor& colour, bool bold = false, bool italic = false)
{
    QTextCharFormat f;
    f.setForeground(colour);
    if (bold)
        f.setFontWeight(QFont::Bold);
    f.setFontItalic(italic);
    return f;
}

} // namespace

TXmlHighlighter::TXmlHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

void TXmlHighlighter::highlightBlock(const QString& text)
{
    // Later rules win where they overlap: symbols, numbers, keywords, quoted texts, comments.
    struct Rule {
        QRegularExpression re;
        QTextCharFormat format;
    };
    static const Rule rules[] = {
        {QRegularExpression(QStringLiteral("[ =<?/>#]")), Format(QColor(0, 128, 128))},
        {QRegularExpression(QStringLiteral("\\b[0-9]+\\b")), Format(QColor(255, 0, 255), true)},
        {QRegularExpression(QStringLiteral("encoding|val|xml version")), Format(QColor(0, 128, 0))},
        {QRegularExpression(QStringLiteral("'[^']*'")), Format(QColor(0, 0, 255))},
        {QRegularExpression(QStringLiteral("\"[^\"]*\"")), Format(Qt::black, true)},
    };
    for (const Rule& r : rules)
        for (auto it = r.re.globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            setFormat(static_cast<int>(m.capturedStart()), static_cast<int>(m.capturedLength()), r.format);
        }

    // Comments may run over several lines.
    static const QTextCharFormat comment = Format(QColor(0, 0, 128), false, true);
    setCurrentBlockState(0);
    qsizetype start = previousBlockState() == 1 ? 0 : text.indexOf(QLatin1String("<!--"));
    while (start >= 0) {
        const qsizetype end = text.indexOf(QLatin1String("-->"), start);
        if (end < 0) {
            setFormat(static_cast<int>(start), static_cast<int>(text.size() - start), comment);
            setCurrentBlockState(1);
            return;
        }
        setFormat(static_cast<int>(start), static_cast<int>(end + 3 - start), comment);
        start = text.indexOf(QLatin1String("<!--"), end + 3);
    }
}

TTestResult::TTestResult(QWidget* owner) : QDialog(owner)
{
    setObjectName(QStringLiteral("TestResult"));
    setWindowTitle(QString::fromUtf8("Результат тестовой отправки"));
    setWindowFlag(Qt::Tool);
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    resize(765, 367);

    FResultXML = new QPlainTextEdit(this);
    FResultXML->setObjectName(QStringLiteral("ResultXML"));
    FResultXML->setReadOnly(true);
    FResultXML->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    FResultXML->setFont(QFont(QStringLiteral("Liberation Mono"), 10));
    FResultXML->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    new TXmlHighlighter(FResultXML->document());
    connect(FResultXML, &QPlainTextEdit::cursorPositionChanged, this, &TTestResult::markActiveLine);

    auto* panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("AdvPanel1"));
    panel->setFixedHeight(39);
    FBtnOk = new QPushButton(QString::fromUtf8("Закрыть"), panel);
    FBtnOk->setObjectName(QStringLiteral("btnOk"));
    FBtnOk->setFixedWidth(81);
    FBtnOk->setDefault(true);
    connect(FBtnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* row = new QHBoxLayout(panel);
    row->addWidget(FBtnOk);
    row->addStretch();

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    box->addWidget(FResultXML);
    box->addWidget(panel);
}

void TTestResult::setReplyText(const QString& text)
{
    FResultXML->setPlainText(text);
    markActiveLine();
}

void TTestResult::markActiveLine()
{
    QTextEdit::ExtraSelection line;
    line.format.setBackground(QColor(232, 242, 254));
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = FResultXML->textCursor();
    line.cursor.clearSelection();
    FResultXML->setExtraSelections({line});
}

void TTestResult::ShowReply(QWidget* owner, const QString& text)
{
    TTestResult w(owner);
    w.setReplyText(text);
    // The layout may still grow the window: its size first, then its place.
    w.layout()->activate();
    // Centred on the owner in screen coordinates: an MDI child's own geometry is relative
    // to the main window's client area.
    if (owner) {
        QRect area(QPoint(), w.size());
        area.moveCenter(owner->mapToGlobal(owner->rect().center()));
        w.setGeometry(area);
    }
    w.exec();
}
