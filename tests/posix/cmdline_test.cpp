// How a command line splits into commands, words and redirections.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "cmdline.h"
#include "scratch.h"

namespace {

// One line per parse: [word] unquoted, {word} quoted, then >nul / 2>nul,
// commands joined by " && "; "error" when the line is refused.
std::string render(const posix::commandline& parsed)
{
    // Every Refused case expects plain "error", so a refused line must also leave no commands in
    // the chain; "a && b | c" would show "error with commands left over" if "a" survived the
    // refusal.
    if (!parsed.error.empty())
        return parsed.chain.empty() ? "error" : "error with commands left over";
    std::string text;
    for (const posix::command& cmd : parsed.chain) {
        // Commands after the first are joined by " && ", so "a && b" renders as "[a] && [b]", with
        // no separator before the first command.
        if (!text.empty())
            text += " && ";
        std::string words;
        // Words are joined by single spaces. A quoted empty word shows as "{}", so it stays
        // visible: "a \"\" b" renders as "[a] {} [b]".
        for (const posix::word& w : cmd.words)
            words += (words.empty() ? "" : " ") + (w.quoted ? "{" + w.text + "}" : "[" + w.text + "]");
        text += words;
        // Flags are written after the words in a fixed order, >nul before 2>nul, whatever their
        // order on the line: "del x 2>nul>nul" renders as "[del] [x] >nul 2>nul".
        if (cmd.nulout)
            text += " >nul";
        if (cmd.nulerr)
            text += " 2>nul";
    }
    // A blank line has no error and no commands, so it renders as "".
    return text;
}

struct parsecase {
    const char* line;
    const char* expected;
};

// gtest prints each parameter through this operator, so a failing case is named by its line.
std::ostream& operator<<(std::ostream& out, const parsecase& c) { return out << scratch::shown(c.line); }

class ParseLine : public ::testing::TestWithParam<parsecase> {};

TEST_P(ParseLine, Splits)
{
    EXPECT_EQ(render(posix::parseline(GetParam().line)), GetParam().expected)
        << "line: " << GetParam().line;
}

// Blanks and tabs only separate words, and a trailing CR LF is dropped rather than kept as part of
// the last word.
INSTANTIATE_TEST_SUITE_P(Blanks, ParseLine, ::testing::Values(
    parsecase{"", ""},
    parsecase{"   \t ", ""},
    parsecase{"del x", "[del] [x]"},
    parsecase{"  a   b\t c  ", "[a] [b] [c]"},
    parsecase{"a\r\n", "[a]"},
    parsecase{"C:\\devkitadv\\bin\\gcc -c main.c", "[C:\\devkitadv\\bin\\gcc] [-c] [main.c]"}));

// Inside quotes, &&, >, |, < and & are plain text. Quoted parts glued to unquoted text make one
// quoted word. An unclosed quote runs to the end of the line.
INSTANTIATE_TEST_SUITE_P(Quotes, ParseLine, ::testing::Values(
    parsecase{"a \"b c\" d", "[a] {b c} [d]"},
    parsecase{"a \"x && y\"", "[a] {x && y}"},
    parsecase{"a \"x>nul\" \"p|q<r&s\"", "[a] {x>nul} {p|q<r&s}"},
    parsecase{"a \"\"", "[a] {}"},
    parsecase{"a \"\" b", "[a] {} [b]"},
    parsecase{"a \"unterminated && rest", "[a] {unterminated && rest}"},
    parsecase{"a pre\"mid dle\"post", "[a] {premid dlepost}"},
    parsecase{"\"C:\\my tools\\gbfs\" x", "{C:\\my tools\\gbfs} [x]"}));

// Only && chains commands, with or without blanks around it. A lone & is refused, and so is an &&
// with an empty side.
INSTANTIATE_TEST_SUITE_P(Chains, ParseLine, ::testing::Values(
    parsecase{"a && b", "[a] && [b]"},
    parsecase{"a&&b", "[a] && [b]"},
    parsecase{"a 1 && b 2 && c 3", "[a] [1] && [b] [2] && [c] [3]"},
    parsecase{"gcc -c music.c  && gcc -c sounds.c", "[gcc] [-c] [music.c] && [gcc] [-c] [sounds.c]"},
    parsecase{"a >nul && b 2>nul", "[a] >nul && [b] 2>nul"},
    parsecase{"&& b", "error"},
    parsecase{"a &&", "error"},
    parsecase{"a &&   ", "error"},
    parsecase{"a && && b", "error"},
    parsecase{"&&", "error"},
    parsecase{">nul && b", "error"},
    parsecase{"a & b", "error"},
    parsecase{"a &", "error"},
    parsecase{"a&b", "error"}));

// The target nul matches in any case and may follow a blank, and 1> means the same as >. The
// operators may be glued to the previous word.
INSTANTIATE_TEST_SUITE_P(Redirections, ParseLine, ::testing::Values(
    parsecase{"del *.gba>nul", "[del] [*.gba] >nul"},
    parsecase{"del *.gba >nul", "[del] [*.gba] >nul"},
    parsecase{"del *.gba >NUL", "[del] [*.gba] >nul"},
    parsecase{"del *.gba >Nul", "[del] [*.gba] >nul"},
    parsecase{"del x > nul", "[del] [x] >nul"},
    parsecase{"del x 1>nul", "[del] [x] >nul"},
    parsecase{"del x 2>nul", "[del] [x] 2>nul"},
    parsecase{"del x 2> nul", "[del] [x] 2>nul"},
    parsecase{"del x>nul 2>nul", "[del] [x] >nul 2>nul"},
    parsecase{"del x 2>nul>nul", "[del] [x] >nul 2>nul"},
    // A digit glued to a word is part of the word, as in cmd.exe.
    parsecase{"gbafix tvq.gba -tTVQ_Advance -cTVQA -v1>nul",
              "[gbafix] [tvq.gba] [-tTVQ_Advance] [-cTVQA] [-v1] >nul"},
    parsecase{"a file2>nul", "[a] [file2] >nul"},
    parsecase{"a \"2\">nul", "[a] {2} >nul"},
    parsecase{"copy /b main2.gba+ee.dat tvq.gba>nul", "[copy] [/b] [main2.gba+ee.dat] [tvq.gba] >nul"}));

// Only nul is accepted as a target. Any other file, a partial match such as nul.txt or nulx, a
// missing target, 2>&1, pipes and input redirection are all refused.
INSTANTIATE_TEST_SUITE_P(Refused, ParseLine, ::testing::Values(
    parsecase{"a > out.txt", "error"},
    parsecase{"a >out.txt", "error"},
    parsecase{"a 2>err.txt", "error"},
    parsecase{"a >nul.txt", "error"},
    parsecase{"a >nulx", "error"},
    parsecase{"a >", "error"},
    parsecase{"a 2>&1", "error"},
    parsecase{"a | b", "error"},
    parsecase{"a|b", "error"},
    parsecase{"a < in.txt", "error"},
    parsecase{"a && b | c", "error"}));

// The error text names what was refused: the target file, or the operator.
TEST(ParseLineError, SaysWhatIsMissing)
{
    EXPECT_NE(posix::parseline("a > out.txt").error.find("out.txt"), std::string::npos);
    EXPECT_NE(posix::parseline("a | b").error.find('|'), std::string::npos);
    EXPECT_NE(posix::parseline("a & b").error.find('&'), std::string::npos);
}

}  // namespace
