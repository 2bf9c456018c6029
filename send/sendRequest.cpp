#include "send/sendRequest.h"

#include "send/sendFormat.h"
#include "send/sendReply.h"

#include "common/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <condition_variable>
#include <curl/curl.h>
#include <mutex>
#include <thread>
#include <zlib.h>

namespace postpad {

const char* const kBoundary = "-----------------------------7cf87224d2020a";
const char* const kReplyFileName = "ResXML.xml";
const char* const kNoConnection = "Нет интернет соединения!";

namespace {

QString Msg(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

QByteArray PercentHigh(const QString& text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const auto b = static_cast<unsigned char>(c);
        if (b > 127)
            out += '%' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0');
        else
            out += c;
    }
    return out;
}

void AddPartHead(QByteArray& body, const QByteArray& disposition)
{
    body += "--";
    body += kBoundary;
    body += "\r\n";
    body += disposition;
    body += "\r\n";
}

QByteArray Inflate(const QByteArray& gz, qsizetype limit)
{
    z_stream zs{};
    if (inflateInit2(&zs, 15 + 16) != Z_OK)
        throw ESendError(Msg("Не удалось распаковать ответ сервера"));
    QByteArray out;
    char chunk[64 * 1024];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.constData()));
    zs.avail_in = static_cast<uInt>(gz.size());
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&zs);
            throw ESendError(Msg("Не удалось распаковать ответ сервера"));
        }
        out.append(chunk, static_cast<qsizetype>(sizeof chunk - zs.avail_out));
        if (out.size() > limit) {
            inflateEnd(&zs);
            throw ESendError(Msg("Ответ сервера после распаковки больше %1 МиБ")
                                 .arg(limit / (1024 * 1024)));
        }
        if (rc == Z_OK && zs.avail_in == 0 && zs.avail_out != 0) {
            inflateEnd(&zs);
            throw ESendError(Msg("Не удалось распаковать ответ сервера"));
        }
    }
    inflateEnd(&zs);
    return out;
}

// What the worker and the waiting caller share; the worker holds it until it ends.
struct TTransfer {
    QByteArray url;
    QByteArray body;
    QByteArray reply;
    QByteArray headers;
    qsizetype limit = 0;
    bool tooBig = false;
    bool https = false;
    std::atomic<bool> abort{false};
    std::optional<TNetFault> fault;
    CURLcode rc = CURLE_OK;
    long osErrno = 0;
    long status = 0;
    char errbuf[CURL_ERROR_SIZE] = {};
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
};

size_t OnBody(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<TTransfer*>(user);
    const size_t len = size * n;
    if (t->reply.size() + static_cast<qsizetype>(len) > t->limit) {
        t->tooBig = true;
        return 0;
    }
    t->reply.append(data, static_cast<qsizetype>(len));
    return len;
}

size_t OnHeader(char* data, size_t size, size_t n, void* user)
{
    auto* t = static_cast<TTransfer*>(user);
    const size_t len = size * n;
    // Each response of a redirect chain starts over: the last one's headers count.
    if (len >= 5 && memcmp(data, "HTTP/", 5) == 0)
        t->headers.clear();
    if (t->headers.size() + static_cast<qsizetype>(len) > 256 * 1024)
        return 0;
    t->headers.append(data, static_cast<qsizetype>(len));
    return len;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<TTransfer*>(user)->abort.load() ? 1 : 0;
}

void Perform(TTransfer* t, int timeoutMs)
{
    CURL* curl = curl_easy_init();
    curl_slist* hdrs = nullptr;
    if (!curl) {
        t->rc = CURLE_FAILED_INIT;
    } else if (t->fault) {
        t->rc = static_cast<CURLcode>(t->fault->curlCode);
        t->osErrno = t->fault->osErrno;
        curl_easy_cleanup(curl);
    } else {
        const QByteArray contentType =
            QByteArray("Content-Type: multipart/form-data; boundary=") + kBoundary;
        hdrs = curl_slist_append(hdrs, contentType.constData());
        hdrs = curl_slist_append(hdrs, "User-Agent: DocForge static");
        hdrs = curl_slist_append(hdrs, "Expect:");
        curl_easy_setopt(curl, CURLOPT_URL, t->url.constData());
        curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, t->body.constData());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, hdrs);
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects keep the POST and never leave https for plain http.
        curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, t->https ? "https" : "http,https");
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
        curl_easy_setopt(curl, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutMs) + 5000L);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, t);
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, t);
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, t);
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, t->errbuf);
        t->rc = curl_easy_perform(curl);
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &t->status);
        curl_easy_getinfo(curl, CURLINFO_OS_ERRNO, &t->osErrno);
        curl_easy_cleanup(curl);
        curl_slist_free_all(hdrs);
    }
    {
        std::lock_guard g(t->m);
        t->done = true;
    }
    t->cv.notify_all();
}

