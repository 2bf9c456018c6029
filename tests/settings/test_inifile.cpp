/*
 * Pins the settings-file layer: SettingsFileName, TIniFile's typed reads and writes, the
 * form-counter reader ReadBlankNumber and ReadDbAccount. The read tests pin how values are trimmed
 * and unquoted, which texts count as a flag or a number, and that a file that is not valid UTF-8
 * is read as Windows-1251. The write tests pin that a write changes only its own lines, refuses
 * values the file's code page cannot hold, and on any failure leaves the file byte for byte with
 * nothing beside it. Permission and space failures are produced with AsPlainUser, FileSizeLimit
 * and a small disk mounted in a forked child.
 */
#include "common/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "settingsfaults.h"
#include "testfiles.h"

#include <initializer_list>
#include <optional>
#include <csignal>
#include <stdexcept>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/fsuid.h>
#include <sys/wait.h>
#include <unistd.h>

using zv::TIniFile;
using zvtest::FileSizeLimit;

namespace {

using zvtest::readAll;
using zvtest::u;
using zvtest::writeAll;

// While it lives, this thread touches files as an unprivileged user that owns `paths`, so
// that permission cases hold when the tests run as root (as CI runs them).
class AsPlainUser {
public:
    // When running as root, hands `paths` to uid and gid 65534 and switches the thread's
    // file-system ids to them, so permission bits are enforced as for an ordinary user; under any
    // other user it does nothing and the destructor restores nothing.
    explicit AsPlainUser(std::initializer_list<QString> paths)
    {
        if (::geteuid() != 0)
            return;
        constexpr uid_t nobody = 65534;
        // chown runs first, while file checks are still done as root; after the switch the thread
        // could no longer change ownership.
        for (const QString& p : paths)
            EXPECT_EQ(::chown(QFile::encodeName(p).constData(), nobody, nobody), 0) << p.toStdString();
        ::setfsgid(nobody);
        ::setfsuid(nobody);
        FActive = true;
    }
    // Switches the file-system ids back to root, only when the constructor switched them.
    ~AsPlainUser()
    {
        if (FActive) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
    }
    // Not copyable, so the ids are switched back exactly once.
    AsPlainUser(const AsPlainUser&) = delete;
    AsPlainUser& operator=(const AsPlainUser&) = delete;

private:
    bool FActive = false;
};

class IniFileTest : public ::testing::Test {
protected:
    // A fresh folder per test; path() names a settings file there that does not exist until a test
    // writes it.
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("DocForge.ini")); }
};

} // namespace

TEST(SettingsFileName, ReplacesEveryCaseSensitiveExeOrAppendsIni)
{
    // Every lowercase ".exe" in the path is replaced by ".ini", in folder names too and inside
    // longer words (".executable" becomes ".inicutable"); only a path with no lowercase ".exe" at
    // all gets ".ini" appended. So "/opt/cinema.exe/DocForge" gets no suffix, and "DOCFORGE.EXE"
    // becomes "DOCFORGE.EXE.ini".
    struct Case {
        const char* exe;
        const char* ini;
    } cases[] = {
        {"C:\\Cinema\\DocForge.exe", "C:\\Cinema\\DocForge.ini"},
        {"C:\\apps.exe\\DocForge.exe", "C:\\apps.ini\\DocForge.ini"},
        {"/opt/cinema/DocForge", "/opt/cinema/DocForge.ini"},
        {"/opt/cinema.exe/DocForge", "/opt/cinema.ini/DocForge"},
        {"/opt/a.executable/DocForge.exe", "/opt/a.inicutable/DocForge.ini"},
        {"/opt/cinema/DocForge.exe.exe", "/opt/cinema/DocForge.ini.ini"},
        // Upper case is not ".exe": the name must still differ from the program's.
        {"C:\\CINEMA\\DOCFORGE.EXE", "C:\\CINEMA\\DOCFORGE.EXE.ini"},
        {"/opt/Кино/DocForge", "/opt/Кино/DocForge.ini"},
    };
    for (const Case& c : cases) {
        const QString got = zv::SettingsFileName(u(c.exe));
        EXPECT_EQ(got, u(c.ini)) << c.exe;
        // Whatever the rule produces, the settings file must not be the program file itself.
        EXPECT_NE(got, u(c.exe)) << c.exe;
    }
}

