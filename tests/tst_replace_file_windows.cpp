// ReplaceFile on Windows: what a replaced file keeps, and the failures that
// leave a text whole at the name. Every row saves x.cos in a fresh folder,
// then checks its bytes, its attributes and that nothing else was left there.
// The failures a disk does not show on demand come from system calls put in
// place of the real ones, each leaving the files as Microsoft documents it.
#include "commands/replace_file.h"
#include "commands/replace_file_windows.h"
#include "file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace {

const QByteArray OldBytes = "\"the old script, longer than the new one\"\r\n";
const QByteArray NewBytes = "\"the new script\"\r\n";

std::wstring Native(const QString& path)
{
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(path)).toStdWString();
}

// Everything in the folder, hidden or not.
QStringList Entries()
{
    return QDir().entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

DWORD Attributes(const QString& name)
{
    return GetFileAttributesW(Native(name).c_str());
}

bool SaveNew()
{
    return !tolvane::ReplaceFile(QStringLiteral("x.cos"),
                                 [](const auto& write) { return write(NewBytes); });
}

// Holds x.cos open, sharing nothing, while it lives.
struct HeldOpen {
    HANDLE handle = CreateFileW(Native(QStringLiteral("x.cos")).c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ~HeldOpen() { CloseHandle(handle); }
};

// How the ReplaceFileW in place of the real one fails, and what moves after
// it fail too.
struct ReplaceFailure {
    DWORD code = 0;
    bool oldMovedAside = false; // to the backup name, whatever the code
    bool newStuck = false;      // the new file cannot be moved from its name
    bool backupStuck = false;   // nor the backup from its own
};

ReplaceFailure failure;
std::wstring replacementName;
std::wstring backupName;

BOOL WINAPI FailingReplaceFile(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup, DWORD, LPVOID,
                               LPVOID)
{
    replacementName = replacement;
    backupName = backup != nullptr ? backup : L"";
    switch (failure.code) {
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT:
        // Only a backup name keeps the old file.
        if (backup == nullptr) {
            DeleteFileW(replaced);
        }
        break;
    case ERROR_UNABLE_TO_MOVE_REPLACEMENT_2:
        // The new file has taken on the old one's attributes, and the old
        // one is under another name: the backup's, if one was given.
        SetFileAttributesW(replacement, GetFileAttributesW(replaced));
        MoveFileW(replaced, backup != nullptr ? backup : L"x.cos, elsewhere");
        break;
    default:
        // ERROR_UNABLE_TO_REMOVE_REPLACED, and any other: each keeps its name.
        if (failure.oldMovedAside) {
            MoveFileW(replaced, backup);
        }
        break;
    }
    SetLastError(failure.code);
    return FALSE;
}

BOOL WINAPI MoveFileUnlessStuck(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    if ((failure.newStuck && from == replacementName) ||
        (failure.backupStuck && from == backupName)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    return MoveFileExW(from, to, flags);
}

BOOL WINAPI WriteAFewBytes(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                           LPOVERLAPPED overlapped)
{
    return WriteFile(file, data, std::min<DWORD>(size, 3), written, overlapped);
}

BOOL WINAPI WriteNothing(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED)
{
    *written = 0;
    return TRUE;
}

BOOL WINAPI WriteToAFullDisk(HANDLE, LPCVOID, DWORD, LPDWORD written, LPOVERLAPPED)
{
    *written = 0;
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
}

void PutInFailures(const ReplaceFailure& row)
{
    failure = row;
    tolvane::windowsSaveCalls.replaceFile = FailingReplaceFile;
    tolvane::windowsSaveCalls.moveFile = MoveFileUnlessStuck;
}

QString Reason(DWORD error)
{
    return qt_error_string(static_cast<int>(error));
}

struct Case {
    std::function<void()> setUp;
    std::optional<QByteArray> oldBytes; // x.cos before the save, if any
    tolvane::FileContents contents = [](const auto& write) { return write(NewBytes); };
    decltype(&::WriteFile) writeFile = nullptr;
    std::optional<ReplaceFailure> replaceFails;
    bool saved = true;
    QString reasonHas; // a part of the reason, when not saved
    DWORD keptAttributes = 0;
};

} // namespace
Q_DECLARE_METATYPE(Case)

class TestReplaceFileWindows : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void saves_data();
    void saves();
    void aFolderUnderTheName();
    void aFileOpenElsewhere();
    void twoSavesAtOnce_data();
    void twoSavesAtOnce();
    void noFileMovesAfterHalfAReplace();
    void keepsAStream();

private:
    QString previous_;
    std::optional<QTemporaryDir> here_;
};

void TestReplaceFileWindows::init()
{
    here_.emplace();
    QVERIFY(here_->isValid());
    previous_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(here_->path()));
}

