// ReplaceFile on names that are no regular file: links to character devices,
// a block device, a socket and FIFOs are refused, never written into.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Device nodes of their own, so that a save that replaces them harms nothing.
void DeviceNodes(Stage& stage)
{
    // mknod's mode is cut by the umask, so the chmod calls afterwards set 0666 exactly; without
    // root NeedRoot returns false and nothing is made here.
    if (stage.NeedRoot("to make device nodes")) {
        QCOMPARE(mknod("null", S_IFCHR | 0666, makedev(1, 3)), 0);
        QCOMPARE(mknod("full", S_IFCHR | 0666, makedev(1, 7)), 0);
        QCOMPARE(chmod("null", 0666), 0);
        QCOMPARE(chmod("full", 0666), 0);
    }
}

void NullDeviceLink(Stage& stage)
{
    DeviceNodes(stage);
    // The link is relative, so it points at the node just made in this folder, not at any device
    // elsewhere.
    QCOMPARE(symlink("null", "x.cos"), 0);
}

void NullDeviceLinkInReadOnlyDirectory(Stage& stage)
{
    DeviceNodes(stage);
    QVERIFY(QDir().mkdir(QStringLiteral("ro")));
    // "../null" is read from inside ro, so it reaches the same node one level up; ro is made 0555
    // only after the link is in it, because from then on the folder admits no new entry for a
    // saver without root's rights.
    QCOMPARE(symlink("../null", "ro/x.cos"), 0);
    QCOMPARE(chmod("ro", 0555), 0);
}

void BlockDevice(Stage& stage)
{
    // A loop device's number: nothing is lost if it is written anyway.
    if (stage.NeedRoot("to make a device node")) {
        QCOMPARE(mknod("x.cos", S_IFBLK | 0660, makedev(7, 0)), 0);
    }
}

void Socket(Stage&)
{
    // SOCK_CLOEXEC keeps the descriptor out of any child process started later in the test.
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "x.cos");
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    // Closing the descriptor leaves the socket's entry at x.cos in place; bind's result is kept
    // and compared only after the close, so a failed compare does not leave the descriptor open.
    close(fd);
    QCOMPARE(bound, 0);
}

void Fifo(Stage&)
{
    // Nothing opens this FIFO for reading, unlike the row that sets up FifoWithWaitingReader.
    QCOMPARE(mkfifo("x.cos", 0644), 0);
}

void DeviceLinkStays(const Stage&)
{
    // x.cos must still be a link and both nodes still character devices, with no regular file put
    // in the place of any of them.
    QCOMPARE(TypeOf(QStringLiteral("x.cos")), mode_t(S_IFLNK));
    QCOMPARE(TypeOf(QStringLiteral("null")), mode_t(S_IFCHR));
    QCOMPARE(TypeOf(QStringLiteral("full")), mode_t(S_IFCHR));
}

void DeviceLinkInReadOnlyDirectoryStays(const Stage&)
{
    QCOMPARE(TypeOf(QStringLiteral("ro/x.cos")), mode_t(S_IFLNK));
    QCOMPARE(TypeOf(QStringLiteral("null")), mode_t(S_IFCHR));
}

} // namespace

class TestSaveDevicesAndFifos : public SaveFixture {
    Q_OBJECT

private slots:
    void devicesAndFifos_data();
    void devicesAndFifos() { Run(); }
};

void TestSaveDevicesAndFifos::devicesAndFifos_data()
{
    QTest::addColumn<Row>("row");

    // The same message is expected on every row here, whatever kind of non-regular file stands
    // under the name.
    const QString refused =
        QStringLiteral("It is not a regular file; only regular files are written.");
    Add({.tag = "a link of one's own to a null device",
         .setUp = NullDeviceLink,
         .builds = Builds::Both,
         .told = refused,
         .file = File::Same,
         .entries = {"full", "null", x},
         .check = DeviceLinkStays});
    Add({.tag = "a link to a null device in a read-only directory, as a user",
         .setUp = NullDeviceLinkInReadOnlyDirectory,
         .name = "ro/x.cos",
         .as = Saver::User,
         .builds = Builds::Both,
         .told = refused,
         .file = File::Same,
         .entries = {"full", "null", "ro", "ro/x.cos"},
         .check = DeviceLinkInReadOnlyDirectoryStays});
    Add({.tag = "a block device",
         .setUp = BlockDevice,
         .builds = Builds::Both,
         .told = refused,
         .file = File::Same,
         .entries = {x}});
    Add({.tag = "a socket",
         .setUp = Socket,
         .builds = Builds::Both,
         .told = refused,
         .file = File::Same,
         .entries = {x}});
    Add({.tag = "a FIFO nobody reads",
         .setUp = Fifo,
         .builds = Builds::Both,
         .told = refused,
         .file = File::Same,
         .entries = {x}});
    Add({.tag = "a FIFO with a reader waiting",
         .setUp = [](Stage& s) { FifoWithWaitingReader(s, x); },
         .builds = Builds::Both,
         .told = refused,
         .file = File::Same,
         .entries = {x},
         .check = ReaderGotNothing});
}

QTEST_GUILESS_MAIN(TestSaveDevicesAndFifos)
#include "tst_save_devices_and_fifos.moc"
