#include "common/settings.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "testfiles.h"

#include <stdexcept>

using zv::TIniFile;

namespace {

using zvtest::readAll;
using zvtest::u;
using zvtest::writeAll;

class IniFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("DocForge.ini")); }
};

} // namespace

TEST(SettingsFileName, ReplacesEveryCaseSensitiveExeOrAppendsIni)
{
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
        EXPECT_NE(got, u(c.exe)) << c.exe;
    }
}

TEST_F(IniFileTest, MissingFileOrKeyGivesTheDefault)
{
    const TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("Blank", "Seria", "dflt"), "dflt");
    EXPECT_EQ(ini.ReadInteger("Blank", "Number", 17), 17);
    EXPECT_FALSE(ini.ReadBool("Blank", "Use", false));
    EXPECT_TRUE(ini.ReadBool("Blank", "Use", true));
    EXPECT_FALSE(QFile::exists(path())) << "reading must not create the file";

    writeAll(path(), "[Blank]\nSeria=A\n");
    EXPECT_EQ(ini.ReadInteger("Blank", "Number", 0), 0);
    EXPECT_FALSE(ini.ReadBool("Blank", "Use", false));
    EXPECT_EQ(ini.ReadString("Addr", "Seria", "none"), "none") << "key of another section";
}

TEST_F(IniFileTest, FlagIsSetOnlyByExactlyTrue)
{
    struct Case {
        const char* stored;
        bool set;
    } cases[] = {{"true", true},   {"True", false}, {"TRUE", false}, {" true", false},
                 {"true ", false}, {"1", false},    {"yes", false},  {"false", false},
                 {"", false}};
    const TIniFile ini(path());
    for (const Case& c : cases) {
        writeAll(path(), QByteArray("[Blank]\nUse=") + c.stored + "\n");
        EXPECT_EQ(ini.ReadBool("Blank", "Use", false), c.set) << c.stored;
        EXPECT_EQ(ini.ReadBool("Blank", "Use", true), c.set) << c.stored;
    }
}

TEST_F(IniFileTest, IntegersReadAsDecimalElseDefault)
{
    struct Case {
        const char* stored;
        int value;
    } cases[] = {{"12", 12}, {"-5", -5}, {"0", 0}, {"2147483647", 2147483647},
                 {"abc", 99}, {"", 99},  {"1.5", 99}, {"2147483648", 99}};
    const TIniFile ini(path());
    for (const Case& c : cases) {
        writeAll(path(), QByteArray("[Update]\nCheckAuto=") + c.stored + "\n");
        EXPECT_EQ(ini.ReadInteger("Update", "CheckAuto", 99), c.value) << c.stored;
    }
}

TEST_F(IniFileTest, ValuesRoundTripByteForByte)
{
    const char* values[] = {"http://host/a,b?x=1", " a = b ", "АБ-123", "", "\"quoted\"",
                            "a;b # c", "[Addr]", "C:\\path\\x", "100%,200%", "'single'"};
    TIniFile ini(path());
    for (const char* v : values) {
        ini.WriteString("Addr", "Battle", u(v));
        EXPECT_EQ(ini.ReadString("Addr", "Battle", "missing"), u(v)) << v;
        EXPECT_EQ(readAll(path()), QByteArray("[Addr]\nBattle=") + v + "\n") << v;
    }
}

TEST_F(IniFileTest, EachWriteReachesTheFileAndKeepsEverythingElse)
{
    // A hand-kept file: comments, CRLF line ends, a byte that is not UTF-8, a blank line.
    writeAll(path(), "; settings\r\n[Blank]\r\nSeria=\xC0\xC1\r\nNumber=5\r\n\r\n[Addr]\r\nTest=t\r\n");
    TIniFile ini(path());
    ini.WriteInteger("Blank", "Number", 6);
    EXPECT_EQ(readAll(path()),
              QByteArray("; settings\r\n[Blank]\r\nSeria=\xC0\xC1\r\nNumber=6\r\n\r\n[Addr]\r\nTest=t\r\n"));
    ini.WriteBool("blank", "USE", true); // names compare without case
    ini.WriteString("Addr", "Battle", "b");
    ini.WriteInteger("Update", "CheckAuto", 1);
    EXPECT_EQ(readAll(path()), QByteArray("; settings\r\n[Blank]\r\nSeria=\xC0\xC1\r\nNumber=6\r\n"
                                          "USE=true\r\n\r\n[Addr]\r\nTest=t\r\nBattle=b\r\n\r\n"
                                          "[Update]\r\nCheckAuto=1\r\n"));
    EXPECT_TRUE(ini.ReadBool("Blank", "Use", false));
    EXPECT_EQ(ini.ReadInteger("Update", "CheckAuto", 0), 1);
    EXPECT_EQ(ini.ReadString("Addr", "Test", ""), "t");
}

