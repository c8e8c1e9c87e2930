// PCONV's pieces in-process: line reading, cleaning, classes, the word
// splitters, the part collection and the writer's small rules.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "memory_stream.h"
#include "pconv_driver.h"
#include "platform.h"
#include "test_files.h"
#include "tool_frame.h"

// A part as gtest shows it when a comparison fails.
static void PrintTo(const orcad_part& p, std::ostream* os)
{
    // Each string is printed between quotes, so an empty word or a trailing blank shows up in the
    // failure text.
    const auto list = [os](const char* label, const std::vector<std::string>& lines) {
        *os << " " << label << " {";
        for (const std::string& line : lines) *os << " '" << line << "'";
        *os << " }";
    };
    list("names", p.names);
    *os << " reference '" << p.reference << "' size '" << p.size.x << "' '" << p.size.y << "' '" << p.size.device
        << "'";
    // The loop walks the two bodies by address, and the label comes from comparing that address
    // with the normal body's. The addresses therefore have to be those of `p` itself, not of
    // copies.
    for (const part_body* body : {&p.normal, &p.converted}) {
        *os << (body == &p.normal ? " normal:" : " converted:") << " convert '" << body->convert_name << "' bitmap '"
            << body->bitmap_name << "'";
        list("rows", body->rows);
        list("pins", body->pins);
    }
}

namespace {

// A reader and a writer over an input held in memory.
struct harness {
    std::string input;
    FILE* in;
    // Members are built in the order they are declared. `out` has to stand before `writer`, whose
    // initialiser already asks for out.file().
    memory_stream out, console, messages;
    // Shared by the reader and the writer, which are both initialised with it. It has to stay
    // declared before them, and it is why reading and writing warnings end up in one text,
    // `messages`, in the order they arise.
    warning_output warnings;
    source_reader reader{warnings};
    qx_writer writer{warnings, out.file()};

    explicit harness(const std::string& bytes = "") : input(bytes)
    {
        input.push_back('\0');   // a buffer even for no bytes
        in = open_bytes(reinterpret_cast<const unsigned char*>(input.data()), bytes.size());
        // warning() builds its expected texts with this same name; change both together.
        warnings.input_name = "LIB.SRC";
        warnings.stream = messages.file();
        reader.in = in;
        writer.console = console.file();
    }
    ~harness() { std::fclose(in); }

    // Every read, as cleaned lines.
    std::vector<std::string> read_all()
    {
        std::vector<std::string> lines;
        std::string line;
        while (read_source_line(reader, line)) {
            // Cleaning also takes off the line feed that a read delivers, so the expected lines in
            // the tests are written without one.
            clean_line(reader, line);
            lines.push_back(line);
        }
        return lines;
    }

    // Every read as it comes, line feed included.
    std::vector<std::string> read_raw()
    {
        // No cleaning here: a line feed at the end of a read tells a finished line from one cut at
        // the length limit, and the comparison with model_reads() needs that difference.
        std::vector<std::string> lines;
        std::string line;
        while (read_source_line(reader, line)) lines.push_back(line);
        return lines;
    }

    // The whole conversion; the exit code of a fatal error, or 0. The
    // error's line is in `errors`.
    int convert()
    {
        // The cp932 bytes, whatever the environment of the tests says.
        set_variable("VEK_CONSOLE", "cp932");
        // gtest allows one stderr capture at a time, so this call and GetCapturedStderr() below
        // form a pair. A test with two harnesses has to let one convert() return before it starts
        // the next.
        testing::internal::CaptureStderr();
        int code = 0;
        try {
            convert_source(reader, writer);
        } catch (const tool_failure& e) {
            print_failure(PCONV_FAILURE, e);
            code = e.code;
        }
        // Reached after success as well as after a tool_failure, which ends the capture either way
        // and replaces what an earlier run left in `errors`.
        errors = testing::internal::GetCapturedStderr();
        return code;
    }
    std::string errors;

