// ReplaceFile on Windows: what a replaced file keeps, and the failures that
// leave it whole. Every row saves x.cos in a fresh folder, then checks its
// bytes, its attributes and that nothing else was left there.
#include "commands/replace_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <optional>
#include <windows.h>
// windows.h names its own ReplaceFileW ReplaceFile, as a macro.
#undef ReplaceFile

namespace {

const QByteArray OldBytes = "\"the old script, longer than the new one\"\r\n";
const QByteArray NewBytes = "\"the new script\"\r\n";

std::wstring Native(const QString& path)
{
    return QDir::toNativeSeparators(QDir::current().absoluteFilePath(path)).toStdWString();
}

bool Write(const QString& name, const QByteArray& bytes)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray Read(const QString& name)
{
    QFile file(name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool UnderWine()
{
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Everything in the folder, hidden or not.
QString Entries()
{
    return QDir()
        .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
        .join(u", ");
}

DWORD Attributes(const QString& name)
{
    return GetFileAttributesW(Native(name).c_str());
}

// Holds x.cos open, sharing nothing, while it lives.
struct HeldOpen {
    HANDLE handle = CreateFileW(Native(QStringLiteral("x.cos")).c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ~HeldOpen() { CloseHandle(handle); }
};

struct Case {
    std::function<void()> setUp;
    std::optional<QByteArray> oldBytes; // x.cos before the save, if any
    bool saved = true;
    QString reasonHas; // a word of the reason, when not saved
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
    void aFileOpenElsewhere();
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
    SetFileAttributesW(Native(QStringLiteral("x.cos")).c_str(), FILE_ATTRIBUTE_NORMAL);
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
    const auto reason = tolvane::ReplaceFile(QStringLiteral("x.cos"),
                                             [](const auto& write) { return write(NewBytes); });

    QCOMPARE(reason.has_value(), !row.saved);
    if (reason) {
        QVERIFY2(reason->contains(row.reasonHas), qPrintable(*reason));
    }
    QCOMPARE(Read(QStringLiteral("x.cos")), row.saved ? NewBytes : *row.oldBytes);
    QCOMPARE(Attributes(QStringLiteral("x.cos")) & row.keptAttributes, row.keptAttributes);
    QCOMPARE(Entries(), QStringLiteral("x.cos"));
}

void TestReplaceFileWindows::aFileOpenElsewhere()
{
    // Open in another program that shares nothing: refused, kept whole.
    QVERIFY(Write(QStringLiteral("x.cos"), OldBytes));
    {
        const HeldOpen held;
        QVERIFY(held.handle != INVALID_HANDLE_VALUE);
        const auto reason = tolvane::ReplaceFile(QStringLiteral("x.cos"),
                                                 [](const auto& write) { return write(NewBytes); });
        QVERIFY(reason.has_value());
    }
    QCOMPARE(Read(QStringLiteral("x.cos")), OldBytes);
    if (UnderWine()) {
        QEXPECT_FAIL("", "Wine's ReplaceFileW leaves a temporary file of its own behind", Continue);
    }
    QCOMPARE(Entries(), QStringLiteral("x.cos"));
}

void TestReplaceFileWindows::keepsAStream()
{
    QVERIFY(Write(QStringLiteral("x.cos"), OldBytes));
    if (!Write(QStringLiteral("x.cos:origin"), "an editor")) {
        QSKIP("this file system keeps no alternate data streams");
    }
    QVERIFY(!tolvane::ReplaceFile(QStringLiteral("x.cos"),
                                  [](const auto& write) { return write(NewBytes); }));
    QCOMPARE(Read(QStringLiteral("x.cos")), NewBytes);
    QCOMPARE(Read(QStringLiteral("x.cos:origin")), QByteArray("an editor"));
}

QTEST_GUILESS_MAIN(TestReplaceFileWindows)
#include "tst_replace_file_windows.moc"
