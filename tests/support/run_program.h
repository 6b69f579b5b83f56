// Runs a built program as a child process: its working directory, standard
// input, environment and a time limit; its exit status and output.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

struct run_options {
    std::filesystem::path dir;     // working directory; empty: the test's own
    std::string input;             // standard input, closed after it (empty: at its end at once)
    std::vector<std::string> env;  // "NAME=VALUE" sets, "NAME" removes, after clear_vpc
    bool clear_vpc = false;        // every VPC_* variable, DISPLAY and WAYLAND_DISPLAY removed first
    bool separate_err = false;     // standard error into err; else into output with standard output
    int timeout_ms = 30000;        // killed after this
    // The size in bytes that no file the program writes may pass (a disk that
    // is full there), or -1. A write past it fails; with die_at_limit the
    // program is killed by the signal of that write instead (a run that ends
    // part way through a write).
    long long file_size_limit = -1;
    bool die_at_limit = false;
};

struct run_result {
    int status = -1;  // exit status; -1 when killed or not started
    int signal = 0;   // the signal that ended the program, if one did
    bool timed_out = false;
    std::string output;  // standard output (and standard error unless separate_err)
    std::string err;     // standard error with separate_err
};

// The program `name` beside the test program; empty when it is not there.
inline std::string program_beside_test(const std::string& name)
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string p(buf, size_t(n));
    p = p.substr(0, p.rfind('/') + 1) + name;
    return ::access(p.c_str(), X_OK) == 0 ? p : "";
}

inline run_result run_program(const std::string& program, const std::vector<std::string>& args,
                              const run_options& o = {})
{
    run_result r;
    int in_pipe[2], out_pipe[2], err_pipe[2] = {-1, -1};
    if (program.empty() || ::pipe(in_pipe) != 0) return r;
    if (::pipe(out_pipe) != 0) {
        ::close(in_pipe[0]);
        ::close(in_pipe[1]);
        return r;
    }
    if (o.separate_err && ::pipe(err_pipe) != 0) {
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1]}) ::close(fd);
        return r;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            if (fd >= 0) ::close(fd);
        return r;
    }
    if (pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(o.separate_err ? err_pipe[1] : out_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]})
            if (fd >= 0) ::close(fd);
        if (!o.dir.empty() && ::chdir(o.dir.c_str()) != 0) ::_exit(126);
        if (o.file_size_limit >= 0) {
            const rlimit size{rlim_t(o.file_size_limit), rlim_t(o.file_size_limit)}, no_core{0, 0};
            ::setrlimit(RLIMIT_CORE, &no_core);
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(126);
            ::signal(SIGXFSZ, o.die_at_limit ? SIG_DFL : SIG_IGN);
        }
        if (o.clear_vpc) {
            std::vector<std::string> names;
            for (char** e = environ; *e; ++e)
                if (!std::strncmp(*e, "VPC_", 4)) names.emplace_back(*e, std::strchr(*e, '=') - *e);
            for (const std::string& n : names) ::unsetenv(n.c_str());
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
        }
        for (const std::string& e : o.env) {
            const size_t eq = e.find('=');
            if (eq == std::string::npos)
                ::unsetenv(e.c_str());
            else
                ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    if (o.separate_err) ::close(err_pipe[1]);
    // A child that leaves before reading all its input must not end the test.
    ::signal(SIGPIPE, SIG_IGN);
    int in_fd = in_pipe[1];
    size_t written = 0;
    if (o.input.empty()) {
        ::close(in_fd);
        in_fd = -1;
    }
    int fds_out[2] = {out_pipe[0], o.separate_err ? err_pipe[0] : -1};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(o.timeout_ms);
    auto left_ms = [&] {
        const auto d =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return d.count() > 0 ? int(d.count()) : 0;
    };
    while (fds_out[0] >= 0 || fds_out[1] >= 0) {
        const int ms = left_ms();
        if (ms == 0) {
            r.timed_out = true;
            break;
        }
        pollfd p[3] = {{fds_out[0], POLLIN, 0}, {fds_out[1], POLLIN, 0}, {in_fd, POLLOUT, 0}};
        const int n = ::poll(p, 3, ms);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) break;
        for (int i = 0; i < 2; ++i) {
            if (p[i].fd < 0 || !(p[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t got = ::read(p[i].fd, buf, sizeof buf);
            if (got < 0 && errno == EINTR) continue;
            if (got > 0) {
                (i == 0 ? r.output : r.err).append(buf, size_t(got));
            } else {
                ::close(p[i].fd);
                fds_out[i] = -1;
            }
        }
        if (in_fd >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t put = ::write(in_fd, o.input.data() + written, o.input.size() - written);
            if (put > 0) written += size_t(put);
            if ((put < 0 && errno != EINTR) || written == o.input.size()) {
                ::close(in_fd);
                in_fd = -1;
            }
        }
    }
    for (int fd : {in_fd, fds_out[0], fds_out[1]})
        if (fd >= 0) ::close(fd);
    if (r.timed_out) ::kill(pid, SIGKILL);
    int wstatus = 0;
    for (;;) {
        const pid_t w = ::waitpid(pid, &wstatus, WNOHANG);
        if (w == pid) break;
        if (w < 0) {
            if (errno == EINTR) continue;
            return r;
        }
        if (!r.timed_out && left_ms() == 0) {
            r.timed_out = true;
            ::kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (!r.timed_out && WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    if (!r.timed_out && WIFSIGNALED(wstatus)) r.signal = WTERMSIG(wstatus);
    return r;
}

// The options of a console program's run in dir on the terminal front end
// (no script), with the input on its standard input.
inline run_options terminal_options(const std::filesystem::path& dir, const std::string& input = "")
{
    run_options o;
    o.dir = dir;
    o.input = input;
    o.env = {"VPC_DISPLAY=terminal", "VPC_SCRIPT"};
    return o;
}

// Runs a console program so; killed after timeout_ms.
inline run_result run_in_terminal(const std::string& program, const std::vector<std::string>& args,
                                  const std::filesystem::path& dir, const std::string& input = "",
                                  int timeout_ms = 20000)
{
    run_options o = terminal_options(dir, input);
    o.timeout_ms = timeout_ms;
    return run_program(program, args, o);
}

}  // namespace test_support
