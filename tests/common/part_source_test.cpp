// The part generators' shared steps without a process: each gives what it
// found wrong, and the program ends the run with it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "part_source.h"
#include "test_files.h"

namespace {

// A scratch directory, removed with what is in it.
struct scratch {
    // The directory goes away with this object, so a path from file() holds only while the scratch
    // lives.
    scratch_dir dir;
    std::string file(const std::string& name, const std::string& bytes) const
    {
        dir.write(name, bytes);
        return dir.file(name);
    }
};

// Thirty-two bytes: two sizes of four characters around the x, a blank, the word, five blanks, CR
// LF and 0x1A. Eight dots fill one byte, so two row bytes complete the picture.
const std::string HEADER_8X2 = std::string("   8x   2 Vekrasterplane     \r\n\x1a", 32);

struct step_case {
    const char* what;
    std::string picture;   // the bytes of the picture file ("" none)
    // The fault expected of each step in turn; a step after the first fault is not run.
    part_fault opened = part_fault::none, header = part_fault::none, rows = part_fault::none;
};

TEST(PartSource, EachStepGivesWhatItFoundWrong)
{
    const step_case cases[] = {
        {"no picture", "", part_fault::no_input, part_fault::none, part_fault::none},
        {"short header", "   8x   2 Vek", part_fault::none, part_fault::no_header, part_fault::none},
        {"other magic", std::string("   8x   2 Vekrasterplane    X\r\n\x1a", 32), part_fault::none,
         part_fault::header_chars, part_fault::none},
        {"negative size", std::string("  -8x   2 Vekrasterplane     \r\n\x1a", 32), part_fault::none,
         part_fault::header_chars, part_fault::none},
        {"a row cut", HEADER_8X2 + "\xff", part_fault::none, part_fault::none, part_fault::no_data},
        {"whole", HEADER_8X2 + "\xff\x81", part_fault::none, part_fault::none, part_fault::none},
    };
    for (const step_case& c : cases) {
        // A new directory and part_run for each case, so no library file or reading position
        // carries over.
        const scratch s;
        // An empty picture gives a name that was never written, so the opening fails.
        const part_names names{c.picture.empty() ? s.dir.file("NONE.VEK") : s.file("PIC.VEK", c.picture),
                               s.dir.file("LIB.SRC"), "PIC"};
        part_run run;
        EXPECT_EQ(open_picture(run, names), c.opened) << c.what;
        if (c.opened != part_fault::none) continue;
        // The later steps need the library, so a failure here ends the test.
        ASSERT_EQ(use_library(run, std::fopen(names.output.c_str(), "ab")), part_fault::none) << c.what;
        EXPECT_EQ(read_picture_header(run), c.header) << c.what;
        if (c.header != part_fault::none) continue;
        const dot_table dots = make_dot_table('#', '.');
        part_fault rows = part_fault::none;
        // Stops at the first fault, so a good row cannot hide it: for "a row cut" row 0 has its
        // 0xFF and row 1 finds nothing.
        for (uint16_t n = 0; n < 2 && rows == part_fault::none; ++n) rows = put_picture_row(run, 0, 8, n, 0, dots);
        EXPECT_EQ(rows, c.rows) << c.what;
    }
}

TEST(PartSource, TheLibraryThatIsThePictureOrNoneIsNoOutput)
{
    const scratch s;
    const std::string picture = s.file("PIC.VEK", HEADER_8X2);
    part_run same;
    // The clash is found on opening, before use_library is called.
    EXPECT_EQ(open_picture(same, part_names{picture, picture, "PIC"}), part_fault::no_output);
    part_run none;
    ASSERT_EQ(open_picture(none, part_names{picture, s.dir.file("LIB.SRC"), "PIC"}), part_fault::none);
    // Null is what fopen gives when it cannot open the library.
    EXPECT_EQ(use_library(none, nullptr), part_fault::no_output);
}

TEST(PartSource, EveryFaultHasItsText)
{
    // Listed by hand: a fault added to part_fault is tested only once it is named here.
    for (part_fault f : {part_fault::no_input, part_fault::no_output, part_fault::no_header, part_fault::header_chars,
                         part_fault::no_data})
        EXPECT_FALSE(console_text_empty(part_fault_text(f)));
}

}   // namespace
