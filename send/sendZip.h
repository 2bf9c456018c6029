// Sending documents: one alone, several packed into one zip archive, through the work
// folder; the reply recorded per row; the transit files removed whatever happens.
#pragma once

#include "send/postpad.h"
#include "send/sendFormat.h"
#include "send/sendRec.h"
#include "send/sendRequest.h"

#include "common/database.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace postpad {

// The account a send goes under: the holding's card, or the cinema's when there is no
// holding; the caller chooses.
struct TSendAccount {
    QString Mail;     // login
    QString Password;
    std::int32_t Cod = 0; // in the archive's name
};

// "WorkDir" in the folder of the program; the system never creates it.
POSTPAD_API QString WorkDirOf(const QString& exePath);
// "zvn_<cod>_<yyyymmdd_hhnnsszzz>.zip".
POSTPAD_API QString ZipFileName(std::int32_t cod, zv::TDateTime packed);

// Whole-archive progress, 0 to 1.
using TZipProgress = std::function<void(double)>;

struct TZipped {
    QString path;           // full name of the archive
    zv::TDateTime packed = 0;
};
// Packs exactly the given files of the folder, each under its bare name, into a new
// archive named after the cinema code and the packing time. Raises std::runtime_error.
POSTPAD_API TZipped ZipXmlFile(std::int32_t cod, const QString& folder,
                               const QStringList& bareNames, const TClock& clock = SystemClock(),
                               const TZipProgress& progress = {});

// Records the archive for each row (SET_ZIPNAME_ZIPDATE, real sends only) and in the row.
// Stops at the first database error, which comes back in `errors`.
POSTPAD_API void SetZipDate(zv::TDatabase& db, zv::TTransaction& trWrite, zv::TDateTime packed,
                            const QString& zipName, int test, std::vector<TSendRec>& rows,
                            QStringList& errors);

struct TSendContext {
    zv::TDatabase* db = nullptr;
    zv::TTransaction* trRead = nullptr;
    zv::TTransaction* trWrite = nullptr;
    QString workDir;
    QString settingsFile;
    TClock clock = SystemClock();
    TSendOptions options;
    TZipProgress progress;
};

struct TSendReport {
    bool sent = false;        // the server took the post and its reply was read
    QString error;            // why nothing was sent; the documents stay unsent
    QString replyText;        // the reply to show
    QString replyFileText;    // the reply less its first line, as saved: the reply window's text
    bool showReply = false;   // the reply reported an error for no file
    QStringList errors;       // what could not be read or recorded after the post
    std::vector<size_t> matched; // rows the reply named: they show the send, untick them
    bool archive = false;     // several documents went as one archive
};

// Sends the ticked rows (test 0 real, else test): one document alone, several as an
// archive. Rows are updated in place. On any failure before the reply nothing in the
// database changes.
POSTPAD_API TSendReport SendDocuments(const TSendContext& ctx, const TSendAccount& account,
                                      std::vector<TSendRec>& rows, int test);

} // namespace postpad
