// Running the suite's real programs in a scratch directory and comparing
// everything they leave: exit code, both console streams, output files.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

struct run_result {
    int exit_code = -1;   // 128 + signal number when the program was killed
    std::string out;      // standard output, bytes as written
    std::string err;      // standard error
};

struct run_options {
    std::string stdin_data;              // what standard input holds (a file)
    rlim_t file_size_limit = RLIM_INFINITY;  // RLIMIT_FSIZE; SIGXFSZ is ignored
    rlim_t address_space_limit = RLIM_INFINITY;  // RLIMIT_AS: memory running short
    bool merge_streams = false;   // standard error into standard output, in order
    // Descriptors (of 0, 1 and 2) that the program starts with closed, as
    // after `<&-`, `>&-` or `2>&-`; what it writes there is not captured.
    std::vector<int> closed_descriptors = {};
    // Variables set for the program, as "NAME=value".
    std::vector<std::string> environment = {};
    int timeout_seconds = 120;
};

// bin/<program> of the build tree.
std::string program_path(const std::string& program);

run_result run_program(const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, const run_options& options = {});

// A fresh directory under $TMPDIR, removed with everything in it.
class scratch_dir {
public:
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    void make_dir(const std::string& name) const;
    // Names in the directory, sorted.
    std::vector<std::string> list() const;

    run_result run(const std::string& program, const std::vector<std::string>& args,
                   const run_options& options = {}) const
    {
        return run_program(program, args, path_, options);
    }

private:
    std::string path_;
};

// The cp932 bytes of a UTF-8 text: expected console texts are written in the
// tests as readable Japanese.
std::string cp932(const std::string& utf8);

// What a DOS text stream makes of a text: every "\n" as CR LF.
std::string crlf(const std::string& text);

// A VEK header ("%4dx%4d" and the magic) and a whole file.
std::string vek_header(int x_size, int y_size);
std::string vek_file(int x_size, int y_size, const std::string& rows);
inline int vek_row_bytes_of(int x_size) { return (x_size + 7) / 8; }

// The rows of an x-by-y picture, every dot at random.
std::string random_picture(int x_size, int y_size, uint32_t seed);

// The console lines of a run after its banner, without their line ends.
std::vector<std::string> console_lines(const std::string& out, const std::string& banner);

// Deterministic pseudo-random bytes.
std::string random_bytes(size_t n, uint32_t seed);

// Bytes from a list of values, for short fixtures: bytes({0xA0, 0xBF}).
std::string bytes(std::initializer_list<int> values);