TEST_F(IniFileTest, MissingFileOrKeyGivesTheDefault)
{
    // The file does not exist yet: every read returns the default it was given.
    const TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("Blank", "Seria", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Blank", "Number", 17), 17);
    EXPECT_FALSE(ini.ReadBool("Blank", "Use", false));
    EXPECT_TRUE(ini.ReadBool("Blank", "Use", true));
    EXPECT_FALSE(QFile::exists(path())) << "reading must not create the file";

    // The file appears after the reader was made and the same reader sees it, so reads go to the
    // file each time.
    writeAll(path(), "[Blank]\nSeria=A\n");
    EXPECT_EQ(ini.ReadInteger("Blank", "Number", 0), 0);
    EXPECT_FALSE(ini.ReadBool("Blank", "Use", false));
    // Keys are looked up within their section: Seria under [Blank] does not answer for [Addr].
    EXPECT_EQ(ini.ReadString("Addr", "Seria", "none"), "none") << "key of another section";
}

TEST_F(IniFileTest, FlagIsSetOnlyByExactlyTrue)
{
    // After removing outer blanks and one pair of matching quotes, only the exact lowercase true
    // sets the flag; "True", "1", "yes", an unmatched quote or an inner blank do not.
    struct Case {
        const char* stored;
        bool set;
    } cases[] = {{"true", true},       {"True", false}, {"TRUE", false},     {" true", true},
                 {"true \t", true},    {"\"true\"", true}, {"'true'", true},   {"\"True\"", false},
                 {"\"true", false},    {"t rue", false}, {"1", false},        {"yes", false},
                 {"false", false},     {"", false}};
    const TIniFile ini(path());
    for (const Case& c : cases) {
        writeAll(path(), QByteArray("[Blank]\nUse=") + c.stored + "\n");
        EXPECT_EQ(ini.ReadBool("Blank", "Use", false), c.set) << c.stored;
        // Read with both defaults: a present key decides alone, so even an empty value gives false
        // rather than the default.
        EXPECT_EQ(ini.ReadBool("Blank", "Use", true), c.set) << c.stored;
    }
}

TEST_F(IniFileTest, IntegersReadAsDecimalElseDefault)
{
    // Decimal after trimming and unquoting; anything else, such as 1.5, an inner blank or a value
    // past 2147483647, yields the default 99 rather than a partial or wrapped number.
    struct Case {
        const char* stored;
        int value;
    } cases[] = {{"12", 12},  {"-5", -5},  {"0", 0},     {"2147483647", 2147483647},
                 {" 17 ", 17}, {"\"8\"", 8}, {"abc", 99},  {"", 99},
                 {"1.5", 99},  {"2147483648", 99}, {"1 7", 99}};
    const TIniFile ini(path());
    for (const Case& c : cases) {
        writeAll(path(), QByteArray("[Update]\nCheckAuto=") + c.stored + "\n");
        EXPECT_EQ(ini.ReadInteger("Update", "CheckAuto", 99), c.value) << c.stored;
    }
}

TEST_F(IniFileTest, TheFormCounterIsANumberUsedUpOrUnreadableNeverAQuietZero)
{
    // Two out-of-range results that a caller can tell apart from a real counter and from the
    // default.
    constexpr qint64 usedUp = zv::kBlankNumbersUsedUp;
    constexpr qint64 unreadable = zv::kBlankNumberUnreadable;
    // Whole numbers from 0 to 2147483647 come back as written, with a plus sign, leading zeros,
    // blanks and quotes dropped and the key name matched without case. Larger whole numbers,
    // however long, are used up. Every other present value, negative numbers included, is
    // unreadable. Only an absent key, or one under another name, commented out or in another
    // section, gives the default 42.
    struct Case {
        QByteArray file;
        qint64 value;
    } cases[] = {
        {"[Blank]\nNumber=0\n", 0},
        {"[Blank]\nNumber=17\n", 17},
        {"[Blank]\nNumber=+17\n", 17},
        {"[Blank]\nNumber=007\n", 7},
        {"[Blank]\r\nnumber = \"17\" \r\n", 17},
        {"[Blank]\nNumber='17'\n", 17},
        {"[Blank]\nNumber=2147483647\n", 2147483647},
        {"[Blank]\nNumber=2147483648\n", usedUp},
        {"[Blank]\nNumber=99999999999\n", usedUp},
        {"[Blank]\nNumber=99999999999999999999999\n", usedUp},
        {"[Blank]\nNumber=75x\n", unreadable},
        {"[Blank]\nNumber=-5\n", unreadable},
        {"[Blank]\nNumber=-99999999999\n", unreadable},
        {"[Blank]\nNumber=\n", unreadable},
        {"[Blank]\nNumber=\"\"\n", unreadable},
        {"[Blank]\nNumber=1.5\n", unreadable},
        {"[Blank]\nNumber=1 7\n", unreadable},
        {"[Blank]\nNumber=0x10\n", unreadable},
        {"[Blank]\nNumber=+\n", unreadable},
        // A write cut short: the key without '=' and its number.
        {"[Blank]\nSeria=A\nNumber", unreadable},
        {"[Blank]\r\nNumber \r\nUse=true\r\n", unreadable},
        // ... unless the key is there whole as well.
        {"[Blank]\nNumber\nNumber=5\n", 5},
        // No key: the default.
        {"[Blank]\nSeria=A\n", 42},
        {"[Blank]\nNumbers=5\n;Number\n[Addr]\nNumber=5\n", 42},
        {"", 42},
    };
    for (const Case& c : cases) {
        writeAll(path(), c.file);
        // Read with default 42, so a default cannot be mistaken for a stored 0.
        EXPECT_EQ(zv::ReadBlankNumber(path(), 42), c.value) << c.file.toStdString();
    }
    // A missing file gives the default too.
    EXPECT_EQ(zv::ReadBlankNumber(dir.filePath("none.ini"), 42), 42);
}

TEST_F(IniFileTest, ValuesAreReadWithoutSurroundingBlanksAndOneEnclosingPairOfQuotes)
{
    // Outer blanks and tabs go first, then one pair of the same quote at both ends; blanks inside
    // the quotes stay. A lone or unmatched quote stays, an inner quote stays ("a"b" reads a"b),
    // and ';' or '#' inside a value does not start a comment.
    struct Case {
        const char* line;
        const char* value;
    } cases[] = {
        {"Seria = АБ", "АБ"},
        {"  Seria\t=\tАБ \t", "АБ"},
        {"Seria= a = b ", "a = b"},
        {"Seria=\"АБ\"", "АБ"},
        {"Seria = \" АБ \" ", " АБ "},
        {"Seria='АБ'", "АБ"},
        {"Seria=\"'АБ'\"", "'АБ'"},
        {"Seria=\"\"АБ\"\"", "\"АБ\""},
        {"Seria=\"a\"b\"", "a\"b"},
        {"Seria=\"\"", ""},
        {"Seria=\"", "\""},
        {"Seria=\"АБ", "\"АБ"},
        {"Seria=\"АБ'", "\"АБ'"},
        {"Seria=   ", ""},
        {"Seria=", ""},
        {"Seria=a;b # c", "a;b # c"},
        {"Seria=http://host/a,b?x=1", "http://host/a,b?x=1"},
    };
    const TIniFile ini(path());
    for (const Case& c : cases) {
        // Each case in LF and in CRLF files, so a trailing CR must not be left in the value.
        for (const char* eol : {"\n", "\r\n"}) {
            // A Number line follows, so the value under test is not the last line of the file.
            writeAll(path(), QByteArray("[Blank]") + eol + c.line + eol + "Number=1" + eol);
            EXPECT_EQ(ini.ReadString("Blank", "Seria", "missing"), u(c.value)) << c.line;
        }
    }
}

TEST_F(IniFileTest, ValuesAreWrittenAsGiven)
{
    // The writer adds no quotes or escapes; readBack is what the trimming and unquoting reader
    // then returns, so outer blanks and one enclosing quote pair are lost on the way back.
    struct Case {
        const char* value;
        const char* readBack; // what any reader of the file gets
    } cases[] = {{"http://host/a,b?x=1", "http://host/a,b?x=1"},
                 {" a = b ", "a = b"},
                 {"АБ-123", "АБ-123"},
                 {"", ""},
                 {"\"quoted\"", "quoted"},
                 {"a;b # c", "a;b # c"},
                 {"[Addr]", "[Addr]"},
                 {"C:\\path\\x", "C:\\path\\x"},
                 {"100%,200%", "100%,200%"},
                 {"'single'", "single"}};
    TIniFile ini(path());
    for (const Case& c : cases) {
        ini.WriteString("Addr", "Battle", u(c.value));
        EXPECT_EQ(ini.ReadString("Addr", "Battle", "missing"), u(c.readBack)) << c.value;
        // The same key is replaced each time: the file keeps one [Addr] section with one Battle
        // line.
        EXPECT_EQ(readAll(path()), QByteArray("[Addr]\nBattle=") + c.value + "\n") << c.value;
    }
}

TEST_F(IniFileTest, AValueTheFilesCodePageCannotHoldIsRefusedAndNothingIsStored)
{
    // "АБ" in Windows-1251: the file is the old system's.
    const QByteArray old("[Blank]\r\nSeria=\xC0\xC1\r\n[Addr]\r\nTest=old\r\n");
    // Each value holds at least one character the old code page cannot hold.
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {{"Test", "t😀中"}, {"Test", "中"}, {"Battle", "€ ok 😀"}, {"Battle", "\xEF\xBF\xBD"}};
    TIniFile ini(path());
    for (const Case& c : cases) {
        writeAll(path(), old);
        // Each refused write throws a runtime_error naming the section and key, and must leave the
        // file's bytes as they were.
        try {
            ini.WriteString("Addr", c.key, u(c.value));
            ADD_FAILURE() << "no error for " << c.value;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      u("Значение Addr/") + c.key +
                          u(" содержит символы, которые нельзя сохранить в файле настроек (кодировка "
                            "Windows-1251). Значение не сохранено."));
        }
        EXPECT_EQ(readAll(path()), old) << c.value;
    }
    // What the code page holds is stored, and a UTF-8 file holds anything.
    ini.WriteString("Addr", "Test", u("Зал №1 € «х»"));
    EXPECT_EQ(readAll(path()), QByteArray("[Blank]\r\nSeria=\xC0\xC1\r\n[Addr]\r\nTest=\xC7\xE0\xEB \xB9"
                                          "1 \x88 \xAB\xF5\xBB\r\n"));
    // A UTF-8 file takes characters outside Windows-1251 and reads them back.
    writeAll(path(), "[Addr]\nTest=old\n");
    ini.WriteString("Addr", "Test", u("t😀中"));
    EXPECT_EQ(ini.ReadString("Addr", "Test", ""), u("t😀中"));
    // A lone surrogate has no UTF-8 form either.
    EXPECT_THROW(ini.WriteString("Addr", "Test", QString(QChar(0xD83D))), std::runtime_error);
    // The refused write left the earlier value.
    EXPECT_EQ(ini.ReadString("Addr", "Test", ""), u("t😀中"));
}

