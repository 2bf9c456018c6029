// What the backup and restore dialogs share: the database path, the backup file edit, the
// protocol memo, the exit button, and running one service while the shared connection is
// closed.
#pragma once

#include "common/contract.h"
#include "common/database.h"

#include <QDialog>
#include <QString>

#include <exception>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// A file-name edit with a browse button.
class TFileNameEdit : public QWidget {
    Q_OBJECT
public:
    enum class TDialogKind { Open, Save };
    explicit TFileNameEdit(TDialogKind kind, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* edit() const { return FEdit; }
    QToolButton* browseButton() const { return FBrowse; }
    void setDialogKind(TDialogKind kind) { FKind = kind; }

    void setDialogTitle(const QString& title) { FTitle = title; }
    QString dialogTitle() const { return FTitle; }
    void setFilter(const QString& filter) { FFilter = filter; }
    QString filter() const { return FFilter; }
    // Where the file dialog starts while the edit is empty; once it holds a name, the
    // dialog starts at that file.
    void setInitialDir(const QString& dir) { FInitialDir = dir; }
    QString initialDir() const { return FInitialDir; }
    // Whether the open-file dialog accepts only files that exist.
    void setMustExist(bool on) { FMustExist = on; }

    // Opens the file dialog; a chosen file replaces the text.
    void browse();

private:
    TDialogKind FKind;
    QLineEdit* FEdit;
    QToolButton* FBrowse;
    QString FTitle;
    QString FFilter;
    QString FInitialDir;
    bool FMustExist = true;
};

class TServiceDialog : public QDialog {
    Q_OBJECT
public:
    // The connection the dialog works on, set before the dialog is shown.
    zv::TDatabase* Database = nullptr;

    QLabel* lblDBName;
    TFileNameEdit* edtBackupName;
    QPlainTextEdit* mmProtocol;
    QPushButton* btnExit;

    // Runs each time the dialog becomes the active window.
    virtual void FormActivate() {}
    // True from closing the connection to reconnecting it.
    bool running() const { return FRunning; }

    // The program's folder (that of the executable), without a trailing separator.
    QString programFolder() const;

    // Closes the dialog, except while a service runs.
    void reject() override;

protected:
    TServiceDialog(IHostApplication* host, zv::TDatabase& database, QWidget* parent,
                   const QString& caption, int clientWidth, int clientHeight,
                   const QString& startCaption);

    QPushButton* startButton() const { return FStart; }

    // The service account, from the settings file beside the program.
    zv::TServiceParams serviceParams() const;

    // Marks the run: the start and exit buttons are disabled and the dialog cannot be
    // closed while it lasts.
    void setRunning(bool on);
    // Closes the shared connection (rolling back its transactions).
    std::exception_ptr closeConnection();
    // Runs `service` on a worker thread, so the dialog keeps painting; each output line
    // reaches `onLine` on this thread, in order. Returns the service's error, if any.
    using TLineSink = std::function<void(const QString&)>;
    std::exception_ptr runService(const std::function<void(const TLineSink&)>& service,
                                  const TLineSink& onLine);
    std::exception_ptr reconnect();
    // Shows an error through the host's error display; a null pointer shows nothing.
    void showError(const std::exception_ptr& error);

    bool event(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

    IHostApplication* FHost;

private:
    QPushButton* FStart;
    bool FRunning = false;
};
