// ReplaceFile on names that are no regular file: links to character devices,
// a block device, a socket, and FIFOs read in different ways or not at all.
#include "save_harness.h"
#include "save_setups.h"

#include <QDir>
#include <QFile>
#include <QtTest>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Device nodes of their own, so that a save that replaces them harms nothing.
void DeviceNodes(Stage& stage)
{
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
    QCOMPARE(symlink("null", "x.cos"), 0);
}

void FullDeviceLink(Stage& stage)
{
    DeviceNodes(stage);
    QCOMPARE(symlink("full", "x.cos"), 0);
}

void NullDeviceLinkInReadOnlyDirectory(Stage& stage)
{
    DeviceNodes(stage);
    QVERIFY(QDir().mkdir(QStringLiteral("ro")));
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
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "x.cos");
    const int bound = bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    close(fd);
    QCOMPARE(bound, 0);
}

void Fifo(Stage&)
{
    QCOMPARE(mkfifo("x.cos", 0644), 0);
}

enum class Reading { LeavesAfterALittle, Slowly, Steadily };

// A FIFO with a reader in a child process of its own, and a script of
// `scriptLength` characters for it: held here, the reading end would be
// inherited by the save's child, and the reader never leave.
void FifoWithReader(Stage& stage, Reading reading, qsizetype scriptLength)
{
    stage.scripts = {Script(scriptLength)};
    Fifo(stage);
    int ready[2];
    QCOMPARE(pipe2(ready, O_CLOEXEC), 0);
    const QByteArray fifo = QFile::encodeName(stage.Path(QStringLiteral("x.cos")));
    stage.reader = std::make_unique<ChildProcess>(std::vector<Fault>{}, [=] {
        // Open before the save, without waiting for it.
        const int fd = open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (write(ready[1], fd >= 0 ? "r" : "x", 1) != 1 || fd < 0) {
            return QByteArray();
        }
        QByteArray got;
        QByteArray buffer(reading == Reading::Steadily ? 65536 : 4096, Qt::Uninitialized);
        while (true) {
            // Waits for the save to open its end; then for bytes or its close.
            pollfd readable{fd, POLLIN, 0};
            poll(&readable, 1, -1);
            const ssize_t n = read(fd, buffer.data(), static_cast<std::size_t>(buffer.size()));
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            got.append(buffer.constData(), n);
            if (reading == Reading::LeavesAfterALittle) {
                break;
            }
            if (reading == Reading::Slowly) {
                sleep(3);
            }
        }
        return got;
    });
    close(ready[1]);
    char answer = 0;
    const ssize_t got = read(ready[0], &answer, 1);
    close(ready[0]);
    QVERIFY2(got == 1 && answer == 'r', "the reader did not open the FIFO");
}

void DeviceLinkStays(const Stage&)
{
    QCOMPARE(TypeOf(QStringLiteral("x.cos")), mode_t(S_IFLNK));
    QCOMPARE(TypeOf(QStringLiteral("null")), mode_t(S_IFCHR));
    QCOMPARE(TypeOf(QStringLiteral("full")), mode_t(S_IFCHR));
}

void DeviceLinkInReadOnlyDirectoryStays(const Stage&)
{
    QCOMPARE(TypeOf(QStringLiteral("ro/x.cos")), mode_t(S_IFLNK));
    QCOMPARE(TypeOf(QStringLiteral("null")), mode_t(S_IFCHR));
}

void ReaderGotEverything(const Stage& stage)
{
    QCOMPARE(stage.reader->Wait(10'000), ChildProcess::Ended::Answered);
    const QByteArray& got = stage.reader->Answer();
    QVERIFY2(got == stage.scripts.front(), qPrintable(QStringLiteral("%1 bytes of %2 read")
                                                          .arg(got.size())
                                                          .arg(stage.scripts.front().size())));
}

void RefusedWithinSixSeconds(const Stage& stage)
{
    QVERIFY2(stage.reports.front().elapsedMs < 6000,
             qPrintable(QStringLiteral("%1 ms").arg(stage.reports.front().elapsedMs)));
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

    Add({.tag = "a link of one's own to a null device, saved twice",
         .setUp = NullDeviceLink,
         .saves = 2,
         .file = File::Same,
         .entries = {"full", "null", x},
         .check = DeviceLinkStays});
    Add({.tag = "a link to a null device in a read-only directory, as a user",
         .setUp = NullDeviceLinkInReadOnlyDirectory,
         .name = "ro/x.cos",
         .as = Saver::User,
         .builds = Builds::Both,
         .file = File::Same,
         .entries = {"full", "null", "ro", "ro/x.cos"},
         .check = DeviceLinkInReadOnlyDirectoryStays});
    Add({.tag = "a link of one's own to a full device",
         .setUp = FullDeviceLink,
         .told = "No space left on device",
         .file = File::Same,
         .entries = {"full", "null", x},
         .check = DeviceLinkStays});
    Add({.tag = "a block device",
         .setUp = BlockDevice,
         .told = "It is a block device; block devices are not written.",
         .file = File::Same,
         .entries = {x}});
    Add({.tag = "a socket",
         .setUp = Socket,
         .told = "It is a socket, not a file.",
         .file = File::Same,
         .entries = {x}});
    Add({.tag = "a FIFO nobody reads",
         .setUp = Fifo,
         .told = "No such device or address (no program is reading from it)",
         .file = File::Same,
         .entries = {x}});
    Add({.tag = "a FIFO whose reader leaves after a little",
         .setUp = [](Stage& s) { FifoWithReader(s, Reading::LeavesAfterALittle, 256 * 1024); },
         .told = "Broken pipe",
         .file = File::Same,
         .entries = {x}});
    Add({.tag = "a FIFO read slowly",
         .setUp = [](Stage& s) { FifoWithReader(s, Reading::Slowly, 256 * 1024); },
         .told = "The program reading from it took more than 5 seconds.",
         .file = File::Same,
         .entries = {x},
         .check = RefusedWithinSixSeconds});
    Add({.tag = "a FIFO read steadily",
         .setUp = [](Stage& s) { FifoWithReader(s, Reading::Steadily, 1 << 20); },
         .file = File::Same,
         .entries = {x},
         .check = ReaderGotEverything});
}

QTEST_GUILESS_MAIN(TestSaveDevicesAndFifos)
#include "tst_save_devices_and_fifos.moc"
