// Installation: `cmake --install` of this build tree into a fresh prefix
// gives the ten programs, a lower-case link for each, the six converters
// and a manual page for every one of them; the pages render without a
// warning; the installed programs run from the prefix; and the Debian
// package that CPack makes holds the same files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> programs = {"VEKINVT", "VEKFLP",   "VEKTRN",   "VEKDOWN", "VEKGROW",
                                           "VEKWFIX", "VEKWAV",   "VEKSYM",   "VEKQXPAT", "PCONV"};
const std::vector<std::string> converters = {"pbmtovek", "vektopbm", "pngtovek", "vektopng", "vektokicad", "vektosvg"};

std::string lower(std::string s)
{
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return s;
}

std::string quoted(const std::string& s)
{
    std::string q = "'";
    q += s;
    q += '\'';
    return q;
}

struct shell_result {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs a command with bash in `dir`, standard input from /dev/null.
shell_result shell(const scratch_dir& dir, const std::string& command)
{
    dir.write(".command", command + "\n");
    const std::string line = "cd " + quoted(dir.path()) + " && bash .command < /dev/null > .out 2> .err";
    const int status = std::system(line.c_str());
    shell_result r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = dir.read(".out");
    r.err = dir.read(".err");
    return r;
}

// Every path below `root`, relative to it, with "@ target" after a link.
std::set<std::string> tree(const fs::path& root)
{
    std::set<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string rel = entry.path().lexically_relative(root).string();
        if (entry.is_symlink()) {
            paths.insert(rel + " @ " + fs::read_symlink(entry.path()).string());
        } else if (!entry.is_directory()) {
            paths.insert(rel);
        }
    }
    return paths;
}

std::set<std::string> expected_tree()
{
    std::set<std::string> paths;
    for (const std::string& p : programs) {
        paths.insert("bin/" + p);
        paths.insert("bin/" + lower(p) + " @ " + p);
        paths.insert("share/man/man1/" + p + ".1");
    }
    for (const std::string& c : converters) {
        paths.insert("bin/" + c);
        paths.insert("share/man/man1/" + c + ".1");
    }
    return paths;
}

class Installation : public ::testing::Test {
protected:
    scratch_dir work;
    fs::path prefix;

    void SetUp() override
    {
        prefix = fs::path(work.path()) / "prefix";
        const shell_result r =
            shell(work, quoted(VEK_CMAKE) + " --install " + quoted(VEK_BUILD_DIR) + " --prefix " + quoted(prefix));
        ASSERT_EQ(r.code, 0) << r.out << r.err;
    }
};

TEST_F(Installation, InstallsTheProgramsLinksConvertersAndManualPages)
{
    EXPECT_EQ(tree(prefix), expected_tree());
    for (const std::string& p : programs) {
        const fs::path program = prefix / "bin" / p;
        EXPECT_TRUE(fs::is_regular_file(program)) << p;
        EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none) << p;
        EXPECT_TRUE(fs::equivalent(prefix / "bin" / lower(p), program)) << p;
    }
}

TEST_F(Installation, ManualPagesRenderWithoutWarnings)
{
    for (const auto& entry : fs::directory_iterator(prefix / "share/man/man1")) {
        const std::string page = entry.path().string();
        const shell_result groff = shell(work, "groff -ww -z -man " + quoted(page));
        EXPECT_EQ(groff.code, 0) << page << groff.err;
        EXPECT_EQ(groff.err, "") << page;
        const shell_result man = shell(work, "LC_ALL=C MANWIDTH=80 man --warnings=w -l " + quoted(page));
        EXPECT_EQ(man.code, 0) << page << man.err;
        EXPECT_EQ(man.err, "") << page;
        for (const char* section : {"NAME", "SYNOPSIS", "DESCRIPTION", "FILES", "EXIT STATUS", "EXAMPLES"}) {
            std::string heading = "\n";
            heading += section;
            heading += '\n';
            EXPECT_NE(man.out.find(heading), std::string::npos) << page << ": " << section;
        }
    }
    for (const std::string& p : programs) {
        std::ifstream in(prefix / "share/man/man1" / (p + ".1"));
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("Shift-JIS"), std::string::npos) << p;
        EXPECT_NE(text.str().find(".SH NAME\n" + p + ", " + lower(p) + " \\- "), std::string::npos) << p;
    }
}

