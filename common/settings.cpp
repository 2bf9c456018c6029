#include "common/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QStringEncoder>

#include "common/cp1251.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace zv {

QString SettingsFileName(const QString& exePath)
{
    static const QString exe = QStringLiteral(".exe");
    if (!exePath.contains(exe, Qt::CaseSensitive))
        return exePath + QStringLiteral(".ini");
    QString result = exePath;
    result.replace(exe, QStringLiteral(".ini"), Qt::CaseSensitive);
    return result;
}

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

// The file as raw lines. Lines we do not change are written back byte for byte, so a
// hand-edited file keeps its comments, line ends and any bytes that are not UTF-8.
// A file that is not valid UTF-8 came from the old system: it is Windows-1251, read and
// written as such.
struct IniText {
    QList<QByteArray> lines; // without '\n'; a trailing '\r' stays in the line
    bool bom = false;
    bool crlf = false;
    bool cp1251 = false;

    QString decode(const QByteArray& line) const
    {
        QString s = cp1251 ? FromCp1251(line) : QString::fromUtf8(line);
        if (s.endsWith(QLatin1Char('\r')))
            s.chop(1);
        return s;
    }
    QByteArray encode(const QString& line) const
    {
        return cp1251 ? ToCp1251(line) : line.toUtf8();
    }
    // False when the file's code page has no bytes for some character of `s`.
    bool canHold(const QString& s) const
    {
        if (!cp1251) {
            QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
            const QByteArray ignored = encoder(s);
            return !encoder.hasError();
        }
        for (const QChar c : s)
            if (!InCp1251(c.unicode()))
                return false;
        return true;
    }
};

bool isUtf8(const QByteArray& data)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString ignored = decoder(data);
    return !decoder.hasError();
}

enum class ReadResult { Ok, Missing, Unreadable, TooLarge };

ReadResult load(const QString& fileName, IniText& text)
{
    // A link to no file is no file yet: the first write makes the file it names.
    struct stat st {};
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR))
        return ReadResult::Missing;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return ReadResult::Unreadable;
    // Never more than the limit in memory, also when the file grows meanwhile.
    QByteArray data = f.read(kSettingsFileLimit + 1);
    if (f.error() != QFileDevice::NoError)
        return ReadResult::Unreadable;
    if (data.size() > kSettingsFileLimit)
        return ReadResult::TooLarge;
    if (data.startsWith(kBom)) {
        text.bom = true;
        data.remove(0, kBom.size());
    }
    text.cp1251 = !text.bom && !isUtf8(data);
    text.lines = data.split('\n');
    if (!text.lines.isEmpty() && text.lines.last().isEmpty())
        text.lines.removeLast();
    text.crlf = !text.lines.isEmpty() && text.lines.first().endsWith('\r');
    return ReadResult::Ok;
}

bool isSection(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    if (!t.startsWith(QLatin1Char('[')))
        return false;
    const int end = t.indexOf(QLatin1Char(']'));
    if (end < 0)
        return false;
    if (name)
        *name = t.mid(1, end - 1).trimmed();
    return true;
}

// Blanks and tabs around a value, and then one pair of quotation marks (double or single)
// enclosing it, are not part of it: hand-edited files and the old system's tools write
// "Key = value" and "Key=\"value\"".
QString valueOf(const QString& written)
{
    qsizetype from = 0;
    qsizetype to = written.size();
    auto blank = [&](qsizetype i) { return written[i] == QLatin1Char(' ') || written[i] == QLatin1Char('\t'); };
    while (from < to && blank(from))
        ++from;
    while (to > from && blank(to - 1))
        --to;
    if (to - from >= 2) {
        const QChar first = written[from];
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && written[to - 1] == first) {
            ++from;
            --to;
        }
    }
    return written.mid(from, to - from);
}

// Splits "key=value" at the first '='; the value is as written, blanks and quotes included.
bool splitKey(const QString& line, QString& key, QString& value)
{
    if (line.trimmed().startsWith(QLatin1Char(';')))
        return false;
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1);
    return !key.isEmpty();
}

// Section and key names compare without regard to case, as in Windows INI files.
bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