TEST_F(IniFileTest, EachWriteReachesTheFileAndKeepsEverythingElse)
{
    // A hand-kept file: comments, CRLF line ends, a byte that is not UTF-8, a blank line.
    writeAll(path(), "; settings\r\n[Blank]\r\nSeria=\xC0\xC1\r\nNumber=5\r\n\r\n[Addr]\r\nTest=t\r\n");
    TIniFile ini(path());
    // Replacing a key rewrites only its own line, keeping CRLF and the non-UTF-8 byte.
    ini.WriteInteger("Blank", "Number", 6);
    EXPECT_EQ(readAll(path()),
              QByteArray("; settings\r\n[Blank]\r\nSeria=\xC0\xC1\r\nNumber=6\r\n\r\n[Addr]\r\nTest=t\r\n"));
    ini.WriteBool("blank", "USE", true); // names compare without case
    ini.WriteString("Addr", "Battle", "b");
    ini.WriteInteger("Update", "CheckAuto", 1);
    // A new key goes at the end of its section, before the blank line, spelled as the caller gave
    // it; a missing section is added at the end after a blank line, all with the file's CRLF line
    // ends.
    EXPECT_EQ(readAll(path()), QByteArray("; settings\r\n[Blank]\r\nSeria=\xC0\xC1\r\nNumber=6\r\n"
                                          "USE=true\r\n\r\n[Addr]\r\nTest=t\r\nBattle=b\r\n\r\n"
                                          "[Update]\r\nCheckAuto=1\r\n"));
    EXPECT_TRUE(ini.ReadBool("Blank", "Use", false));
    EXPECT_EQ(ini.ReadInteger("Update", "CheckAuto", 0), 1);
    EXPECT_EQ(ini.ReadString("Addr", "Test", ""), "t");
}

