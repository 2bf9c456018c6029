#include "common/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

#include <deque>

namespace zv {

namespace {
bool gTerminating = false;
bool gTestMode = false;
std::deque<TMsgButton> gAnswers;
std::vector<TShownMessage> gShown;
std::function<void(const TShownMessage&)> gOnShown;
std::deque<QString> gFileAnswers;
std::vector<FileDialog::TShownFileDialog> gFileShown;

TMsgButton testAnswer(TMsgKind kind, const QString& text, TMsgButton fallback)
{
    gShown.push_back({kind, text});
    if (gOnShown)
        gOnShown(gShown.back());
    if (gAnswers.empty())
        return fallback;
    const TMsgButton a = gAnswers.front();
    gAnswers.pop_front();
    return a;
}

QString appTitle()
{
    return QApplication::applicationName();
}

QString u8(const char* s)
{
    return QString::fromUtf8(s);
}
} // namespace

void SetFixedDialog(QWidget* dialog, const QSize& size)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                           Qt::MSWindowsFixedSizeDialogHint);
    dialog->setFixedSize(size);
}

void BeginTermination()
{
    gTerminating = true;
}

bool Terminating()
{
    return gTerminating;
}

namespace MessageBox {

void error(QWidget* parent, const QString& text)
{
    if (gTerminating)
        return;
    if (gTestMode) {
        testAnswer(TMsgKind::Error, text, TMsgButton::Ok);
        return;
    }
    QMessageBox::critical(parent, u8("Ошибка"), text);
}

bool question(QWidget* parent, const QString& text)
{
    if (gTerminating)
        return false;
    if (gTestMode)
        return testAnswer(TMsgKind::Confirmation, text, TMsgButton::No) == TMsgButton::Yes;
    return QMessageBox::question(parent, u8("Подтверждение"), text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void confirmOk(QWidget* parent, const QString& text)
{
    if (gTerminating)
        return;
    if (gTestMode) {
        testAnswer(TMsgKind::Confirmation, text, TMsgButton::Ok);
        return;
    }
    QMessageBox box(QMessageBox::Question, u8("Подтверждение"), text, QMessageBox::Ok, parent);
    box.exec();
}

void plain(QWidget* parent, const QString& text)
{
    if (gTerminating)
        return;
    if (gTestMode) {
        testAnswer(TMsgKind::Plain, text, TMsgButton::Ok);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, appTitle(), text, QMessageBox::Ok, parent);
    box.exec();
}

void information(QWidget* parent, const QString& text)
{
    if (gTerminating)
        return;
    if (gTestMode) {
        testAnswer(TMsgKind::Information, text, TMsgButton::Ok);
        return;
    }
    QMessageBox::information(parent, u8("Информация"), text);
}

void setTestMode(bool on)
{
    gTestMode = on;
    gTerminating = false;
    gAnswers.clear();
    gShown.clear();
    gFileAnswers.clear();
    gFileShown.clear();
}

bool testMode()
{
    return gTestMode;
}

void queueAnswer(TMsgButton answer)
{
    gAnswers.push_back(answer);
}

const std::vector<TShownMessage>& shown()
{
    return gShown;
}

void clearShown()
{
    gShown.clear();
}

void setOnShown(std::function<void(const TShownMessage&)> hook)
{
    gOnShown = std::move(hook);
}

} // namespace MessageBox

namespace FileDialog {

namespace {
using Kind = TShownFileDialog::Kind;

QString testFile(Kind kind, const QString& caption, const QString& dir)
{
    gFileShown.push_back({kind, caption, dir});
    if (gFileAnswers.empty())
        return {};
    QString a = gFileAnswers.front();
    gFileAnswers.pop_front();
    return a;
}
} // namespace

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter)
{
    return getOpenFileName(parent, caption, dir, filter, true);
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, bool mustExist)
{
    if (gTerminating)
        return {};
    if (gTestMode)
        return testFile(Kind::Open, caption, dir);
    if (mustExist)
        return QFileDialog::getOpenFileName(parent, caption, dir, filter);
    QFileDialog dialog(parent, caption, dir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter)
{
    if (gTerminating)
        return {};
    if (gTestMode)
        return testFile(Kind::Save, caption, dir);
    return QFileDialog::getSaveFileName(parent, caption, dir, filter);
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir)
{
    if (gTerminating)
        return {};
    if (gTestMode)
        return testFile(Kind::Folder, caption, dir);
    return QFileDialog::getExistingDirectory(parent, caption, dir);
}

void queueAnswer(const QString& path)
{
    gFileAnswers.push_back(path);
}

const std::vector<TShownFileDialog>& shown()
{
    return gFileShown;
}

} // namespace FileDialog

} // namespace zv
