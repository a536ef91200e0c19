// What a test reads back from the disk: whether a file holds the bytes
// expected, what else it carries (owner, mode, ACL, attributes, flags), and
// what a directory holds.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <sys/types.h>
#include <utility>

// What a tool printed, or why it failed.
QByteArray RunTool(const QString& program, const QStringList& arguments, bool* ok = nullptr);

// A file's bytes as pieces over zeros: a sparse file of many gigabytes is
// described without being held.
struct Contents {
    qint64 size = 0;
    QList<std::pair<qint64, QByteArray>> pieces;

    static Contents Of(const QByteArray& bytes) { return {bytes.size(), {{0, bytes}}}; }
};

// Makes the file hold `contents`, leaving holes where it has no pieces.
bool WriteFile(const QString& fileName, const Contents& contents);

// Empty when the file holds exactly `expected`; otherwise how it differs.
QString Differences(const QString& fileName, const Contents& expected);

struct FileFacts {
    bool exists = false;
    mode_t type = 0;
    mode_t mode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    nlink_t links = 0;
    dev_t device = 0;
    ino_t inode = 0;
    QByteArray acl;        // getfacl's whole output
    QByteArray attributes; // getfattr's whole output, every name space
    int flags = -1;        // what chattr sets; -1 where there are none to read
};

// The file a name leads to, links followed.
FileFacts Facts(const QString& name);

// The type of the name itself, links not followed; 0 when there is none.
mode_t TypeOf(const QString& name);

// Every entry under `directory`, as paths below it behind `prefix`.
QStringList Entries(const QString& directory, const QString& prefix = {});

// Empty when every entry matches one of the wildcard patterns and every
// pattern one entry; otherwise the entries and the patterns left over.
QString Unmatched(const QStringList& found, QStringList patterns);