std::optional<QString> lookup(const IniText& text, const QString& section, const QString& key)
{
    bool inSection = false;
    for (const QByteArray& raw : text.lines) {
        const QString line = text.decode(raw);
        QString name;
        if (isSection(line, &name)) {
            inSection = same(name, section);
            continue;
        }
        QString k, v;
        if (inSection && splitKey(line, k, v) && same(k, key))
            return valueOf(v);
    }
    return std::nullopt;
}

std::optional<QString> lookup(const QString& fileName, const QString& section, const QString& key)
{
    IniText text;
    if (load(fileName, text) != ReadResult::Ok)
        return std::nullopt;
    return lookup(text, section, key);
}

QString tooLargeText(const QString& fileName)
{
    return QString::fromUtf8("Файл настроек %1 больше 1 МБ и не загружен").arg(fileName);
}

// Why a write failed, in the operator's words.
QString reasonText(int err)
{
    switch (err) {
    case ENOSPC:
        return QString::fromUtf8("нет места на диске");
    case EDQUOT:
        return QString::fromUtf8("превышена дисковая квота");
    case EFBIG:
        return QString::fromUtf8("файл больше допустимого размера");
    case EACCES:
    case EPERM:
        return QString::fromUtf8("нет прав на запись");
    case EROFS:
        return QString::fromUtf8("диск доступен только для чтения");
    case ENOENT:
    case ENOTDIR:
        return QString::fromUtf8("папка не найдена");
    case EISDIR:
        return QString::fromUtf8("на месте файла папка");
    case EIO:
        return QString::fromUtf8("ошибка ввода-вывода");
    default:
        return QString::fromUtf8("ошибка %1 (%2)").arg(err).arg(QString::fromLocal8Bit(std::strerror(err)));
    }
}

[[noreturn]] void writeError(const QString& fileName, const QString& reason)
{
    throw std::runtime_error(
        QString::fromUtf8("Не удалось записать файл %1: %2").arg(fileName, reason).toStdString());
}

[[noreturn]] void writeError(const QString& fileName, int err)
{
    writeError(fileName, reasonText(err));
}

// Why a file that exists could not be read.
QString unreadableText(const QString& fileName)
{
    const QFileInfo fi(fileName);
    if (fi.isDir())
        return reasonText(EISDIR);
    if (!fi.isReadable())
        return QString::fromUtf8("нет прав на чтение");
    return QString::fromUtf8("файл не удалось прочитать");
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    // The result of close() counts: a network file system reports a lost write there.
    int release()
    {
        const int r = ::close(fd);
        fd = -1;
        return r == 0 ? 0 : errno;
    }
};

// 0, or the errno of the first failure; `done` counts the bytes that reached the file.
int writeAt(int fd, const char* data, qint64 size, qint64 offset, qint64& done)
{
    done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return ENOSPC;
        done += n;
    }
    return 0;
}

int syncFile(int fd)
{
    while (::fsync(fd) != 0) {
        if (errno != EINTR)
            return errno;
    }
    return 0;
}