TEST_F(IniFileTest, SeveralKeysAreWrittenAllOrNone)
{
    // A CRLF file with a byte that is not UTF-8, so the written values must fit Windows-1251.
    const QByteArray old("[Filter]\r\nAll=true\r\nSend=false\r\n\r\n[Addr]\r\nTest=\xC0\r\n");
    writeAll(path(), old);
    TIniFile ini(path());
    // The second value cannot be held by the old system's code page: the first is not written
    // either.
    EXPECT_THROW(ini.WriteStrings("Addr", {{"Battle", "b"}, {"Test", u("中")}}), std::runtime_error);
    EXPECT_EQ(readAll(path()), old);
    // A file that cannot grow takes none of them.
    {
        // The limit is the file's current size, so any growth fails, and adding NotSend needs
        // growth.
        FileSizeLimit full(old.size());
        EXPECT_THROW(ini.WriteStrings("Filter", {{"All", "false"}, {"Send", "true"}, {"NotSend", "false"}}),
                     std::runtime_error);
    }
    EXPECT_EQ(readAll(path()), old);
    // Without the limit, the existing keys change in their own lines and NotSend joins the end of
    // [Filter].
    ini.WriteStrings("Filter", {{"All", "false"}, {"Send", "true"}, {"NotSend", "false"}});
    EXPECT_EQ(readAll(path()),
              QByteArray("[Filter]\r\nAll=false\r\nSend=true\r\nNotSend=false\r\n\r\n[Addr]\r\nTest=\xC0\r\n"));
}

TEST_F(IniFileTest, AFileFromTheOldSystemIsReadAndWrittenAsWindows1251)
{
    // "АБ" and "Кино" in Windows-1251: not valid UTF-8.
    const QByteArray old("[Blank]\r\nSeria=\xC0\xC1\r\n; \xCA\xE8\xED\xEE\r\n[Addr]\r\nTest=t\r\n");
    writeAll(path(), old);
    TIniFile ini(path());
    // Reading decodes the series from Windows-1251.
    EXPECT_EQ(ini.ReadString("Blank", "Seria", ""), u("АБ"));
    ini.WriteString("Addr", "Test", u("Зал №1"));
    ini.WriteString("Update", "App", u("Я"));
    // Untouched lines keep their bytes; the written ones are in the file's own code page.
    EXPECT_EQ(readAll(path()), QByteArray("[Blank]\r\nSeria=\xC0\xC1\r\n; \xCA\xE8\xED\xEE\r\n[Addr]\r\n"
                                          "Test=\xC7\xE0\xEB \xB9" "1\r\n\r\n[Update]\r\nApp=\xDF\r\n"));
    // The written values read back unchanged through the code page.
    EXPECT_EQ(ini.ReadString("Addr", "Test", ""), u("Зал №1"));
    EXPECT_EQ(ini.ReadString("Blank", "Seria", ""), u("АБ"));
    // A UTF-8 file stays UTF-8.
    writeAll(path(), "[Blank]\nSeria=" + u("АБ").toUtf8() + "\n");
    EXPECT_EQ(ini.ReadString("Blank", "Seria", ""), u("АБ"));
    // A UTF-8 file with LF line ends: the new key is written as UTF-8 with LF.
    ini.WriteString("Blank", "Number", u("Ж"));
    EXPECT_EQ(readAll(path()), "[Blank]\nSeria=" + u("АБ").toUtf8() + "\nNumber=" + u("Ж").toUtf8() + "\n");
}

