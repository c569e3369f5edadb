// Start-up figure of the window: the built lumetra against a bare Qt Widgets window of the same
// build (startup_bare: one QWidget), started alternately on an X display of the bench's own.
//
//   bench_startup [--short] [--runs N] [--app PATH] [--bare PATH] [--xvfb PATH]
//
// The bench starts Xvfb on a free display (from :300 upwards, never one that has a lock file),
// then each program N times (default 10), one after the other: first one warm-up run of each
// that is not counted, then bare window, lumetra, bare raster, bare window, lumetra... "bare
// window" is startup_bare as it is, the floor that the targets refer to; "bare raster" is
// startup_bare --raster, the same window without the OpenGL set-up that a QWidget window gets by
// default and Lumetra's does not do, so the second ratio shows what the window's own work costs.
// Each run is timed from just before the program is started to the moment the X server reports
// its window mapped: the bench watches the root window for MapNotify and takes the first mapped
// top-level window whose _NET_WM_PID is the program's; for lumetra its name must be "Lumetra".
// A second after the mapping (the window's start page lasts two), it reads VmRSS and VmHWM
// from /proc and counts the shared objects mapped, then ends the program with SIGTERM.
//
// The programs run with HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR in a temporary folder of the
// bench's own (their settings are the defaults, written by the first run; the user's are never
// touched) and QT_QPA_PLATFORM=xcb; the rest of the environment is passed on as it is. Nothing
// presses a key or a button: the window never scans.
//
// Printed: per program the median, the least and the greatest start-up in milliseconds and the
// medians of VmRSS, VmHWM and the shared objects, then the ratios lumetra / bare window against
// their targets (start-up at most 1.15, memory at most 1.1) and lumetra / bare raster. A missed
// target is reported as "target missed"; timing never fails the run. Exit 1 when a run did not
// work (the program ended early, or no window was mapped within 20 s), 77 when Xvfb cannot be
// started.
//
// --short is one run of each without a warm-up: the test run's check that the bench works.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

constexpr double startupTarget = 1.15;
constexpr double memoryTarget = 1.1;
constexpr int defaultRuns = 10;
constexpr int firstDisplay = 300;
constexpr int displayAttempts = 50;
constexpr int xvfbReadyMs = 10000;
constexpr int mapLimitMs = 20000;
constexpr int settleMs = 1000;
constexpr int endLimitMs = 5000;
constexpr int pollStepMs = 20;

const char appTitle[] = "Lumetra";

struct Options
{
    bool shortRun = false;
    int runs = defaultRuns;
    std::string app = LUMETRA_APP_PATH;
    std::string bare = LUMETRA_BARE_PATH;
    std::string xvfb = "Xvfb";
};

struct Run
{
    bool worked = false;
    double startupMs = 0;
    long rssKiB = 0;
    long hwmKiB = 0;
    int sharedObjects = 0;
    std::string problem;
};

struct Program
{
    std::string label;
    std::string path;
    std::string argument; // empty: none
    std::string title;    // empty: any name
    std::vector<Run> runs;
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

bool usage(const char *problem)
{
    std::fprintf(stderr,
                 "%s\nusage: bench_startup [--short] [--runs N] [--app PATH] [--bare PATH] "
                 "[--xvfb PATH]\n",
                 problem);
    return false;
}

bool parseOptions(int argc, char **argv, Options *options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--short") {
            options->shortRun = true;
        } else if (argument == "--runs" && hasValue) {
            char *end = nullptr;
            const long runs = std::strtol(argv[++i], &end, 10);
            if (*end || runs < 1 || runs > 100)
                return usage("--runs takes a count from 1 to 100");
            options->runs = int(runs);
        } else if (argument == "--app" && hasValue) {
            options->app = argv[++i];
        } else if (argument == "--bare" && hasValue) {
            options->bare = argv[++i];
        } else if (argument == "--xvfb" && hasValue) {
            options->xvfb = argv[++i];
        } else {
            return usage(("unknown option " + argument).c_str());
        }
    }
    return true;
}

