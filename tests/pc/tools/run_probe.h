// Runs tests/pc/tools/vpc_probe as a subprocess with settings, standard
// input and a timeout, for the front-end tests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace probe {

struct result {
    int status = -1;  // exit status; -1 when killed (timeout or signal)
    bool timed_out = false;
    std::string out, err;
};

// vpc_probe beside the test program.
inline std::string path()
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return "";
    std::string p(buf, size_t(n));
    p = p.substr(0, p.rfind('/') + 1) + "vpc_probe";
    return ::access(p.c_str(), X_OK) == 0 ? p : "";
}

// env: "NAME=VALUE" to set, "NAME" to remove. Every VPC_* variable and
// DISPLAY are removed first unless env sets them. exe: another copy of the
// probe to run.
inline result run(const std::vector<std::string>& args, const std::vector<std::string>& env,
                  const std::string& input, int timeout_s = 30, const std::string& exe = path())
{
    result res;
    int in_pipe[2], out_pipe[2], err_pipe[2];
    if (exe.empty() || ::pipe(in_pipe) || ::pipe(out_pipe) || ::pipe(err_pipe)) return res;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in_pipe[0], 0);
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        for (int fd : {in_pipe[0], in_pipe[1], out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1]}) ::close(fd);
        std::vector<std::string> names;
        for (char** e = environ; *e; ++e)
            if (!std::strncmp(*e, "VPC_", 4)) names.emplace_back(*e, std::strchr(*e, '=') - *e);
        for (const std::string& n : names) ::unsetenv(n.c_str());
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        for (const std::string& e : env) {
            const size_t eq = e.find('=');
            if (eq == std::string::npos) ::unsetenv(e.c_str());
            else ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv{const_cast<char*>(exe.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(in_pipe[0]);
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    ::signal(SIGPIPE, SIG_IGN);
    size_t written = 0;
    int in_fd = in_pipe[1];
    if (input.empty()) {
        ::close(in_fd);
        in_fd = -1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_s);
    int open_outputs = 2;
    while (open_outputs > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                 std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            res.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fds[3] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}, {in_fd, POLLOUT, 0}};
        ::poll(fds, in_fd >= 0 ? 3 : 2, int(left.count()));
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buf[4096];
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) (i == 0 ? res.out : res.err).append(buf, size_t(n));
            else {
                ::close(fds[i].fd);
                (i == 0 ? out_pipe[0] : err_pipe[0]) = -1;
                --open_outputs;
            }
        }
        if (in_fd >= 0 && (fds[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(in_fd, input.data() + written, input.size() - written);
            if (n > 0) written += size_t(n);
            if (n <= 0 || written == input.size()) {
                ::close(in_fd);
                in_fd = -1;
            }
        }
    }
    for (int fd : {in_fd, out_pipe[0], err_pipe[0]})
        if (fd >= 0) ::close(fd);
    int st = 0;
    ::waitpid(pid, &st, 0);
    if (WIFEXITED(st)) res.status = WEXITSTATUS(st);
    return res;
}

}  // namespace probe
