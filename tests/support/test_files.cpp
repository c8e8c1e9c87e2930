#include "test_files.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#else
#include <iconv.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

scratch_dir::scratch_dir()
{
#ifdef _WIN32
    // No mkdtemp: a new name of the process's own, made until one is free.
    static std::mt19937 names(static_cast<uint32_t>(GetCurrentProcessId()) ^ static_cast<uint32_t>(std::time(nullptr)));
    const fs::path base = fs::temp_directory_path();
    for (;;) {
        const fs::path dir = base / ("vektest." + std::to_string(names()));
        std::error_code ec;
        if (fs::create_directory(dir, ec)) {
            path_ = dir.generic_string();
            return;
        }
        if (ec) throw std::runtime_error("cannot make a directory in " + base.string());
    }
#else
    const char* base = std::getenv("TMPDIR");
    std::string templ = std::string(base && *base ? base : "/tmp") + "/vektest.XXXXXX";
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    path_ = templ;
#endif
}

scratch_dir::~scratch_dir()
{
    std::error_code ec;
    fs::remove_all(path_, ec);
}

void scratch_dir::write(const std::string& name, const std::string& bytes) const
{
    std::ofstream f(file(name), std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!f.flush()) throw std::runtime_error("cannot write " + file(name));
}

std::string scratch_dir::read(const std::string& name) const
{
    std::ifstream f(file(name), std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + file(name));
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

bool scratch_dir::exists(const std::string& name) const
{
    std::error_code ec;
    return fs::symlink_status(file(name), ec).type() != fs::file_type::not_found && !ec;
}

void scratch_dir::make_dir(const std::string& name) const
{
    fs::create_directories(file(name));
}

std::vector<std::string> scratch_dir::list() const
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string cp932(const std::string& utf8)
{
#ifdef _WIN32
    const int n = static_cast<int>(utf8.size());
    std::wstring wide(utf8.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), n, wide.data(), n + 1);
    std::string out(utf8.size() * 2 + 8, '\0');
    BOOL lossy = FALSE;
    const int bytes = length > 0 || n == 0 ? WideCharToMultiByte(932, 0, wide.data(), length, out.data(),
                                                                 static_cast<int>(out.size()), nullptr, &lossy)
                                           : -1;
    if (bytes < 0 || lossy) throw std::runtime_error("text has no cp932 form: " + utf8);
    out.resize(static_cast<size_t>(bytes));
    return out;
#else
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in_p = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* out_p = out.data();
    size_t out_left = out.size();
    const size_t r = iconv(cd, &in_p, &in_left, &out_p, &out_left);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error("text has no cp932 form: " + utf8);
    out.resize(out.size() - out_left);
    return out;
#endif
}

std::string crlf(const std::string& text)
{
    std::string s;
    for (const char c : text) {
        if (c == '\n') s += '\r';
        s += c;
    }
    return s;
}

std::string vek_header(int x_size, int y_size)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%4dx%4d Vekrasterplane     \r\n\x1a", x_size, y_size);
    return buf;
}

std::string vek_file(int x_size, int y_size, const std::string& rows)
{
    return vek_header(x_size, y_size) + rows;
}

std::string random_bytes(size_t n, uint32_t seed)
{
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
    return s;
}

std::string random_picture(int x_size, int y_size, uint32_t seed)
{
    return random_bytes(static_cast<size_t>(vek_row_bytes_of(x_size) * y_size), seed);
}

std::vector<std::string> console_lines(const std::string& out, const std::string& banner)
{
    std::vector<std::string> lines;
    size_t pos = banner.size();
    while (pos < out.size()) {
        const size_t end = out.find('\n', pos);
        lines.push_back(out.substr(pos, end - pos));
        pos = end == std::string::npos ? out.size() : end + 1;
    }
    return lines;
}

std::string bytes(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) s += static_cast<char>(v);
    return s;
}

void set_variable(const char* name, const char* value)
{
#ifdef _WIN32
    _putenv_s(name, value);
#else
    setenv(name, value, 1);
#endif
}

#ifdef _WIN32
FILE* open_temporary_stream()
{
    wchar_t dir[MAX_PATH + 1];
    wchar_t name[MAX_PATH];
    const DWORD length = GetTempPathW(MAX_PATH + 1, dir);
    if (length == 0 || length > MAX_PATH || GetTempFileNameW(dir, L"vek", 0, name) == 0)
        throw std::runtime_error("no temporary file");
    const HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw std::runtime_error("no temporary file");
    FILE* file = _fdopen(_open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY), "w+b");
    if (file == nullptr) throw std::runtime_error("no temporary file");
    return file;
}
#endif