// A file written in place: the whole new text or, when that cannot be, the whole old one.
// The blocks the new text needs are taken before its first byte goes in, so a full disk
// refuses the write up front; a write that still fails midway gets the old bytes back.
int writeInPlace(const QByteArray& path, const QByteArray& bytes)
{
    Fd f(::open(path.constData(), O_RDWR | O_CLOEXEC));
    if (f.fd < 0)
        return errno;
    struct stat st {};
    if (::fstat(f.fd, &st) != 0)
        return errno;
    const qint64 oldSize = st.st_size;
    if (oldSize > kSettingsFileLimit)
        return EFBIG;
    QByteArray old(oldSize, Qt::Uninitialized);
    qint64 got = 0;
    while (got < oldSize) {
        const ssize_t n = ::pread(f.fd, old.data() + got, size_t(oldSize - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        got += n;
    }
    const qint64 newSize = bytes.size();

    auto putBack = [&](qint64 touched) {
        qint64 ignored = 0;
        writeAt(f.fd, old.constData(), std::min(touched, oldSize), 0, ignored);
        if (::ftruncate(f.fd, off_t(oldSize)) == 0)
            syncFile(f.fd);
    };

    if (newSize > 0) {
        const int reserved = ::posix_fallocate(f.fd, 0, off_t(newSize));
        // A file system that cannot reserve still gets the write, and the old bytes back
        // should it fail.
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL && reserved != ENOSYS) {
            // A reservation cut short may have grown the file: the old size is put back.
            [[maybe_unused]] const int shrunk = ::ftruncate(f.fd, off_t(oldSize));
            return reserved;
        }
    }
    qint64 done = 0;
    if (const int err = writeAt(f.fd, bytes.constData(), newSize, 0, done)) {
        putBack(done);
        return err;
    }
    if (::ftruncate(f.fd, off_t(newSize)) != 0) {
        const int err = errno;
        putBack(newSize);
        return err;
    }
    if (const int err = syncFile(f.fd)) {
        putBack(newSize);
        return err;
    }
    return f.release();
}

// A new file beside the old one, filled, flushed to the disk and swapped in by rename:
// whatever fails, the old file stays as it was. -1 when the folder takes no new file (the
// caller then writes in place), else 0 or the errno of the failure.
int writeAndSwap(const QByteArray& path, const QByteArray& bytes, const struct stat* old)
{
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp = path + ".new-" + QByteArray::number(QRandomGenerator::global()->generate(), 16);
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int err = errno;
        return (err == EACCES || err == EPERM || err == EROFS) && old ? -1 : err;
    }
    Fd f(fd);
    auto fail = [&](int err) {
        ::unlink(temp.constData());
        return err;
    };
    if (old) {
        // The new file keeps the old one's owner and mode; a plain user cannot give its file
        // away, and then keeps it.
        [[maybe_unused]] const int owned = ::fchown(f.fd, old->st_uid, old->st_gid);
        [[maybe_unused]] const int moded = ::fchmod(f.fd, old->st_mode & 07777);
    }
    qint64 done = 0;
    if (const int err = writeAt(f.fd, bytes.constData(), bytes.size(), 0, done))
        return fail(err);
    if (const int err = syncFile(f.fd))
        return fail(err);
    if (const int err = f.release())
        return fail(err);
    if (::rename(temp.constData(), path.constData()) != 0)
        return fail(errno);
    return 0;
}

// Replaces the file's whole text; raises the write error, naming the file and the cause.
void store(const QString& fileName, const QByteArray& bytes)
{
    // A link is followed, also to a file not made yet: the file it names is written, the
    // link stays.
    QFileInfo fi(fileName);
    for (int depth = 0; depth < 40 && fi.isSymLink(); ++depth)
        fi.setFile(fi.symLinkTarget());
    // The error names the file that could not be written, not the link.
    const QString target = fi.filePath();
    const QByteArray path = QFile::encodeName(target);
    struct stat st {};
    const bool exists = ::stat(path.constData(), &st) == 0;
    // A file this user may not write is kept, though the folder would take its replacement.
    if (exists) {
        const int probe = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
        if (probe < 0)
            writeError(target, errno);
        ::close(probe);
    }
    int err = writeAndSwap(path, bytes, exists ? &st : nullptr);
    // A settings file that may be written in a folder that may not: written in place.
    if (err < 0)
        err = writeInPlace(path, bytes);
    if (err != 0)
        writeError(target, err);
}