TEST_F(IniFileTest, AFileFromTheOldSystemIsReadAndWrittenAsWindows1251)
{
    // "АБ" and "Кино" in Windows-1251: not valid UTF-8.
    const QByteArray old("[Blank]\r\nSeria=\xC0\xC1\r\n; \xCA\xE8\xED\xEE\r\n[Addr]\r\nTest=t\r\n");
    writeAll(path(), old);
    TIniFile ini(path());
    EXPECT_EQ(ini.ReadString("Blank", "Seria", ""), u("АБ"));
    ini.WriteString("Addr", "Test", u("Зал №1"));
    ini.WriteString("Update", "App", u("Я"));
    // Untouched lines keep their bytes; the written ones are in the file's own code page.
    EXPECT_EQ(readAll(path()), QByteArray("[Blank]\r\nSeria=\xC0\xC1\r\n; \xCA\xE8\xED\xEE\r\n[Addr]\r\n"
                                          "Test=\xC7\xE0\xEB \xB9" "1\r\n\r\n[Update]\r\nApp=\xDF\r\n"));
    EXPECT_EQ(ini.ReadString("Addr", "Test", ""), u("Зал №1"));
    EXPECT_EQ(ini.ReadString("Blank", "Seria", ""), u("АБ"));
    // A UTF-8 file stays UTF-8.
    writeAll(path(), "[Blank]\nSeria=" + u("АБ").toUtf8() + "\n");
    EXPECT_EQ(ini.ReadString("Blank", "Seria", ""), u("АБ"));
    ini.WriteString("Blank", "Number", u("Ж"));
    EXPECT_EQ(readAll(path()), "[Blank]\nSeria=" + u("АБ").toUtf8() + "\nNumber=" + u("Ж").toUtf8() + "\n");
}

TEST_F(IniFileTest, LineBreakInValueCannotAddKeysOrSections)
{
    TIniFile ini(path());
    ini.WriteString("Addr", "Test", "x\n[Blank]\nUse=true");
    EXPECT_FALSE(ini.ReadBool("Blank", "Use", false));
    EXPECT_EQ(readAll(path()).count('\n'), 2);
}

TEST_F(IniFileTest, RefusedWriteRaisesAndChangesNothing)
{
    // A folder that does not exist, and one whose parent is a plain file.
    writeAll(dir.filePath("plain"), "x");
    for (const QString& p : {dir.filePath("missing/DocForge.ini"), dir.filePath("plain/DocForge.ini")}) {
        TIniFile ini(p);
        try {
            ini.WriteString("Blank", "Seria", "A");
            ADD_FAILURE() << "no error for " << p.toStdString();
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8("Не удалось записать файл ") + p);
        }
        EXPECT_FALSE(QFile::exists(p));
    }
}

TEST_F(IniFileTest, UnreadableFileIsNotReplacedByAWrite)
{
    writeAll(path(), "[Blank]\nSeria=A\nNumber=5\n");
    QFile::setPermissions(path(), QFileDevice::WriteOwner);
    {
        QFile probe(path());
        if (probe.open(QIODevice::ReadOnly))
            GTEST_SKIP() << "permissions do not apply to this user";
    }
    TIniFile ini(path());
    EXPECT_THROW(ini.WriteString("Addr", "Test", "t"), std::runtime_error);
    QFile::setPermissions(path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readAll(path()), QByteArray("[Blank]\nSeria=A\nNumber=5\n"));
}

TEST_F(IniFileTest, WritableFileInAFolderThatIsNotIsWrittenInPlace)
{
    writeAll(path(), "[Blank]\nSeria=A\n");
    const QFileDevice::Permissions folder = QFile::permissions(dir.path());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile probe(dir.filePath("probe"));
    if (probe.open(QIODevice::WriteOnly)) {
        QFile::setPermissions(dir.path(), folder);
        GTEST_SKIP() << "permissions do not apply to this user";
    }
    TIniFile ini(path());
    EXPECT_NO_THROW(ini.WriteString("Blank", "Seria", "B"));
    QFile::setPermissions(dir.path(), folder);
    EXPECT_EQ(readAll(path()), QByteArray("[Blank]\nSeria=B\n"));
}

TEST_F(IniFileTest, DatabaseAccountIsReadFromItsSection)
{
    writeAll(path(), "[Blank]\nUser=x\n\n[Database]\nUser=sysdba\nPassword=plumbcorn\n");
    const zv::TDbAccount a = zv::ReadDbAccount(path());
    EXPECT_EQ(a.user, "sysdba");
    EXPECT_EQ(a.password, "plumbcorn");
}