void CurlStart()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

bool IsNoNetwork(const TNetFault& fault)
{
    if (fault.curlCode == CURLE_COULDNT_RESOLVE_HOST)
        return true;
    return fault.curlCode == CURLE_COULDNT_CONNECT &&
           (fault.osErrno == ENETUNREACH || fault.osErrno == EHOSTUNREACH || fault.osErrno == ENETDOWN);
}

QString ReadSendAddress(const QString& settingsFile, int test)
{
    return zv::TIniFile(settingsFile)
        .ReadString(QStringLiteral("Addr"), test == 0 ? QStringLiteral("Battle") : QStringLiteral("Test"),
                    QString());
}

TSendAddress ParseSendAddress(const QString& address)
{
    QString a = address.trimmed();
    if (!a.toLower().contains(QLatin1String("://")))
        a = QStringLiteral("http://") + a;
    const QString scheme = a.left(a.indexOf(QLatin1String("://"))).toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw ESendError(Msg("Адрес для отправки XML-файлов должен начинаться с http:// или "
                             "https://: %1").arg(address));
    const qsizetype hash = a.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        a.truncate(hash);
    TSendAddress out;
    const qsizetype q = a.indexOf(QLatin1Char('?'));
    out.target = q >= 0 ? a.left(q) : a;
    if (q >= 0)
        for (const QString& pair : a.mid(q + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts))
            out.pairs << QString::fromLatin1(PercentHigh(pair));
    return out;
}

QByteArray BuildMultipartBody(const QString& login, const QString& password,
                              const QString& bareFileName, const QByteArray& fileBytes,
                              const QStringList& pairs)
{
    QByteArray body;
    body.reserve(fileBytes.size() + 1024);
    AddPartHead(body, "Content-Disposition: form-data; name=\"login\"");
    body += "\r\n" + login.toUtf8() + "\r\n";
    AddPartHead(body, "Content-Disposition: form-data; name=\"passwd\"");
    body += "\r\n" + password.toUtf8() + "\r\n";
    AddPartHead(body, "Content-Disposition: form-data; name=\"XMLfile\"; filename=\"" +
                          bareFileName.toUtf8() + "\"");
    body += "Content-Transfer-Encoding: binary\r\n\r\n";
    body += fileBytes;
    body += "\r\n";
    for (const QString& pair : pairs) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        if (eq < 0)
            throw ESendError(QStringLiteral("tiehttp error: could not convert %1 to multipart").arg(pair));
        AddPartHead(body, "Content-Disposition: form-data; name=\"" + pair.left(eq).toUtf8() +
                              "\"; filename=\"\"");
        body += "Content-Transfer-Encoding: binary\r\n\r\n";
        body += pair.mid(eq + 1).toUtf8();
        body += "\r\n";
    }
    body += "--";
    body += kBoundary;
    body += "--\r\n";
    return body;
}

QString DecodeReplyBody(const QByteArray& body, const QByteArray& rawHeaders)
{
    static const QByteArray kGzip("\x1F\x8B\x08\x00\x00\x00\x00\x00", 8);
    const QByteArray bytes = body.startsWith(kGzip) ? Inflate(body, kMaxReplyBytes) : body;
    if (rawHeaders.contains("charset=utf-8"))
        return QStringDecoder(QStringConverter::Utf8)(bytes);
    if (rawHeaders.contains("charset=utf-16"))
        return QStringDecoder(QStringConverter::Utf16LE)(bytes);
    return DecodeAnsi(bytes);
}

QStringList SplitReplyLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
            continue;
        lines << text.mid(start, i - start);
        if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

