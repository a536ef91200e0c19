// ReplaceFile on names that are links: symbolic ones of one's own, one
// planted by another user, and a file with another hard link, which is
// separated from it.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void PlantedLink(Stage& stage)
{
    if (!stage.NeedRoot("to plant a link of another user's")) {
        return;
    }
    // The kernel's rule is what is under test: on for the row, as most
    // systems have it.
    if (!KernelSetting(stage, QStringLiteral("fs/protected_symlinks"), "1")) {
        return;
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
    // Made through the link, the new file would be made by following a
    // link the kernel never checked: Qt's safe write does so.
    Add({.tag = "a link of one's own to a missing file",
         .setUp = OwnLinkToMissingFile,
         .builds = Builds::Both,
         .told = PortableBuild ? QString() : "It is a link to a file that does not exist.",
         .file = PortableBuild ? File::Made : File::None,
         .holds = PortableBuild ? QList<Holding>{{"real.cos", Bytes::New}} : QList<Holding>{},
         .entries = PortableBuild ? QStringList{"real.cos", x} : QStringList{x},
         .check = LinkStays});
    // Replaced like any other file: the other name keeps the old text whole.
    Add({.tag = "a file with another hard link, saved twice",
         .setUp = HardLinked,
         .saves = 2,
         .builds = Builds::Both,
         .file = File::New,
         .holds = {{x, Bytes::New}, {"other.cos", Bytes::Old}},
         .entries = {"other.cos", x}});
}

QTEST_GUILESS_MAIN(TestSaveLinks)
#include "tst_save_links.moc"
