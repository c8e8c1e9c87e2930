// VEKTRN: a VEK picture turned a quarter turn to the right (clockwise) or to
// the left. Output row r is input column r read from the bottom up (right)
// or input column X - 1 - r read from the top down (left); output spare bits
// are 0.
//
// One byte column of the input (byte k of every row) holds eight output
// rows. Instead of gathering a column at a time, the rows are read in file
// order, eight output dots (one output byte of every output row) at a time,
// into a band of output rows for a range of byte columns. Memory mode holds
// the whole picture (mapped where it lies in the file, or read) and makes
// passes over it with a band small enough for the cache; disk mode reads
// the file from its first row once per pass, sequentially, with as many byte
// columns per pass as its bounded buffer holds, instead of positioning the
// file before every byte.
#include "vektrn.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>

#include "platform.h"
#include "positionable_input.h"
#include "transform.h"
#include "vektrn_blocks.h"
#include "vektrn_text.h"

namespace {

// Place i of a walk over 0 .. n - 1 with `step`: i itself from 0 up
// (TURN_RIGHT), n - 1 - i from n - 1 down (TURN_LEFT). A walk undoes itself.
//
// Output row r is input column walk(X, step, r); output dot d of every
// output row is input row walk(Y, -step, d); the progress counter stands at
// walk(X + 1, step, r) before output row r: the output rows written when
// turning right, those still to write when turning left.
int walk(int n, int step, int i)
{
    return step > 0 ? i : n - 1 - i;
}

// The same over places counted in size_t.
size_t walk_index(size_t n, int step, size_t i)
{
    return step > 0 ? i : n - 1 - i;
}

// The row that stands for the rows outside the picture: their output dots
// are the output's spare bits, off. As long as the longest row (X size
// 32767).
constexpr unsigned char NO_DOTS[4096] = {};

struct turn_job {
    int x = 0, y = 0;   // input sizes
    int step = TURN_RIGHT;
    size_t row_bytes = 0;       // input row bytes: the byte columns
    size_t out_row_bytes = 0;   // output row bytes: the input's Y size / 8, rounded up
    FILE* out = nullptr;
    FILE* console = nullptr;
};

// An output byte holds eight output dots; eight of them make one word of
// every output row, which a pass keeps for each of its byte columns until
// it is complete.
constexpr size_t WORD_BYTES = 8;
constexpr size_t COLUMN_WORDS_BYTES = 8 * WORD_BYTES;   // 8 words per byte column

// The byte columns of one pass and what it builds: `band` has the pass's
// output rows in output order; `words` has, for each output byte b of the
// word being built, its value in the eight output rows of each byte column
// c as one word at [(b % 8) * columns + c].
struct pass_band {
    int first_column = 0;   // the lowest byte column of the pass
    size_t columns = 0;
    int first_out_row = 0;   // the output row that band row 0 holds
    size_t out_rows = 0;
    unsigned char* words = nullptr;
    unsigned char* band = nullptr;
    bool fetch_ahead = false;   // the band is larger than the cache
};

// Input row y's output dot (and the other way round).
int dot_of_row(const turn_job& job, int y)
{
    return walk(job.y, -job.step, y);
}

// The output row of input column x.
int out_row_of(const turn_job& job, int x)
{
    return walk(job.x, job.step, x);
}

// A byte column's first output row in output order.
int column_first_out_row(const turn_job& job, int column)
{
    return std::min(out_row_of(job, 8 * column), out_row_of(job, std::min(job.x, 8 * column + 8) - 1));
}

// The dots of a byte column of a picture of X size x.
int column_dots(int x, int column)
{
    return std::min(8, x - 8 * column);
}

// The pass over the byte columns at places [first, last) of the walk.
pass_band make_pass(const turn_job& job, size_t first, size_t last, unsigned char* buffer, size_t most_columns)
{
    const int first_walked = walk(static_cast<int>(job.row_bytes), job.step, static_cast<int>(first));
    const int last_walked = walk(static_cast<int>(job.row_bytes), job.step, static_cast<int>(last) - 1);
    pass_band pass;
    pass.first_column = std::min(first_walked, last_walked);
    pass.columns = last - first;
    pass.first_out_row = std::min(column_first_out_row(job, first_walked), column_first_out_row(job, last_walked));
    for (size_t c = 0; c < pass.columns; ++c)
        pass.out_rows += static_cast<size_t>(column_dots(job.x, pass.first_column + static_cast<int>(c)));
    pass.words = buffer;
    pass.band = buffer + most_columns * COLUMN_WORDS_BYTES;
    return pass;
}

// The words a byte column stores in the band lie a row apart, each in a
// line of its own: in a band larger than the cache (disk mode's) the lines
// of the rows this many on in the band (8 byte columns) are asked for ahead
// of their stores.
constexpr size_t FETCH_AHEAD_ROWS = 64;

// A hint, where the compiler has one, that `p`'s line is to be written soon.
inline void fetch_for_writing(const unsigned char* p)
{
#if defined(__GNUC__)
    __builtin_prefetch(p, 1);
#else
    (void)p;
#endif
}

// Eight words `stride` apart into eight output rows `row_step` apart, in
// the widest form there is.
inline void turn_words(const unsigned char* words, size_t stride, unsigned char* row0, std::ptrdiff_t row_step)
{
#if defined(__SSE2__)
    vektrn_blocks::words_to_rows_sse2(words, stride, row0, row_step);
#else
    vektrn_blocks::words_to_rows(words, stride, row0, row_step);
#endif
}

// Output word `word` (bytes 8 x word to 8 x word + 7, fewer at the end of
// a row) of every output row of the pass, from the output bytes kept for it,
// into the band. The byte columns are taken in the order of their rows in
// the band, from its start on: each has its dots' rows one after the other,
// from dot 0 on turning right and from its last dot on turning left.
void store_out_word(const turn_job& job, const pass_band& pass, size_t word)
{
    // Held here: the stores below could change anything for the compiler.
    const size_t n = std::min(WORD_BYTES, job.out_row_bytes - WORD_BYTES * word);
    const size_t row_bytes = job.out_row_bytes, columns = pass.columns;
    const int step = job.step, x = job.x, first_column = pass.first_column;
    const std::ptrdiff_t row_step = step * static_cast<std::ptrdiff_t>(row_bytes);
    const size_t stride = WORD_BYTES * columns;
    const size_t fetch_rows = pass.fetch_ahead ? pass.out_rows : 0;   // rows that are fetched ahead
    const unsigned char* const words = pass.words;
    unsigned char* first = pass.band + WORD_BYTES * word;   // the word in the column's first row
    size_t first_row = 0;
    for (size_t i = 0; i < columns; ++i) {
        const size_t c = walk_index(columns, step, i);
        const size_t dots = static_cast<size_t>(column_dots(x, first_column + static_cast<int>(c)));
        if (first_row + FETCH_AHEAD_ROWS + 8 <= fetch_rows) {
            for (size_t r = FETCH_AHEAD_ROWS; r < FETCH_AHEAD_ROWS + 8; ++r) fetch_for_writing(first + r * row_bytes);
        }
        unsigned char* dot0 = step > 0 ? first : first + (dots - 1) * row_bytes;
        const unsigned char* column_words = words + WORD_BYTES * c;
        if (n == WORD_BYTES && dots == 8) {
            turn_words(column_words, stride, dot0, row_step);
        } else {
            // The last word of a row, or the last byte column's fewer rows.
            unsigned char rows[8 * WORD_BYTES];
            turn_words(column_words, stride, rows, WORD_BYTES);
            for (size_t p = 0; p < dots; ++p)
                std::memcpy(dot0 + static_cast<std::ptrdiff_t>(p) * row_step, rows + WORD_BYTES * p, n);
        }
        first += dots * row_bytes;
        first_row += dots;
    }
}

#if defined(VEKTRN_BLOCKS_AVX2)
// The words of as many byte columns as fill groups of 32; how many.
__attribute__((target("avx2"))) size_t take_words_avx2(const unsigned char* const dot_rows[8], size_t columns,
                                                       unsigned char* words)
{
    size_t c = 0;
    for (; c + 32 <= columns; c += 32) vektrn_blocks::rows_to_words_32(dot_rows, c, words + WORD_BYTES * c);
    return c;
}
#endif

// Output byte `out_byte` of every output row of the pass from the input rows
// of its eight dots (`dot_rows[i]` holds dot 8 x out_byte + i, from the
// pass's first column): as many byte columns at once as there are, then
// one at a time.
void take_out_byte(const turn_job& job, pass_band& pass, const unsigned char* const dot_rows[8], int out_byte)
{
    const size_t columns = pass.columns;
    unsigned char* words = pass.words + WORD_BYTES * static_cast<size_t>(out_byte % 8) * columns;
    size_t c = 0;
#if defined(VEKTRN_BLOCKS_AVX2)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2) c = take_words_avx2(dot_rows, columns, words);
#endif
#if defined(__SSE2__)
    for (; c + 16 <= columns; c += 16) vektrn_blocks::rows_to_words_16(dot_rows, c, words + WORD_BYTES * c);
#endif
    for (; c + 8 <= columns; c += 8) vektrn_blocks::rows_to_words_8(dot_rows, c, words + WORD_BYTES * c);
    for (; c < columns; ++c) vektrn_blocks::rows_to_word(dot_rows, c, words + WORD_BYTES * c);
    // The word is complete with its last output byte in file order.
    const int next = out_byte - job.step;
    if (next < 0 || next >= static_cast<int>(job.out_row_bytes) || next / 8 != out_byte / 8)
        store_out_word(job, pass, static_cast<size_t>(out_byte / 8));
}

// Input rows [first, first + count) in file order, one after the other in
// `rows`; places of rows above or below the picture are not read. Every
// output byte whose dots they hold has all its dots' rows among them (or
// outside the picture).
void take_rows(const turn_job& job, pass_band& pass, const unsigned char* rows, int first, int count)
{
    const int top = std::max(first, 0), bottom = std::min(first + count, job.y) - 1;
    if (top > bottom) return;
    const int last = dot_of_row(job, bottom) / 8;
    for (int out_byte = dot_of_row(job, top) / 8;; out_byte -= job.step) {
        const unsigned char* dot_rows[8];
        for (int i = 0; i < 8; ++i) {
            const int d = 8 * out_byte + i;
            const size_t place = static_cast<size_t>(dot_of_row(job, d) - first);
            dot_rows[i] = (d < job.y ? rows + place * job.row_bytes : NO_DOTS) + pass.first_column;
        }
        take_out_byte(job, pass, dot_rows, out_byte);
        if (out_byte == last) break;
    }
}

// Writes the pass's output rows; the progress counter shows where each byte
// column starts when that is on a byte's edge (a partial column at the
// right edge is gathered unannounced when turning left).
void write_pass(const turn_job& job, const pass_band& pass, size_t first, size_t last)
{
    for (size_t place = first; place < last; ++place) {
        const int column = walk(static_cast<int>(job.row_bytes), job.step, static_cast<int>(place));
        const int counter = walk(job.x + 1, job.step, column_first_out_row(job, column));
        if (counter % 8 == 0) print_progress(job.console, "", counter);
    }
    if (pass.out_rows > 0 && job.out_row_bytes > 0) std::fwrite(pass.band, job.out_row_bytes, pass.out_rows, job.out);
}

turn_job make_job(vek_size size, int step, FILE* out, FILE* console)
{
    turn_job job;
    job.x = size.x;
    job.y = size.y;
    job.step = step;
    job.row_bytes = static_cast<size_t>(vek_row_bytes(size.x));
    job.out_row_bytes = static_cast<size_t>(vek_row_bytes(size.y));
    job.out = out;
    job.console = console;
    return job;
}

// Disk mode's reads: few enough calls that they cost little beside the
// copying (every pass reads the whole file again), small beside the band.
constexpr size_t READ_BUFFER_BYTES = 65536;
// Memory mode's band: small enough to stay in the processor's cache.
constexpr size_t MEMORY_BAND_BYTES = 262144;

// Shares the byte columns out evenly over as few passes as a band of at most
// `band_budget` bytes (but at least one byte column) allows; `feed` gives
// each pass all the input rows, in file order.
template <class Feed>
void turn_in_passes(const turn_job& job, size_t band_budget, Feed feed)
{
    if (job.row_bytes > 0) {
        const size_t column_bytes = 8 * job.out_row_bytes;
        size_t per_pass =
            column_bytes == 0 ? job.row_bytes : std::clamp<size_t>(band_budget / column_bytes, 1, job.row_bytes);
        // Each byte column of a pass has its band rows and its words in one
        // buffer; when memory is short it holds fewer byte columns. Every
        // band byte is stored before it is written out: only the words,
        // whose unused bytes the transpose reads, are cleared.
        const std::unique_ptr<unsigned char[]> buffer =
            allocate_rows_to_fill(column_bytes + COLUMN_WORDS_BYTES, per_pass);
        const size_t most_columns = per_pass;
        std::memset(buffer.get(), 0, most_columns * COLUMN_WORDS_BYTES);
        const size_t passes = (job.row_bytes + per_pass - 1) / per_pass;
        per_pass = (job.row_bytes + passes - 1) / passes;
        for (size_t first = 0; first < job.row_bytes; first += per_pass) {
            const size_t last = std::min(job.row_bytes, first + per_pass);
            pass_band pass = make_pass(job, first, last, buffer.get(), most_columns);
            pass.fetch_ahead = most_columns * column_bytes > MEMORY_BAND_BYTES;
            if (job.y > 0) feed(pass);
            write_pass(job, pass, first, last);
        }
    }
    print_progress(job.console, "", walk(job.x + 1, job.step, job.x));
}

}   // namespace

