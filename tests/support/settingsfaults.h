// Ways to make a write of the settings file fail for a test, as the operator's machine can:
// a file and folder the program may not write, or a disk too full for the file to grow.
#pragma once

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <unistd.h>

namespace zvtest {

// While it lives, this thread touches files as an unprivileged user, for whom the settings
// file and its folder are read-only (permissions do not stop root, and the setting holds
// for this thread alone, not for the database engine's).
class ReadOnlySettings {
public:
    explicit ReadOnlySettings(const QString& file) : FFolder(QFileInfo(file).absolutePath())
    {
        FOldFolder = QFile::permissions(FFolder);
        QFile::setPermissions(FFolder, FOldFolder | QFileDevice::ReadOther | QFileDevice::ExeOther);
        QFile::setPermissions(file, QFile::permissions(file) | QFileDevice::ReadOther);
        if (::geteuid() == 0) {
            ::setfsgid(65534);
            ::setfsuid(65534);
        }
        QFile probe(file);
        EXPECT_FALSE(probe.open(QIODevice::ReadWrite)) << "the settings file must be read-only here";
    }
    ~ReadOnlySettings()
    {
        if (::geteuid() == 0) {
            ::setfsuid(0);
            ::setfsgid(0);
        }
        QFile::setPermissions(FFolder, FOldFolder);
    }
    ReadOnlySettings(const ReadOnlySettings&) = delete;
    ReadOnlySettings& operator=(const ReadOnlySettings&) = delete;

private:
    QString FFolder;
    QFileDevice::Permissions FOldFolder;
};

// While it lives, no file the process writes can grow past `bytes`, as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &FOld);
        rlimit tight = FOld;
        tight.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &tight);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &FOld); }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit FOld{};
};

} // namespace zvtest
