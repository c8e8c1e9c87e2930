// The platform layer on Windows (MinGW-w64, msvcrt). File names are the
// bytes of the program's arguments, in the system's code page, as fopen
// takes them.
#include "platform.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace {

HANDLE handle_of(FILE* stream)
{
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
}

bool identity_of(HANDLE handle, BY_HANDLE_FILE_INFORMATION& info)
{
    return handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(handle, &info) != 0;
}

}   // namespace

int prepare_standard_streams()
{
    int closed = 0;
    for (int fd = 0; fd <= 2; ++fd) {
        // -1 for a descriptor without a handle, -2 for one a process without
        // a console was started with.
        const intptr_t handle = _get_osfhandle(fd);
        if (handle == -1 || handle == -2) {
            closed |= 1 << fd;
            const int opened = _open("NUL", fd == 0 ? _O_RDONLY : _O_WRONLY);
            if (opened >= 0 && opened != fd) {
                _dup2(opened, fd);
                _close(opened);
            }
        }
        _setmode(fd, _O_BINARY);
    }
    // This C runtime buffers standard error on a pipe or file: unbuffered,
    // as on POSIX systems, a message comes out in its place among the
    // standard output that a program flushes before it.
    std::setvbuf(stderr, nullptr, _IONBF, 0);
    return closed;
}

// _isatty is true for NUL as well: a console is what has a console mode.
bool is_console(FILE* stream)
{
    DWORD mode = 0;
    return GetConsoleMode(handle_of(stream), &mode) != 0;
}