void load_picture(FILE* in, unsigned char* block, size_t block_bytes)
{
    const size_t got = std::fread(block, 1, block_bytes, in);
    std::memset(block + got, 0xFF, block_bytes - got);
}

void turn_from_memory(const unsigned char* block, vek_size size, int step, FILE* out, FILE* console)
{
    const turn_job job = make_job(size, step, out, console);
    turn_in_passes(job, MEMORY_BAND_BYTES, [&](pass_band& pass) { take_rows(job, pass, block, 0, job.y); });
}

void turn_from_disk(FILE* in, vek_size size, int step, FILE* out, FILE* console, size_t band_bytes)
{
    const turn_job job = make_job(size, step, out, console);
    // Reads go through a buffer of the rows of whole output bytes (at least
    // one), beside the band. Each read stores every byte of the buffer it
    // uses.
    const size_t out_byte_rows = 8 * job.row_bytes;
    size_t out_bytes = out_byte_rows == 0 ? 1 : std::max<size_t>(1, READ_BUFFER_BYTES / out_byte_rows);
    std::unique_ptr<unsigned char[]> chunk;
    if (job.y > 0) chunk = allocate_rows_to_fill(out_byte_rows, out_bytes);
    const int chunk_rows = 8 * static_cast<int>(out_bytes);
    // The chunks start where the output byte of the first row does: above
    // the picture when that byte has fewer than eight dots in it.
    const int first_dot = 8 * (dot_of_row(job, 0) / 8);
    const int start = std::min(dot_of_row(job, first_dot), dot_of_row(job, first_dot + 7));
    turn_in_passes(job, band_bytes, [&](pass_band& pass) {
        // Every pass reads the rows from the first one on; what cannot be
        // read (the input ended, or cannot be positioned) counts as 0xFF.
        bool readable = true;
        for (int first = start; first < job.y; first += chunk_rows) {
            const int top = std::max(first, 0), end = std::min(first + chunk_rows, job.y);
            const size_t want = static_cast<size_t>(end - top) * job.row_bytes;
            const uint64_t offset = VEK_HEADER_BYTES + static_cast<uint64_t>(top) * job.row_bytes;
            const size_t got = readable ? read_at(in, chunk.get(), want, offset) : 0;
            if (got < want) {
                std::memset(chunk.get() + got, 0xFF, want - got);
                readable = false;
            }
            take_rows(job, pass, chunk.get(), top, end - top);
        }
    });
}

