// ReplaceFile on names that are links: symbolic ones of one's own, one to
// another user's file, one planted by another user, a file swapped for a
// link or a folder mounted over while a save looks, and a file with another
// hard link, which is separated from it.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <sys/mount.h>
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

// A link of one's own, in a folder of one's own, to another user's file that
// anyone may write, in a folder where only a file's owner may replace it.
void OwnLinkToOthersFileInSharedFolder(Stage& stage)
{
    if (!stage.NeedRoot("to give a file to another user")) {
        return;
    }
    QVERIFY(QDir().mkdir(QStringLiteral("shared")));
    QCOMPARE(chmod("shared", 01777), 0);
    if (!WriteOld(stage, QStringLiteral("shared/real.cos"))) {
        return;
    }
    QCOMPARE(chown("shared/real.cos", Nobody, NoGroup), 0);
    QCOMPARE(chmod("shared/real.cos", 0666), 0);
    QCOMPARE(symlink("shared/real.cos", "x.cos"), 0);
}

// x.cos, a link to a file beside it ready to be put in its place.
void FileAndLinkReadyToSwap(Stage& stage)
{
    if (WriteOld(stage, QStringLiteral("x.cos")) && WriteOld(stage, QStringLiteral("target.cos"))) {
        QCOMPARE(symlink("target.cos", "ready"), 0);
    }
}

// A link to sub/real.cos, and another folder, over/, holding a file of that
// name, ready to be mounted over sub/.
void LinkAndFolderReadyToMount(Stage& stage)
{
    if (!stage.NeedRoot("to mount")) {
        return;
    }
    QVERIFY(QDir().mkdir(QStringLiteral("sub")) && QDir().mkdir(QStringLiteral("over")));
    if (WriteOld(stage, QStringLiteral("sub/real.cos")) &&
        WriteOld(stage, QStringLiteral("over/real.cos"))) {
        QCOMPARE(symlink("sub/real.cos", "x.cos"), 0);
    }
    stage.Later(
        [sub = QFile::encodeName(stage.Path("sub"))] { umount2(sub.constData(), MNT_DETACH); });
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
    // The folder the file is in decides, not the link's.
    Add({.tag = "a link of one's own to another user's file in a shared folder",
         .setUp = OwnLinkToOthersFileInSharedFolder,
         .told = "It belongs to another user, in a folder where only a file's owner may replace "
                 "it.",
         .file = File::Same,
         .holds = {{"shared/real.cos", Bytes::Old}},
         .entries = {"shared", "shared/real.cos", x},
         .check = LinkStays});
    // What the name leads to is looked at once and opened once: a name that
    // changes in between is refused, never followed somewhere else.
    Add({.tag = "a file swapped for a link just as it is opened",
         .setUp = FileAndLinkReadyToSwap,
         .faults = {Meanwhile(Call::OpenPath, [] { rename("ready", "x.cos"); }).Once()},
         .told = "It is not a regular file; only regular files are written.",
         .file = File::Theirs,
         .holds = {{"target.cos", Bytes::Old}},
         .entries = {"target.cos", x},
         .check = LinkStays});
    Add({.tag = "a mount over the folder a link leads into, just as the link is read",
         .setUp = LinkAndFolderReadyToMount,
         .faults = {Meanwhile(Call::ReadLink,
                              [] { mount("over", "sub", nullptr, MS_BIND, nullptr); })
                        .Once()},
         .told = "Another program moved or replaced it just now.",
         .file = File::Theirs,
         .holds = {{"sub/real.cos", Bytes::Old}},
         .entries = {"over", "over/real.cos", "sub", "sub/real.cos", x},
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
