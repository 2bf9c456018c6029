// Every message box and file dialog of the system goes through here, so tests can answer
// them in advance and read back what was shown.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class QWidget;

namespace zv {

enum class TMsgButton { None, Ok, Cancel, Yes, No };

// A fixed dialog border: the dialog keeps `size`, and its title bar carries the close
// button only, no minimise or maximise.
void SetFixedDialog(QWidget* dialog, const QSize& size);

// The program is being ended by a termination signal: from then on no box or file dialog
// is shown (each gives its default at once: OK, No, cancel) and windows close without
// asking, since the program ends whatever anyone would answer.
void BeginTermination();
bool Terminating();

enum class TMsgKind {
    Error,        // error icon, OK
    Confirmation, // confirmation icon; Yes/No for questions, or the given single button
    Information,
    Plain         // no icon, OK: texts from the server, the parser, the collection server
};

struct TShownMessage {
    TMsgKind kind;
    QString text;
};

namespace MessageBox {
// An error box (error icon, OK).
void error(QWidget* parent, const QString& text);
// A Yes/No question; true only on Yes.
bool question(QWidget* parent, const QString& text);
// A confirmation-type box with the single button OK.
void confirmOk(QWidget* parent, const QString& text);
// A plain box with OK.
void plain(QWidget* parent, const QString& text);
void information(QWidget* parent, const QString& text);

// Test seam (also ends a termination a test began): answers for the next boxes, in order (a box with no queued answer while the
// seam is on gets its default: OK, or No for a question).
void setTestMode(bool on);
bool testMode();
void queueAnswer(TMsgButton answer);
const std::vector<TShownMessage>& shown();
void clearShown();
// Called as each box is shown, before its answer: a test looks at what the operator would see
// behind the box. An empty function removes it.
void setOnShown(std::function<void(const TShownMessage&)> hook);
} // namespace MessageBox

namespace FileDialog {
// `dir` may name a file: the dialog then starts in its folder with that file selected.
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter);
// An open-file dialog that also accepts a name of a file that does not exist yet.
QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter, bool mustExist);
QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir,
                        const QString& filter);
QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir);
// Test seam: the next dialogs answer these paths in order ("" is a cancel).
void queueAnswer(const QString& path);
// What the dialogs were opened with while the seam is on.
struct TShownFileDialog {
    enum class Kind { Open, Save, Folder } kind;
    QString caption;
    QString dir;
};
const std::vector<TShownFileDialog>& shown();
} // namespace FileDialog

} // namespace zv