// Memory mode's block: the picture where it lies in the file when the file
// holds all of it (mapped, no copy), else read into memory; null when there
// is no memory for it.
static std::shared_ptr<const unsigned char> take_picture(FILE* in, int32_t block_bytes)
{
    const size_t bytes = static_cast<size_t>(block_bytes);
    if (std::shared_ptr<const unsigned char> mapped = map_file_part(in, bytes)) return mapped;
    size_t blocks = 1;
    try {
        // load_picture stores every byte of it.
        std::unique_ptr<unsigned char[]> block = allocate_rows_to_fill(bytes, blocks);
        load_picture(in, block.get(), bytes);
        return std::shared_ptr<const unsigned char>(block.release(), std::default_delete<const unsigned char[]>());
    } catch (const std::bad_alloc&) {
        renew_memory_reserve();   // disk mode goes on with less
        return nullptr;
    }
}

// "R" or "L" as the whole argument, either case.
static bool direction_is(const char* argument, char upper)
{
    return ascii_upper(argument[0]) == upper && argument[1] == '\0';
}

const failure_kind TOOL_FAILURE_FORM = VEK_TOOL_FAILURE;

int tool_run(int argc, char** argv)
{
    const std::optional<file_names> started = start_transform(argc, argv, VEKTRN_BANNER, VEKTRN_USAGE, 3);
    if (!started) return 0;
    const file_names& names = *started;
    int step = TURN_RIGHT;
    if (direction_is(argv[3], 'L'))
        step = TURN_LEFT;
    else if (!direction_is(argv[3], 'R'))
        fail(VEKTRN_BAD_DIRECTION);

    vek_size size;
    input_file input = open_vek_input(names.input, size);
    FILE* const in = input.get();
    const int16_t row_bytes = vek_row_bytes(size.x);

    // The whole picture is had before the output exists when it fits the
    // block; otherwise (no dots at all, too large, or no memory) the rows
    // are gathered from the file.
    const int32_t block_bytes = int32_t{size.y} * int32_t{row_bytes};
    std::shared_ptr<const unsigned char> block;
    if (block_bytes >= 1 && block_bytes <= VEKTRN_MEMORY_LIMIT) block = take_picture(in, block_bytes);
    FILE* rows = in;
    input_file copy;   // the rows of a pipe, copied
    if (!block) {
        print_line(VEKTRN_DISK_MODE);
        // Disk mode reads the rows once per pass: a pipe is copied first.
        rows = positionable_rows(in, block_bytes > 0 ? static_cast<size_t>(block_bytes) : 0);
        if (rows == nullptr) fail(TEXT_NO_INPUT);
        if (rows != in) copy = input_file(rows);
    }

    output_file output = create_output(in, names.output);
    FILE* const out = output.get();
    write_vek_header(out, size.y, size.x);
    if (block)
        turn_from_memory(block.get(), size, step, out, stdout);
    else
        turn_from_disk(rows, size, step, out, stdout, VEKTRN_DISK_BAND);

    copy.close();
    input.close();
    return output.close();
}
