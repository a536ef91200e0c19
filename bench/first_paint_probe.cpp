// first_paint_probe [--runs N] [--warmup N] NAME=PROGRAM...
//
// Starts each PROGRAM in turn, round after round, on the X server in DISPLAY
// (one with no window manager, so that top-level windows are the root's own
// children) and measures, for each start, the time from exec to the first
// paint of its first mapped top-level window, the processor time its threads
// had by then and the process's peak resident memory (VmHWM) at that moment,
// then ends it. The first paint is the window's first DAMAGE report: Qt
// creates its windows without a background, so nothing but the program's own
// drawing damages them. Prints every run, then the median, minimum and
// maximum of each measure per program, then the ratios of each program's
// medians to the last program's, the first program's on the last line.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <poll.h>
#include <set>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/wait.h>
#include <vector>
#include <xcb/damage.h>
#include <xcb/xcb.h>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

constexpr auto RunTimeout = std::chrono::seconds(20);

struct Program {
    std::string name;
    std::string path;
    std::vector<double> paintMs;
    std::vector<double> mapMs;
    std::vector<double> cpuMs;
    std::vector<double> peakKiB;
};

struct Sample {
    double paintMs;
    double mapMs;
    double cpuMs;
    double peakKiB;
};

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
using Event = std::unique_ptr<xcb_generic_event_t, FreeDeleter>;

template <typename Specific>
const Specific& As(const Event& event)
{
    return *reinterpret_cast<const Specific*>(event.get());
}

class Display {
public:
    Display()
        : connection_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(connection_)) {
            throw std::runtime_error("cannot connect to the X server in DISPLAY");
        }
        const xcb_query_extension_reply_t* damage =
            xcb_get_extension_data(connection_, &xcb_damage_id);
        if (!damage || !damage->present) {
            throw std::runtime_error("the X server has no DAMAGE extension");
        }
        damageNotify_ = static_cast<std::uint8_t>(damage->first_event + XCB_DAMAGE_NOTIFY);
        std::free(xcb_damage_query_version_reply(
            connection_, xcb_damage_query_version(connection_, 1, 1), nullptr));

        root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        const std::uint32_t events = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection_, root_, XCB_CW_EVENT_MASK, &events);
        xcb_flush(connection_);
    }
    ~Display() { xcb_disconnect(connection_); }
    Display(const Display&) = delete;
    Display& operator=(const Display&) = delete;

    // Waits for the next event until the deadline; empty on time-out.
    Event Next(Clock::time_point deadline)
    {
        for (;;) {
            if (Event event{xcb_poll_for_event(connection_)}) {
                return event;
            }
            if (xcb_connection_has_error(connection_)) {
                throw std::runtime_error("lost the X server");
            }
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                return nullptr;
            }
            pollfd descriptor{xcb_get_file_descriptor(connection_), POLLIN, 0};
            // Short waits: the child may die without ever drawing.
            poll(&descriptor, 1, static_cast<int>(std::min<long>(left.count(), 50)));
        }
    }

    // Every new top-level window is watched for drawing from its creation on,
    // so that no paint can slip in before the watch is set.
    void WatchDrawing(xcb_window_t window)
    {
        xcb_damage_create(connection_, xcb_generate_id(connection_), window,
                          XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
        xcb_flush(connection_);
    }

    [[nodiscard]] xcb_window_t Root() const { return root_; }
    [[nodiscard]] std::uint8_t DamageNotify() const { return damageNotify_; }

private:
    xcb_connection_t* connection_;
    xcb_window_t root_ = 0;
    std::uint8_t damageNotify_ = 0;
};

double PeakResidentKiB(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stod(line.substr(std::strlen("VmHWM:")));
        }
    }
    throw std::runtime_error("no VmHWM for process " + std::to_string(pid));
}

// The processor time all the process's threads have had: unlike the elapsed
// time, it hardly depends on what else the machine is running.
double ProcessorMs(pid_t pid)
{
    double nanoseconds = 0;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream schedstat(task.path() / "schedstat");
        double onProcessor = 0;
        schedstat >> onProcessor;
        nanoseconds += onProcessor;
    }
    return nanoseconds / 1e6;
}

