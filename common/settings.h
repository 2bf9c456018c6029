// The settings file: its name rule and single-value reads and writes in INI form.
#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace zv {

// The executable's path with every ".exe" (case-sensitive) replaced by ".ini"; a path
// without ".exe" gets ".ini" appended, so the name never is the executable itself.
QString SettingsFileName(const QString& exePath);

// A settings file larger than this is not loaded: its readers get their defaults and no
// write touches it (a real one holds a few hundred bytes).
inline constexpr qint64 kSettingsFileLimit = 1024 * 1024;

// Values of an INI file. Every call opens the file, reads or writes its values and closes
// it, so each write reaches the file at once. A value is read without the blanks
// around it and without one pair of quotation marks enclosing it; it is written as given.
// A missing file or key gives the reader's default. The file is UTF-8; one that is not
// valid UTF-8 (carried over from the old system) is Windows-1251 and stays so.
class TIniFile {
public:
    explicit TIniFile(const QString& fileName) : FFileName(fileName) {}
    QString fileName() const { return FFileName; }

    QString ReadString(const QString& section, const QString& key, const QString& def) const;
    // Decimal text; anything else gives the default.
    int ReadInteger(const QString& section, const QString& key, int def) const;
    // Set only when the stored text is exactly "true".
    bool ReadBool(const QString& section, const QString& key, bool def) const;

    // Raise std::runtime_error when the file cannot be written, is over the size limit, or
    // cannot hold the value in its code page; nothing is written then.
    void WriteString(const QString& section, const QString& key, const QString& value);
    // Several keys of one section in one write: all of them reach the file, or none.
    void WriteStrings(const QString& section, const QList<QPair<QString, QString>>& values);
    void WriteInteger(const QString& section, const QString& key, int value);
    void WriteBool(const QString& section, const QString& key, bool value);

private:
    QString FFileName;
};

// [Blank] Number once the largest form number, the largest 32-bit integer, has been given:
// one past it, so that it reads neither as a number still to give nor as a bad value.
inline constexpr qint64 kBlankNumbersUsedUp = qint64(2147483647) + 1;
// [Blank] Number present but holding no form number: no number may be taken from it, or a
// number already given would be given again.
inline constexpr qint64 kBlankNumberUnreadable = -1;
// [Blank] Number: a decimal whole number from 0 to 2147483647 as written (a leading '+'
// allowed); a larger one reads as kBlankNumbersUsedUp; any other text, a negative number and
// a key line without '=' (a file cut short) read as kBlankNumberUnreadable. A missing key or
// file gives `def`.
qint64 ReadBlankNumber(const QString& settingsFile, qint64 def);

// The database account, from the section `Database` (keys `User`, `Password`).
struct TDbAccount {
    QString user;
    QString password;
    // The operator's notice when the file was not loaded (the account is the default).
    QString notice;
};
TDbAccount ReadDbAccount(const QString& settingsFile);

} // namespace zv
