// ReplaceFile's one contract, on every implementation a platform builds: the
// whole new file or the old one untouched, nothing left beside it. Each row
// saves x.cos in a fresh folder of its own, then checks the bytes under each
// name and that the folder holds nothing else.
#include "commands/replace_file.h"
#include "file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <limits>
#include <optional>
#ifdef Q_OS_WIN
#include <windows.h>
// windows.h names its own ReplaceFileW ReplaceFile, as a macro.
#undef ReplaceFile
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#if defined(TOLVANE_PORTABLE_SAVE) && defined(Q_OS_WIN)
constexpr bool QtSaveOnWindows = true;
#else
constexpr bool QtSaveOnWindows = false;
#endif

const QByteArray OldBytes = "\"the old script, longer than the new one\"\r\n";
const QByteArray NewBytes = "\"the new script\"\r\n";
const QString x = QStringLiteral("x.cos");

bool HardLink(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    return CreateHardLinkW(reinterpret_cast<const wchar_t*>(to.utf16()),
                           reinterpret_cast<const wchar_t*>(from.utf16()), nullptr);
#else
    return link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
#endif
}

// Whether only the owner may read and write it, as far as the platform says
// so of a file; on Windows, whether it is hidden.
bool Restricted(const QString& name)
{
#ifdef Q_OS_WIN
    const DWORD attributes = GetFileAttributesW(reinterpret_cast<const wchar_t*>(name.utf16()));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
#else
    struct stat facts {};
    return stat(QFile::encodeName(name).constData(), &facts) == 0 && (facts.st_mode & 0777) == 0640;
#endif
}

bool Restrict(const QString& name)
{
#ifdef Q_OS_WIN
    return SetFileAttributesW(reinterpret_cast<const wchar_t*>(name.utf16()),
                              FILE_ATTRIBUTE_HIDDEN);
#else
    return chmod(QFile::encodeName(name).constData(), 0640) == 0;
#endif
}

bool Privileged()
{
#ifdef Q_OS_WIN
    return false;
#else
    return geteuid() == 0;
#endif
}

QStringList Entries(const QString& folder = QStringLiteral("."))
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                  QDir::NoDotAndDotDot);
}

// The contents in pieces, the writer refusing none; with `failAt`, the
// contents themselves fail at that piece, as a producer that cannot go on.
tolvane::FileContents Pieces(QByteArray bytes, std::optional<int> failAt = std::nullopt)
{
    return [bytes, failAt](const tolvane::WritePiece& write) {
        for (int piece = 0; piece * 4 < bytes.size(); ++piece) {
            if (failAt == piece || !write(QByteArrayView(bytes).sliced(piece * 4).first(
                                       std::min<qsizetype>(4, bytes.size() - piece * 4)))) {
                return false;
            }
        }
        return failAt != std::numeric_limits<int>::max();
    };
}

struct Case {
    std::function<bool()> setUp;
    QString name = x;
    tolvane::FileContents contents = Pieces(NewBytes);
    int saves = 1;
    bool saved = true;
    QMap<QString, QByteArray> holds; // every file afterwards, with its bytes
    QStringList others;              // every other entry afterwards
    std::function<bool()> check;     // what else must hold afterwards
};

} // namespace
Q_DECLARE_METATYPE(Case)

class TestSaveContract : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void contract_data();
    void contract();

private:
    std::optional<QTemporaryDir> folder_;
    QString previous_;
};

void TestSaveContract::init()
{
    folder_.emplace();
    QVERIFY(folder_->isValid());
    previous_ = QDir::currentPath();
    QVERIFY(QDir::setCurrent(folder_->path()));
}

void TestSaveContract::cleanup()
{
    QFile::setPermissions(x, QFile::ReadOwner | QFile::WriteOwner);
    QDir::setCurrent(previous_);
    folder_.reset();
}

void TestSaveContract::contract_data()
{
    QTest::addColumn<Case>("row");
    const auto old = [] { return Write(x, OldBytes); };

    QTest::newRow("a new name") << Case{.holds = {{x, NewBytes}}};
    QTest::newRow("an existing file, saved twice")
        << Case{.setUp = old, .saves = 2, .holds = {{x, NewBytes}}};
    QTest::newRow("an empty file, saved empty")
        << Case{.setUp = [] { return Write(x, {}); }, .contents = Pieces({}), .holds = {{x, {}}}};
    QTest::newRow("a large file") << Case{.setUp = old,
                                          .contents =
                                              [](const tolvane::WritePiece& write) {
                                                  const QByteArray megabyte(1 << 20, 'm');
                                                  for (int piece = 0; piece < 8; ++piece) {
                                                      if (!write(megabyte)) {
                                                          return false;
                                                      }
                                                  }
                                                  return true;
                                              },
                                          .holds = {{x, QByteArray(8 << 20, 'm')}}};
    QTest::newRow("a file with another hard link: the other name keeps the old text")
        << Case{.setUp = [=] { return old() && HardLink(x, QStringLiteral("other.cos")); },
                .holds = {{x, NewBytes}, {QStringLiteral("other.cos"), OldBytes}}};
    // Qt's safe write keeps a file's permissions, which Windows' attributes
    // are not.
    QTest::newRow("what the file carries, kept")
        << Case{.setUp = [=] { return old() && Restrict(x); },
                .holds = {{x, NewBytes}},
                .check = QtSaveOnWindows ? std::function<bool()>() : [] { return Restricted(x); }};
    // As for any program: root may write it on Linux, no one on Windows.
    QTest::newRow("a read-only file")
        << Case{.setUp = [=] { return old() && QFile::setPermissions(x, QFile::ReadOwner); },
                .saved = Privileged(),
                .holds = {{x, Privileged() ? NewBytes : OldBytes}}};
    QTest::newRow("a folder under the name")
        << Case{.setUp = [] { return QDir().mkdir(x); }, .saved = false, .others = {x}};
    QTest::newRow("a missing folder")
        << Case{.name = QStringLiteral("missing/x.cos"), .saved = false};
    QTest::newRow("the contents failing at their first piece") << Case{
        .setUp = old, .contents = Pieces(NewBytes, 0), .saved = false, .holds = {{x, OldBytes}}};
    QTest::newRow("the contents failing at a later piece") << Case{
        .setUp = old, .contents = Pieces(NewBytes, 2), .saved = false, .holds = {{x, OldBytes}}};
    QTest::newRow("the contents failing, a new name")
        << Case{.contents = Pieces(NewBytes, 2), .saved = false};
    // The writer took every piece, but the contents still say they failed.
    QTest::newRow("the contents failing after their last piece")
        << Case{.setUp = old,
                .contents = Pieces(NewBytes, std::numeric_limits<int>::max()),
                .saved = false,
                .holds = {{x, OldBytes}}};
}

void TestSaveContract::contract()
{
    QFETCH(Case, row);
    if (row.setUp) {
        QVERIFY(row.setUp());
    }
    for (int save = 0; save < row.saves; ++save) {
        const auto failure = tolvane::ReplaceFile(row.name, row.contents);
        QCOMPARE(!failure.has_value(), row.saved);
        if (failure) {
            QVERIFY2(!failure->trimmed().isEmpty(), "a failure must say why");
        }
    }
    for (auto file = row.holds.cbegin(); file != row.holds.cend(); ++file) {
        QCOMPARE(Read(file.key()), file.value());
    }
    QStringList expected = row.holds.keys() + row.others;
    expected.sort();
    QCOMPARE(Entries(), expected);
    if (row.check) {
        QVERIFY(row.check());
    }
}

QTEST_GUILESS_MAIN(TestSaveContract)
#include "tst_save_contract.moc"
