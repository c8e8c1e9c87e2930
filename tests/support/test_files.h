// What the tests share that needs no process of their own, on Windows as
// well: a scratch directory and the bytes of fixtures.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

struct run_result;
struct run_options;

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

    // The program run in the directory (program_run.h; POSIX systems only).
    run_result run(const std::string& program, const std::vector<std::string>& args) const;
    run_result run(const std::string& program, const std::vector<std::string>& args, const run_options& options) const;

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
inline int vek_row_bytes_of(int x_size)
{
    return (x_size + 7) / 8;
}

// The rows of an x-by-y picture, every dot at random.
std::string random_picture(int x_size, int y_size, uint32_t seed);

// The console lines of a run after its banner, without their line ends.
std::vector<std::string> console_lines(const std::string& out, const std::string& banner);

// Deterministic pseudo-random bytes.
std::string random_bytes(size_t n, uint32_t seed);

// Bytes from a list of values, for short fixtures: bytes({0xA0, 0xBF}).
std::string bytes(std::initializer_list<int> values);

// Sets a variable of the test's own environment (on Windows too, which has
// no setenv).
void set_variable(const char* name, const char* value);

#ifdef _WIN32
#include <cstdio>
// A new file for update in binary mode in the temporary directory, deleted
// when it is closed (tmpfile, which makes its files in C:\, fails when
// several tests make one at once).
FILE* open_temporary_stream();
#endif