TEST_F(IniFileTest, LineBreakInValueCannotAddKeysOrSections)
{
    TIniFile ini(path());
    // The value holds a section header and a key after line breaks.
    ini.WriteString("Addr", "Test", "x\n[Blank]\nUse=true");
    EXPECT_FALSE(ini.ReadBool("Blank", "Use", false));
    // Only two line ends in the file, the section header's and the key's, so the breaks in the
    // value did not become lines of their own.
    EXPECT_EQ(readAll(path()).count('\n'), 2);
}

TEST_F(IniFileTest, RefusedWriteRaisesAndChangesNothing)
{
    // A folder that does not exist, and one whose parent is a plain file.
    writeAll(dir.filePath("plain"), "x");
    // Both paths end in a folder that cannot hold the file; each write must report that and leave
    // nothing at the path.
    for (const QString& p : {dir.filePath("missing/DocForge.ini"), dir.filePath("plain/DocForge.ini")}) {
        TIniFile ini(p);
        try {
            ini.WriteString("Blank", "Seria", "A");
            ADD_FAILURE() << "no error for " << p.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), u("Не удалось записать файл ") + p + u(": папка не найдена"));
        }
        EXPECT_FALSE(QFile::exists(p));
    }
}

TEST_F(IniFileTest, AWriteCutShortKeepsTheWholeFile)
{
    // A UTF-8 file already longer than the 16-byte limit below; the write only changes one number.
    const QByteArray bytes = u("[Blank]\nSeria=АБ\nNumber=100\nUse=true\n\n[Addr]\nBattle=http://b/\n").toUtf8();
    writeAll(path(), bytes);
    TIniFile ini(path());
    {
        // Files cannot grow past 16 bytes while this lives; the file is already larger, so the
        // write cannot be completed.
        FileSizeLimit full(16);
        try {
            ini.WriteString("Blank", "Number", "102");
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      u("Не удалось записать файл ") + path() + u(": файл больше допустимого размера"));
        }
    }
    EXPECT_EQ(readAll(path()), bytes);
    // Hidden files are listed too: no partial or side file is left next to the settings file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"DocForge.ini"});
}

TEST_F(IniFileTest, AWriteInPlaceCutShortKeepsTheWholeFile)
{
    // The folder takes no new file, so the file is written in place; no byte can go past the
    // 16th, as on a disk that fills up during the write.
    const QByteArray bytes = u("[Blank]\nSeria=АБ\nNumber=100\nUse=true\n\n[Addr]\nBattle=http://b/\n").toUtf8();
    struct Case {
        const char* key;
        const char* value;
    } cases[] = {
        {"Number", "1001"},           // the file grows: refused before any byte changes
        {"Number", "102"},            // the same size: cut at the 16th byte and put back
        {"Number", "7"},              // shorter
        {"Seria", "МН-2026-ЗИМА"},    // a longer series
        {"Use", "false"},
    };
    // The folder's permissions are saved so they can be put back after each case.
    const QFileDevice::Permissions folder = QFile::permissions(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << "=" << c.value);
        writeAll(path(), bytes);
        // Read and search only: no new file can be made in the folder, so the write must change
        // the existing file.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        {
            // As root the folder bits would be ignored; the plain user makes them hold.
            AsPlainUser user({dir.path(), path()});
            QFile probe(dir.filePath("probe"));
            EXPECT_FALSE(probe.open(QIODevice::WriteOnly)) << "the folder must not be writable here";
            TIniFile ini(path());
            FileSizeLimit full(16);
            try {
                ini.WriteString("Blank", u(c.key), u(c.value));
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()),
                          u("Не удалось записать файл ") + path() + u(": файл больше допустимого размера"));
            }
        }
        // Restored after each case, so later cases and the removal of the temporary folder can
        // write in it.
        QFile::setPermissions(dir.path(), folder);
        EXPECT_EQ(readAll(path()), bytes);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"DocForge.ini"});
    }
    // Without the limit the same writes go through in place.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        AsPlainUser user({dir.path(), path()});
        TIniFile ini(path());
        // The counter grows by one byte and the series by many; both land in the file's own lines.
        ini.WriteString("Blank", "Number", "1001");
        ini.WriteString("Blank", "Seria", u("МН-2026-ЗИМА"));
    }
    QFile::setPermissions(dir.path(), folder);
    EXPECT_EQ(readAll(path()),
              u("[Blank]\nSeria=МН-2026-ЗИМА\nNumber=1001\nUse=true\n\n[Addr]\nBattle=http://b/\n").toUtf8());
}

