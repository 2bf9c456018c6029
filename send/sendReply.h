// The server's reply applied to a document row: for a real send recorded in the database
// (SET_SENDDATE, INS_NEW_RESULT) and in the row, for a test send in the row only.
#pragma once

#include "send/postpad.h"
#include "send/sendRec.h"

#include "common/database.h"

#include <QString>
#include <QStringList>

namespace postpad {

struct TReplyApplied {
    bool matched = false;   // a `result` named the row: the row now shows the send; untick it
    bool showReply = false; // a `result` without a file name reported an error: show the reply
    QStringList errors;     // what could not be read or recorded, for the operator
};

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
