#include "save_setups.h"

#include <QDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

bool WriteOld(Stage& stage, const QString& name)
{
    const bool written = WriteFile(name, stage.old);
    if (!written) {
        QTest::qFail(qPrintable("cannot write " + name), __FILE__, __LINE__);
    }
    return written;
}

bool Try(Stage& stage, const QString& program, const QStringList& arguments)
{
    bool ok = false;
    const QByteArray said = RunTool(program, arguments, &ok);
    if (!ok) {
        stage.skip = QString::fromLocal8Bit(said);
    }
    return ok;
}

bool Chattr(Stage& stage, const QString& flags, const QString& name)
{
    if (!Try(stage, QStringLiteral("chattr"), {flags, name})) {
        return false;
    }
    const QString path = stage.Path(name);
    QString off = flags;
    off[0] = u'-';
    stage.Later([off, path] { RunTool(QStringLiteral("chattr"), {off, path}); });
    return true;
}

void OldFile(Stage& stage)
{
    WriteOld(stage, QStringLiteral("x.cos"));
}

void HardLinked(Stage& stage)
{
    if (!WriteOld(stage, QStringLiteral("x.cos"))) {
        return;
    }
    QCOMPARE(link("x.cos", "other.cos"), 0);
}

void WritableFileInReadOnlyDirectory(Stage& stage)
{
    if (!stage.NeedRoot("to give a file to another user")) {
        return;
    }
    QVERIFY(QDir().mkdir(QStringLiteral("ro")));
    if (WriteOld(stage, QStringLiteral("ro/x.cos"))) {
        QCOMPARE(chown("ro/x.cos", Nobody, NoGroup), 0);
        QCOMPARE(chmod("ro", 0555), 0);
    }
}

void SizeLimit(Stage& stage, rlim_t limit, qsizetype scriptLength, SetUp before)
{
    stage.sizeLimit = limit;
    stage.scripts = {Script(scriptLength)};
    before(stage);
}

void TwoSavers(Stage& stage)
{
    // Of different lengths, so that a mix of the two shows.
    stage.scripts = {Script(64 * 1024, 'a'), Script(96 * 1024, 'b')};
}