// Waits at most limitMs for the process to end; true when it has (and is reaped).
bool reap(pid_t pid, int limitMs, int *status = nullptr)
{
    const Clock::time_point start = Clock::now();
    int local = 0;
    for (;;) {
        const pid_t result = waitpid(pid, status ? status : &local, WNOHANG);
        if (result == pid || (result < 0 && errno == ECHILD))
            return true;
        if (msSince(start) > limitMs)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void stop(pid_t pid)
{
    kill(pid, SIGTERM);
    if (!reap(pid, endLimitMs)) {
        kill(pid, SIGKILL);
        reap(pid, endLimitMs);
    }
}

void quietOutput()
{
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        if (null > STDERR_FILENO)
            close(null);
    }
}

// An Xvfb of the bench's own. The display number comes back through -displayfd once the server
// accepts connections.
class Xvfb
{
public:
    ~Xvfb()
    {
        if (m_pid > 0)
            stop(m_pid);
    }

    bool start(const std::string &program)
    {
        for (int attempt = 0; attempt < displayAttempts; ++attempt) {
            const int display = firstDisplay + attempt;
            const std::string lock = "/tmp/.X" + std::to_string(display) + "-lock";
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(display);
            if (access(lock.c_str(), F_OK) == 0 || access(socket.c_str(), F_OK) == 0)
                continue;
            if (tryDisplay(program, display))
                return true;
        }
        return false;
    }

    std::string display() const { return ":" + std::to_string(m_display); }

private:
    bool tryDisplay(const std::string &program, int display)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return false;
        const pid_t pid = fork();
        if (pid < 0) {
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        if (pid == 0) {
            close(fds[0]);
            quietOutput();
            const std::string name = ":" + std::to_string(display);
            const std::string fd = std::to_string(fds[1]);
            execlp(program.c_str(),
                   program.c_str(),
                   name.c_str(),
                   "-displayfd",
                   fd.c_str(),
                   "-screen",
                   "0",
                   "1280x1024x24",
                   "-nolisten",
                   "tcp",
                   static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string answer;
        const Clock::time_point start = Clock::now();
        bool ready = false;
        while (!ready && msSince(start) < xvfbReadyMs) {
            pollfd entry{fds[0], POLLIN, 0};
            if (poll(&entry, 1, 100) <= 0)
                continue;
            char buffer[32];
            const ssize_t got = read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                break; // the server ended: the display was taken after all
            answer.append(buffer, size_t(got));
            ready = answer.find('\n') != std::string::npos;
        }
        close(fds[0]);
        if (!ready) {
            stop(pid);
            return false;
        }
        m_pid = pid;
        m_display = display;
        return true;
    }

    pid_t m_pid = -1;
    int m_display = -1;
};

// The environment of the programs: the bench's own, with the folders and the display replaced.
std::vector<std::string> childEnvironment(const std::filesystem::path &folder,
                                          const std::string &display)
{
    const std::vector<std::pair<std::string, std::string>> replaced = {
            {"HOME", (folder / "home").string()},
            {"XDG_CONFIG_HOME", (folder / "home" / ".config").string()},
            {"XDG_RUNTIME_DIR", (folder / "runtime").string()},
            {"DISPLAY", display},
            {"QT_QPA_PLATFORM", "xcb"},
    };
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        const bool isReplaced = std::any_of(replaced.begin(),
                                            replaced.end(),
                                            [&](const auto &pair) { return pair.first == name; });
        if (name == "ASAN_OPTIONS") {
            // In a sanitizer build: the X11 keyboard library that the xcb platform uses reads
            // strings by length, which the strict string checks take for an overflow.
            environment.push_back(text + ":strict_string_checks=0");
        } else if (!isReplaced) {
            environment.push_back(text);
        }
    }
    for (const auto &pair : replaced)
        environment.push_back(pair.first + "=" + pair.second);
    return environment;
}

long statusKiB(pid_t pid, const std::string &field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.compare(0, field.size() + 1, field + ":") == 0)
            return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
    }
    return 0;
}

