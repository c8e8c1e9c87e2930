// Build-time filter: copies a C++ header written in UTF-8 and rewrites the
// contents of every string and character literal as cp932 bytes in octal
// escapes. The console texts are kept readable in the source tree while the
// programs emit the exact Shift-JIS bytes, with any compiler.
//
//   cp932_literals INPUT OUTPUT
#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

static std::string to_cp932(const std::string& utf8, const std::string& where)
{
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        std::cerr << "cp932_literals: no UTF-8 to CP932 converter on this system\n";
        std::exit(2);
    }
    std::string out(utf8.size() * 2 + 8, '\0');
    char* in_p = const_cast<char*>(utf8.data());
    size_t in_left = utf8.size();
    char* out_p = out.data();
    size_t out_left = out.size();
    if (iconv(cd, &in_p, &in_left, &out_p, &out_left) == static_cast<size_t>(-1)) {
        std::cerr << "cp932_literals: " << where << ": text has no cp932 form\n";
        std::exit(2);
    }
    iconv_close(cd);
    out.resize(out.size() - out_left);
    return out;
}

// Non-ASCII bytes become three-digit octal escapes, which never swallow a
// following digit the way hex escapes do. A second byte may be 0x5C ("\\"),
// so backslashes and quotes are escaped as well.
static void put_escaped(std::ostream& os, const std::string& bytes)
{
    for (unsigned char c : bytes) {
        if (c < 0x80 && c != '\\' && c != '"' && c != '\'') {
            os << static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\%03o", c);
            os << buf;
        }
    }
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: cp932_literals INPUT OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "cp932_literals: cannot read " << argv[1] << "\n";
        return 2;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string src = ss.str();

    std::ostringstream out;
    out << "// Generated from " << argv[1] << " (string literals as cp932 bytes). Do not edit.\n";
    size_t i = 0;
    int line = 1;
    while (i < src.size()) {
        char c = src[i];
        if (c == '\n') {
            ++line;
            out << c;
            ++i;
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '/') {
            size_t end = src.find('\n', i);
            if (end == std::string::npos) end = src.size();
            out << src.substr(i, end - i);
            i = end;
        } else if (c == '/' && i + 1 < src.size() && src[i + 1] == '*') {
            size_t end = src.find("*/", i + 2);
            end = (end == std::string::npos) ? src.size() : end + 2;
            for (size_t k = i; k < end; ++k)
                if (src[k] == '\n') ++line;
            out << src.substr(i, end - i);
            i = end;
        } else if (c == '"' || c == '\'') {
            // A literal: escapes are kept as written; runs of other text are
            // converted.
            const char quote = c;
            out << quote;
            ++i;
            std::string run;
            auto flush = [&] {
                put_escaped(out, to_cp932(run, std::string(argv[1]) + ":" + std::to_string(line)));
                run.clear();
            };
            while (i < src.size() && src[i] != quote) {
                if (src[i] == '\n') {
                    std::cerr << "cp932_literals: " << argv[1] << ":" << line << ": unterminated literal\n";
                    return 2;
                }
                if (src[i] == '\\' && i + 1 < src.size()) {
                    flush();
                    out << src[i] << src[i + 1];
                    i += 2;
                    continue;
                }
                run += src[i++];
            }
            flush();
            if (i < src.size()) {
                out << quote;
                ++i;
            }
        } else {
            out << c;
            ++i;
        }
    }

    std::ofstream of(argv[2], std::ios::binary | std::ios::trunc);
    of << out.str();
    if (!of.flush()) {
        std::cerr << "cp932_literals: cannot write " << argv[2] << "\n";
        return 2;
    }
    return 0;
}
