/*
 * Runs a small HTTP server for tests on its own thread and serves one connection at a time. The
 * constructor binds a loopback socket on a port the kernel picks and starts run(), which polls for
 * connections until stop() is called or the lifetime ends. serve() reads each request, records it
 * and answers from the current reply case. FLock guards FRequests and FReply, which the test
 * thread and the server thread share. Both loops check the atomic FStop at least every 50 ms.
 */
#include "collectserver.h"

#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

namespace zvtest {

namespace {

bool SendAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL stops a peer that has closed its end from raising SIGPIPE, so send just
        // fails and the function returns false; short writes resume from done.
        const ssize_t n = ::send(fd, bytes.constData() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Content-Length of a request head, or 0.
qsizetype ContentLength(const QByteArray& head)
{
    for (const QByteArray& line : head.split('\n')) {
        const QByteArray l = line.trimmed();
        // The match ignores case, and mid(15) skips the 15 characters of "content-length:", so
        // "Content-Length: 42" gives 42; a value toLongLong cannot parse gives 0.
        if (l.toLower().startsWith("content-length:"))
            return l.mid(15).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

QByteArray Gzip(const QByteArray& data)
{
    z_stream zs{};
    // Window bits of 15 + 16 make zlib write a gzip wrapper instead of a plain zlib stream.
    deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst-case output size, so the single deflate call with Z_FINISH can
    // finish the whole stream in this buffer.
    QByteArray out(static_cast<qsizetype>(deflateBound(&zs, data.size()) + 32), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = static_cast<uInt>(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = static_cast<uInt>(out.size());
    deflate(&zs, Z_FINISH);
    // total_out is how much deflate actually wrote; the unused tail of the buffer is dropped.
    out.truncate(static_cast<qsizetype>(zs.total_out));
    deflateEnd(&zs);
    return out;
}

CollectServer::CollectServer(const TReplyCase& reply, int lifetimeMs)
    : FLifetimeMs(lifetimeMs), FReply(reply)
{
    FListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FListen < 0)
        throw std::runtime_error("socket");
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, and getsockname reads it back into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(FListen, 16) != 0 ||
        ::getsockname(FListen, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(FListen);
        // The socket is closed before throwing because a constructor that throws never runs the
        // destructor.
        throw std::runtime_error("bind");
    }
    FPort = ntohs(addr.sin_port);
    // The thread starts last because run() uses FListen at once and tests read FPort.
    FThread = std::thread([this] { run(); });
}

CollectServer::~CollectServer()
{
    // stop() joins the server thread before any member is destroyed.
    stop();
}

QString CollectServer::url(const QString& path) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(FPort).arg(path);
}

void CollectServer::setReply(const TReplyCase& reply)
{
    std::lock_guard g(FLock);
    FReply = reply;
}

std::vector<QByteArray> CollectServer::requests() const
{
    std::lock_guard g(FLock);
    return FRequests;
}

QByteArray CollectServer::lastRequest() const
{
    std::lock_guard g(FLock);
    // Empty until the first connection has been served.
    return FRequests.empty() ? QByteArray() : FRequests.back();
}

QByteArray CollectServer::lastBody() const
{
    const QByteArray r = lastRequest();
    const qsizetype at = r.indexOf("\r\n\r\n");
    // A request that never reached the blank line, such as one cut off by the 30 s read limit,
    // gives an empty body.
    return at < 0 ? QByteArray() : r.mid(at + 4);
}

void CollectServer::stop()
{
    // FStop is set before the join so that run() and serve() leave their loops within one 50 ms
    // poll or 10 ms sleep.
    FStop = true;
    if (FThread.joinable())
        FThread.join();
    // The listening socket is closed only after the thread has ended, so run() never polls a
    // closed descriptor. Resetting it to -1 lets a later stop() from the destructor skip the
    // close.
    if (FListen >= 0) {
        ::close(FListen);
        FListen = -1;
    }
}

void CollectServer::run()
{
    // The lifetime counts from when the thread starts, so with the default of 120000 ms the server
    // stops accepting after two minutes even if stop() is never called.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(FLifetimeMs);
    while (!FStop && std::chrono::steady_clock::now() < end) {
        pollfd p{FListen, POLLIN, 0};
        // The 50 ms timeout lets the loop notice FStop and the deadline between connections.
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        // Connections are served in turn on this thread; a new one waits in the backlog of 16
        // until the current one is closed.
        serve(fd);
        ::close(fd);
    }
}

void CollectServer::serve(int fd)
{
    QByteArray req;
    // need stays -1 until the end of the head is seen, then holds the full request length. For
    // example, a blank line found at offset 100 with Content-Length: 20 gives 100 + 4 + 20 = 124.
    qsizetype need = -1;
    char buf[64 * 1024];
    // A connection gets at most 30 s to send its request, and whatever has arrived by then is
    // recorded.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!FStop && std::chrono::steady_clock::now() < end) {
        if (need >= 0 && req.size() >= need)
            break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // 0 means the client closed its side, so the bytes received so far count as the request.
        if (n <= 0)
            break;
        req.append(buf, n);
        // The check runs after each append, so at most kMaxRequest plus one 64 KiB read is held,
        // and such a request is never recorded.
        if (req.size() > kMaxRequest)
            return; // bounded: an oversized request is dropped unanswered
        if (need < 0) {
            const qsizetype at = req.indexOf("\r\n\r\n");
            // Content-Length is read from the head only, so body bytes that look like a header
            // cannot change need.
            if (at >= 0)
                need = at + 4 + ContentLength(req.left(at));
        }
    }
    TReplyCase reply;
    {
        std::lock_guard g(FLock);
        // A partial or empty request is recorded too. The reply is copied under the lock, so a
        // concurrent setReply applies only to later connections.
        FRequests.push_back(req);
        reply = FReply;
    }
    const auto answerAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(reply.delayMs);
    // The wait uses 10 ms steps instead of one sleep, so stop() is not held up by a long delayMs.
    while (!FStop && std::chrono::steady_clock::now() < answerAt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (FStop)
        return;
    if (reply.garbage) {
        SendAll(fd, QByteArray("\x01\x02 no http here \xff\r\n\r\n", 21));
        return;
    }
    const QByteArray body = reply.gzip ? Gzip(reply.body) : reply.body;
    // Each connection is closed after its reply. The reason phrase is always "Status", whatever
    // the code is.
    QByteArray head = "HTTP/1.0 " + QByteArray::number(reply.status) + " Status\r\n";
    if (!reply.contentType.isEmpty())
        head += "Content-Type: " + reply.contentType + "\r\n";
    for (const QByteArray& h : reply.extraHeaders)
        head += h + "\r\n";
    // The length is that of the body as sent, which is the compressed size when gzip is set.
    head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n";
    SendAll(fd, head + body);
}

} // namespace zvtest