// The window's width, not the screen buffer's, which may be far wider.
int console_columns(FILE* stream)
{
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (GetConsoleScreenBufferInfo(handle_of(stream), &info) == 0) return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

// The console's code page, not the locale, says what it shows.
console_encoding console_encoding_of(FILE* stream)
{
    if (!is_console(stream)) return console_encoding::cp932;
    switch (GetConsoleOutputCP()) {
    case 932:
        return console_encoding::cp932;
    case CP_UTF8:
        return console_encoding::utf8;
    default:
        return console_encoding::wide;
    }
}

namespace {

std::wstring wide_from(UINT code_page, std::string_view text)
{
    const int bytes = static_cast<int>(text.size());
    const int length = MultiByteToWideChar(code_page, 0, text.data(), bytes, nullptr, 0);
    if (length <= 0) return std::wstring();
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(code_page, 0, text.data(), bytes, wide.data(), length);
    return wide;
}

}   // namespace

bool write_console_wide(FILE* stream, std::string_view utf8)
{
    const std::wstring wide = wide_from(CP_UTF8, utf8);
    if (std::fflush(stream) != 0) return false;
    if (wide.empty()) return true;
    DWORD written = 0;
    const DWORD length = static_cast<DWORD>(wide.size());
    if (WriteConsoleW(handle_of(stream), wide.data(), length, &written, nullptr) != 0 && written == length) return true;
    errno = EIO;
    return false;
}

bool write_console_bytes(FILE* stream, std::string_view bytes)
{
    return std::fflush(stream) == 0 && write_unbuffered(stream, bytes.data(), bytes.size());
}

bool system_text_is_utf8()
{
    return GetACP() == CP_UTF8;
}

std::string system_text_as_utf8(std::string_view text)
{
    const std::wstring wide = wide_from(CP_ACP, text);
    const int length = static_cast<int>(wide.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return std::string();
    std::string utf8(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), length, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

bool is_directory(FILE* stream)
{
    const HANDLE handle = handle_of(stream);
    if (handle == INVALID_HANDLE_VALUE) return true;
    if (GetFileType(handle) != FILE_TYPE_DISK) return false;
    BY_HANDLE_FILE_INFORMATION info;
    return !identity_of(handle, info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool path_exists(const std::string& name)
{
    return GetFileAttributesA(name.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// st_dev and st_ino of the C runtime are 0 for every file: the volume and
// the file index tell.
bool same_file(FILE* in, const std::string& path)
{
    BY_HANDLE_FILE_INFORMATION a, b;
    if (!identity_of(handle_of(in), a)) return false;
    // No access asked for: any file can be looked at, a directory too.
    const HANDLE other = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (other == INVALID_HANDLE_VALUE) return false;
    const bool known = identity_of(other, b);
    CloseHandle(other);
    return known && a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}

bool write_unbuffered(FILE* stream, const void* data, size_t n, size_t* done)
{
    const int fd = _fileno(stream);
    const char* p = static_cast<const char*>(data);
    size_t written = 0;
    while (written < n) {
        const size_t left = n - written;
        const unsigned chunk = left < (1u << 30) ? static_cast<unsigned>(left) : 1u << 30;
        const int step = _write(fd, p + written, chunk);
        if (step <= 0) break;
        written += static_cast<size_t>(step);
        if (done != nullptr) *done = written;
    }
    return written == n;
}

// ReadFile at an offset moves the file pointer: it is put back, and the
// stream's buffer is not touched.
size_t read_at(FILE* stream, void* to, size_t n, uint64_t offset)
{
    const HANDLE file = handle_of(stream);
    LARGE_INTEGER was = {}, zero = {};
    if (SetFilePointerEx(file, zero, &was, FILE_CURRENT) == 0) return 0;
    unsigned char* p = static_cast<unsigned char*>(to);
    size_t got = 0;
    while (got < n) {
        OVERLAPPED at = {};
        at.Offset = static_cast<DWORD>(offset + got);
        at.OffsetHigh = static_cast<DWORD>((offset + got) >> 32);
        const DWORD want = n - got < (1u << 30) ? static_cast<DWORD>(n - got) : 1u << 30;
        DWORD step = 0;
        if (ReadFile(file, p + got, want, &step, &at) == 0 || step == 0) break;
        got += step;
    }
    SetFilePointerEx(file, was, nullptr, FILE_BEGIN);
    return got;
}

int seek_stream(FILE* stream, long offset, int origin)
{
    // fseek drops the buffer before it asks the file to move.
    if (GetFileType(handle_of(stream)) != FILE_TYPE_DISK) {
        errno = ESPIPE;
        return -1;
    }
    return std::fseek(stream, offset, origin);
}

// The programs start no others, so what would be inherited does not matter.
FILE* open_read_binary(const std::string& name)
{
    return std::fopen(name.c_str(), "rb");
}

FILE* open_for_update(const std::string& name)
{
    const int fd = _open(name.c_str(), _O_RDWR | _O_CREAT | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd < 0) return nullptr;
    FILE* f = _fdopen(fd, "r+b");
    if (f == nullptr) _close(fd);
    return f;
}

// Windows has no file without a name: a new one in the temporary directory
// (%TMP%, %TEMP%, ...), opened again to be deleted when its handle closes,
// the last way out included.
FILE* open_anonymous_file(const char* name_prefix)
{
    wchar_t dir[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, dir);
    if (length == 0 || length > MAX_PATH) return nullptr;
    wchar_t prefix[4] = {};
    for (int i = 0; i < 3 && name_prefix[i] != '\0'; ++i) prefix[i] = static_cast<wchar_t>(name_prefix[i]);
    wchar_t name[MAX_PATH];
    if (GetTempFileNameW(dir, prefix, 0, name) == 0) return nullptr;
    const HANDLE handle = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        DeleteFileW(name);
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FILE* file = _fdopen(fd, "w+b");
    if (file == nullptr) _close(fd);
    return file;
}

// No stream over memory in this C runtime: the bytes go through a
// temporary file.
FILE* open_bytes(const unsigned char* data, size_t size)
{
    FILE* file = open_anonymous_file("VEK");
    if (file == nullptr) return nullptr;
    if (std::fwrite(data, 1, size, file) != size || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

std::shared_ptr<const unsigned char> map_file_part(FILE* stream, uint64_t bytes)
{
    const HANDLE file = handle_of(stream);
    const long long start = _ftelli64(stream);
    LARGE_INTEGER size;
    if (file == INVALID_HANDLE_VALUE || start < 0 || GetFileType(file) != FILE_TYPE_DISK ||
        GetFileSizeEx(file, &size) == 0)
        return nullptr;
    const uint64_t end = static_cast<uint64_t>(start) + bytes;
    if (static_cast<uint64_t>(size.QuadPart) < end || end > SIZE_MAX) return nullptr;
    const HANDLE mapping = CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr);
    if (mapping == nullptr) return nullptr;
    // The view keeps the mapping as long as it needs it.
    void* view = MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, static_cast<SIZE_T>(end));
    CloseHandle(mapping);
    if (view == nullptr) return nullptr;
    const std::shared_ptr<const unsigned char> whole(static_cast<const unsigned char*>(view),
                                                     [](const unsigned char* p) { UnmapViewOfFile(p); });
    return std::shared_ptr<const unsigned char>(whole, whole.get() + start);
}

unsigned usable_processors()
{
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) == 0 || process == 0) return 1;
    unsigned n = 0;
    for (; process != 0; process &= process - 1) ++n;
    return n;
}

namespace {

// The console's input mode while the question waits, for the handler that
// gives it back when Ctrl-C, Ctrl-Break or a closing console ends the
// program.
HANDLE question_input = INVALID_HANDLE_VALUE;
DWORD mode_before_question = 0;

BOOL WINAPI restore_console_mode(DWORD)
{
    SetConsoleMode(question_input, mode_before_question);
    // Not handled: the next handler, the system's, ends the program.
    return FALSE;
}

}   // namespace

// The console is switched before the question is shown, so a key typed at
// once is neither echoed nor held back for a line end.
int ask_one_key(const std::string& question, bool wide)
{
    const HANDLE in = reinterpret_cast<HANDLE>(_get_osfhandle(0));
    DWORD mode = 0;
    const bool console = GetConsoleMode(in, &mode) != 0;
    if (console) {
        question_input = in;
        mode_before_question = mode;
        SetConsoleCtrlHandler(restore_console_mode, TRUE);
        // Processed input stays: Ctrl-C ends the program, through the
        // handler that gives the console back, as the interrupt key does
        // on a terminal.
        SetConsoleMode(in, mode & ~static_cast<DWORD>(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT));
    }
    if (wide)
        write_console_wide(stderr, question);
    else
        write_console_bytes(stderr, question);
    unsigned char key = 0;
    DWORD got = 0;
    const bool read = ReadFile(in, &key, 1, &got, nullptr) != 0 && got == 1;
    if (console) {
        SetConsoleMode(in, mode_before_question);
        SetConsoleCtrlHandler(restore_console_mode, FALSE);
    }
    return read ? key : -1;
}