void EndProcess(pid_t pid)
{
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

Sample RunOnce(Display& display, const std::string& path)
{
    char* const arguments[] = {const_cast<char*>(path.c_str()), nullptr};
    pid_t pid = 0;
    const Clock::time_point start = Clock::now();
    // posix_spawn returns once the exec has happened: the clock started just before.
    if (const int error = posix_spawn(&pid, path.c_str(), nullptr, nullptr, arguments, environ)) {
        throw std::runtime_error("cannot start " + path + ": " + std::strerror(error));
    }

    const Clock::time_point deadline = start + RunTimeout;
    std::set<xcb_window_t> created;
    std::optional<xcb_window_t> mapped;
    Clock::time_point mappedAt;
    std::optional<Sample> sample;
    while (!sample) {
        const Event event = display.Next(deadline);
        if (!event) {
            if (waitpid(pid, nullptr, WNOHANG) == pid) {
                throw std::runtime_error(path + " ended before it painted a window");
            }
            if (Clock::now() >= deadline) {
                EndProcess(pid);
                throw std::runtime_error(path + " painted no window in time");
            }
            continue;
        }
        const int type = event->response_type & 0x7f;
        if (type == XCB_CREATE_NOTIFY) {
            const auto& create = As<xcb_create_notify_event_t>(event);
            if (create.parent == display.Root()) {
                created.insert(create.window);
                display.WatchDrawing(create.window);
            }
        } else if (type == XCB_MAP_NOTIFY && !mapped) {
            const auto& map = As<xcb_map_notify_event_t>(event);
            if (created.contains(map.window)) {
                mapped = map.window;
                mappedAt = Clock::now();
            }
        } else if (type == display.DamageNotify() && mapped) {
            const Clock::time_point paintedAt = Clock::now();
            if (As<xcb_damage_notify_event_t>(event).drawable == *mapped) {
                sample = Sample{Milliseconds(paintedAt - start).count(),
                                Milliseconds(mappedAt - start).count(), ProcessorMs(pid),
                                PeakResidentKiB(pid)};
            }
        }
    }
    EndProcess(pid);

    // The server destroys the windows once it sees the connection go: wait for
    // that, so that no event of this run is taken for one of the next.
    for (;;) {
        const Event event = display.Next(Clock::now() + RunTimeout);
        if (!event) {
            throw std::runtime_error("the ended program's window stayed");
        }
        if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY &&
            As<xcb_destroy_notify_event_t>(event).window == *mapped) {
            return *sample;
        }
    }
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintSummary(const Program& program, const char* measure, const std::vector<double>& values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    std::printf("%-10s %-24s %10.1f %10.1f %10.1f\n", program.name.c_str(), measure, Median(values),
                *low, *high);
}

int Usage()
{
    std::fprintf(stderr, "usage: first_paint_probe [--runs N] [--warmup N] NAME=PROGRAM...\n");
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    int runs = 15;
    int warmup = 2;
    std::vector<Program> programs;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if ((argument == "--runs" || argument == "--warmup") && i + 1 < argc) {
            (argument == "--runs" ? runs : warmup) = std::atoi(argv[++i]);
        } else if (const auto equals = argument.find('='); equals != std::string::npos) {
            programs.push_back(
                {argument.substr(0, equals), argument.substr(equals + 1), {}, {}, {}, {}});
        } else {
            return Usage();
        }
    }
    if (programs.empty() || runs < 1 || warmup < 0) {
        return Usage();
    }

    try {
        Display display;
        std::printf("%-5s %-10s %14s %12s %12s %14s\n", "run", "program", "first paint ms",
                    "mapped ms", "CPU ms", "peak RSS KiB");
        // Alternating starts share out whatever else the machine is doing.
        for (int round = -warmup; round < runs; ++round) {
            for (Program& program : programs) {
                const Sample sample = RunOnce(display, program.path);
                if (round < 0) {
                    continue;
                }
                program.paintMs.push_back(sample.paintMs);
                program.mapMs.push_back(sample.mapMs);
                program.cpuMs.push_back(sample.cpuMs);
                program.peakKiB.push_back(sample.peakKiB);
                std::printf("%-5d %-10s %14.1f %12.1f %12.1f %14.0f\n", round + 1,
                            program.name.c_str(), sample.paintMs, sample.mapMs, sample.cpuMs,
                            sample.peakKiB);
                std::fflush(stdout);
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "first_paint_probe: %s\n", error.what());
        return 1;
    }

    std::printf("\n%-10s %-24s %10s %10s %10s\n", "program", "measure", "median", "min", "max");
    for (const Program& program : programs) {
        PrintSummary(program, "first paint (ms)", program.paintMs);
        PrintSummary(program, "mapped (ms)", program.mapMs);
        PrintSummary(program, "CPU at first paint (ms)", program.cpuMs);
        PrintSummary(program, "peak resident (KiB)", program.peakKiB);
    }
    const Program& floor = programs.back();
    for (auto subject = programs.rbegin() + 1; subject != programs.rend(); ++subject) {
        std::printf("ratio %s/%s of the medians: first paint %.2f, peak memory %.2f\n",
                    subject->name.c_str(), floor.name.c_str(),
                    Median(subject->paintMs) / Median(floor.paintMs),
                    Median(subject->peakKiB) / Median(floor.peakKiB));
    }
    return 0;
}