    // Feeds one line as if it had been read; a part it finishes is dropped.
    void feed(std::string line)
    {
        reader.line_number++;
        line.push_back('\n');
        // Receives the previous part when the line fed is a name line that starts a new one. Tests
        // look at reader.part, the part still being collected.
        orcad_part finished;
        take_line(reader, line, finished);
    }
};

// One complete warning as it appears in `messages`: input name, line number in brackets, text in
// cp932. Several expected warnings are simply joined, since each brings its own line feed.
std::string warning(long line, const char* utf8)
{
    return "LIB.SRC(" + std::to_string(line) + ") : " + cp932(utf8) + "\n";
}

// In order, the texts say: the buffer for part names is full, the one for pin definitions is full,
// the one for pattern data is full, a line exceeds the maximum length, a pin number has a
// character that is not a digit, a part name is repeated, a pattern name is repeated. They stay in
// UTF-8 here and warning() converts them.
const char* const W_NAMES = "ﾊﾟｰﾂ名を入れるﾊﾞｯﾌｧがいっぱいです";
const char* const W_PINS = "ﾋﾟﾝ定義ﾃﾞｰﾀを入れるﾊﾞｯﾌｧがいっぱいです";
const char* const W_ROWS = "ﾊﾟﾀｰﾝﾃﾞｰﾀを入れるﾊﾞｯﾌｧがいっぱいです";
const char* const W_LONG = "1行の最大文字数を超えました";
const char* const W_PIN_NUMBER = "ﾋﾟﾝ番号に数字でない文字を使っています";
const char* const W_PART_TWICE = "ﾊﾟｰﾂ名が重複しています";
const char* const W_PATTERN_TWICE = "ﾊﾟﾀｰﾝ名が重複しています";

// ---- reading DOS text ----

TEST(PconvSourceLines, LineEndsAndEndOfText)
{
    // The literal is split after \x1a because the hex escape would otherwise swallow the 'e' as
    // another digit. The 14 bytes run up to and including that 'e', which lies behind the
    // end-of-text byte and must not come out as a fifth line.
    harness h(std::string("a\r\nb\nc\rd\r\n\r\n\x1a"
                          "e\n",
                          14));
    EXPECT_EQ(h.read_all(), (std::vector<std::string>{"a", "b", "c\rd", ""}));
    EXPECT_EQ(h.reader.line_number, 4);
    EXPECT_EQ(h.messages.text(), "");
}

TEST(PconvSourceLines, LastLineWithoutLineEndAndLoneCrAtTheEnd)
{
    harness h("END");
    EXPECT_EQ(h.read_all(), (std::vector<std::string>{"END"}));
    harness h2("x\r");
    EXPECT_EQ(h2.read_all(), (std::vector<std::string>{"x\r"}));
    // Here the CR is followed by the end-of-text byte. The line feed behind that byte does not
    // count, so the CR finds no partner and stays in the line.
    harness h3(std::string("x\r\x1a\n", 4));
    EXPECT_EQ(h3.read_all(), (std::vector<std::string>{"x\r"}));
}

TEST(PconvSourceLines, AZeroByteIsAnOrdinaryCharacter)
{
    // The explicit length is needed because a plain literal would end at its zero byte and leave
    // just "a".
    harness h(std::string("a\0b\nc", 5));
    EXPECT_EQ(h.read_all(), (std::vector<std::string>{std::string("a\0b", 3), "c"}));
}

TEST(PconvSourceLines, EmptyInputHasNoLines)
{
    harness h("");
    EXPECT_TRUE(h.read_all().empty());
    EXPECT_EQ(h.reader.line_number, 0);
}

// Lengths are those after cleaning. A read cut at the limit gives 255, since it has no line feed
// to lose, while a full line that just fits gives 254.
struct long_line_case {
    std::string input;
    std::vector<size_t> lengths;   // of the cleaned reads
    std::string warnings;
};

TEST(PconvSourceLines, ReadsOfAtMost255CharactersWithTheLineFeedCounted)
{
    const std::string a254(254, 'a'), a255(255, 'a'), a300(300, 'a');
    const long_line_case cases[] = {
        // 254 characters and CR LF: the line feed is the 255th, one line.
        {a254 + "\r\nx\n", {254, 1}, ""},
        // 255 characters: cut, and the line end arrives as an empty line.
        {a255 + "\nx\n", {255, 0, 1}, warning(1, W_LONG)},
        {a255 + "\r\nx\n", {255, 0, 1}, warning(1, W_LONG)},
        // A last line of exactly 255 characters is cut by the read as well.
        {a255, {255}, warning(1, W_LONG)},
        {a254, {254}, ""},
        // 300 characters: 255, then the other 45 with the next number.
        {"x\n" + a300 + "\ny\n", {1, 255, 45, 1}, warning(2, W_LONG)},
        // A CR as 255th character still pairs with its LF.
        {a254 + "\r\n", {254}, ""},
        {std::string(600, 'b'), {255, 255, 90}, warning(1, W_LONG) + warning(2, W_LONG)},
    };
    for (const auto& lc : cases) {
        harness h(lc.input);
        std::vector<size_t> lengths;
        for (const auto& l : h.read_all()) lengths.push_back(l.size());
        EXPECT_EQ(lengths, lc.lengths) << lc.input.size();
        EXPECT_EQ(h.messages.text(), lc.warnings) << lc.input.size();
    }
}

// The reads as the DOS text rules give them, one character at a time.
std::vector<std::string> model_reads(const std::string& bytes)
{
    // First step: the text ends at the first 0x1A and each CR LF becomes one LF. Folding before
    // cutting matters, because the limit of 255 counts the pair as a single character.
    std::string text;
    for (size_t i = 0; i < bytes.size() && bytes[i] != '\x1a'; ++i) {
        // The bound on i + 1 leaves a CR that is the last byte of the input as an ordinary
        // character.
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            text += '\n';
            ++i;
        } else {
            text += bytes[i];
        }
    }
    // Second step: a read ends at a line feed or at 255 characters, whichever comes first. 300
    // letters and a line feed give reads of 255 and 46; 254 letters and a line feed give a single
    // read of 255.
    std::vector<std::string> reads;
    std::string r;
    for (char ch : text) {
        r += ch;
        if (ch == '\n' || r.size() == 255) {
            reads.push_back(r);
            r.clear();
        }
    }
    // Text after the last line feed is a read too, but an input that ends exactly at a read's end
    // adds no empty one.
    if (!r.empty()) reads.push_back(r);
    return reads;
}

TEST(PconvSourceLines, LargeInputsReadAsTheModelSays)
{
    // Long stretches of few kinds of bytes, so that line ends, CR LF pairs
    // and long lines fall on every kind of place, block ends included.
    const char alphabet[] = {'a', 'a', 'a', 'a', '\r', '\n', '\n', ' ', '\0'};
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        const std::string noise = random_bytes(300000, seed);
        std::string input;
        for (size_t i = 0; i < noise.size(); ++i) {
            // The cast keeps the byte non-negative, so the remainder below is a valid index into
            // the alphabet.
            const unsigned char b = static_cast<unsigned char>(noise[i]);
            // One in eight stretches has no line ends at all.
            input += (seed % 2 == 0 && (i / 4096) % 8 == 3) ? 'x' : alphabet[b % sizeof alphabet];
        }
        // With seed 6 the text stops at byte 200000, and the 100000 bytes from there on must leave
        // no trace in the reads.
        if (seed == 6) input[200000] = '\x1a';
        harness h(input);
        EXPECT_EQ(h.read_raw(), model_reads(input)) << seed;
    }
    // A CR LF pair split by the end of a read-ahead block.
    std::string edge;
    while (edge.size() + 100 <= 65500) edge += std::string(99, 'a') + "\n";
    // The loop above stops at exactly 65500 bytes, and 35 more reach 65535. The CR is then byte
    // 65536, the last of a 64 KB block, and its LF is the first byte of the next. The final "c\r"
    // adds a lone CR at the end of the input.
    edge += std::string(65535 - edge.size(), 'b') + "\r\nc\r";
    harness h(edge);
    EXPECT_EQ(h.read_raw(), model_reads(edge));
    // Reading on after the end gives nothing more.
    EXPECT_EQ(h.read_raw().size(), 0u);
}