TEST_F(Installation, ManFindsEveryPageUnderBothNames)
{
    const std::string manpath = quoted((prefix / "share/man").string());
    for (const std::string& p : programs) {
        for (const std::string& name : {p, lower(p)}) {
            const shell_result r = shell(work, "LC_ALL=C man -w -M " + manpath + " " + name);
            EXPECT_EQ(r.code, 0) << name << r.err;
            EXPECT_EQ(r.out, (prefix / "share/man/man1" / (p + ".1")).string() + "\n") << name;
        }
    }
}

TEST_F(Installation, InstalledProgramsRunFromThePrefix)
{
    const std::string path = "export PATH=" + quoted((prefix / "bin").string()) + ":/usr/bin:/bin; ";
    for (const std::string& p : programs) {
        for (const std::string& name : {p, lower(p)}) {
            const shell_result where = shell(work, path + "command -v " + name);
            EXPECT_EQ(where.out, (prefix / "bin" / name).string() + "\n") << name;
            // No arguments: banner and usage text, exit code 0.
            const shell_result r = shell(work, path + name);
            EXPECT_EQ(r.code, 0) << name << r.err;
            EXPECT_NE(r.out + r.err, "") << name;
        }
    }
    for (const std::string& c : converters) {
        const shell_result r = shell(work, path + c + " -h");
        EXPECT_EQ(r.code, 0) << c;
        EXPECT_EQ(r.out.rfind("usage: " + c, 0), 0u) << c << ": " << r.out;
    }

    // A picture through the installed programs, by their lower-case names.
    work.write("in.pbm", std::string("P4\n12 2\n\xF0\x30\x0F\xC0", 12));
    const shell_result chain = shell(work, path + "pbmtovek in.pbm > IN.VEK && vekinvt IN OUT > /dev/null && " +
                                               "vektopng OUT.VEK | pngtovek | vektopbm");
    EXPECT_EQ(chain.code, 0) << chain.err;
    EXPECT_EQ(chain.out, std::string("P4\n12 2\n\x0F\xC0\xF0\x30", 12));
}

// The package holds what the installation holds, under /usr.
TEST(DebianPackage, CpackMakesAPackageThatInstallsTheSame)
{
    scratch_dir work;
    const fs::path packages = fs::path(work.path()) / "packages";
    const shell_result r = shell(work, quoted(VEK_CPACK) + " -G DEB --config " +
                                           quoted(std::string(VEK_BUILD_DIR) + "/CPackConfig.cmake") + " -B " +
                                           quoted(packages.string()));
    ASSERT_EQ(r.code, 0) << r.out << r.err;
    std::vector<fs::path> debs;
    for (const auto& entry : fs::directory_iterator(packages)) {
        if (entry.path().extension() == ".deb") debs.push_back(entry.path());
    }
    ASSERT_EQ(debs.size(), 1u);
    const std::string deb = quoted(debs[0].string());

    const shell_result name = shell(work, "dpkg-deb -f " + deb + " Package");
    EXPECT_EQ(name.out, "vektools\n");
    const shell_result depends = shell(work, "dpkg-deb -f " + deb + " Depends");
    EXPECT_NE(depends.out.find("libpng"), std::string::npos) << depends.out;

    const fs::path root = fs::path(work.path()) / "root";
    const shell_result x = shell(work, "dpkg-deb -x " + deb + " " + quoted(root.string()));
    ASSERT_EQ(x.code, 0) << x.err;
    EXPECT_EQ(tree(root / "usr"), expected_tree());

    const shell_result run = shell(work, quoted((root / "usr/bin/vekinvt").string()));
    EXPECT_EQ(run.code, 0) << run.err;
}

}  // namespace
