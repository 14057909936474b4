// Batch mode on long batch files: the interpreter's looking-up (variables,
// labels, lines read) grows with a file's length, never with its square, and
// the variable table it keeps beside the environment stays the environment.
// Work is counted (posix/worktally.h), never timed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "batch.h"
#include "scratch.h"
#include "worktally.h"

namespace {

class BatchScale : public scratch::folder {
protected:
    // Runs make.bat made of these lines (CR LF ends); returns its status.
    int run(const std::vector<std::string>& lines)
    {
        std::string text;
        for (const std::string& line : lines)
            text += line + "\r\n";
        scratch::writefile("make.bat", text);
        scratch::capture out(1), err(2);
        int status = posix::runbatchfile("make.bat", {});
        outtext = out.stop();
        errtext = err.stop();
        return status;
    }

    std::string outtext, errtext;
};

// One block of a long batch file, numbered k; each reads and sets variables
// and jumps as the era's make.bat files and counting loops do.
struct shape {
    const char* what;
    std::vector<std::string> (*block)(int k);
};

std::ostream& operator<<(std::ostream& out, const shape& s) { return out << s.what; }

std::vector<std::string> forwardgotos(int k)
{
    std::string n = std::to_string(k);
    return {"set v=" + n,
            "if \"%v%\"==\"" + n + "\" goto next" + n,
            "echo unreachable",
            ":next" + n,
            "set name" + n + "=value " + n,
            "if defined name" + n + " echo block " + n,
            "set v="};
}

std::vector<std::string> backwardloops(int k)
{
    std::string n = std::to_string(k);
    return {"set c=",
            ":top" + n,
            "set c=%c%x",
            "if not \"%c%\"==\"xxx\" goto top" + n,
            "set keep" + n + "=%c%",
            "echo %c% block " + n};
}

// The same label name in every block: each goto finds the next one down.
std::vector<std::string> repeatedlabel(int k)
{
    std::string n = std::to_string(k);
    return {"set last=" + n, "goto step", "echo unreachable", ":step", "echo %last% block " + n};
}

// A subroutine at the end called from every block.
std::vector<std::string> calls(int k)
{
    std::string n = std::to_string(k);
    return {"set arg" + n + "=" + n, "call :show %arg" + n + "%"};
}

struct work {
    std::size_t lines, variables, labels;
};

class BatchScaleShapes : public BatchScale, public ::testing::WithParamInterface<shape> {
protected:
    work runblocks(int blocks)
    {
        std::vector<std::string> lines{"@echo off"};
        for (int k = 0; k < blocks; ++k)
            for (std::string& line : GetParam().block(k))
                lines.push_back(std::move(line));
        lines.push_back("echo done");
        lines.push_back("goto :eof");
        lines.push_back(":show");
        lines.push_back("echo block %1");
        lines.push_back("goto :eof");
        posix::tally before = posix::worktally();
        EXPECT_EQ(run(lines), 0) << errtext;
        EXPECT_EQ(errtext, "");
        // Every block ran, in order, and the end was reached.
        EXPECT_NE(outtext.find("block " + std::to_string(blocks - 1) + "\r\n"), std::string::npos) << GetParam();
        EXPECT_EQ(outtext.find("unreachable"), std::string::npos);
        EXPECT_TRUE(outtext.size() >= 6 && outtext.substr(outtext.size() - 6) == "done\r\n") << outtext.substr(0, 200);
        const posix::tally& after = posix::worktally();
        return {after.linesread - before.linesread, after.variableprobes - before.variableprobes,
                after.labelprobes - before.labelprobes};
    }
};

TEST_P(BatchScaleShapes, EightTimesTheLinesIsAboutEightTimesTheWork)
{
    constexpr int small = 150, large = 8 * small;
    work one = runblocks(small), eight = runblocks(large);
    // The counters count: each line read, each variable read or set.
    ASSERT_GE(one.lines, static_cast<std::size_t>(small) * 2);
    ASSERT_GE(one.variables, static_cast<std::size_t>(small));
    ASSERT_GE(one.labels, static_cast<std::size_t>(small));
    // Linear work gives 8; a search through every variable or label seen so
    // far gives about 64. Binary searches among labels of one name leave
    // room above 8.
    auto ratio = [](std::size_t a, std::size_t b) { return static_cast<double>(b) / static_cast<double>(a); };
    EXPECT_LE(ratio(one.lines, eight.lines), 9.0);
    EXPECT_LE(ratio(one.variables, eight.variables), 9.0);
    EXPECT_LE(ratio(one.labels, eight.labels), 16.0);
    // And each line costs a few look-ups, not as many as there are lines.
    EXPECT_LE(eight.variables, eight.lines * 8 + 1000);
    EXPECT_LE(eight.labels, eight.lines * 8);
}

INSTANTIATE_TEST_SUITE_P(Shapes, BatchScaleShapes, ::testing::Values(
    shape{"forward gotos, a new variable in each block", forwardgotos},
    shape{"a backward goto loop in each block", backwardloops},
    shape{"the same label name in every block", repeatedlabel},
    shape{"a call to a label at the end from each block", calls}));

TEST_F(BatchScale, AnOpenBlockIsReadOnceToTheEnd)
{
    // Lines that each close an inner block look like the block's end; an
    // unclosed '(' before them is read once and refused at the end of the
    // file, never parsed again from its start at each line.
    std::vector<std::string> lines{"@echo off", "if 1==1 ("};
    constexpr int count = 20000;
    std::size_t size = 0;
    for (int k = 0; k < count; ++k) {
        lines.push_back("  if " + std::to_string(k) + "==x (echo no) else (set v=" + std::to_string(k) + ")");
        size += lines.back().size() + 1;
    }
    posix::tally before = posix::worktally();
    run(lines);
    std::size_t read = posix::worktally().linesread - before.linesread;
    std::size_t parsed = posix::worktally().charactersparsed - before.charactersparsed;
    EXPECT_NE(errtext.find("make.bat:2: a '(' is never closed"), std::string::npos) << errtext;
    EXPECT_EQ(outtext, "");
    EXPECT_GE(read, static_cast<std::size_t>(count));
    EXPECT_LE(read, 2u * count + 10);
    // Parsed again at each of its lines it would be count / 2 times its size.
    EXPECT_GE(parsed, size);
    EXPECT_LE(parsed, 4 * size + 1000);
}

TEST_F(BatchScale, ALongBlockRunsEveryLine)
{
    // A make.bat's if ( ... ) of gcc lines may pass cmd's longest line by
    // far: the limit is on each line, not on the block.
    std::vector<std::string> lines{"@echo off", "if 1==1 ("};
    constexpr int count = 400;
    std::size_t size = 0;
    for (int k = 0; k < count; ++k) {
        lines.push_back("  if not " + std::to_string(k) + "==x (echo line " + std::to_string(k) + " of the block " +
                        std::string(12, 'x') + ")");
        size += lines.back().size() + 1;
    }
    lines.push_back(") else (echo never)");
    lines.push_back("echo after");
    posix::tally before = posix::worktally();
    EXPECT_EQ(run(lines), 0) << errtext;
    std::size_t parsed = posix::worktally().charactersparsed - before.charactersparsed;
    ASSERT_GE(size, 15000u);
    EXPECT_EQ(errtext, "");
    std::string expected;
    for (int k = 0; k < count; ++k)
        expected += "line " + std::to_string(k) + " of the block " + std::string(12, 'x') + "\r\n";
    EXPECT_EQ(outtext, expected + "after\r\n");
    EXPECT_LE(parsed, 4 * size + 1000);
}

TEST_F(BatchScale, ALineOverTheLongestIsRefusedInABlockOrAlone)
{
    // cmd refuses a line past 8,191 characters and ends the batch, whether
    // the line is a block of its own or one line of a longer block.
    std::string longline = "echo " + std::string(8200, 'y');
    struct refusal {
        std::vector<std::string> lines;
        const char* message;
    };
    for (const refusal& r : std::vector<refusal>{
             {{"@echo off", "(" + longline + ")", "echo after"}, "make.bat:2: a line longer than 8191 characters"},
             {{"@echo off", "if 1==1 (", "echo a", longline, "echo b", ")", "echo after"},
              "make.bat:4: a line longer than 8191 characters"},
             {{"@echo off", "set v=" + std::string(5000, 'z'), "(", "echo a", "echo %v%%v%", ")", "echo after"},
              "make.bat:5: a line longer than 8191 characters once expanded"}}) {
        EXPECT_NE(run(r.lines), 0);
        EXPECT_NE(errtext.find("The input line is too long."), std::string::npos) << errtext;
        EXPECT_NE(errtext.find(r.message), std::string::npos) << errtext.substr(0, 300);
        EXPECT_EQ(outtext, "") << r.message;
    }
}

TEST_F(BatchScale, ABlockReadPastItsEndLeavesTheNextLinesToRunOnce)
{
    // A ')' in a label inside a block looks like its end to a quick count
    // of parentheses but is none; the lines read ahead are run once, after
    // the block, and a long line after a block is refused only after it ran.
    std::vector<std::string> filler;
    for (int k = 0; k < 50; ++k)
        filler.push_back("  echo " + std::to_string(k));
    std::vector<std::string> lines{"@echo off", "(", "echo a", ":x)"};
    lines.insert(lines.end(), filler.begin(), filler.end());
    lines.insert(lines.end(), {")", "echo after", "echo last"});
    EXPECT_EQ(run(lines), 0) << errtext;
    EXPECT_EQ(errtext, "");
    std::string expected = "a\r\n";
    for (int k = 0; k < 50; ++k)
        expected += std::to_string(k) + "\r\n";
    EXPECT_EQ(outtext, expected + "after\r\nlast\r\n");

    lines = {"@echo off", "(", "echo a", ":x)", "echo b", ")", "echo " + std::string(8200, 'y'), "echo never"};
    EXPECT_NE(run(lines), 0);
    EXPECT_EQ(outtext, "a\r\nb\r\n");
    EXPECT_NE(errtext.find("make.bat:7: a line longer than 8191 characters"), std::string::npos) << errtext.substr(0, 300);
}

TEST_F(BatchScale, ABlockPastAMebibyteEndsTheBatch)
{
    std::vector<std::string> lines{"@echo off", "if 1==1 ("};
    for (int k = 0; k < 12000; ++k)
        lines.push_back("  echo " + std::string(100, 'w'));
    lines.push_back(")");
    lines.push_back("echo after");
    EXPECT_NE(run(lines), 0);
    EXPECT_NE(errtext.find("a block longer than 1 MiB"), std::string::npos) << errtext.substr(0, 300);
    EXPECT_EQ(outtext, "");
}

TEST_F(BatchScale, ManyVariablesSetAndRemovedInAnyOrderKeepTheRest)
{
    // Removing moves the last entry into the gap: every other variable must
    // still be found, by any case of its name.
    std::vector<std::string> lines{"@echo off"};
    constexpr int count = 600;
    for (int k = 0; k < count; ++k)
        lines.push_back("set ScaleVar" + std::to_string(k) + "=v" + std::to_string(k));
    for (int k = 0; k < count; k += 3)
        lines.push_back("set scalevar" + std::to_string(k) + "=");
    std::string expected;
    for (int k = 0; k < count; ++k) {
        std::string n = std::to_string(k);
        lines.push_back("if defined SCALEVAR" + n + " (echo " + n + "=%scalevar" + n + "%) else echo " + n + " gone");
        expected += k % 3 == 0 ? n + " gone\r\n" : n + "=v" + n + "\r\n";
    }
    // A name set again keeps its first spelling; one set anew takes its own.
    lines.push_back("set ScaleSpelling=1");
    lines.push_back("set SCALESPELLING=2");
    lines.push_back("set scalespell");
    lines.push_back("set scalevar0=back");
    lines.push_back("set SCALEVAR0");
    expected += "ScaleSpelling=2\nscalevar0=back\n";
    EXPECT_EQ(run(lines), 0) << errtext;
    EXPECT_EQ(outtext, expected);
    // What the batch set is the process environment, which programs get.
    ASSERT_NE(std::getenv("ScaleVar2"), nullptr);
    EXPECT_STREQ(std::getenv("ScaleVar2"), "v2");
    EXPECT_EQ(std::getenv("ScaleVar3"), nullptr);
    for (int k = 0; k < count; ++k)
        unsetenv(("ScaleVar" + std::to_string(k)).c_str());
    unsetenv("scalevar0");
    unsetenv("ScaleSpelling");
}

TEST_F(BatchScale, ChangesMadeBesideTheBatchAreSeen)
{
    // The test's own setenv and unsetenv stand for anyone else's: between
    // two batch files, and right after the table was built.
    scratch::environment env;
    env.set("SCALE_OUTSIDE", "one");
    ASSERT_EQ(run({"@echo off", "echo [%scale_outside%]", "set scale_kept=yes", "set scale_gone=soon"}), 0);
    EXPECT_EQ(outtext, "[one]\r\n");
    unsetenv("SCALE_GONE");  // no such spelling: nothing changes
    unsetenv("scale_gone");
    ASSERT_EQ(run({"@echo off", "echo [%scale_outside%] [%scale_kept%] [%scale_gone%]"}), 0);
    EXPECT_EQ(outtext, "[one] [yes] []\r\n");
    env.set("SCALE_OUTSIDE", "two");
    unsetenv("scale_kept");
    ASSERT_EQ(run({"@echo off", "echo [%scale_outside%]", "if defined scale_kept (echo kept) else echo gone",
                   "set scale_new=1"}),
              0);
    EXPECT_EQ(outtext, "[two]\r\ngone\r\n");
    ASSERT_NE(std::getenv("scale_new"), nullptr);
    EXPECT_STREQ(std::getenv("scale_new"), "1");
    unsetenv("scale_new");
}

TEST_F(BatchScale, EndlocalBringsBackTheVariablesAsTheyWere)
{
    scratch::environment env;
    env.set("SCALE_BEFORE", "old");
    ASSERT_EQ(run({"@echo off", "setlocal", "set scale_before=", "set scale_inside=1", "endlocal",
                   "echo [%scale_before%] [%scale_inside%]"}),
              0);
    EXPECT_EQ(outtext, "[old] []\r\n");
    EXPECT_STREQ(std::getenv("SCALE_BEFORE"), "old");
    EXPECT_EQ(std::getenv("scale_inside"), nullptr);
}

}  // namespace