TSendOutcome PostFile(const QString& address, const QString& login, const QString& password,
                      const QString& filePath, const TSendOptions& options)
{
    TSendOutcome out;
    try {
        const TSendAddress target = ParseSendAddress(address);
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            throw ESendError(Msg("Не удалось открыть файл %1: %2").arg(filePath, file.errorString()));
        const QByteArray fileBytes = file.readAll();
        file.close();

        auto t = std::make_shared<TTransfer>();
        t->url = target.target.toUtf8();
        t->https = target.target.startsWith(QLatin1String("https"), Qt::CaseInsensitive);
        t->body = BuildMultipartBody(login, password, QFileInfo(filePath).fileName(), fileBytes,
                                     target.pairs);
        t->limit = options.maxReply;
        t->fault = options.fault;
        CurlStart();
        std::thread worker([t, ms = options.timeoutMs] { Perform(t.get(), ms); });
        bool finished;
        {
            std::unique_lock lock(t->m);
            const auto deadline =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(options.timeoutMs);
            // Waits in slices, as the window waits for its worker.
            while (!t->done && std::chrono::steady_clock::now() < deadline)
                t->cv.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                              std::chrono::milliseconds(500)));
            finished = t->done;
        }
        if (!finished)
            t->abort = true; // the transfer stops at its next progress call
        worker.join();

        out.httpStatus = t->status;
        if (!finished)
            throw ESendError(Msg("Сервер не ответил за %1 с").arg(options.timeoutMs / 1000.0));
        if (t->tooBig)
            throw ESendError(Msg("Ответ сервера больше %1 МиБ").arg(options.maxReply / (1024 * 1024)));
        if (t->rc != CURLE_OK) {
            const QString detail =
                QString::fromUtf8(*t->errbuf ? t->errbuf : curl_easy_strerror(t->rc));
            if (IsNoNetwork({static_cast<int>(t->rc), static_cast<int>(t->osErrno)}))
                throw ESendError(Msg(kNoConnection) + QLatin1Char('\n') + detail);
            throw ESendError(Msg("Ошибка отправки: %1").arg(detail));
        }

        // Whatever the status, a body that is a reply is the reply; any other body of an
        // error status is that error.
        const bool statusOk = t->status >= 200 && t->status <= 299;
        const ESendError statusError(Msg("Сервер вернул ошибку HTTP %1").arg(t->status));
        QStringList lines;
        try {
            lines = SplitReplyLines(DecodeReplyBody(t->reply, t->headers));
        } catch (const ESendError&) {
            if (!statusOk)
                throw statusError;
            throw;
        }
        QByteArray saved;
        for (qsizetype i = 1; i < lines.size(); ++i)
            saved += lines[i].toUtf8() + "\r\n";
        if (!statusOk && !IsReply(saved))
            throw statusError;
        if (lines.isEmpty())
            throw ESendError(Msg("Сервер прислал пустой ответ"));
        out.replyText = lines.join(QStringLiteral("\r\n"));
        out.replyFile = QFileInfo(filePath).dir().filePath(QString::fromLatin1(kReplyFileName));
        QFile reply(out.replyFile);
        if (!reply.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            reply.write(saved) != saved.size() || !reply.flush())
            throw ESendError(Msg("Не удалось записать файл %1: %2").arg(out.replyFile, reply.errorString()));
        out.saved = saved;
        out.ok = true;
    } catch (const ESendError& e) {
        out.ok = false;
        out.error = e.text();
        out.replyText.clear();
        out.saved.clear();
        if (!out.replyFile.isEmpty())
            QFile::remove(out.replyFile);
        out.replyFile.clear();
    }
    return out;
}

TSendOutcome SendXmlFile(const QString& settingsFile, const QString& login,
                         const QString& password, const QString& filePath, int test,
                         const TSendOptions& options)
{
    // A stale reply must never be read for this send.
    QFile::remove(QFileInfo(filePath).dir().filePath(QString::fromLatin1(kReplyFileName)));
    const QString address = ReadSendAddress(settingsFile, test);
    if (address.trimmed().isEmpty()) {
        TSendOutcome out;
        out.error = Msg("Не задан адрес для отправки XML-файлов");
        return out;
    }
    return PostFile(address, login, password, filePath, options);
}

} // namespace postpad