// Distinct shared objects in the process's mappings (libraries and plugins).
int sharedObjectCount(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> objects;
    std::string line;
    while (std::getline(maps, line)) {
        const size_t slash = line.find('/');
        if (slash == std::string::npos)
            continue;
        const std::string path = line.substr(slash);
        const size_t so = path.rfind(".so");
        if (so != std::string::npos && (so + 3 == path.size() || path[so + 3] == '.'))
            objects.insert(path);
    }
    return int(objects.size());
}

std::string windowName(Display *display, Window window)
{
    char *name = nullptr;
    std::string text;
    if (XFetchName(display, window, &name) && name)
        text = name;
    if (name)
        XFree(name);
    return text;
}

long windowPid(Display *display, Window window, Atom pidAtom)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char *data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display,
                           window,
                           pidAtom,
                           0,
                           1,
                           False,
                           XA_CARDINAL,
                           &type,
                           &format,
                           &count,
                           &after,
                           &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 1 && data) {
        pid = long(*reinterpret_cast<unsigned long *>(data));
    }
    if (data)
        XFree(data);
    return pid;
}

int ignoreXErrors(Display *, XErrorEvent *)
{
    return 0; // a window that is gone again before its properties are read
}

Run startOnce(Display *display, const Program &program, const std::vector<std::string> &env)
{
    Run run;
    const Window root = DefaultRootWindow(display);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    // Nothing of an earlier run is left in the queue.
    XSync(display, True);

    std::vector<char *> envp;
    for (const std::string &entry : env)
        envp.push_back(const_cast<char *>(entry.c_str()));
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.path.c_str()),
                    program.argument.empty() ? nullptr
                                             : const_cast<char *>(program.argument.c_str()),
                    nullptr};

    const Clock::time_point start = Clock::now();
    const pid_t pid = fork();
    if (pid < 0) {
        run.problem = "fork failed";
        return run;
    }
    if (pid == 0) {
        quietOutput();
        execve(argv[0], argv, envp.data());
        _exit(127);
    }

    bool mapped = false;
    while (!mapped && run.problem.empty()) {
        while (!mapped && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != MapNotify || event.xmap.event != root || event.xmap.override_redirect)
                continue;
            if (windowPid(display, event.xmap.window, pidAtom) != pid)
                continue;
            if (!program.title.empty() && windowName(display, event.xmap.window) != program.title)
                continue;
            run.startupMs = msSince(start);
            mapped = true;
        }
        if (mapped)
            break;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.problem = "ended before its window was mapped";
            return run;
        }
        if (msSince(start) > mapLimitMs) {
            run.problem = "no window mapped within 20 s";
            break;
        }
        pollfd entry{ConnectionNumber(display), POLLIN, 0};
        poll(&entry, 1, pollStepMs);
    }

    if (mapped) {
        std::this_thread::sleep_for(std::chrono::milliseconds(settleMs));
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            run.problem = "ended after its window was mapped";
            return run;
        }
        run.rssKiB = statusKiB(pid, "VmRSS");
        run.hwmKiB = statusKiB(pid, "VmHWM");
        run.sharedObjects = sharedObjectCount(pid);
        run.worked = true;
    }
    stop(pid);
    return run;
}

struct Summary
{
    double startupMs = 0;
    double leastMs = 0;
    double greatestMs = 0;
    double rssMiB = 0;
    double hwmMiB = 0;
    double sharedObjects = 0;
};

Summary summarise(const std::vector<Run> &runs)
{
    std::vector<double> startup, rss, hwm, objects;
    for (const Run &run : runs) {
        startup.push_back(run.startupMs);
        rss.push_back(run.rssKiB / 1024.0);
        hwm.push_back(run.hwmKiB / 1024.0);
        objects.push_back(run.sharedObjects);
    }
    Summary summary;
    summary.startupMs = median(startup);
    summary.leastMs = startup.empty() ? 0 : *std::min_element(startup.begin(), startup.end());
    summary.greatestMs = startup.empty() ? 0 : *std::max_element(startup.begin(), startup.end());
    summary.rssMiB = median(rss);
    summary.hwmMiB = median(hwm);
    summary.sharedObjects = median(objects);
    return summary;
}

