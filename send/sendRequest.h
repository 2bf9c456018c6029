// The send request: one file posted to the collection server as a multipart form, the
// reply decoded and saved as "ResXML.xml" beside the posted file. No widget here: the
// caller shows `error` or `replyText`.
#pragma once

#include "send/postpad.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <stdexcept>

namespace postpad {

// The fixed multipart boundary: 29 hyphens and 7cf87224d2020a.
POSTPAD_API extern const char* const kBoundary;
// The reply file's name.
POSTPAD_API extern const char* const kReplyFileName;
// Biggest reply accepted, raw and inflated alike.
inline constexpr qsizetype kMaxReplyBytes = 4 * 1024 * 1024;

// A send that cannot go on; `what()` is the operator's message (UTF-8).
class POSTPAD_API ESendError : public std::runtime_error {
public:
    explicit ESendError(const QString& text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};

// `Addr`/`Battle` for a real send (test 0), `Addr`/`Test` otherwise; "" when not set.
POSTPAD_API QString ReadSendAddress(const QString& settingsFile, int test);

// The address split for posting: the target (scheme, host, path; "http://" put in front
// when the address names no scheme) and the name=value pairs of its query part, characters
// above 127 percent-encoded as UTF-8. Raises ESendError for a scheme other than http or
// https.
struct TSendAddress {
    QString target;
    QStringList pairs;
};
POSTPAD_API TSendAddress ParseSendAddress(const QString& address);

// The request body: login, passwd, the file as XMLfile, then each query pair as a part of
// its own. Raises ESendError for a pair without "=".
POSTPAD_API QByteArray BuildMultipartBody(const QString& login, const QString& password,
                                          const QString& bareFileName,
                                          const QByteArray& fileBytes,
                                          const QStringList& pairs = {});

// The reply's text: gzip (by its header bytes) inflated, then decoded by the charset the
// raw headers name (utf-8, utf-16 little-endian, else the Windows Cyrillic code page).
// Raises ESendError for a reply that does not inflate or grows beyond the bound.
POSTPAD_API QString DecodeReplyBody(const QByteArray& body, const QByteArray& rawHeaders);
// Lines split at CR LF, CR or LF; a last line break opens no new line.
POSTPAD_API QStringList SplitReplyLines(const QString& text);

// The message of a post that cannot leave this machine: no network.
POSTPAD_API extern const char* const kNoConnection;

// A failure met before any server is reached: libcurl's code and the system's errno.
struct TNetFault {
    int curlCode = 0;
    int osErrno = 0;
};
// True when the failure says this machine has no network: the server's name does not
// resolve, or the network or host is unreachable.
POSTPAD_API bool IsNoNetwork(const TNetFault& fault);

struct TSendOptions {
    int timeoutMs = 90000;              // the longest the caller waits
    qsizetype maxReply = kMaxReplyBytes;
    // Tests: the transfer is not made and fails this way instead.
    std::optional<TNetFault> fault;
};

struct TSendOutcome {
    bool ok = false;
    QString error;     // why the send failed: nothing was received to apply
    QString replyText; // the whole reply, lines joined by CR LF
    QString replyFile; // the saved reply (lines from the second on, UTF-8)
    QByteArray saved;  // the reply file's bytes
    long httpStatus = 0;
};

// Posts the file to the address on a worker thread and waits for it at most
// options.timeoutMs. A failed connection, a time-out, an empty or oversized reply fail; so
// does an HTTP status outside 200-299 unless its body is a reply. No reply file is written
// then.
POSTPAD_API TSendOutcome PostFile(const QString& address, const QString& login,
                                  const QString& password, const QString& filePath,
                                  const TSendOptions& options = {});

// The whole send: any old reply file beside the file is deleted first, the address read
// from the settings (error "Не задан адрес для отправки XML-файлов" when empty), then
// PostFile.
POSTPAD_API TSendOutcome SendXmlFile(const QString& settingsFile, const QString& login,
                                     const QString& password, const QString& filePath,
                                     int test, const TSendOptions& options = {});

} // namespace postpad
