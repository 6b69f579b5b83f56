// Helpers of the converter tests: a scratch directory per test, whole-file
// reads and writes, and a run of a built program with a time limit.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace convert_test {

namespace fs = std::filesystem;

// A fresh directory, removed with everything in it at the end of the test.
struct scratch_dir {
    fs::path path;
    scratch_dir()
    {
        std::string templ = (fs::temp_directory_path() / "convert_XXXXXX").string();
        if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
        path = templ;
    }
    ~scratch_dir()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    fs::path operator/(const std::string& name) const { return path / name; }
};

inline void write_file(const fs::path& p, const std::string& bytes)
{
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + p.string());
}

inline void write_file(const fs::path& p, const std::vector<uint8_t>& bytes)
{
    write_file(p, std::string(bytes.begin(), bytes.end()));
}

inline std::string read_file(const fs::path& p)
{
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// Names of the entries of a directory, sorted.
inline std::vector<std::string> dir_names(const fs::path& dir)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct run_result {
    int status = -1;         // exit status; -1 when killed or not started
    bool timed_out = false;
    std::string output;      // standard output and standard error together
};

// Runs program with args in dir, standard input empty, as a terminal-front-end
// program. Killed after timeout_ms.
inline run_result run_program(const std::string& program, const std::vector<std::string>& args,
                              const fs::path& dir, int timeout_ms = 20000)
{
    run_result r;
    int out[2];
    if (pipe(out) != 0) return r;
    pid_t pid = fork();
    if (pid < 0) {
        close(out[0]);
        close(out[1]);
        return r;
    }
    if (pid == 0) {
        int in = open("/dev/null", O_RDONLY);
        if (in >= 0) {
            dup2(in, 0);
            if (in != 0) close(in);
        }
        dup2(out[1], 1);
        dup2(out[1], 2);
        close(out[0]);
        close(out[1]);
        if (chdir(dir.c_str()) != 0) _exit(126);
        setenv("VPC_DISPLAY", "terminal", 1);
        unsetenv("VPC_SCRIPT");
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out[1]);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    auto left_ms = [&] {
        auto d = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        return d.count() > 0 ? int(d.count()) : 0;
    };
    for (;;) {
        int ms = left_ms();
        if (ms == 0) { r.timed_out = true; break; }
        pollfd p{out[0], POLLIN, 0};
        int n = poll(&p, 1, ms);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { r.timed_out = true; break; }
        char buf[4096];
        ssize_t got = read(out[0], buf, sizeof buf);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        r.output.append(buf, size_t(got));
    }
    close(out[0]);
    int wstatus = 0;
    if (r.timed_out) kill(pid, SIGKILL);
    for (;;) {
        pid_t w = waitpid(pid, &wstatus, WNOHANG);
        if (w == pid) break;
        if (w < 0) {
            if (errno == EINTR) continue;
            return r;
        }
        if (!r.timed_out && left_ms() == 0) {
            r.timed_out = true;
            kill(pid, SIGKILL);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFEXITED(wstatus)) r.status = WEXITSTATUS(wstatus);
    return r;
}

}  // namespace convert_test