// ---- cleaning and classes ----

TEST(PconvCleanLine, RemovesCommentsWithoutNesting)
{
    // The first closing brace ends a comment however many were opened, so "{a{b}c" leaves "c". A
    // closing brace outside a comment is text, and a comment left open runs to the end of the
    // line. The '#' marks survive cleaning; they become '*' when a row is collected.
    const std::pair<const char*, const char*> cases[] = {
        {"{a}{b}c", "c"}, {"ab{c", "ab"},    {"a}b", "a}b"}, {"{a{b}c", "c"},       {"x{}y", "xy"},
        {"{}", ""},       {"a{b}c{d", "ac"}, {"}{x}", "}"},  {"{  0}..##", "..##"}, {"a{b}}c", "a}c"},
    };
    for (const auto& [in, expected] : cases) {
        harness h;
        std::string line = std::string(in) + "\n";
        clean_line(h.reader, line);
        EXPECT_EQ(line, expected) << in;
    }
}

TEST(PconvClassifyLine, FirstWordDecides)
{
    using enum line_class;
    // A quote, a digit or one of '.' and '#' at the start decides at once. Keywords must match as
    // a whole word, in any case. What remains is a pin if it starts with a capital L, R, T or B,
    // which is why "RESET" and "REFERENCEX" are pins while "ENDX" and "r12" are nothing. Leading
    // white space, vertical tab included, is skipped.
    const std::pair<const char*, line_class> cases[] = {
        {"PREFIX", prefix},
        {"prefix", prefix},
        {"VECTOR", vector},
        {"Reference 'U'", reference},
        {"reference", reference},
        {"SHEETPATH 'x'", sheetpath},
        {"CONVERT", convert},
        {"bitmap 'B'", bitmap},
        {"  END  ", end},
        {"\vEnd", end},
        {"'74LS00'", name},
        {"  '", name},
        {"..##", row},
        {"#.", row},
        {"0", size},
        {"  3 2 1", size},
        {"9x", size},
        {"L1 1 IN", pin},
        {"R12", pin},
        {"B", pin},
        {"T1", pin},
        {"Ref", pin},
        {"RESET", pin},
        {"REFERENCEX", pin},
        {"BITMAPS", pin},
        {"r12", other},
        {"l1", other},
        {"t", other},
        {"b1", other},
        {"ENDX", other},
        {"PREFIXES", other},
        {"", other},
        {" \t\r\v\f", other},
        {"X", other},
        {"*", other},
        {"\t'a'", name},
        {"VECTOR'", other},
        {"{", other},
    };
    for (const auto& [line, cls] : cases) EXPECT_EQ(classify_line(line), cls) << line;
    // Built with its length so that the zero byte is really in front. It is not white space, so
    // the keyword behind it is not found.
    EXPECT_EQ(classify_line(std::string("\0END", 4)), other);
}

TEST(PconvQuotedText, BetweenTheFirstTwoQuotes)
{
    // An empty result stands both for a line without quotes and for two quotes side by side. A
    // doubled quote is not joined here, so "'it''s'" ends at "it"; next_token() treats the same
    // text differently.
    EXPECT_EQ(quoted_text("'74LS00' 'A'"), "74LS00");
    EXPECT_EQ(quoted_text("REFERENCE 'U'"), "U");
    EXPECT_EQ(quoted_text("no quote"), "");
    EXPECT_EQ(quoted_text("'open"), "open");
    EXPECT_EQ(quoted_text("x''y"), "");
    EXPECT_EQ(quoted_text("'it''s'"), "it");
    std::string name = quoted_text("'7 4'");
    remove_blanks(name);
    EXPECT_EQ(name, "74");
    // Spaces go, tabs stay.
    std::string tabs = " a\tb c ";
    remove_blanks(tabs);
    EXPECT_EQ(tabs, "a\tbc");
}

std::vector<std::string> tokens(const std::string& text)
{
    std::vector<std::string> words;
    token_scan scan = start_scan(text);
    std::string w;
    while (next_token(scan, w)) words.push_back(w);
    // Once at the end, the scan stays there.
    EXPECT_FALSE(next_token(scan, w));
    return words;
}

TEST(PconvNextToken, QuotedWordsAndDoubledQuotes)
{
    using v = std::vector<std::string>;
    // A quoted word keeps its opening quote as a mark and loses the closing one, so the writer can
    // tell a quoted word from a plain one. Doubled quotes inside become one: "'A''B'" gives
    // "'A'B". A closing quote ends the word even without a blank after it, as in "'A'B". Quotes
    // inside a plain word mean nothing, and a CR does not separate words.
    EXPECT_EQ(tokens("L1 'A''B' DOT"), (v{"L1", "'A'B", "DOT"}));
    EXPECT_EQ(tokens("\tX\t\t Y "), (v{"X", "Y"}));
    EXPECT_EQ(tokens("'AB C"), (v{"'AB C"}));
    EXPECT_EQ(tokens("'A'B"), (v{"'A", "B"}));
    EXPECT_EQ(tokens("''"), (v{"'"}));
    EXPECT_EQ(tokens("'''"), (v{"''"}));
    EXPECT_EQ(tokens("'it''s' x"), (v{"'it's", "x"}));
    EXPECT_EQ(tokens("a'b c"), (v{"a'b", "c"}));
    EXPECT_EQ(tokens("L1\r 2"), (v{"L1\r", "2"}));
    EXPECT_EQ(tokens(""), v{});
    EXPECT_EQ(tokens(" \t "), v{});
}

