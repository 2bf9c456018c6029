#include "common/settings.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>

#include <optional>
#include <stdexcept>

namespace zv {

QString SettingsFileName(const QString& exePath)
{
    static const QString exe = QStringLiteral(".exe");
    if (!exePath.contains(exe))
        return exePath + QStringLiteral(".ini");
    QString result = exePath;
    result.replace(exe, QStringLiteral(".ini"));
    return result;
}

namespace {

QStringList readLines(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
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

// Splits "key=value"; the value is kept as written.
bool splitKey(const QString& line, QString& key, QString& value)
{
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq < 0 || line.trimmed().startsWith(QLatin1Char(';')))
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

std::optional<QString> lookup(const QString& fileName, const QString& section, const QString& key)
{
    bool inSection = false;
    for (const QString& line : readLines(fileName)) {
        QString name;
        if (isSection(line, &name)) {
            inSection = same(name, section);
            continue;
        }
        QString k, v;
        if (inSection && splitKey(line, k, v) && same(k, key))
            return v;
    }
    return std::nullopt;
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
    const int r = v->trimmed().toInt(&ok, 10);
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
    QStringList lines = readLines(FFileName);
    QString clean = value;
    clean.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    const QString entry = key + QLatin1Char('=') + clean;
    int sectionAt = -1;
    int lastKeyAt = -1;
    bool done = false;
    for (int i = 0; i < lines.size() && !done; ++i) {
        QString name;
        if (isSection(lines[i], &name)) {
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
        if (splitKey(lines[i], k, v)) {
            lastKeyAt = i;
            if (same(k, key)) {
                lines[i] = entry;
                done = true;
            }
        } else if (!lines[i].trimmed().isEmpty()) {
            lastKeyAt = i;
        }
    }
    if (!done) {
        if (sectionAt < 0) {
            if (!lines.isEmpty() && !lines.last().trimmed().isEmpty())
                lines << QString();
            lines << QLatin1Char('[') + section + QLatin1Char(']') << entry;
        } else {
            lines.insert(lastKeyAt + 1, entry);
        }
    }
    QSaveFile f(FFileName);
    const QByteArray bytes = (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        throw std::runtime_error(QStringLiteral("Unable to write to %1").arg(FFileName).toStdString());
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

TDbAccount ReadDbAccount(const QString& settingsFile)
{
    const TIniFile ini(settingsFile);
    return {ini.ReadString(QStringLiteral("Database"), QStringLiteral("User"), QStringLiteral("SYSDBA")),
            ini.ReadString(QStringLiteral("Database"), QStringLiteral("Password"), QString())};
}

} // namespace zv
