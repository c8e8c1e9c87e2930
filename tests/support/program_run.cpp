#include "program_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <stdexcept>

// VEK_TEST_LAUNCHER runs the programs of another build through a launcher
// (wine64 for the Windows programs, NAME.exe in VEK_TEST_BIN_DIR).
static const char* test_launcher()
{
    const char* launcher = std::getenv("VEK_TEST_LAUNCHER");
    return launcher != nullptr && *launcher != '\0' ? launcher : nullptr;
}

bool testing_windows_programs()
{
    return test_launcher() != nullptr;
}

std::string program_path(const std::string& program)
{
    if (test_launcher() != nullptr) {
        const char* dir = std::getenv("VEK_TEST_BIN_DIR");
        return std::string(dir != nullptr ? dir : VEK_BIN_DIR) + "/" + program + ".exe";
    }
    return std::string(VEK_BIN_DIR) + "/" + program;
}

std::string program_command(const std::string& program)
{
    std::string command;
    if (const char* launcher = test_launcher()) {
        command += '\'';
        command += launcher;
        command += "' ";
    }
    command += '\'';
    command += program_path(program);
    command += '\'';
    return command;
}

static void must(bool ok, const char* what)
{
    if (!ok) throw std::runtime_error(std::string(what) + ": " + std::strerror(errno));
}

run_result run_program(const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
                       const run_options& options)
{
    const std::string path = program_path(program);
    std::vector<std::string> argv_text;
    argv_text.push_back(program);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::string exe = path;
    if (const char* launcher = test_launcher()) {
        exe = launcher;
        argv_text.front() = path;
        argv_text.insert(argv_text.begin(), exe);
    }
    std::vector<char*> argv;
    for (auto& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);

    const int in_fd = memfd_create("stdin", 0);
    must(in_fd >= 0, "memfd_create");
    size_t done = 0;
    while (done < options.stdin_data.size()) {
        ssize_t n = write(in_fd, options.stdin_data.data() + done, options.stdin_data.size() - done);
        must(n > 0, "write stdin");
        done += static_cast<size_t>(n);
    }
    lseek(in_fd, 0, SEEK_SET);

    int out_pipe[2], err_pipe[2];
    must(pipe2(out_pipe, O_CLOEXEC) == 0 && pipe2(err_pipe, O_CLOEXEC) == 0, "pipe");

    const pid_t pid = fork();
    must(pid >= 0, "fork");
    if (pid == 0) {
        dup2(in_fd, 0);
        dup2(out_pipe[1], 1);
        dup2(options.merge_streams ? out_pipe[1] : err_pipe[1], 2);
        close(in_fd);
        for (const int fd : options.closed_descriptors) close(fd);
        if (chdir(cwd.c_str()) != 0) _exit(126);
        for (const std::string& setting : options.environment) {
            const size_t eq = setting.find('=');
            if (eq == std::string::npos || setenv(setting.substr(0, eq).c_str(), setting.c_str() + eq + 1, 1) != 0)
                _exit(126);
        }
        signal(SIGXFSZ, SIG_IGN);
        signal(SIGPIPE, SIG_DFL);
        if (options.file_size_limit != RLIM_INFINITY) {
            struct rlimit lim = {options.file_size_limit, options.file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &lim) != 0) _exit(126);
        }
        if (options.address_space_limit != RLIM_INFINITY) {
            struct rlimit lim = {options.address_space_limit, options.address_space_limit};
            if (setrlimit(RLIMIT_AS, &lim) != 0) _exit(126);
        }
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    close(in_fd);
    close(out_pipe[1]);
    close(err_pipe[1]);

    run_result result;
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_seconds);
    bool timed_out = false;
    char buf[65536];
    while (open_count > 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            timed_out = true;
            break;
        }
        int r = poll(fds, 2, 1000);
        if (r < 0 && errno == EINTR) continue;
        must(r >= 0, "poll");
        for (int k = 0; k < 2; ++k) {
            if (fds[k].fd < 0 || fds[k].revents == 0) continue;
            ssize_t n = read(fds[k].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[k]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[k].fd);
                fds[k].fd = -1;
                --open_count;
            }
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) close(f.fd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    if (timed_out) throw std::runtime_error(program + " did not finish in time");
    if (WIFEXITED(status)) {
        result.exit_code = WEXITSTATUS(status);
        if (result.exit_code == 126 || result.exit_code == 127) throw std::runtime_error("could not start " + path);
    } else if (WIFSIGNALED(status)) {
        result.exit_code = 128 + WTERMSIG(status);
    }
    return result;
}

run_result scratch_dir::run(const std::string& program, const std::vector<std::string>& args) const
{
    return run_program(program, args, path_);
}

run_result scratch_dir::run(const std::string& program, const std::vector<std::string>& args,
                            const run_options& options) const
{
    return run_program(program, args, path_, options);
}
