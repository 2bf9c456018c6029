#include "shell/ServiceDialog.h"

#include "common/dialogs.h"
#include "common/guard.h"
#include "common/settings.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <thread>

// ---- file-name edit ----

TFileNameEdit::TFileNameEdit(TDialogKind kind, QWidget* parent)
    : QWidget(parent), FKind(kind), FEdit(new QLineEdit(this)), FBrowse(new QToolButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(FEdit, 1);
    FBrowse->setText(QStringLiteral("..."));
    FBrowse->setFocusPolicy(Qt::NoFocus);
    row->addWidget(FBrowse);
    setFocusProxy(FEdit);
    connect(FBrowse, &QToolButton::clicked, this, &TFileNameEdit::browse);
}

QString TFileNameEdit::text() const
{
    return FEdit->text();
}

void TFileNameEdit::setText(const QString& text)
{
    FEdit->setText(text);
}

void TFileNameEdit::browse()
{
    const QString dir = !text().isEmpty() ? text() : FInitialDir;
    const QString chosen =
        FKind == TDialogKind::Open
            ? zv::FileDialog::getOpenFileName(window(), FTitle, dir, FFilter, FMustExist)
            : zv::FileDialog::getSaveFileName(window(), FTitle, dir, FFilter);
    if (!chosen.isEmpty())
        setText(chosen);
}

// ---- dialog ----

TServiceDialog::TServiceDialog(IHostApplication* host, zv::TDatabase& database, QWidget* parent,
                               const QString& caption, int clientWidth, int clientHeight,
                               const QString& startCaption)
    : QDialog(parent), Database(&database), FHost(host)
{
    setWindowTitle(caption);

    auto* top = new QWidget(this);
    auto* topLayout = new QVBoxLayout(top);
    lblDBName = new QLabel(top);
    lblDBName->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    lblDBName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    lblDBName->setTextInteractionFlags(Qt::TextSelectableByMouse);
    topLayout->addWidget(lblDBName);
    auto* nameLabel = new QLabel(QString::fromUtf8("Имя файла резервной копии"), top);
    topLayout->addWidget(nameLabel);
    edtBackupName = new TFileNameEdit(TFileNameEdit::TDialogKind::Open, top);
    nameLabel->setBuddy(edtBackupName->edit());
    topLayout->addWidget(edtBackupName);

    mmProtocol = new QPlainTextEdit(this);
    mmProtocol->setReadOnly(true);

    auto* bottom = new QWidget(this);
    auto* bottomLayout = new QHBoxLayout(bottom);
    FStart = new QPushButton(startCaption, bottom);
    FStart->setDefault(true);
    FStart->setAutoDefault(true);
    btnExit = new QPushButton(QString::fromUtf8("Выход"), bottom);
    btnExit->setAutoDefault(false);
    bottomLayout->addWidget(FStart);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(btnExit);
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(top);
    main->addWidget(mmProtocol, 1);
    main->addWidget(bottom);
    zv::SetFixedDialog(this, QSize(clientWidth, clientHeight));
}

QString TServiceDialog::programFolder() const
{
    return QFileInfo(FHost->exeName()).absolutePath();
}

zv::TServiceParams TServiceDialog::serviceParams() const
{
    const zv::TDbAccount account = zv::ReadDbAccount(zv::SettingsFileName(FHost->exeName()));
    zv::TServiceParams p;
    p.user = account.user;
    p.password = account.password;
    return p;
}

void TServiceDialog::setRunning(bool on)
{
    FRunning = on;
    FStart->setEnabled(!on);
    btnExit->setEnabled(!on);
}

std::exception_ptr TServiceDialog::closeConnection()
{
    try {
        if (Database->connected())
            Database->close();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

std::exception_ptr TServiceDialog::runService(const std::function<void(const TLineSink&)>& service,
                                              const TLineSink& onLine)
{
    // The worker only talks to the service manager; the connection and its transactions
    // stay with this thread. Lines and the end are posted in order, so every line has
    // arrived when the loop ends.
    QEventLoop loop;
    std::exception_ptr error;
    try {
        std::thread worker([&] {
            try {
                service([&](const QString& line) {
                    QMetaObject::invokeMethod(this, [onLine, line] { onLine(line); },
                                              Qt::QueuedConnection);
                });
            } catch (...) {
                error = std::current_exception();
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        worker.join();
    } catch (...) {
        return std::current_exception(); // no thread to run it on
    }
    return error;
}

std::exception_ptr TServiceDialog::reconnect()
{
    try {
        Database->connect();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

void TServiceDialog::showError(const std::exception_ptr& error)
{
    if (!error)
        return;
    zv::Guarded(FHost, [&] { std::rethrow_exception(error); });
}

bool TServiceDialog::event(QEvent* e)
{
    // Also after the dialog's own message boxes close; a run in progress keeps its name.
    if (e->type() == QEvent::WindowActivate && !FRunning)
        FormActivate();
    return QDialog::event(e);
}

void TServiceDialog::reject()
{
    if (!FRunning)
        QDialog::reject();
}

void TServiceDialog::closeEvent(QCloseEvent* e)
{
    if (FRunning) {
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}
