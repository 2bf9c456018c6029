// A collection server for the send tests: listens on 127.0.0.1 at an ephemeral port,
// keeps every raw request and answers as the case asks. It stops by itself after its
// lifetime and never holds more than a bounded request.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zvtest {

struct TReplyCase {
    int status = 200;
    // The Content-Type header's value; none is sent when empty.
    QByteArray contentType = "text/xml; charset=utf-8";
    QByteArray body;
    bool gzip = false;        // body sent gzip-compressed (no flags, no time stamp)
    int delayMs = 0;          // wait before answering
    bool garbage = false;     // answer with bytes that are no HTTP at all
    QList<QByteArray> extraHeaders;
};

class CollectServer {
public:
    explicit CollectServer(const TReplyCase& reply = {}, int lifetimeMs = 120000);
    ~CollectServer();
    CollectServer(const CollectServer&) = delete;
    CollectServer& operator=(const CollectServer&) = delete;

    int port() const { return FPort; }
    // "http://127.0.0.1:<port><path>".
    QString url(const QString& path = QStringLiteral("/upload")) const;
    void setReply(const TReplyCase& reply);

    std::vector<QByteArray> requests() const;
    QByteArray lastRequest() const;
    // The body of the last request (after the blank line).
    QByteArray lastBody() const;
    void stop();

    static constexpr qsizetype kMaxRequest = 64 * 1024 * 1024;

private:
    void run();
    void serve(int fd);

    int FListen = -1;
    int FPort = 0;
    std::atomic<bool> FStop{false};
    int FLifetimeMs;
    mutable std::mutex FLock;
    TReplyCase FReply;
    std::vector<QByteArray> FRequests;
    std::thread FThread;
};

// gzip with an 8-byte header of 1F 8B 08 and zeros, as zlib writes it.
QByteArray Gzip(const QByteArray& data);

} // namespace zvtest