TEST(PconvHasPwrWord, AnyWordInAnyCaseQuotesNotHonoured)
{
    // Words are cut at blanks and tabs and compared whole, so the quotes in "'PWR'" make it a
    // different word, while a PWR standing free inside a quoted name counts.
    EXPECT_TRUE(has_pwr_word("B2 7 PWR 'GND'"));
    EXPECT_TRUE(has_pwr_word("L1\tpWr"));
    EXPECT_TRUE(has_pwr_word("PWR"));
    EXPECT_FALSE(has_pwr_word("L1 'PWR'"));
    EXPECT_FALSE(has_pwr_word("L1 PWR2 XPWR"));
    EXPECT_TRUE(has_pwr_word("L1 IN 'A PWR B'"));   // quotes are not honoured
    EXPECT_FALSE(has_pwr_word("L1 IN 'PWR'"));
    // A named string, to show that the search leaves its argument as it was.
    const std::string line = "T1 1 pwr";
    EXPECT_TRUE(has_pwr_word(line));
    EXPECT_EQ(line, "T1 1 pwr");
}

// ---- writer pieces ----

TEST(PconvMoveBackslashes, BackslashGoesInFrontOfItsCharacter)
{
    // Each character takes at most one backslash from behind it. In "A" followed by two, the first
    // moves in front of the A and the second remains last. A backslash with no character before it
    // stays where it is.
    const std::pair<const char*, const char*> cases[] = {
        {"A\\B\\", "\\A\\B"},
        {"C\\L\\R\\", "\\C\\L\\R"},
        {"\\A", "\\A"},
        {"\\\\A", "\\\\A"},
        {"A\\\\", "\\A\\"},
        {"AB\\", "A\\B"},
        {"", ""},
        {"ABC", "ABC"},
        {"\\", "\\"},
        {"A\\", "\\A"},
    };
    for (const auto& [in, expected] : cases) {
        std::string t = in;
        move_backslashes(t);
        EXPECT_EQ(t, expected) << in;
    }
}

// ---- collecting a part ----

TEST(PconvPartCollection, SizeWordsSplitReplacedAndKept)
{
    harness h;
    h.feed("'A'");
    // GRIDARRAY as device word is stored as "1", as is "ieee" further down in either case. "IEEEX"
    // is merely similar and is kept.
    h.feed("  3  2  GRIDARRAY");
    EXPECT_EQ(h.reader.part.size.x, "3");
    EXPECT_EQ(h.reader.part.size.y, "2");
    EXPECT_EQ(h.reader.part.size.device, "1");
    EXPECT_EQ(h.reader.state, reader_state::normal);

    // A name line after a body begins the next part, but the size words stay until new ones
    // replace them. That is how 'C' below, with two words on its size line, still has the device
    // "7" of 'B'.
    h.feed("'B'");
    h.feed("12345678901234567890 7");   // a run longer than 16 is split
    // The 20 digits are cut after 16, and the remaining "7890" moves into the place of the second
    // word, which pushes the 7 on to the device.
    EXPECT_EQ(h.reader.part.size.x, "1234567890123456");
    EXPECT_EQ(h.reader.part.size.y, "7890");
    EXPECT_EQ(h.reader.part.size.device, "7");

    h.feed("'C'");
    h.feed("5\t6");   // fewer words: the device word stays
    EXPECT_EQ(h.reader.part.size.x, "5");
    EXPECT_EQ(h.reader.part.size.y, "6");
    EXPECT_EQ(h.reader.part.size.device, "7");

    h.feed("'D'");
    h.feed("1 1 ieee extra");
    EXPECT_EQ(h.reader.part.size.device, "1");
    h.feed("'E'");
    h.feed("1 1 IEEEX");
    EXPECT_EQ(h.reader.part.size.device, "IEEEX");
}

TEST(PconvPartCollection, NamesUpToSixtyFourThenWarningZero)
{
    harness h;
    // The blank inside each name is removed, so "'N 0'" is stored as "N0". The 65th name is
    // dropped with a warning, and the part stays in its header.
    for (int i = 0; i < 65; ++i) h.feed("'N " + std::to_string(i) + "'");
    ASSERT_EQ(h.reader.part.names.size(), 64u);
    EXPECT_EQ(h.reader.part.names[0], "N0");
    EXPECT_EQ(h.reader.part.names[63], "N63");
    EXPECT_EQ(h.messages.text(), warning(65, W_NAMES));
    EXPECT_EQ(h.reader.state, reader_state::header);
}

TEST(PconvPartCollection, RowsAndPinsUpTo1024PerBody)
{
    harness h;
    h.feed("'A'");
    h.feed("1 1 1");
    for (int i = 0; i < 1025; ++i) h.feed("#.#");
    for (int i = 0; i < 1025; ++i) h.feed("L1 1 IN");
    h.feed("L1 1 PWR");   // dropped without a word, even when full
    h.feed("CONVERT");
    for (int i = 0; i < 1025; ++i) h.feed(".#");
    // PWR lines take no place in the list, so the OUT line after them is the first pin of the
    // converted body.
    for (int i = 0; i < 3; ++i) h.feed("R1 1 pwr");
    h.feed("R1 2 OUT");
    const orcad_part& p = h.reader.part;
    EXPECT_EQ(p.normal.rows.size(), 1024u);
    EXPECT_EQ(p.normal.rows[0], "*.*");
    EXPECT_EQ(p.normal.pins.size(), 1024u);
    EXPECT_EQ(p.converted.rows.size(), 1024u);
    EXPECT_EQ(p.converted.rows[5], ".*");
    ASSERT_EQ(p.converted.pins.size(), 1u);
    EXPECT_EQ(p.converted.pins[0], "R1 2 OUT");
    EXPECT_EQ(h.messages.text(), warning(1027, W_ROWS) + warning(2052, W_PINS) + warning(3079, W_ROWS));
}

