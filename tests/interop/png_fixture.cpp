#include "png_fixture.h"

#include <png.h>

#include <csetjmp>
#include <random>
#include <stdexcept>

#include "test_files.h"

int png_channels(int colour_type)
{
    switch (colour_type) {
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 1;   // gray, palette
    }
}

png_fixture random_png(int width, int height, int colour_type, int bit_depth, bool interlaced, uint32_t seed,
                       int palette_size)
{
    png_fixture f;
    f.width = width;
    f.height = height;
    f.colour_type = colour_type;
    f.bit_depth = bit_depth;
    f.interlaced = interlaced;
    std::mt19937 gen(seed);
    const int channels = png_channels(colour_type);
    int top = (1 << bit_depth) - 1;
    if (colour_type == PNG_COLOR_TYPE_PALETTE) {
        if (palette_size > top + 1) palette_size = top + 1;
        for (int i = 0; i < 3 * palette_size; ++i) f.palette.push_back(static_cast<uint8_t>(gen() & 0xFF));
        top = palette_size - 1;
    }
    std::uniform_int_distribution<int> sample(0, top);
    f.samples.resize(static_cast<size_t>(width) * height * channels);
    for (auto& s : f.samples) s = static_cast<uint16_t>(sample(gen));
    return f;
}

namespace {

struct write_state {
    std::string out;
    std::string error;
};

void on_error(png_structp png, png_const_charp text)
{
    static_cast<write_state*>(png_get_error_ptr(png))->error = text;
    png_longjmp(png, 1);
}

void on_write(png_structp png, png_bytep data, size_t n)
{
    static_cast<write_state*>(png_get_io_ptr(png))->out.append(reinterpret_cast<const char*>(data), n);
}

void on_flush(png_structp) {}

// Packs one row of samples the way PNG stores them.
std::vector<png_byte> packed_row(const png_fixture& f, int y)
{
    const int channels = png_channels(f.colour_type);
    const size_t n = static_cast<size_t>(f.width) * channels;
    const uint16_t* s = f.samples.data() + static_cast<size_t>(y) * n;
    std::vector<png_byte> row((n * f.bit_depth + 7) / 8, 0);
    for (size_t i = 0; i < n; ++i) {
        if (f.bit_depth == 16) {
            row[2 * i] = static_cast<png_byte>(s[i] >> 8);
            row[2 * i + 1] = static_cast<png_byte>(s[i] & 0xFF);
        } else if (f.bit_depth == 8) {
            row[i] = static_cast<png_byte>(s[i]);
        } else {
            const size_t bit = i * f.bit_depth;
            row[bit / 8] |= static_cast<png_byte>(s[i] << (8 - f.bit_depth - bit % 8));
        }
    }
    return row;
}

bool write_png(png_structp png, png_infop info, const png_fixture& f, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, static_cast<png_uint_32>(f.width), static_cast<png_uint_32>(f.height), f.bit_depth,
                 f.colour_type, f.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> plte;
    if (f.colour_type == PNG_COLOR_TYPE_PALETTE) {
        for (size_t i = 0; i + 2 < f.palette.size(); i += 3) {
            plte.push_back(png_color{f.palette[i], f.palette[i + 1], f.palette[i + 2]});
        }
        png_set_PLTE(png, info, plte.data(), static_cast<int>(plte.size()));
        if (!f.palette_alpha.empty()) {
            png_set_tRNS(png, info, f.palette_alpha.data(), static_cast<int>(f.palette_alpha.size()), nullptr);
        }
    } else if (f.has_trns_colour) {
        png_color_16 c{};
        c.gray = f.trns[0];
        c.red = f.trns[0];
        c.green = f.trns[1];
        c.blue = f.trns[2];
        png_set_tRNS(png, info, nullptr, 0, &c);
    }
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, info);
    return true;
}

unsigned to_8_bits(unsigned v, int depth)
{
    if (depth == 16) return (v * 255 + 32767) / 65535;
    return v * 255 / ((1u << depth) - 1);
}

unsigned over_white(unsigned c, unsigned a)
{
    return (c * a + 255 * (255 - a) + 127) / 255;
}

}   // namespace

std::string encode_fixture(const png_fixture& f)
{
    std::vector<std::vector<png_byte>> packed;
    for (int y = 0; y < f.height; ++y) packed.push_back(packed_row(f, y));
    std::vector<png_bytep> rows;
    for (auto& r : packed) rows.push_back(r.data());

    write_state state;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &state, on_write, on_flush);
    const bool ok = write_png(png, info, f, rows);
    png_destroy_write_struct(&png, &info);
    if (!ok) throw std::runtime_error("libpng: " + state.error);
    return state.out;
}

std::string expected_vek(const png_fixture& f, float threshold, bool invert, bool alpha)
{
    const int channels = png_channels(f.colour_type);
    const size_t row_bytes = (static_cast<size_t>(f.width) + 7) / 8;
    std::string rows(row_bytes * f.height, '\0');
    for (int y = 0; y < f.height; ++y) {
        for (int x = 0; x < f.width; ++x) {
            const uint16_t* s = f.samples.data() + (static_cast<size_t>(y) * f.width + x) * channels;
            unsigned r, g, b, a = 255;
            if (f.colour_type == PNG_COLOR_TYPE_PALETTE) {
                r = f.palette[3 * s[0]];
                g = f.palette[3 * s[0] + 1];
                b = f.palette[3 * s[0] + 2];
                if (s[0] < f.palette_alpha.size()) a = f.palette_alpha[s[0]];
            } else if (channels <= 2) {
                r = g = b = to_8_bits(s[0], f.bit_depth);
                if (channels == 2) a = to_8_bits(s[1], f.bit_depth);
                if (f.has_trns_colour && s[0] == f.trns[0]) a = 0;
            } else {
                r = to_8_bits(s[0], f.bit_depth);
                g = to_8_bits(s[1], f.bit_depth);
                b = to_8_bits(s[2], f.bit_depth);
                if (channels == 4) a = to_8_bits(s[3], f.bit_depth);
                if (f.has_trns_colour && s[0] == f.trns[0] && s[1] == f.trns[1] && s[2] == f.trns[2]) a = 0;
            }
            r = over_white(r, a);
            g = over_white(g, a);
            b = over_white(b, a);
            const unsigned gray = (77 * r + 150 * g + 29 * b + 128) >> 8;
            const bool on = alpha ? !(static_cast<float>(a) / 255.0f < threshold) != invert
                                  : (static_cast<float>(gray) / 255.0f < threshold) != invert;
            if (on) rows[y * row_bytes + x / 8] |= static_cast<char>(0x80 >> (x % 8));
        }
    }
    return vek_file(f.width, f.height, rows);
}
