// The test-result window: the collection server's reply to a test send, read-only, with
// XML highlighting.
#pragma once

#include "send/postpad.h"

#include <QDialog>
#include <QSyntaxHighlighter>

class QPlainTextEdit;
class QPushButton;

// Colours of the reply's XML: keywords green, single-quoted text blue, double-quoted text
// bold, markup symbols teal, comments navy italic, numbers fuchsia bold.
class POSTPAD_API TXmlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit TXmlHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
};

class POSTPAD_API TTestResult : public QDialog {
    Q_OBJECT
public:
    explicit TTestResult(QWidget* owner = nullptr);

    void setReplyText(const QString& text);
    QPlainTextEdit* ResultXML() const { return FResultXML; }
    QPushButton* btnOk() const { return FBtnOk; }

    // Shows the reply modally and frees the window.
    static void ShowReply(QWidget* owner, const QString& text);

private:
    void markActiveLine();

    QPlainTextEdit* FResultXML;
    QPushButton* FBtnOk;
};
