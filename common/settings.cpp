#include "common/settings.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include "common/cp1251.h"

#include <optional>
#include <stdexcept>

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
    QFile f(fileName);
    if (!f.exists())
        return ReadResult::Missing;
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

[[noreturn]] void writeError(const QString& fileName)
{
    throw std::runtime_error(QString::fromUtf8("Не удалось записать файл %1").arg(fileName).toStdString());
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
    IniText text;
    // A file we cannot read, or did not read, would be replaced by one holding this value
    // alone.
    switch (load(FFileName, text)) {
    case ReadResult::Unreadable:
        writeError(FFileName);
    case ReadResult::TooLarge:
        throw std::runtime_error(
            (tooLargeText(FFileName) + QString::fromUtf8(": значение не сохранено.")).toStdString());
    case ReadResult::Ok:
    case ReadResult::Missing:
        break;
    }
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

    QByteArray bytes = text.bom ? kBom : QByteArray();
    for (const QByteArray& l : text.lines)
        bytes += l + '\n';
    QSaveFile f(FFileName);
    // A settings file that may be written in a folder that may not: write it in place.
    f.setDirectWriteFallback(true);
    // The buffered bytes are flushed before the commit and checked: commit() alone does not see
    // a write cut short (a full disk) and would put the cut file in place of the whole one.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.flush() || !f.commit())
        writeError(FFileName);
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
    const auto v = lookup(settingsFile, QStringLiteral("Blank"), QStringLiteral("Number"));
    if (!v)
        return def;
    bool ok = false;
    const int r = v->toInt(&ok, 10);
    if (ok)
        return r;
    const qlonglong wide = v->toLongLong(&ok, 10);
    return ok && wide >= kBlankNumbersUsedUp ? kBlankNumbersUsedUp : def;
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
