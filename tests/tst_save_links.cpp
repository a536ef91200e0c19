// ReplaceFile on names that are links: symbolic ones of one's own, one
// planted by another user, and files with other hard links.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray ReadSetting(const QString& name)
{
    QFile setting(name);
    return setting.open(QIODevice::ReadOnly) ? setting.readAll().trimmed() : QByteArray();
}

bool WriteSetting(const QString& name, const QByteArray& value)
{
    QFile setting(name);
    return setting.open(QIODevice::WriteOnly | QIODevice::Unbuffered) &&
           setting.write(value) == value.size();
}

void PlantedLink(Stage& stage)
{
    if (!stage.NeedRoot("to plant a link of another user's")) {
        return;
    }
    // The kernel's rule is what is under test: on for the row, as most
    // systems have it.
    const QString setting = QStringLiteral("/proc/sys/fs/protected_symlinks");
    const QByteArray was = ReadSetting(setting);
    if (was != "1") {
        if (!WriteSetting(setting, "1") || ReadSetting(setting) != "1") {
            stage.skip = QStringLiteral("cannot turn fs.protected_symlinks on");
            return;
        }
        stage.Later([setting, was] { WriteSetting(setting, was); });
    }
    QVERIFY(QDir().mkdir(QStringLiteral("sticky")));
    QCOMPARE(chmod("sticky", 01777), 0);
    if (!WriteOld(stage, QStringLiteral("victim"))) {
        return;
    }
    QCOMPARE(symlink("../victim", "sticky/x.cos"), 0);
    QCOMPARE(lchown("sticky/x.cos", Nobody, NoGroup), 0);
}

void OwnLink(Stage& stage)
{
    if (!WriteOld(stage, QStringLiteral("real.cos"))) {
        return;
    }
    QCOMPARE(symlink("real.cos", "x.cos"), 0);
}

void OwnLinkToMissingFile(Stage&)
{
    QCOMPARE(symlink("real.cos", "x.cos"), 0);
}

void LinkStays(const Stage&)
{
    QCOMPARE(TypeOf(QStringLiteral("x.cos")), mode_t(S_IFLNK));
}

void PlantedLinkStays(const Stage&)
{
    QCOMPARE(TypeOf(QStringLiteral("sticky/x.cos")), mode_t(S_IFLNK));
}

} // namespace

class TestSaveLinks : public SaveFixture {
    Q_OBJECT

private slots:
    void links_data();
    void links() { Run(); }
};

void TestSaveLinks::links_data()
{
    QTest::addColumn<Row>("row");

    // The kernel lets no one follow the link, not even root.
    Add({.tag = "a link planted by another user in a sticky directory",
         .setUp = PlantedLink,
         .name = "sticky/x.cos",
         .told = "Permission denied",
         .holds = {{"victim", Bytes::Old}},
         .entries = {"sticky", "sticky/x.cos", "victim"},
         .check = PlantedLinkStays});
    Add({.tag = "a link of one's own to a file, saved twice",
         .setUp = OwnLink,
         .saves = 2,
         .builds = Builds::Both,
         .file = File::New,
         .holds = {{"real.cos", Bytes::New}},
         .entries = {"real.cos", x},
         .check = LinkStays});
    Add({.tag = "a link of one's own to a missing file, saved twice",
         .setUp = OwnLinkToMissingFile,
         .saves = 2,
         .builds = Builds::Both,
         .file = File::Made,
         .holds = {{"real.cos", Bytes::New}},
         .entries = {"real.cos", x},
         .check = LinkStays});
    Add({.tag = "a file with another hard link, saved twice",
         .setUp = HardLinked,
         .saves = 2,
         .file = File::Same,
         .holds = {{x, Bytes::New}, {"other.cos", Bytes::New}},
         .entries = {"other.cos", x}});
    Add({.tag = "a file with another hard link, grown to a megabyte",
         .setUp = [](Stage& s) { SizeLimit(s, RLIM_INFINITY, 1 << 20, HardLinked); },
         .file = File::Same,
         .holds = {{x, Bytes::New}, {"other.cos", Bytes::New}},
         .entries = {"other.cos", x}});
}

QTEST_GUILESS_MAIN(TestSaveLinks)
#include "tst_save_links.moc"
