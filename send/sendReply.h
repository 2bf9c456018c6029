// The server's reply applied to a document row: for a real send recorded in the database
// (SET_SENDDATE, INS_NEW_RESULT) and in the row, for a test send in the row only.
#pragma once

#include "send/postpad.h"
#include "send/sendRec.h"

#include "common/database.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace postpad {

struct TReplyApplied {
    bool matched = false;   // a `result` named the row: the row now shows the send; untick it
    bool showReply = false; // a `result` without a file name reported an error: show the reply
    QStringList errors;     // what could not be read or recorded, for the operator
};

// The database bookkeeping of a send. Alone, each statement runs in a write transaction of
// its own and its error is collected; shared, every statement runs inside the write
// transaction the caller started, and the first database error is raised so the caller can
// roll all of it back. Without a database (a test send) nothing is written.
class POSTPAD_API TSendRecorder {
public:
    TSendRecorder(zv::TDatabase* db, zv::TTransaction* trWrite, bool shared = false);
    ~TSendRecorder();
    TSendRecorder(const TSendRecorder&) = delete;
    TSendRecorder& operator=(const TSendRecorder&) = delete;

    bool writes() const { return FDB != nullptr; }
    // SET_SENDDATE; false when the database refused it.
    bool setSendDate(zv::TDateTime sent, zv::TDateTime received, const QString& fileName,
                     std::int64_t seansId, std::int32_t errCount, QStringList& errors);
    // INS_NEW_RESULT.
    void insResult(std::int32_t code, const QString& msg, const QString& fileName,
                   std::int32_t sendId, QStringList& errors);
    // SET_ZIPNAME_ZIPDATE; false when the database refused it.
    bool setZipDate(std::int32_t sendId, const QString& zipName, zv::TDateTime packed,
                    const QString& xmlName, QStringList& errors);

private:
    // "" when done, else the operator's text of the database's refusal.
    QString run(zv::TQuery& q);
    zv::TQuery& query(std::unique_ptr<zv::TQuery>& q, const char* sql);

    zv::TDatabase* FDB;
    zv::TTransaction* FTrWrite;
    bool FShared;
    std::unique_ptr<zv::TQuery> FSetSendDate, FInsResult, FSetZipDate;
};

// Reads the saved reply once and applies it to each row, as UpdateSendDate (recorder with a
// database) or UpdateTestSend (recorder without) would.
POSTPAD_API std::vector<TReplyApplied> ApplyReply(TSendRecorder& recorder, const QString& replyFile,
                                                  zv::TDateTime sendTime, zv::TDateTime replyTime,
                                                  std::vector<TSendRec>& rows);

// The same for the saved reply's bytes already in memory.
POSTPAD_API std::vector<TReplyApplied> ApplyReplyBytes(TSendRecorder& recorder, const QByteArray& saved,
                                                       zv::TDateTime sendTime, zv::TDateTime replyTime,
                                                       std::vector<TSendRec>& rows);

// True when the saved text (the reply less its first line) is a reply: well-formed XML
// whose first node is `files`.
POSTPAD_API bool IsReply(const QByteArray& saved);

// Reads the saved reply (UTF-8) and records every `result` whose `filename` is the row's
// name: SET_SENDDATE, then INS_NEW_RESULT per reported `error`. Every database error is
// reported in `errors`, never swallowed.
POSTPAD_API TReplyApplied UpdateSendDate(zv::TDatabase& db, zv::TTransaction& trWrite,
                                         const QString& replyFile, zv::TDateTime sendTime,
                                         zv::TDateTime replyTime, TSendRec& row);

// The same matching for a test send: only the row changes, nothing is written.
POSTPAD_API TReplyApplied UpdateTestSend(const QString& replyFile, zv::TDateTime sendTime,
                                         zv::TDateTime replyTime, TSendRec& row);

// The saved reply's text (UTF-8), as the reply window shows it; "" when it cannot be read.
POSTPAD_API QString ReadReplyText(const QString& replyFile);

} // namespace postpad