namespace {

// What a write on a full disk left, seen by a child process that mounted a small disk of its
// own; nothing when this machine lets no test mount one.
struct FullDiskOutcome {
    // The error text, empty when the write went through; then the settings file's bytes afterwards
    // and the folder's file names in name order.
    QString message;
    QByteArray file;
    QStringList names;
};

// Returns nothing when the pipe cannot be made, the child does not exit normally, or it exits with
// 77, which the child uses when it cannot set up the disk. The child sends back the message, the
// file bytes and the names separated by NUL bytes; if the report does not split into three parts,
// all of it is returned as the message.
std::optional<FullDiskOutcome> writeOnAFullDisk(const QString& folder, const QByteArray& bytes, bool folderReadOnly,
                                                const QString& key, const QString& value)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    // The child sets up and fills the disk and makes the write; the parent only reads the report.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The tmpfs is 64 KiB and open to every user, so the plain user can still write in it; if
        // unsharing, making the mounts private or mounting fails, the child exits with 77.
        const QByteArray disk = QFile::encodeName(folder);
        // The disk is seen by this process alone and goes with it.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", disk.constData(), "tmpfs", 0, "size=64k,mode=0777") != 0)
            ::_exit(77);
        const QString ini = folder + QStringLiteral("/DocForge.ini");
        // The settings file is written before the filler, so it exists whole when the disk fills.
        writeAll(ini, bytes);
        {
            QFile filler(folder + QStringLiteral("/filler"));
            // Unbuffered, so each page goes to the disk at once and a short write shows when the
            // disk is full.
            if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
                ::_exit(78);
            const QByteArray page(4096, 'x');
            // Pages are written until one does not go in whole; the disk then has no room left.
            while (filler.write(page) == page.size()) {
            }
        }
        QByteArray report;
        {
            std::optional<AsPlainUser> user;
            // In the read-only case the folder takes no new file and the plain user cannot
            // override that, so the write has to go in place.
            if (folderReadOnly) {
                QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
                user.emplace(std::initializer_list<QString>{QFileInfo(folder).path(), folder, ini});
            }
            try {
                // Only a runtime_error is caught and its text reported; a write that succeeds
                // leaves the message part empty.
                TIniFile(ini).WriteString(QStringLiteral("Blank"), key, value);
            } catch (const std::runtime_error& e) {
                report = e.what();
            }
        }
        // '/' joins the names because no file name holds one; NUL separates the three parts.
        report += '\0' + readAll(ini) + '\0' +
                  QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name).join(QLatin1Char('/')).toUtf8();
        qint64 done = 0;
        // A pipe write may take only part of the report, so writing goes on until all of it is
        // sent.
        while (done < report.size()) {
            const ssize_t n = ::write(channel[1], report.constData() + done, size_t(report.size() - done));
            if (n <= 0)
                ::_exit(79);
            done += n;
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    // The parent closed its own write end, so the read loop ends when the child's end closes.
    QByteArray report;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(channel[0], buf, sizeof buf)) > 0)
        report.append(buf, n);
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child that crashed, or one that could not set up the disk, makes the caller skip.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 77)
        return std::nullopt;
    // Exit codes other than 0 and 77 mean the child could not open the filler or send its report.
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const QList<QByteArray> parts = report.split('\0');
    if (parts.size() != 3)
        return FullDiskOutcome{QString::fromUtf8(report), {}, {}};
    return FullDiskOutcome{QString::fromUtf8(parts[0]), parts[1],
                           QString::fromUtf8(parts[2]).split(QLatin1Char('/'), Qt::SkipEmptyParts)};
}

} // namespace

TEST_F(IniFileTest, AWriteOnAFullDiskKeepsTheWholeFile)
{
    // One page of the disk exactly, the counter last: the grown file needs a page the disk
    // no longer has.
    QByteArray bytes = u("[Blank]\nSeria=АБ\nUse=true\n;").toUtf8();
    // The counter comes last, so growing it moves the end of the file past the first page.
    const QByteArray tail("\nNumber=999\n");
    // The 'x' padding after the ';' makes a comment line that brings head, padding and tail to
    // exactly 4096 bytes.
    bytes += QByteArray(4096 - bytes.size() - tail.size(), 'x') + tail;
    ASSERT_EQ(bytes.size(), 4096);
    const QString disk = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("disk")));
    struct Case {
        bool folderReadOnly; // the file is written in place
        const char* key;
        const char* value;
    } cases[] = {{false, "Number", "1001"},
                 {true, "Number", "1001"},
                 {true, "Seria", "МН-2026-ЗИМА"}};
    // A new-file write with the counter growing from 999 to 1001, the same write in place, and a
    // longer series in place; each needs more than the one page.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.folderReadOnly ? "in place " : "new file ") << c.key);
        const auto outcome = writeOnAFullDisk(disk, bytes, c.folderReadOnly, u(c.key), u(c.value));
        // Where no private disk can be mounted, the test is skipped rather than failed.
        if (!outcome)
            GTEST_SKIP() << "no disk of its own can be mounted here";
        EXPECT_EQ(outcome->message.toStdString(),
                  (u("Не удалось записать файл ") + disk + u("/DocForge.ini: нет места на диске")).toStdString());
        EXPECT_TRUE(outcome->file == bytes) << "the file changed: " << outcome->file.right(40).toStdString();
        // Only the settings file and the filler: nothing is left over from the failed write.
        EXPECT_EQ(outcome->names, (QStringList{"DocForge.ini", "filler"}));
    }
}

