/*
 * Starts the command line tool as a child process with its standard streams tied to files, waits
 * for it to end and hands back its exit code and both outputs. RunCli and RunCliInterrupted make a
 * temporary folder, write the input file, call the platform's Spawn and read the captures only
 * after it has returned, when the tool can write no more. An Interrupt passed to Spawn adds a
 * polling phase before the final wait. On POSIX systems Spawn also leaves the process id in
 * runningPid for HoldsUnnamedFileIn, and RunCliInTerminal goes through a pseudo-terminal instead
 * of files.
 */
#include "CliRunner.h"

#include "HostTools.h"
#include "LgpWriter.h"
#ifdef _WIN32
#include "StartProcess.h"
#endif
#include "TempFolder.h"

#include <filesystem>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

namespace tesserine::testkit {
namespace {

namespace fs = std::filesystem;

// `ready` is held by reference, so the callable must outlive the Spawn call. The POSIX Spawn uses
// `signal`, the Windows one `marker`.
struct Interrupt {
    const std::function<bool()>& ready;
    int signal;
    std::string marker; // a name that only the run's command line holds
};

#ifdef _WIN32
// Wine's ntdll.dll exports this function and that of Windows does not. The library is already
// loaded in every process, so a handle lookup is enough.
bool UnderWine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

fs::path CliPath() {
    // The tool sits in src/cli of the same build tree as this suite's tests/cli.
    std::wstring self(MAX_PATH, L'\0');
    DWORD n = ::GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    // The returned length replaces the MAX_PATH padding, whose null characters would otherwise
    // stay in the path.
    self.resize(n);
    // The first parent_path drops the file name, the next two drop cli and tests, which leaves the
    // root of the build tree.
    return fs::path(self).parent_path().parent_path().parent_path() / "src" / "cli" /
           "tesserine-cli.exe";
}

// One argument in the quoting that CommandLineToArgvW and the C runtime undo.
std::wstring Quote(const std::wstring& arg) {
    std::wstring out = L"\"";
    std::size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them. Before a quote each is doubled and
        // one more escapes the quote itself, so one backslash and a quote become three backslashes
        // and a quote.
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    // The closing quote comes next, so trailing backslashes are doubled too; a folder path that
    // ends in one would otherwise escape that quote and swallow the next argument.
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

HANDLE Inheritable(const fs::path& path, bool write) {
    // The TRUE makes the handle inheritable; without it the child could not use the handle as a
    // standard stream.
    SECURITY_ATTRIBUTES sa{sizeof(sa), nullptr, TRUE};
    HANDLE h = ::CreateFileW(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                             write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        throw std::runtime_error("cannot open a capture file");
    }
    return h;
}

int Spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
          const fs::path& in, const Interrupt* interrupt = nullptr) {
    std::wstring command = Quote(CliPath().native());
    for (const auto& a : args) {
        // Going through u8string makes the path decode the argument as UTF-8; a plain std::string
        // would be read in the active code page.
        command += L" " + Quote(fs::path(std::u8string(a.begin(), a.end())).native());
    }
    HANDLE hIn = Inheritable(in, false), hOut = Inheritable(out, true),
           hErr = Inheritable(err, true);
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = hIn;
    si.hStdOutput = hOut;
    si.hStdError = hErr;
    PROCESS_INFORMATION pi{};
    // An interrupted run shares the console: on Windows in a group of its own for the
    // Ctrl+Break; under Wine, where such a group ignores Ctrl+C, in this one.
    const DWORD flags = !interrupt ? CREATE_NO_WINDOW : UnderWine() ? 0 : CREATE_NEW_PROCESS_GROUP;
    BOOL started = StartProcess(nullptr, command, TRUE, flags, si, pi);
    // Read before the CloseHandle calls, which may overwrite the thread's last error.
    DWORD why = started ? 0 : ::GetLastError();
    ::CloseHandle(hIn);
    ::CloseHandle(hOut);
    ::CloseHandle(hErr);
    if (!started) {
        throw std::runtime_error("cannot start tesserine-cli: error " + std::to_string(why));
    }
    if (interrupt) {
        // A timeout of zero only asks whether the process has ended, so the loop polls `ready`
        // until it holds or the tool is gone.
        while (!interrupt->ready() && ::WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) {
        }
        // The event is addressed to a process group. CREATE_NEW_PROCESS_GROUP gives the group the
        // child's process id, so this test process is not hit as well.
        if (CtrlCOnHost(interrupt->marker)) {
            ::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, pi.dwProcessId);
        }
    }
    ::WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    return static_cast<int>(code);
}
#else
// Set once the start has succeeded and not cleared afterwards, so it names a live process only
// during a run.
pid_t runningPid = 0; // the tool that Spawn started last

int Spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
          const fs::path& in, const Interrupt* interrupt = nullptr) {
    std::string exe = TESSERINE_CLI_PATH;
    std::vector<char*> argv{exe.data()};
    // argv needs writable char pointers. They point into these strings and into `exe`, so neither
    // may change or go away before posix_spawn returns.
    std::vector<std::string> copies(args);
    for (auto& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // These actions run in the child before the tool starts and put the three files on descriptors
    // 0, 1 and 2.
    posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself instead of setting errno.
    if (rc != 0) {
        throw std::runtime_error("cannot start tesserine-cli");
    }
    int status = 0;
    bool ended = false;
    runningPid = pid;
    if (interrupt) {
        while (!interrupt->ready() && !ended) {
            // With WNOHANG the call returns 0 while the tool runs. Once it returns the pid the
            // child is reaped and `status` is final, so both the signal and the later wait must be
            // skipped. A tool that ends just after `ready` holds is still unreaped, so its pid
            // cannot belong to another process yet.
            ended = ::waitpid(pid, &status, WNOHANG) == pid;
        }
        if (!ended) {
            ::kill(pid, interrupt->signal);
        }
    }
    while (!ended && waitpid(pid, &status, 0) < 0) {
    }
    // A death by signal is reported as shells do it: SIGINT, number 2, gives 130.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
#endif

} // namespace

CliResult RunCli(const std::vector<std::string>& args, const std::string& input) {
    // The captures live in a folder of their own, apart from anything a test inspects.
    TempFolder capture;
    // Must exist before Spawn, which opens the input without creating it.
    WriteBytes(capture / "in", input);
    CliResult result;
    result.exitCode = Spawn(args, capture / "out", capture / "err", capture / "in");
    result.out = ReadBytes(capture / "out");
    result.err = ReadBytes(capture / "err");
    return result;
}

// The last argument must be a path directly inside the test's own folder: /tmp/t42/out.lgp gives
// the marker "t42". An empty `args` is not allowed, since back() needs an element.
CliResult RunCliInterrupted(const std::vector<std::string>& args,
                            const std::function<bool()>& ready, int signal) {
    TempFolder capture;
    WriteBytes(capture / "in", "");
    // The test's own folder, which holds the last argument, names the run.
    const Interrupt interrupt{ready, signal, U8(fs::u8path(args.back()).parent_path().filename())};
    CliResult result;
    result.exitCode = Spawn(args, capture / "out", capture / "err", capture / "in", &interrupt);
    result.out = ReadBytes(capture / "out");
    result.err = ReadBytes(capture / "err");
    return result;
}

#ifndef _WIN32
bool HoldsUnnamedFileIn(const fs::path& folder) {
    // The kernel shows such a file as "FOLDER/#INODE (deleted)".
    const std::string prefix = (folder / "#").native();
    std::error_code error;
    // Each entry of this directory is a symbolic link from an open descriptor to its file. The
    // targets are absolute and resolved, so `folder` must be spelled that way to match.
    const fs::path fds = "/proc/" + std::to_string(runningPid) + "/fd";
    for (fs::directory_iterator it(fds, error), end; !error && it != end; it.increment(error)) {
        // A descriptor may close between the listing and this read. Its own error code lets the
        // search go on, whereas an error in the listing itself, as when the tool has ended, stops
        // it with false.
        std::error_code unread;
        const std::string target = fs::read_symlink(it->path(), unread).native();
        if (!unread && target.rfind(prefix, 0) == 0) {
            return true;
        }
    }
    return false;
}

CliResult RunCliInTerminal(const std::vector<std::string>& args, unsigned short columns) {
    // The argument array is complete before the fork, so the child has nothing to allocate before
    // it calls execv. If execv fails, the child leaves with 127 and the caller sees that as the
    // exit code.
    std::string exe = TESSERINE_CLI_PATH;
    std::vector<std::string> copies(args);
    std::vector<char*> argv{exe.data()};
    for (auto& a : copies) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    winsize size{};
    size.ws_row = 24;
    size.ws_col = columns;
    int terminal = -1;
    pid_t pid = ::forkpty(&terminal, nullptr, nullptr, &size);
    if (pid < 0) {
        throw std::runtime_error("cannot open a pseudo-terminal");
    }
    if (pid == 0) {
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    CliResult result;
    char buffer[4096];
    // The terminal is drained before the wait, because a tool that fills the terminal's buffer
    // would block and never end.
    for (;;) {
        ssize_t n = ::read(terminal, buffer, sizeof buffer);
        if (n > 0) {
            result.out.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break; // EIO once the child has closed its side
        }
    }
    ::close(terminal);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
    }
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}
#endif

} // namespace tesserine::testkit