TEST(PconvPartCollection, RowsAndPinLinesAreKeptWhole)
{
    harness h;
    h.feed("'A'");
    h.feed("2 1 1");
    // The comments go but the blanks around them stay: two in front, and behind the row one from
    // each side of {x}. The row is also wider than the size of 2 and is not cut to it.
    h.feed("{  0}  .#.# {x} ");
    h.feed("  L1 1 IN 'A' ");
    EXPECT_EQ(h.reader.part.normal.rows, (std::vector<std::string>{"  .*.*  "}));
    EXPECT_EQ(h.reader.part.normal.pins, (std::vector<std::string>{"  L1 1 IN 'A' "}));
}

TEST(PconvPartCollection, ConvertSwitching)
{
    harness h;
    h.feed("'A'");
    h.feed("1 1 1");
    h.feed("CONVERT 'X 7'");   // the first name only names the normal body
    EXPECT_EQ(h.reader.part.normal.convert_name, "X7");
    EXPECT_EQ(h.reader.state, reader_state::normal);
    h.feed("CONVERT 'Y'");   // a second one switches
    EXPECT_EQ(h.reader.state, reader_state::converted);
    EXPECT_EQ(h.reader.part.normal.convert_name, "X7");
    EXPECT_EQ(h.reader.part.converted.convert_name, "");
    h.feed("CONVERT 'Z'");
    h.feed("CONVERT 'W'");   // replaced at every such line
    EXPECT_EQ(h.reader.part.converted.convert_name, "W");
    // The name goes to the body being collected, here the converted one, with its blank removed.
    h.feed("BITMAP 'B M'");
    EXPECT_EQ(h.reader.part.converted.bitmap_name, "BM");

    h.feed("'B'");
    h.feed("1 1 1");
    h.feed("CONVERT");   // no name: switches at once
    EXPECT_EQ(h.reader.state, reader_state::converted);
    // The convert name of the part before does not carry over, unlike its size words.
    EXPECT_EQ(h.reader.part.normal.convert_name, "");
}

TEST(PconvPartCollection, BlocksAndLinesIgnoredByState)
{
    harness h;
    // A block swallows lines until END and then returns to the state it was opened in. Below,
    // VECTOR is tried in the normal and in the converted body, and each is resumed.
    h.feed("PREFIX");
    h.feed("'74'");   // inside the block: not a part
    h.feed("END");
    EXPECT_EQ(h.reader.state, reader_state::preamble);
    EXPECT_TRUE(h.reader.part.names.empty());
    h.feed("REFERENCE 'U'");   // not in the part header: ignored
    h.feed("'A'");
    h.feed("PREFIX");   // ignored in the part header
    h.feed("..##");     // so are body lines
    h.feed("L1 1");
    h.feed("REFERENCE 'U 1'");
    h.feed("SHEETPATH 'S'");
    EXPECT_EQ(h.reader.state, reader_state::header);
    EXPECT_EQ(h.reader.part.reference, "U1");
    h.feed("2 2 1");
    h.feed("REFERENCE 'V'");   // ignored in a body
    h.feed("PREFIX");
    h.feed("END");
    // A size line inside a body does not replace the size of the part.
    h.feed("7 7 7");
    EXPECT_EQ(h.reader.part.reference, "U1");
    EXPECT_EQ(h.reader.part.size.x, "2");
    h.feed("VECTOR");
    h.feed("L2 2 IN");
    // Inside the block even a name line has no effect. Outside it, this line would have finished
    // part 'A'.
    h.feed("'NOT A PART'");
    h.feed("..##");
    h.feed("  end  ");
    EXPECT_EQ(h.reader.state, reader_state::normal);
    h.feed("L3 3 IN");
    EXPECT_EQ(h.reader.part.normal.pins, (std::vector<std::string>{"L3 3 IN"}));
    EXPECT_TRUE(h.reader.part.normal.rows.empty());
    h.feed("CONVERT");
    h.feed("VECTOR");
    h.feed("L4 4");
    h.feed("END");
    EXPECT_EQ(h.reader.state, reader_state::converted);
    EXPECT_TRUE(h.reader.part.converted.pins.empty());
}