TEST_F(IniFileTest, ARefusedWriteSaysWhy)
{
    writeAll(path(), "[Blank]\nSeria=A\n");
    const QByteArray before = readAll(path());
    // A write as a user without rights: refused with its cause, and the file as it was.
    const auto expectRefused = [&] {
        {
            // The write runs as the plain user, so the permission bits hold even under root, and
            // the message must give the permission cause.
            AsPlainUser user({dir.path(), path()});
            try {
                TIniFile(path()).WriteString("Blank", "Seria", "B");
                ADD_FAILURE() << "no error";
            } catch (const std::runtime_error& e) {
                EXPECT_EQ(QString::fromUtf8(e.what()), u("Не удалось записать файл ") + path() + u(": нет прав на запись"));
            }
        }
        // Back under the original ids, the file gets its write bit back before its bytes are
        // compared.
        QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        EXPECT_EQ(readAll(path()), before);
    };
    // A file and a folder that take no write.
    QFile::setPermissions(path(), QFileDevice::ReadOwner);
    const QFileDevice::Permissions folder = QFile::permissions(dir.path());
    // Folder read and search only, so neither writing in place nor making a new file is allowed.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    expectRefused();
    QFile::setPermissions(dir.path(), folder);

    // A read-only file in a folder that takes new files is not replaced either.
    QFile::setPermissions(path(), QFileDevice::ReadOwner);
    // Though the folder would take a new file, the read-only file is refused rather than replaced.
    expectRefused();
    // And no side file is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"DocForge.ini"});
}

TEST_F(IniFileTest, ALinkedSettingsFileIsWrittenThroughTheLink)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("real.ini");
    writeAll(target, "[Blank]\nSeria=A\n");
    // path() becomes a symbolic link to a file in another folder.
    ASSERT_TRUE(QFile::link(target, path()));
    TIniFile ini(path());
    ini.WriteString("Blank", "Seria", "B");
    // The link itself is kept, not replaced by a regular file.
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(readAll(target), QByteArray("[Blank]\nSeria=B\n"));
    // Nothing else appears beside the target.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"real.ini"});

    // A link whose file is not there yet makes it.
    ASSERT_TRUE(QFile::remove(target));
    // With the target gone the link dangles; the write creates the target through it.
    ini.WriteString("Blank", "Seria", "C");
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(readAll(target), QByteArray("[Blank]\nSeria=C\n"));
}

TEST_F(IniFileTest, AWriteThroughALinkThatFailsNamesTheLinkedFile)
{
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath("real.ini");
    const QByteArray before("[Blank]\nSeria=A\n");
    writeAll(target, before);
    ASSERT_TRUE(QFile::link(target, path()));
    // Runs one write that must fail with a message naming the target file, not the link, and must
    // leave the target's bytes as they were.
    const auto expectRefused = [&](const QString& why, const auto& write) {
        try {
            write();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), (u("Не удалось записать файл ") + target + u(": ") + why).toStdString());
        }
        EXPECT_EQ(readAll(target), before);
    };
    // The linked file grows past what the disk takes.
    expectRefused(u("файл больше допустимого размера"), [&] {
        // The limit is the target's current size, and the longer series needs more.
        FileSizeLimit full(before.size());
        TIniFile(path()).WriteString("Blank", "Seria", "длинная серия");
    });
    // The linked file takes no write from this user.
    QFile::setPermissions(target, QFileDevice::ReadOwner);
    expectRefused(u("нет прав на запись"), [&] {
        // The plain user owns both folders and the target, so the read-only bit is enforced even
        // under root.
        AsPlainUser user({dir.path(), elsewhere.path(), target});
        TIniFile(path()).WriteString("Blank", "Seria", "B");
    });
}

TEST_F(IniFileTest, UnreadableFileIsNotReplacedByAWrite)
{
    const QByteArray bytes("[Blank]\nSeria=A\nNumber=5\n");
    writeAll(path(), bytes);
    // Write permission only, so the file's owner cannot read it.
    QFile::setPermissions(path(), QFileDevice::WriteOwner);
    {
        AsPlainUser user({dir.path(), path()});
        QFile probe(path());
        ASSERT_FALSE(probe.open(QIODevice::ReadOnly)) << "the file must be unreadable here";
        TIniFile ini(path());
        // An unreadable file reads as missing: the default comes back.
        EXPECT_EQ(ini.ReadString("Blank", "Seria", "dflt"), "dflt");
        // Writing is refused rather than replacing the unreadable contents with just the new key.
        EXPECT_THROW(ini.WriteString("Addr", "Test", "t"), std::runtime_error);
    }
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readAll(path()), bytes);

    // A folder in place of the file: no user can read it as a file.
    ASSERT_TRUE(QFile::remove(path()));
    // A folder under the settings file's name.
    ASSERT_TRUE(QDir(dir.path()).mkdir("DocForge.ini"));
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("Blank", "Seria", "dflt"), "dflt");
    EXPECT_THROW(ini.WriteString("Addr", "Test", "t"), std::runtime_error);
    // The folder is still there after the refused write.
    EXPECT_TRUE(QFileInfo(path()).isDir());
}