// Puts key=value into the section's lines, or adds it (and the section) where missing.
void setEntry(IniText& text, const QString& section, const QString& key, const QString& value)
{
    // A line break in a value would start a line of its own: a key or section of its
    // choosing.
    QString clean = value;
    clean.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // The file would hold another value than the one given.
    if (!text.canHold(clean))
        throw std::runtime_error(
            QString::fromUtf8("Значение %1/%2 содержит символы, которые нельзя сохранить в файле настроек "
                              "(кодировка %3). Значение не сохранено.")
                .arg(section, key, text.cp1251 ? QStringLiteral("Windows-1251") : QStringLiteral("UTF-8"))
                .toStdString());
    const QByteArray eol = text.crlf ? QByteArray("\r") : QByteArray();
    const QByteArray entry = text.encode(key + QLatin1Char('=') + clean) + eol;

    int sectionAt = -1;
    int lastKeyAt = -1;
    bool done = false;
    for (int i = 0; i < text.lines.size() && !done; ++i) {
        const QString line = text.decode(text.lines[i]);
        QString name;
        if (isSection(line, &name)) {
            if (sectionAt >= 0)
                break;
            if (same(name, section)) {
                sectionAt = i;
                lastKeyAt = i;
            }
            continue;
        }
        if (sectionAt < 0)
            continue;
        QString k, v;
        if (splitKey(line, k, v)) {
            lastKeyAt = i;
            if (same(k, key)) {
                text.lines[i] = entry;
                done = true;
            }
        } else if (!line.trimmed().isEmpty()) {
            lastKeyAt = i;
            // The key's name alone on its line, left by a write cut short, takes the value.
            if (same(line.trimmed(), key)) {
                text.lines[i] = entry;
                done = true;
            }
        }
    }
    if (!done) {
        if (sectionAt < 0) {
            if (!text.lines.isEmpty() && !text.decode(text.lines.last()).trimmed().isEmpty())
                text.lines << eol;
            text.lines << text.encode(QLatin1Char('[') + section + QLatin1Char(']')) + eol << entry;
        } else {
            text.lines.insert(lastKeyAt + 1, entry);
        }
    }
}

} // namespace

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    return lookup(FFileName, section, key).value_or(def);
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    const auto v = lookup(FFileName, section, key);
    if (!v)
        return def;
    bool ok = false;
    const int r = v->toInt(&ok, 10);
    return ok ? r : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    const auto v = lookup(FFileName, section, key);
    if (!v)
        return def;
    return *v == QLatin1String("true");
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    WriteStrings(section, {{key, value}});
}

void TIniFile::WriteStrings(const QString& section, const QList<QPair<QString, QString>>& values)
{
    IniText text;
    // A file we cannot read, or did not read, would be replaced by one holding these values
    // alone.
    switch (load(FFileName, text)) {
    case ReadResult::Unreadable:
        writeError(FFileName, unreadableText(FFileName));
    case ReadResult::TooLarge:
        throw std::runtime_error(
            (tooLargeText(FFileName) + QString::fromUtf8(": значение не сохранено.")).toStdString());
    case ReadResult::Ok:
    case ReadResult::Missing:
        break;
    }
    for (const auto& [key, value] : values)
        setEntry(text, section, key, value);

    QByteArray bytes = text.bom ? kBom : QByteArray();
    for (const QByteArray& l : text.lines)
        bytes += l + '\n';
    store(FFileName, bytes);
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

qint64 ReadBlankNumber(const QString& settingsFile, qint64 def)
{
    IniText text;
    if (load(settingsFile, text) != ReadResult::Ok)
        return def;
    const QString section = QStringLiteral("Blank");
    const QString key = QStringLiteral("Number");
    std::optional<QString> written = lookup(text, section, key);
    if (!written) {
        // "Number" alone on its line is what a write cut short leaves: the key is there, its
        // number is lost.
        bool inSection = false;
        for (const QByteArray& raw : text.lines) {
            const QString line = text.decode(raw);
            QString name;
            if (isSection(line, &name))
                inSection = same(name, section);
            else if (inSection && same(line.trimmed(), key))
                return kBlankNumberUnreadable;
        }
        return def;
    }
    QStringView digits(*written);
    if (digits.startsWith(QLatin1Char('+')))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return kBlankNumberUnreadable;
    for (const QChar c : digits)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return kBlankNumberUnreadable;
    bool ok = false;
    const qlonglong v = digits.toLongLong(&ok, 10);
    // Past the largest 64-bit number is past the largest form number too.
    if (!ok || v >= kBlankNumbersUsedUp)
        return kBlankNumbersUsedUp;
    return v;
}

TDbAccount ReadDbAccount(const QString& settingsFile)
{
    // One read for both keys: this runs at every start.
    IniText text;
    const ReadResult read = load(settingsFile, text);
    const bool ok = read == ReadResult::Ok;
    auto value = [&](const char* key, const QString& def) {
        return ok ? lookup(text, QStringLiteral("Database"), QString::fromLatin1(key)).value_or(def) : def;
    };
    TDbAccount account{value("User", QStringLiteral("SYSDBA")), value("Password", QString()), QString()};
    if (read == ReadResult::TooLarge)
        account.notice = tooLargeText(settingsFile) + QString::fromUtf8(": используются значения по умолчанию.");
    return account;
}

} // namespace zv