TEST(PconvPartCollection, APartWithoutSizeLineTakesEveryNameLine)
{
    harness h;
    // The size line is what ends the header. Without one the row is ignored, and 'B' and 'C' are
    // further names of the same part instead of new parts.
    h.feed("'A'");
    h.feed("..##");
    h.feed("'B'");
    h.feed("'C'");
    EXPECT_EQ(h.reader.part.names, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_TRUE(h.reader.part.normal.rows.empty());
    EXPECT_EQ(h.out.text(), "");
}

// Each part comes out whole; of one part, only its size words are in the
// next.
TEST(PconvPartCollection, PartsAreHandedOverWhole)
{
    harness h("'A'\n'A2'\nREFERENCE 'U'\n3 2 4\nBITMAP 'B'\nCONVERT 'C'\n..##\nL1 1 2 3 4\n"
              "CONVERT\nBITMAP 'D'\n#.\nR1 5\n'Z'\n'Y'\n5\n");
    orcad_part part;
    ASSERT_TRUE(next_part(h.reader, part));
    orcad_part first;
    first.names = {"A", "A2"};
    first.reference = "U";
    first.size = {"3", "2", "4"};
    first.normal = {"C", "B", {"..**"}, {"L1 1 2 3 4"}};
    first.converted = {"", "D", {"*."}, {"R1 5"}};
    EXPECT_EQ(part, first);
    // A part is known to be complete when the next name line is read. By the time next_part()
    // returns, that line is already in reader.part, and the state is the header of the part to
    // come.
    EXPECT_EQ(h.reader.line_number, 13);   // the name line of the next part
    EXPECT_EQ(h.reader.state, reader_state::header);

    ASSERT_TRUE(next_part(h.reader, part));
    orcad_part second;
    second.names = {"Z", "Y"};
    // The size line has one word, so "2" and "4" remain from the first part.
    second.size = {"5", "2", "4"};
    EXPECT_EQ(part, second);

    // The last part was handed over at the end of the input, with no name line behind it. The call
    // after that empties `part`, size words included.
    EXPECT_FALSE(next_part(h.reader, part));
    EXPECT_EQ(part, orcad_part{});
}

// ---- writing ----

const std::string HEADING = "{ PCONV converted Library  (OrCAD -> QX) }\n\n";

TEST(PconvWriter, RulerIsTakenInSixteenBits)
{
    // The ruler has one digit for each column from 0 to ten times the width, so a width of 1 gives
    // 11 digits. The product is held in 16 signed bits. "1A" counts as 1 but is written as it was
    // read.
    const std::pair<const char*, std::string> cases[] = {
        {"0", "0"},        {"1", "01234567890"}, {"1A", "01234567890"},
        {"3277", ""},        // 32770 wraps to a negative number
        {"6554", "01234"},   // 65540 wraps to 4
    };
    for (const auto& [x, ruler] : cases) {
        harness h(std::string("'P'\n") + x + " 1 1\n.\n");
        ASSERT_EQ(h.convert(), 0);
        const std::string expected =
            crlf(HEADING + "{ Parts Library #1 }\n\n" + "      { Pattern\tXsize\tYsize }\n" + "#PTN\tP\t" + x +
                 "\t1\n" + "       {" + ruler + "}\n" + "{0}\t.\n" + "#PTNEND\n\n" + "#DEF\tP\n" +
                 "      { Xsize\tYsize\tDevice/Package }\n" + "\t" + x + "\t1\t1\n" + "\tPTN\tP\n" + "#DEFEND\n\n");
        EXPECT_EQ(h.out.text(), expected) << x;
    }
    harness big("'P'\n3276 1 1\n.\n");
    ASSERT_EQ(big.convert(), 0);
    const std::string text = big.out.text();
    // Seven blanks and the brace make the 8 characters skipped.
    const size_t at = text.find("       {") + 8;
    EXPECT_EQ(text.find('}', at) - at, 32761u);   // columns 0 to 32760
}

TEST(PconvWriter, DeviceCountsAndPlaceholders)
{
    // One device word with the parts of the record that depend on it: the count on the size line,
    // the REF line, the pin columns of the heading and the two pin lines.
    struct device_case {
        const char* device;
        const char* size_tail;
        const char* ref;
        const char* heading_pins;
        const char* pins;
        std::string warnings;
    };
    // A count of 0, which 65536 becomes in 16 bits, is written as 1 with a REF line, and the pins
    // are numbered -1, -2 instead of from their words. The first quoted word, 'A', is then the
    // pin's name. A negative count has no pin columns at all. With 4, the R1 line warns for A, for
    // 0, for the quoted word and for the missing fourth number.
    const device_case cases[] = {
        {"4", "4", "", "Pin\tPin\tPin\tPin\t", "\tL1\t1\t2\t3\t4\t-\t-\n\tR1\tA\t0\t'x\t0\t-\t-\n",
         warning(4, W_PIN_NUMBER) + warning(4, W_PIN_NUMBER) + warning(4, W_PIN_NUMBER) + warning(4, W_PIN_NUMBER)},
        {"0", "1", "\tREF\t-\n", "Pin\t", "\tL1\t-1\t-\t-\n\tR1\t-2\t-\tA\n", ""},
        {"65536", "1", "\tREF\t-\n", "Pin\t", "\tL1\t-1\t-\t-\n\tR1\t-2\t-\tA\n", ""},
        {"-2", "-2", "", "", "\tL1\t-\t-\n\tR1\t-\tA\n", ""},
        {"GRIDARRAY", "1", "", "Pin\t", "\tL1\t1\t-\t-\n\tR1\tA\t-\t'x\n", warning(4, W_PIN_NUMBER)},
    };
    for (const auto& dc : cases) {
        // 'R1' has a pin number A, a zero, a lone quoted word and then no
        // more words.
        harness h(std::string("'P'\n1 1 ") + dc.device + "\nL1 1 2 3 4\nR1 'A' 0 '''x' ");
        ASSERT_EQ(h.convert(), 0);
        const std::string expected =
            crlf(HEADING + "{ Parts Library #1 }\n\n" + "#DEF\tP\n" + "      { Xsize\tYsize\tDevice/Package }\n" +
                 "\t1\t1\t" + dc.size_tail + "\n" + dc.ref + "      { Pos\t" + dc.heading_pins + "Type\tName }\n" +
                 dc.pins + "#DEFEND\n\n");
        EXPECT_EQ(h.out.text(), expected) << dc.device;
        EXPECT_EQ(h.messages.text(), dc.warnings) << dc.device;
    }
}

TEST(PconvWriter, ThousandsOfDevicesOnePinLine)
{
    // The heading and the missing pin numbers run over several output
    // blocks; every missing number is reported.
    for (int devices : {1, 2, 16383, 16384, 20000, 32767}) {
        harness h("'P'\n1 1 " + std::to_string(devices) + "\nL1 5 7\nR1\n");
        ASSERT_EQ(h.convert(), 0);
        std::string pins_heading, first, second;
        for (int d = 0; d < devices; ++d) {
            pins_heading += "Pin\t";
            // Numbers beyond the words on the line are written as 0. With one device the 7 is not
            // used.
            first += d == 0 ? "\t5" : d == 1 ? "\t7" : "\t0";
            second += "\t0";
        }
        const std::string expected =
            crlf(HEADING + "{ Parts Library #1 }\n\n" + "#DEF\tP\n" + "      { Xsize\tYsize\tDevice/Package }\n" +
                 "\t1\t1\t" + std::to_string(devices) + "\n" + "      { Pos\t" + pins_heading + "Type\tName }\n" +
                 "\tL1" + first + "\t-\t-\n" + "\tR1" + second + "\t-\t-\n" + "#DEFEND\n\n");
        EXPECT_EQ(h.out.text(), expected) << devices;
        std::string warnings;
        for (int i = 0; i < 2 * devices - std::min(devices, 2); ++i) warnings += warning(4, W_PIN_NUMBER);
        EXPECT_EQ(h.messages.text(), warnings) << devices;
    }
}

TEST(PconvWriter, PinNumberWordsAndTypeCodes)
{
    struct pin_case {
        const char* line;
        const char* written;
        int warnings;
    };
    // The BITMAP name gives the part a pattern line, and pin lines are then written without a name
    // column. A number warns when it has no value other than 0: "A1", "0", "65536" in 16 bits, or
    // none at all, but not "1A". SHORT wins over DOT and CLK; those two give N and C, and NC
    // together.
    const pin_case cases[] = {
        {"L1 '3' IN", "\tL1\t3\t-\n", 0},
        {"L1 ' 3' IN", "\tL1\t3\t-\n", 0},
        {"L1 1A IN", "\tL1\t1A\t-\n", 0},
        {"L1 A1 IN", "\tL1\tA1\t-\n", 1},
        {"L1 0 IN", "\tL1\t0\t-\n", 1},
        {"L1 65536", "\tL1\t65536\t-\n", 1},
        {"L1", "\tL1\t0\t-\n", 1},
        {"L1 1 SHORT DOT CLK", "\tL1\t1\tS\n", 0},
        {"L1 1 dot clk", "\tL1\t1\tNC\n", 0},
        {"L1 1 Clk", "\tL1\t1\tC\n", 0},
        {"L1 1 DOT", "\tL1\t1\tN\n", 0},
        {"L1 1 'NAME' DOT", "\tL1\t1\t-\n", 0},   // words after the name are not looked at
        {"L1 1 IN DOTS CLKX", "\tL1\t1\t-\n", 0},
    };
    for (const auto& pc : cases) {
        harness h(std::string("'P'\n1 1 1\nBITMAP 'Q'\n") + pc.line + "\n");
        ASSERT_EQ(h.convert(), 0);
        const std::string out = h.out.text();
        // The search text is 13 characters long with its CR LF, so `at` is the start of the first
        // pin line.
        const size_t at = out.find("Type\tName }\r\n") + 13;
        EXPECT_EQ(out.substr(at, out.find("#DEFEND") - at), crlf(pc.written)) << pc.line;
        // The BITMAP name Q was never written: warning 3 at the pattern line
        // comes before the pin lines.
        std::string expected_warnings = warning(4, "ﾊﾟﾀｰﾝ名が定義されていません");
        for (int i = 0; i < pc.warnings; ++i) expected_warnings += warning(4, W_PIN_NUMBER);
        EXPECT_EQ(h.messages.text(), expected_warnings) << pc.line;
    }
}

TEST(PconvWriter, PinNamesWithoutAPattern)
{
    // Without a pattern the name column is written. A quoted empty name gives an empty column,
    // whereas a line with no quoted word gives "-".
    const std::pair<const char*, const char*> cases[] = {
        {"L1 1 4 9 12 IN DOT CLK 'C\\L\\R\\'", "\tL1\t1\t4\t9\t12\tNC\t\\C\\L\\R\n"},
        {"L1 1 2 3 4 'A \\' ", "\tL1\t1\t2\t3\t4\t-\t\\A\n"},   // blanks out, then the backslash moved
        {"L1 1 2 3 4 'it''s'", "\tL1\t1\t2\t3\t4\t-\tit's\n"},
        {"L1 1 2 3 4 ''", "\tL1\t1\t2\t3\t4\t-\t\n"},
        {"L1 1 2 3 4 IN", "\tL1\t1\t2\t3\t4\t-\t-\n"},   // no name on the line
    };
    for (const auto& [line, written] : cases) {
        harness h(std::string("'P'\n1 1 4\n") + line + "\n");
        ASSERT_EQ(h.convert(), 0);
        const std::string out = h.out.text();
        const size_t at = out.find("Type\tName }\r\n") + 13;
        EXPECT_EQ(out.substr(at, out.find("#DEFEND") - at), crlf(written)) << line;
        EXPECT_EQ(h.messages.text(), "") << line;
    }
}

TEST(PconvWriter, AnEmptyFirstNameStillWritesItsPart)
{
    harness h("''\n1 1 1\n.\nCONVERT\n#\nL1 1\n");
    ASSERT_EQ(h.convert(), 0);
    const std::string expected =
        crlf(HEADING + "{ Parts Library #1 }\n\n" +
             "      { Pattern\tXsize\tYsize }\n#PTN\t\t1\t1\n       {01234567890}\n{0}\t.\n#PTNEND\n\n" +
             "      { Pattern\tXsize\tYsize }\n#PTN\tI\t1\t1\n       {01234567890}\n{0}\t*\n#PTNEND\n\n" +
             "#DEF\t\n      { Xsize\tYsize\tDevice/Package }\n\t1\t1\t1\n#DEFEND\n\n" +
             "#DEF\tI\n      { Xsize\tYsize\tDevice/Package }\n\t1\t1\t1\n\tPTN\tI\n" +
             "      { Pos\tPin\tType\tName }\n\tL1\t1\t-\n#DEFEND\n\n");
    EXPECT_EQ(h.out.text(), expected);
    EXPECT_EQ(h.messages.text(), "");
    EXPECT_EQ(h.console.text(), "#PTN \n#PTN I\n#DEF \n#DEF I\n");
    EXPECT_EQ(part_name_count(h.writer), 2);
    EXPECT_EQ(pattern_name_count(h.writer), 2);
}

TEST(PconvWriter, PatternChoiceByBody)
{
    struct choice_case {
        const char* body;
        const char* normal_pattern;   // "" for no pattern line
        const char* converted_pattern;
    };
    const choice_case cases[] = {
        {"BITMAP 'BM'\nCONVERT 'CONVNAME'\nL1 1\nCONVERT\nL2 2\n", "BM", ""},
        {"CONVERT 'CONVNAME'\nL1 1\nCONVERT\nBITMAP 'LONGBITMAP'\nCONVERT 'Z'\nL2 2\n", "CONVNAMI", "LONGBITM"},
        {"L1 1\nCONVERT\nCONVERT 'ZZ'\nL2 2\n", "", "ZZI"},
        {"L1 1\nCONVERT\n.\nBITMAP 'B'\nL2 2\n", "", "NAMEI"},
    };
    for (const auto& cc : cases) {
        harness h(std::string("'NAME'\n1 1 1\n") + cc.body);
        ASSERT_EQ(h.convert(), 0);
        const std::string out = h.out.text();
        const size_t second = out.find("#DEF\tNAMEI");
        ASSERT_NE(second, std::string::npos) << cc.body;
        const std::string first_record = out.substr(0, second), second_record = out.substr(second);
        auto ptn = [](const std::string& record) {
            // The leading tab keeps the search away from the "#PTN" lines of the pattern records.
            // The 5 is the length of the text searched for.
            const size_t at = record.find("\tPTN\t");
            return at == std::string::npos ? std::string() : record.substr(at + 5, record.find('\r', at) - at - 5);
        };
        EXPECT_EQ(ptn(first_record), cc.normal_pattern) << cc.body;
        EXPECT_EQ(ptn(second_record), cc.converted_pattern) << cc.body;
    }
}

TEST(PconvWriter, CheckTablesIgnoreAsciiCaseOnly)
{
    harness h("'ab'\n1 1 1\n.\n'AB'\n1 1 1\n.\n'\x82\xa0'\n1 1 1\n.\n'\x82\xc0'\n1 1 1\n.\n");
    ASSERT_EQ(h.convert(), 0);
    EXPECT_EQ(h.messages.text(), warning(7, W_PATTERN_TWICE) + warning(7, W_PART_TWICE));
    EXPECT_EQ(part_name_count(h.writer), 3);
    EXPECT_EQ(pattern_name_count(h.writer), 3);
    EXPECT_TRUE(pattern_is_known(h.writer, "Ab"));
    EXPECT_FALSE(pattern_is_known(h.writer, "abc"));
}

TEST(PconvWriter, PartTableHolds2048Names)
{
    std::string lib;
    // These parts have no rows, so no pattern records are written and it is the part names that
    // reach the limit.
    for (int i = 0; i < 2048; ++i) lib += "'n" + std::to_string(i) + "'\n1 1 1\n";
    lib += "'N0'\n1 1 1\n";   // a name seen before is no new entry
    harness h(lib);
    ASSERT_EQ(h.convert(), 0);
    EXPECT_EQ(part_name_count(h.writer), 2048);
    EXPECT_EQ(h.messages.text(), warning(4098, W_PART_TWICE));

    // N0 is now finished by the name line that follows it, at 4099 rather than at the end of the
    // input at 4098. 'new' would be entry 2049 and ends the run with code 7.
    harness full(lib + "'new'\n1 1 1\n");
    EXPECT_EQ(full.convert(), 7);
    EXPECT_EQ(full.messages.text(), warning(4099, W_PART_TWICE));
    EXPECT_EQ(full.errors, cp932("Error : ﾊﾟﾀｰﾝ名,ﾊﾟｰﾂ名をﾁｪｯｸするためのﾊﾞｯﾌｧがいっぱいです\n"));
}

TEST(PconvWriter, GroupNumberIsSixteenBits)
{
    // A size line after each name line, or the names would all belong to
    // one part.
    std::string lib;
    // The same name each time keeps the table at one entry, far from its limit. Group 32768 is
    // written as -32768 and group 32769 as -32767.
    for (int i = 0; i < 32769; ++i) lib += "'A'\n1 1 1\n";
    harness h(lib);
    ASSERT_EQ(h.convert(), 0);
    const std::string out = h.out.text();
    EXPECT_NE(out.find("{ Parts Library #32767 }\r\n"), std::string::npos);
    EXPECT_NE(out.find("{ Parts Library #-32768 }\r\n"), std::string::npos);
    EXPECT_NE(out.find("{ Parts Library #-32767 }\r\n"), std::string::npos);
    // The minus sign stands between '#' and the digits, so the wrapped number does not match this
    // search.
    EXPECT_EQ(out.find("#32768"), std::string::npos);
    EXPECT_EQ(part_name_count(h.writer), 1);
}

}   // namespace