// A target of 0 prints the ratio alone.
void printRatio(const char *what, double value, double floor, double target)
{
    const double ratio = floor > 0 ? value / floor : 0;
    if (target <= 0) {
        std::printf("  %-24s %.3f\n", what, ratio);
        return;
    }
    std::printf("  %-24s %.3f (target at most %.2f)%s\n",
                what,
                ratio,
                target,
                ratio <= target ? "" : "  target missed");
}

} // namespace

int main(int argc, char **argv)
{
    Options options;
    if (!parseOptions(argc, argv, &options))
        return 2;
    const int runs = options.shortRun ? 1 : options.runs;

    char folderTemplate[] = "/tmp/bench_startup.XXXXXX";
    if (!mkdtemp(folderTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path folder = folderTemplate;
    std::filesystem::create_directories(folder / "home" / ".config");
    std::filesystem::create_directories(folder / "runtime");
    chmod((folder / "runtime").c_str(), 0700);

    int result = 0;
    {
        Xvfb xvfb;
        Display *display = nullptr;
        if (!xvfb.start(options.xvfb) || !(display = XOpenDisplay(xvfb.display().c_str()))) {
            std::fprintf(stderr, "bench_startup: cannot start %s\n", options.xvfb.c_str());
            std::filesystem::remove_all(folder);
            return 77;
        }
        XSetErrorHandler(ignoreXErrors);
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        const std::vector<std::string> env = childEnvironment(folder, xvfb.display());

        Program bare{"bare window", options.bare, std::string(), std::string(), {}};
        Program raster{"bare raster", options.bare, "--raster", std::string(), {}};
        Program app{"lumetra", options.app, std::string(), appTitle, {}};
        std::printf("Start-up, from exec to the main window mapped, on Xvfb %s: %s against %s "
                    "(as it is, and with --raster), %d run%s each, alternately%s\n",
                    xvfb.display().c_str(),
                    app.path.c_str(),
                    bare.path.c_str(),
                    runs,
                    runs == 1 ? "" : "s",
                    options.shortRun ? "" : ", after one warm-up run each");
        std::fflush(stdout);

        const int total = options.shortRun ? runs : runs + 1;
        for (int i = 0; i < total && result == 0; ++i) {
            for (Program *program : {&bare, &app, &raster}) {
                const Run run = startOnce(display, *program, env);
                if (!run.worked) {
                    std::fprintf(stderr,
                                 "bench_startup: %s: %s\n",
                                 program->label.c_str(),
                                 run.problem.c_str());
                    result = 1;
                    break;
                }
                if (options.shortRun || i > 0)
                    program->runs.push_back(run);
            }
        }
        XCloseDisplay(display);

        if (result == 0) {
            std::printf("  %-12s %9s %9s %9s %10s %10s %8s\n",
                        "",
                        "median ms",
                        "least",
                        "greatest",
                        "VmRSS MiB",
                        "VmHWM MiB",
                        "objects");
            Summary summaries[3];
            int index = 0;
            for (const Program *program : {&app, &bare, &raster}) {
                const Summary summary = summarise(program->runs);
                summaries[index++] = summary;
                std::printf("  %-12s %9.1f %9.1f %9.1f %10.1f %10.1f %8.0f\n",
                            program->label.c_str(),
                            summary.startupMs,
                            summary.leastMs,
                            summary.greatestMs,
                            summary.rssMiB,
                            summary.hwmMiB,
                            summary.sharedObjects);
            }
            const Summary &mine = summaries[0];
            std::printf("lumetra / bare window:\n");
            printRatio("start-up (medians)", mine.startupMs, summaries[1].startupMs, startupTarget);
            printRatio("VmRSS (medians)", mine.rssMiB, summaries[1].rssMiB, memoryTarget);
            printRatio("VmHWM (medians)", mine.hwmMiB, summaries[1].hwmMiB, memoryTarget);
            // The same comparison without the OpenGL set-up that Lumetra's window does not do:
            // what the window's own work costs. No target: shown for what it is.
            std::printf("lumetra / bare raster (no target):\n");
            printRatio("start-up (medians)", mine.startupMs, summaries[2].startupMs, 0);
            printRatio("VmRSS (medians)", mine.rssMiB, summaries[2].rssMiB, 0);
        }
    }
    std::filesystem::remove_all(folder);
    return result;
}