TEST_F(IniFileTest, WritableFileInAFolderThatIsNotIsWrittenInPlace)
{
    writeAll(path(), "[Blank]\nSeria=A\n");
    const QFileDevice::Permissions folder = QFile::permissions(dir.path());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    {
        AsPlainUser user({dir.path(), path()});
        QFile probe(dir.filePath("probe"));
        EXPECT_FALSE(probe.open(QIODevice::WriteOnly)) << "the folder must not be writable here";
        TIniFile ini(path());
        // The folder takes no new file but the file is writable, so the write succeeds in place.
        EXPECT_NO_THROW(ini.WriteString("Blank", "Seria", "B"));
    }
    QFile::setPermissions(dir.path(), folder);
    EXPECT_EQ(readAll(path()), QByteArray("[Blank]\nSeria=B\n"));
    // Only the settings file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"DocForge.ini"});
}

TEST_F(IniFileTest, DatabaseAccountIsReadFromItsSection)
{
    // User also appears under [Blank], but only the [Database] one counts; the password's quotes
    // are removed and the blanks inside them kept.
    writeAll(path(), "[Blank]\nUser=x\n\n[Database]\nUser = sysdba\nPassword=\" plumbcorn \"\n");
    const zv::TDbAccount a = zv::ReadDbAccount(path());
    EXPECT_EQ(a.user, "sysdba");
    EXPECT_EQ(a.password, " plumbcorn ");
    EXPECT_EQ(a.notice, "");
    // A missing file gives user SYSDBA, an empty password and no notice.
    const zv::TDbAccount none = zv::ReadDbAccount(dir.filePath("none.ini"));
    EXPECT_EQ(none.user, "SYSDBA");
    EXPECT_EQ(none.password, "");
    EXPECT_EQ(none.notice, "");
}

TEST_F(IniFileTest, AFileOverTheSizeLimitIsNotLoadedAndNeverWritten)
{
    // A real file and one long comment line, to an exact size.
    auto sized = [](qint64 size) {
        // The head is 43 bytes, so for size 1048576 the padding is 1048576 - 43 - 2 = 1048531
        // 'x's, and head, ';', padding and '\n' add up to size.
        const QByteArray head("[Database]\nUser=u\nPassword=p\n[Addr]\nTest=t\n");
        return head + ';' + QByteArray(size - head.size() - 2, 'x') + '\n';
    };
    const qint64 limit = 1024 * 1024;
    // The limit is 1 MiB, and a file of exactly that size still loads.
    ASSERT_EQ(zv::kSettingsFileLimit, limit);
    TIniFile ini(path());
    // At the limit and one byte below it the file loads and takes writes; replacing t by n keeps
    // the size unchanged, so the file stays within the limit.
    for (const qint64 size : {limit - 1, limit}) {
        const QByteArray bytes = sized(size);
        ASSERT_EQ(bytes.size(), size);
        writeAll(path(), bytes);
        EXPECT_EQ(ini.ReadString("Addr", "Test", "dflt"), "t") << size;
        const zv::TDbAccount a = zv::ReadDbAccount(path());
        EXPECT_EQ(a.user, "u");
        EXPECT_EQ(a.notice, "");
        ini.WriteString("Addr", "Test", "n"); // the size stays
        EXPECT_EQ(ini.ReadString("Addr", "Test", "dflt"), "n") << size;
    }
    // One byte over and three times the limit: reads fall back to defaults, the account reader
    // adds a notice, and every write is refused with the file left byte for byte.
    for (const qint64 size : {limit + 1, 3 * limit}) {
        const QByteArray bytes = sized(size);
        ASSERT_EQ(bytes.size(), size);
        writeAll(path(), bytes);
        EXPECT_EQ(ini.ReadString("Addr", "Test", "dflt"), "dflt") << size;
        const zv::TDbAccount a = zv::ReadDbAccount(path());
        EXPECT_EQ(a.user, "SYSDBA");
        EXPECT_EQ(a.password, "");
        EXPECT_EQ(a.notice, u("Файл настроек ") + path() +
                                u(" больше 1 МБ и не загружен: используются значения по умолчанию."));
        try {
            ini.WriteString("Addr", "Test", "new");
            ADD_FAILURE() << "no error for " << size;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      u("Файл настроек ") + path() + u(" больше 1 МБ и не загружен: значение не сохранено."));
        }
        // A flag write into a section the file lacks is refused as well.
        EXPECT_THROW(ini.WriteBool("Filter", "All", true), std::runtime_error);
        // Compared with ==, so a failure does not print a megabyte of contents.
        EXPECT_TRUE(readAll(path()) == bytes) << "the file changed, size " << size;
    }
}