void TestReplaceFileWindows::cleanup()
{
    tolvane::windowsSaveCalls = {};
    for (const QString& entry : Entries()) {
        SetFileAttributesW(Native(entry).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    QDir::setCurrent(previous_);
    here_.reset();
}

void TestReplaceFileWindows::saves_data()
{
    QTest::addColumn<Case>("row");

    const auto withAttribute = [](DWORD attribute) {
        return
            [attribute] { SetFileAttributesW(Native(QStringLiteral("x.cos")).c_str(), attribute); };
    };
    QTest::newRow("a new name") << Case{};
    QTest::newRow("an existing file") << Case{.oldBytes = OldBytes};
    QTest::newRow("a hidden file, kept hidden")
        << Case{.setUp = withAttribute(FILE_ATTRIBUTE_HIDDEN),
                .oldBytes = OldBytes,
                .keptAttributes = FILE_ATTRIBUTE_HIDDEN};
    QTest::newRow("a read-only file, refused")
        << Case{.setUp = withAttribute(FILE_ATTRIBUTE_READONLY),
                .oldBytes = OldBytes,
                .saved = false,
                .reasonHas = "read-only",
                .keptAttributes = FILE_ATTRIBUTE_READONLY};

    QTest::newRow("writes that take a few bytes at a time")
        << Case{.oldBytes = OldBytes, .writeFile = WriteAFewBytes};
    QTest::newRow("a write that takes nothing") << Case{.oldBytes = OldBytes,
                                                        .writeFile = WriteNothing,
                                                        .saved = false,
                                                        .reasonHas = Reason(ERROR_WRITE_FAULT)};
    QTest::newRow("a write that takes nothing, to a new name")
        << Case{.writeFile = WriteNothing, .saved = false, .reasonHas = Reason(ERROR_WRITE_FAULT)};
    QTest::newRow("a write to a full disk") << Case{.oldBytes = OldBytes,
                                                    .writeFile = WriteToAFullDisk,
                                                    .saved = false,
                                                    .reasonHas = Reason(ERROR_DISK_FULL)};
    QTest::newRow("contents that give up halfway") << Case{.oldBytes = OldBytes,
                                                           .contents =
                                                               [](const auto& write) {
                                                                   write(NewBytes.first(5));
                                                                   return false;
                                                               },
                                                           .saved = false,
                                                           .reasonHas = Reason(ERROR_WRITE_FAULT)};

    const auto fails = [](ReplaceFailure how, bool saved) {
        return Case{.oldBytes = OldBytes,
                    .replaceFails = how,
                    .saved = saved,
                    .reasonHas = saved ? QString() : Reason(how.code)};
    };
    QTest::newRow("ReplaceFileW cannot remove the old file")
        << fails({.code = ERROR_UNABLE_TO_REMOVE_REPLACED}, false);
    QTest::newRow("ReplaceFileW cannot rename the new file")
        << fails({.code = ERROR_UNABLE_TO_MOVE_REPLACEMENT}, false);
    QTest::newRow("ReplaceFileW cannot move the new file, which then moves")
        << fails({.code = ERROR_UNABLE_TO_MOVE_REPLACEMENT_2}, true);
    QTest::newRow("ReplaceFileW cannot move the new file, nor can anyone")
        << fails({.code = ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, .newStuck = true}, false);
    QTest::newRow("ReplaceFileW fails otherwise")
        << fails({.code = ERROR_INVALID_PARAMETER}, false);
    QTest::newRow("ReplaceFileW fails otherwise, the old file moved aside all the same")
        << fails({.code = ERROR_INVALID_PARAMETER, .oldMovedAside = true}, false);
}

void TestReplaceFileWindows::saves()
{
    QFETCH(Case, row);

    if (row.oldBytes) {
        QVERIFY(Write(QStringLiteral("x.cos"), *row.oldBytes));
    }
    if (row.setUp) {
        row.setUp();
    }
    if (row.writeFile) {
        tolvane::windowsSaveCalls.writeFile = row.writeFile;
    }
    if (row.replaceFails) {
        PutInFailures(*row.replaceFails);
    }
    const auto reason = tolvane::ReplaceFile(QStringLiteral("x.cos"), row.contents);

    QCOMPARE(reason.has_value(), !row.saved);
    if (reason) {
        QVERIFY2(reason->contains(row.reasonHas), qPrintable(*reason));
    }
    QCOMPARE(Read(QStringLiteral("x.cos")),
             row.saved ? NewBytes : row.oldBytes.value_or("<missing>"));
    QCOMPARE(Attributes(QStringLiteral("x.cos")) & row.keptAttributes, row.keptAttributes);
    QCOMPARE(Entries(),
             row.saved || row.oldBytes ? QStringList{QStringLiteral("x.cos")} : QStringList{});
}

void TestReplaceFileWindows::aFolderUnderTheName()
{
    QVERIFY(QDir().mkdir(QStringLiteral("x.cos")));
    const auto reason = tolvane::ReplaceFile(QStringLiteral("x.cos"),
                                             [](const auto& write) { return write(NewBytes); });
    QVERIFY(reason.has_value());
    QVERIFY2(reason->contains(u"folder"), qPrintable(*reason));
    QVERIFY(QFileInfo(QStringLiteral("x.cos")).isDir());
    QCOMPARE(QDir(QStringLiteral("x.cos"))
                 .isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             true);
    QCOMPARE(Entries(), QStringList{QStringLiteral("x.cos")});
}

void TestReplaceFileWindows::aFileOpenElsewhere()
{
    // Open in another program that shares nothing: refused, kept whole.
    QVERIFY(Write(QStringLiteral("x.cos"), OldBytes));
    {
        const HeldOpen held;
        QVERIFY(held.handle != INVALID_HANDLE_VALUE);
        QVERIFY(!SaveNew());
    }
    QCOMPARE(Read(QStringLiteral("x.cos")), OldBytes);
    QCOMPARE(Entries(), QStringList{QStringLiteral("x.cos")});
}

void TestReplaceFileWindows::twoSavesAtOnce_data()
{
    QTest::addColumn<bool>("oldFile");
    QTest::newRow("an existing file") << true;
    QTest::newRow("a new name") << false;
}

void TestReplaceFileWindows::twoSavesAtOnce()
{
    // A second save starts while the first is writing: each has a file of
    // its own, and the one that ends last is at the name.
    QFETCH(bool, oldFile);
    if (oldFile) {
        QVERIFY(Write(QStringLiteral("x.cos"), OldBytes));
    }
    bool secondSaved = false;
    const auto reason = tolvane::ReplaceFile(QStringLiteral("x.cos"), [&](const auto& write) {
        secondSaved = SaveNew();
        return write(OldBytes.first(10));
    });
    QVERIFY(secondSaved);
    QVERIFY2(!reason, qPrintable(reason.value_or(QString())));
    QCOMPARE(Read(QStringLiteral("x.cos")), OldBytes.first(10));
    QCOMPARE(Entries(), QStringList{QStringLiteral("x.cos")});
}

void TestReplaceFileWindows::noFileMovesAfterHalfAReplace()
{
    // Half a replace, and then neither the new file nor the old one can take
    // the name: the old one stays whole under the backup name.
    QVERIFY(Write(QStringLiteral("x.cos"), OldBytes));
    PutInFailures(
        {.code = ERROR_UNABLE_TO_MOVE_REPLACEMENT_2, .newStuck = true, .backupStuck = true});
    QVERIFY(!SaveNew());

    const QStringList entries = Entries();
    QCOMPARE(entries.size(), 1);
    QCOMPARE(entries.first(), QFileInfo(QString::fromStdWString(backupName)).fileName());
    QCOMPARE(Read(entries.first()), OldBytes);
}

void TestReplaceFileWindows::keepsAStream()
{
    QVERIFY(Write(QStringLiteral("x.cos"), OldBytes));
    if (!Write(QStringLiteral("x.cos:origin"), "an editor")) {
        QSKIP("this file system keeps no alternate data streams");
    }
    QVERIFY(SaveNew());
    QCOMPARE(Read(QStringLiteral("x.cos")), NewBytes);
    QCOMPARE(Read(QStringLiteral("x.cos:origin")), QByteArray("an editor"));
}

QTEST_GUILESS_MAIN(TestReplaceFileWindows)
#include "tst_replace_file_windows.moc"
