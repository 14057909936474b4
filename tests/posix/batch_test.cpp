// Batch mode (vornakit-cmd): how a batch file's lines are read and what
// cmd's rules make of them: expansion when read, blocks, if, goto, call,
// errorlevel, and where a program named on a line is found.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "batch.h"
#include "expand.h"
#include "parser.h"
#include "scratch.h"

namespace {

using scratch::readfile;
using scratch::writefile;

// A parse: command [text] with its redirections, block {a; b}, a & b,
// a && b, a || b, a | b, if <test> then ... else ..., for ... do ...;
// "incomplete" or "error" when so.
std::string render(const posix::node& n)
{
    using kind = posix::node::kind;
    using test = posix::node::test;
    // The binary kinds index children[0] and children[1], a condition children[0] and maybe [1],
    // and a loop children[0], all without checks, so the parser must always fill them. Only && and
    // || are parenthesised, which makes their grouping visible: "a & b && c" renders "[a ] & ([b ]
    // && [c ])".
    switch (n.type) {
    case kind::empty:
        return "empty";
    case kind::command: {
        std::string text = "[" + n.text + "]";
        // Handle, operator and target are joined with nothing between them; by the cases below, an
        // append prints its operator as "a" and a handle copy as "&", so "2>>err" shows "2aerr"
        // and "2>&1" shows "2&1".
        for (const posix::redirect& r : n.redirects)
            text += " " + std::to_string(r.handle) + r.op + r.target;
        return text;
    }
    case kind::block: {
        std::string text;
        for (const posix::node& c : n.children)
            text += (text.empty() ? "" : "; ") + render(c);
        text = "{" + text + "}";
        for (const posix::redirect& r : n.redirects)
            text += " " + std::to_string(r.handle) + r.op + r.target;
        return text;
    }
    case kind::sequence:
        return render(n.children[0]) + " & " + render(n.children[1]);
    case kind::andthen:
        return "(" + render(n.children[0]) + " && " + render(n.children[1]) + ")";
    case kind::orelse:
        return "(" + render(n.children[0]) + " || " + render(n.children[1]) + ")";
    case kind::pipe:
        return render(n.children[0]) + " | " + render(n.children[1]);
    case kind::condition: {
        std::string text = "if ";
        text += n.ignorecase ? "/i " : "";
        text += n.negate ? "not " : "";
        // "==" prints with no blanks around it whatever the line had, so "if a == b" and "if a==b"
        // both render "a==b", while word operators such as lss keep one blank on each side.
        text += n.check == test::exist        ? "exist " + n.left
                : n.check == test::errorlevel ? "errorlevel " + n.left
                : n.check == test::defined    ? "defined " + n.left
                : n.op == "=="                ? n.left + "==" + n.right
                                              : n.left + " " + n.op + " " + n.right;
        text += " then " + render(n.children[0]);
        // An else is shown only when the parser gave the if a second child.
        if (n.children.size() > 1)
            text += " else " + render(n.children[1]);
        return text;
    }
    case kind::loop:
        // loopkind is a character, zero when the for has no switch; the options string is printed
        // in quotes only when it is not empty.
        return std::string("for") + (n.loopkind ? std::string(" /") + n.loopkind : "") +
               (n.options.empty() ? "" : " \"" + n.options + "\"") + " %" + n.variable + " in (" + n.set +
               ") do " + render(n.children[0]);
    }
    // Each enumerator returns above; this covers a value outside them so the function always
    // returns a string.
    return "?";
}

// Checked in this order: an incomplete line wins over an error, and "too deep" is told apart from
// other errors only when an error text is set.
std::string parsed(const std::string& line)
{
    posix::parsedline result = posix::parsebatch(line);
    if (result.incomplete)
        return "incomplete";
    if (!result.error.empty())
        return result.toodeep ? "too deep" : "error";
    return render(result.tree);
}

// line is batch text with '\n' between physical lines; expected is render's output or one of the
// verdicts "incomplete", "error" or "too deep".
struct parsecase {
    const char* line;
    const char* expected;
};

// gtest prints a failing parameter with this operator, so a failure names the batch line it came
// from.
std::ostream& operator<<(std::ostream& out, const parsecase& c) { return out << scratch::shown(c.line); }

class BatchParse : public ::testing::TestWithParam<parsecase> {};

TEST_P(BatchParse, Statements) { EXPECT_EQ(parsed(GetParam().line), GetParam().expected); }

// A command's text keeps the blanks before an operator or a redirection, as in "[echo 1 ]" and
// "[echo x  ]". Digits right before '>' are a handle and leave the text ("echo 1>x" gives "[echo ]
// 1>x") unless they are glued to a word ("echo a1>x" keeps "a1").
INSTANTIATE_TEST_SUITE_P(Lines, BatchParse, ::testing::Values(
    parsecase{"@gcc -c main.c", "[gcc -c main.c]"},
    // A parenthesis opens a block only where a command starts.
    parsecase{"echo (hello)", "[echo (hello)]"},
    parsecase{"(", "incomplete"},
    parsecase{"(\ndel x\necho a)", "{[del x]; [echo a]}"},
    parsecase{"(echo a)b", "error"},
    parsecase{"(\necho \"a)\"\n)", "{[echo \"a)\"]}"},
    parsecase{"rem (", "[rem (]"},
    parsecase{"rem a & b > c", "[rem a & b > c]"},
    parsecase{"(\n:: a comment (\necho a\n)", "{[echo a]}"},
    parsecase{"if \"%x%\"==\"0\" objcopy -O binary a.elf a.gba",
              "if \"%x%\"==\"0\" then [objcopy -O binary a.elf a.gba]"},
    parsecase{"if a == b echo same", "if a==b then [echo same]"},
    parsecase{"IF /I NOT EXIST \"my file.c\" echo no", "if /i not exist \"my file.c\" then [echo no]"},
    parsecase{"if errorlevel 1 goto fail", "if errorlevel 1 then [goto fail]"},
    parsecase{"if errorlevel 0x1 goto fail", "if errorlevel 0x1 then [goto fail]"},
    // Parsed: at run time an if over no number does nothing, as in cmd.
    parsecase{"if errorlevel x goto fail", "if errorlevel x then [goto fail]"},
    parsecase{"if exist x.elf (", "incomplete"},
    parsecase{"if exist x.elf (\ndel x.elf\n) else (\necho none\n)",
              "if exist x.elf then {[del x.elf]} else {[echo none]}"},
    parsecase{"if exist x.elf (del x.elf) else echo none", "if exist x.elf then {[del x.elf]} else [echo none]"},
    // else belongs to an if only after a block: otherwise it is echo's text.
    parsecase{"if exist a echo yes else echo no", "if exist a then [echo yes else echo no]"},
    parsecase{"if defined name if not errorlevel 2 (echo a)",
              "if defined name then if not errorlevel 2 then {[echo a]}"},
    parsecase{"if 1 lss 2 echo less", "if 1 lss 2 then [echo less]"},
    // The rest of the line is the if's, & and all.
    parsecase{"if a==b echo 1 & echo 2", "if a==b then [echo 1 ] & [echo 2]"},
    parsecase{"(echo a) echo b", "error"},
    parsecase{"if exist a", "error"},
    // Operators: & weakest, then && and ||, then |.
    parsecase{"a & b && c || d | e", "[a ] & (([b ] && [c ]) || [d ] | [e])"},
    parsecase{"a &&", "error"},
    parsecase{"| b", "error"},
    // ^ escapes; quotes keep operators as text.
    parsecase{"echo hello^>out.txt", "[echo hello>out.txt]"},
    parsecase{"echo a^&b \"c&d\"", "[echo a&b \"c&d\"]"},
    // Redirections anywhere, in order, handles 0-9, after a block too.
    parsecase{"echo x 2>&1 >log", "[echo x  ] 2&1 1>log"},
    parsecase{">log echo x 2>>err 3>three <in", "[ echo x   ] 1>log 2aerr 3>three 0<in"},
    parsecase{"echo 1>x", "[echo ] 1>x"},
    parsecase{"echo a1>x", "[echo a1] 1>x"},
    parsecase{"(echo a) > out 2>&1", "{[echo a]} 1>out 2&1"},
    parsecase{"for %f in (*.c *.s) do gcc -c %f & echo %f",
              "for %f in (*.c *.s) do [gcc -c %f ] & [echo %f]"},
    parsecase{"for /f \"tokens=1,2 delims=,\" %a in (list.txt) do (\necho %a\n)",
              "for /f \"tokens=1,2 delims=,\" %a in (list.txt) do {[echo %a]}"},
    parsecase{"for %f in (a b", "incomplete"},
    parsecase{"for %f (a) do echo", "error"}));

// Nesting past what we take is refused by name, never a crash.
TEST(BatchParseLimits, DeepNestingIsRefused)
{
    // parsed reports incomplete before any error, so this passes only when the parser stops at its
    // depth limit without marking the unclosed line incomplete.
    EXPECT_EQ(parsed(std::string(12000, '(')), "too deep");
    std::string ifs;
    // Each "if 1==1 " nests the next if inside the previous one's then, 15000 deep.
    for (int i = 0; i < 15000; ++i)
        ifs += "if 1==1 ";
    EXPECT_EQ(parsed(ifs + "echo x"), "too deep");
    std::string fine;
    for (int i = 0; i < 100; ++i)
        fine += "if 1==1 ";
    // A lower bound for the limit: 100 nested ifs may give any verdict but "too deep".
    EXPECT_NE(parsed(fine + "echo x"), "too deep");
}

struct expandcase {
    const char* text;
    const char* expected;
};

std::ostream& operator<<(std::ostream& out, const expandcase& c) { return out << scratch::shown(c.text); }

class BatchExpand : public ::testing::TestWithParam<expandcase> {};

TEST_P(BatchExpand, AsCmdReadsABatchFile)
{
    // Only two names are set, so any other name, such as "nothing", expands to empty text.
    auto lookup = [](std::string_view name) -> std::optional<std::string> {
        if (name == "name")
            return "hello";
        if (name == "CFLAGS")
            return "-O1 -D __GBA__";
        return std::nullopt;
    };
    // args[0] is %0. The second argument keeps its quotes, so %2 shows them and %~2 strips them;
    // %4 does not exist and expands to nothing. The last argument to expandpercent is the text %*
    // gives, verbatim.
    std::vector<std::string> args{"make.bat", "first", "\"two words\"", "src\\entity\\foo.c"};
    EXPECT_EQ(posix::expandpercent(GetParam().text, lookup, &args, "first \"two words\""),
              GetParam().expected);
}

// Worked on "hello": ":~1,3" takes 3 characters from offset 1, "ell"; ":~-2" takes the last two,
// "lo"; ":~0,-1" drops the last one, "hell"; ":~10" starts past the end and is empty. ":*l=X"
// replaces everything through the first l, giving "Xlo". A single '%' with no closing one is
// dropped, so "50% off" gives "50 off".
INSTANTIATE_TEST_SUITE_P(Texts, BatchExpand, ::testing::Values(
    expandcase{"gcc %CFLAGS% -o %name%.elf", "gcc -O1 -D __GBA__ -o hello.elf"},
    expandcase{"%0 %1 %2 %4.", "make.bat first \"two words\" ."},
    expandcase{"%~2 %~1", "two words first"},
    expandcase{"%*", "first \"two words\""},
    expandcase{"[%nothing%]", "[]"},
    expandcase{"100%% done", "100% done"},
    expandcase{"50% off", "50 off"},
    expandcase{"%name%%name%", "hellohello"},
    // Modifiers of an argument: name, extension, both, quotes off.
    expandcase{"%~n3 %~x3 %~nx3 %~3", "foo .c foo.c src\\entity\\foo.c"},
    // Substrings, negative too, and replacements.
    expandcase{"%name:~1,3% %name:~-2% %name:~0,-1% %name:~10%", "ell lo hell "},
    expandcase{"%name:l=L% %name:*l=X% %name:LL=% %CFLAGS: =%", "heLLo Xlo heo -O1-D__GBA__"},
    expandcase{"%nothing:~1% [%nothing:a=b%]", " []"}));

// A path's modifiers on an argument or a loop variable.
TEST(BatchExpandPaths, FolderNameAndExtension)
{
    auto none = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
    char cwd[4096];
    // %~dp0 and %~f resolve a relative path against the current folder, so the expected values are
    // built from it.
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    std::string here = cwd;
    std::vector<std::string> args{"sub\\make.bat"};
    // "sub\\make.bat" becomes a POSIX path with '/' separators and a trailing '/' on the folder.
    EXPECT_EQ(posix::expandpercent("%~dp0", none, &args, ""), here + "/sub/");
    EXPECT_EQ(posix::expandpercent("%~f0", none, &args, ""), here + "/sub/make.bat");
    posix::loopvariables loops{{'f', "src\\entity\\enemy.c"}};
    // A bare %f keeps the value's backslashes as written, while %~nf and %~xf give "enemy" and
    // ".c", and %~pnf gives the full folder plus the name without its extension.
    EXPECT_EQ(posix::expandloop("gcc -c %f -o %~nf.o [%~xf] %~pnf", loops, none),
              "gcc -c src\\entity\\enemy.c -o enemy.o [.c] " + here + "/src/entity/enemy");
    // Not a loop variable: stays as written.
    EXPECT_EQ(posix::expandloop("%g %~ng 100%", loops, none), "%g %~ng 100%");
}

// Batch files run in a fresh folder; drive C is a folder of the test with
// a kit whose programs are the argdump tool.
class Batch : public scratch::folder {
protected:
    void SetUp() override
    {
        // The base setup runs first; the relative mkdir calls below, and project = root +
        // "/project", rely on the current folder being root.
        scratch::folder::SetUp();
        ASSERT_EQ(mkdir("c", 0777), 0);
        ASSERT_EQ(mkdir("c/devkitadv", 0777), 0);
        ASSERT_EQ(mkdir("c/devkitadv/bin", 0777), 0);
        // The kit's gcc is the argdump tool, so each run of it appends its argv to record.log for
        // programs() to read.
        ASSERT_EQ(symlink(ARGDUMP, "c/devkitadv/bin/gcc"), 0);
        ASSERT_EQ(mkdir("project", 0777), 0);
        ASSERT_EQ(chdir("project"), 0);
        project = root + "/project";
        // Drive C maps to the test's c folder; passing nullptr clears the variable, so drive D
        // stays unmapped unless a test sets it.
        env.set("VORNAKIT_DRIVE_C", (root + "/c").c_str());
        env.set("VORNAKIT_DRIVE_D", nullptr);
        env.set("ARGDUMP_FILE", (root + "/record.log").c_str());
        // Names that cases set or read are cleared, so values from the surrounding environment
        // cannot leak into expected output such as %x%.
        for (const char* name : {"name", "x", "NAME"})
            env.set(name, nullptr);
    }

    // Runs make.bat, written with CRLF line ends from lines joined by '\n'.
    int run(const std::string& lines, std::vector<std::string> args = {})
    {
        // Each '\n' becomes CR LF, so cases are written with plain line ends and the runner sees
        // the line ends a batch file has.
        std::string text;
        for (char c : lines)
            text += c == '\n' ? std::string("\r\n") : std::string(1, c);
        writefile("make.bat", text);
        // Both streams are captured around the one run, and stop() returns what was written, so
        // outtext and errtext always belong to the last run.
        scratch::capture out(1), err(2);
        int status = posix::runbatchfile("make.bat", args);
        outtext = out.stop();
        errtext = err.stop();
        return status;
    }

    // argv[0] of each run of argdump, in order.
    std::vector<std::string> programs()
    {
        // Each argdump run writes its argv and then "--end", so the line after each "--end" (and
        // the first line of the file) is an argv[0]. "a\nb\n--end\nc\n--end\n" gives {a, c}; a
        // missing record.log gives an empty list.
        std::vector<std::string> result;
        std::string text = readfile(root + "/record.log").value_or("");
        bool first = true;
        std::size_t start = 0, end;
        while ((end = text.find('\n', start)) != std::string::npos) {
            std::string line = text.substr(start, end - start);
            start = end + 1;
            if (first)
                result.push_back(line);
            first = line == "--end";
        }
        return result;
    }

    scratch::environment env;
    // project is the absolute path of the folder make.bat runs in; outtext and errtext hold what
    // the last run wrote to stdout and stderr.
    std::string project, outtext, errtext;
};

// out is written with '\n' and turned into CR LF before comparison; status is what runbatchfile
// returns, the batch's final errorlevel.
struct flowcase {
    const char* what;
    const char* lines;
    const char* out;
    int status;
};

std::ostream& operator<<(std::ostream& out, const flowcase& c) { return out << c.what; }

class BatchFlow : public Batch, public ::testing::WithParamInterface<flowcase> {};

TEST_P(BatchFlow, RunsAsCmdWould)
{
    // Each case starts with @echo off and gets the arguments first and two words; %* shows the
    // second one in quotes, because it holds a blank.
    EXPECT_EQ(run(std::string("@echo off\n") + GetParam().lines, {"first", "two words"}), GetParam().status)
        << errtext;
    EXPECT_EQ(outtext, scratch::crlf(GetParam().out)) << errtext;
}

// In a batch file "%%" stands for one '%'. Worked values: after the missing tool's 9009, "if
// errorlevel 9009" holds and 9010 does not; set /a 7*(2+1)-0x10 is 21 - 16 = 5, then y = 5%5 = 0
// and z = 1<<3 = 8; for /l (1,2,5) counts 1, 3, 5; "010 equ 8" compares in octal. The last case
// must stop with status 1, however the doubling grows x.
INSTANTIATE_TEST_SUITE_P(Cases, BatchFlow, ::testing::Values(
    flowcase{"goto forward, label in another case",
             "goto Done\necho skipped\n:DONE\necho here\n", "here\n", 0},
    flowcase{"goto backward and goto :eof",
             "goto b\n:a\necho a\ngoto :eof\n:b\necho b\ngoto a\necho never\n", "b\na\n", 0},
    flowcase{"a missing label ends the batch",
             "goto nowhere\necho never\n", "", 1},
    flowcase{"call :label with arguments, exit /b gives errorlevel",
             "call :sub x \"y z\"\necho back %errorlevel%\ngoto :eof\n:sub\necho sub %1 %~2\nexit /b 4\n",
             "sub x y z\nback 4\n", 4},
    flowcase{"a block is expanded when it is read",
             "set x=old\n(\nset x=new\necho %x%\n)\necho %x%\n", "old\nnew\n", 0},
    flowcase{"if not exist with else on the closing line",
             "if not exist nothing.c (\necho absent\n) else (\necho present\n)\n", "absent\n", 0},
    flowcase{"errorlevel N means at least N, and the batch goes on after a failure",
             "nosuchtool 2>nul\nif errorlevel 9009 echo a\nif errorlevel 9010 echo b\n"
             "if not errorlevel 1 echo c\necho %errorlevel%\n",
             "a\n9009\n", 9009},
    flowcase{"== compares the text, quotes and case included; /i ignores case",
             "set name=Hello\nif \"%name%\"==\"hello\" echo same\nif /i \"%name%\"==\"hello\" echo caseless\n"
             "if %name%==\"Hello\" echo quoted\n",
             "caseless\n", 0},
    flowcase{"a refused command is errorlevel 9009 and the batch goes on",
             "mklink a b\necho %errorlevel%\n", "9009\n", 9009},
    flowcase{"color takes cmd's hexadecimal pair, never one colour for both",
             "color 1f\necho %errorlevel%\ncolor 11\necho %errorlevel%\ncolor\necho %errorlevel%\n"
             "color xyz 2>nul\necho %errorlevel%\n",
             "0\n1\n0\n1\n", 1},
    flowcase{"exit /b N ends the batch with N", "exit /b 3\necho never\n", "", 3},
    flowcase{"exit N ends the callers too", "call :sub\necho never\n:sub\nexit 7\n", "", 7},
    flowcase{"echo's forms", "echo.\necho:x\necho   two  spaces\necho 100%% [%nothing%]\necho\n",
             "\nx\n  two  spaces\n100% []\nECHO is off.\n", 0},
    flowcase{"%0 and %*", "echo %0 %*\n", "make.bat first \"two words\"\n", 0},
    flowcase{"set NAME=value keeps what follows '=', blanks and all",
             "set CFLAGS=-marm -O1 -D __GBA__\n@set orgpath=%path%\npath=C:\\kit\\bin;%path%\necho %path%\n"
             "@set path=%orgpath%\necho [%CFLAGS%] %PATH%\n",
             "C:\\kit\\bin;C:\\devkitadv\\bin;C:\\WINDOWS\\system32;C:\\WINDOWS\n[-marm -O1 -D __GBA__] "
             "C:\\devkitadv\\bin;C:\\WINDOWS\\system32;C:\\WINDOWS\n", 0},
    flowcase{"del, copy and move take paths built from %CD%",
             "echo x> old.gba\necho y> b.bin\ncopy /b \"%CD%\\old.gba\"+\"%CD%\\b.bin\" \"%CD%\\both.bin\" >nul\n"
             "del \"%CD%\\old.gba\"\nmove \"%CD%\\both.bin\" \"%CD%\\moved.bin\" >nul\n"
             "if not exist old.gba if exist moved.bin echo ok\n",
             "ok\n", 0},
    flowcase{"&& stops at a failure", "nosuch 2>nul && echo never\necho %errorlevel%\n", "9009\n", 9009},
    // cmd's forms that were refused or silently wrong.
    flowcase{"the argument loop ends: shift moves %1",
             "call :args a b c\ngoto :eof\n:args\nif \"%1\"==\"\" goto done\necho %1\nshift\ngoto args\n:done\necho done\n",
             "a\nb\nc\ndone\n", 0},
    flowcase{"shift /2 keeps %1", "call :s 1 2 3\ngoto :eof\n:s\nshift /2\necho %1 %2 %*\n", "1 3 1 2 3\n", 0},
    flowcase{"single &, || and a block with redirection after it",
             "echo a & echo b\nnosuch 2>nul || echo failed\n(echo c & echo d) > out.txt\ntype out.txt\n",
             "a \nb\nfailed\nc \nd\n", 0},
    flowcase{"echo and set keep trailing blanks", "set v=ab \necho [%v%]\necho ab >x.txt\ntype x.txt\n",
             "[ab ]\nab \n", 0},
    flowcase{"^ escapes and joins lines", "echo hello^>out.txt\necho one ^\ntwo\n", "hello>out.txt\none two\n", 0},
    flowcase{"2>&1 >log leaves errors on the screen's stream",
             "(nosuch 2>&1 >log.txt) > screen.txt\nfindnothing 2>nul\ntype log.txt\nif exist screen.txt echo both\n",
             "both\n", 0},
    flowcase{"a label followed by other text", "goto one\n:one && echo x\necho here\n", "here\n", 0},
    flowcase{"for over a set, with %~n of each", "echo x>a.c\necho x>b.c\nfor %%f in (*.c) do echo %%~nf.o %%f\n",
             "a.o a.c\nb.o b.c\n", 0},
    flowcase{"for /l and for /f over a string and a command",
             "for /l %%i in (1,2,5) do echo %%i\nfor /f \"tokens=1,3 delims=,\" %%a in (\"x,y,z\") do echo %%a%%b\n"
             "for /f %%l in ('echo out') do echo got %%l\n",
             "1\n3\n5\nxz\ngot out\n", 0},
    flowcase{"setlocal, delayed expansion and endlocal",
             "set x=outer\nsetlocal enabledelayedexpansion\nset x=inner\nfor %%i in (1 2) do set x=!x!%%i\necho !x!\n"
             "endlocal\necho %x% !x!\n",
             "inner12\nouter !x!\n", 0},
    flowcase{"set /a as cmd computes", "set /a x=7*(2+1)-0x10\nset /a \"y=x%%5, z=1<<3\"\necho %x% %y% %z%\n",
             "5 0 8\n", 0},
    // errorlevel's number is decimal, as cmd.exe reads it: "0x0" is none,
    // and an if over none runs neither branch.
    flowcase{"if with equ, lss, geq as numbers and text; errorlevel in decimal",
             "if 10 gtr 9 echo num\nif a lss b echo text\nif 010 equ 8 echo octal\nif errorlevel 0x0 echo hex\n"
             "if not errorlevel 0x0 echo nothex\nif errorlevel 00 echo zero\nif errorlevel 1a (echo a) else echo b\n",
             "num\ntext\noctal\nzero\n", 0},
    flowcase{"call with nothing clears errorlevel; call of if or for fails; a ')' line is passed over",
             "nosuch 2>nul\n(call )\necho %errorlevel%\ncall if 1==1 echo x 2>nul\necho %errorlevel%\n"
             "call (\n  echo one\n) else (\necho two\n)\n",
             "0\n1\none\ntwo\n", 1},
    flowcase{"a batch run without call gets its own arguments",
             "echo @echo sub %%1 %%2> sub.bat\nsub.bat one two\necho never\n", "sub one two\n", 0},
    flowcase{"a refused for never runs its body", "for /x %%f in (a) do echo body\necho %errorlevel%\n",
             "9009\n", 9009},
    flowcase{"call expands its line once more, for a label too",
             "set v=inner\ncall :show %%v%%\ncall echo [%%v%%] \ngoto :eof\n:show\necho %1\n",
             "inner\n[inner] \n", 0},
    flowcase{"for /f tokens: each number listed takes a variable, duplicates blank the rest",
             "for /f \"tokens=1,1,3*\" %%i in (\"a b c d\") do echo i=%%i j=%%j k=%%k l=%%l m=%%m\n"
             "for /f \"tokens=3,2,1*\" %%i in (\"a b c d e\") do echo i=%%i j=%%j k=%%k l=%%l\n"
             "for /f \"tokens=1*\" %%a in (\"x\") do echo a=%%a b=%%b\n"
             "for /f usebackq %%i in ('u v') do echo %%i\n",
             "i=a j=c k= l= m=%m\ni=a j=b k=c l=d e\na=x b=\nu\n", 0},
    flowcase{"for /d passes a plain name; a pattern with / shows names alone",
             "md sub\necho x>sub\\f.txt\nfor /d %%i in (plain) do echo %%i\nfor %%f in (sub/*) do echo %%f\n"
             "for %%f in (sub\\*) do echo %%f\n",
             "plain\nf.txt\nsub\\f.txt\n", 0},
    flowcase{"%~f of a path with its drive keeps the drive's form",
             "for %%i in (\"c:\\foo bar\\..\\x.c\") do echo %%~fi %%~di %%~pi %%~nxi\n",
             "c:\\x.c c: \\ x.c\n", 0},
    flowcase{"set /a drops quotes inside names", "set wine_foo=3\nset /a v=\"wine_\"\"foo\"+4\necho %v%\n", "7\n", 0},
    flowcase{"&& binds closer than ||",
             "echo k1||echo k2&&echo k3\necho a1&&nosuch 2>nul||echo a3\n", "k1\na1\na3\n", 9009},
    flowcase{"an else after a ')' belongs to its if, nested ifs each take their own",
             "if 1==1 if 2==0 (echo c1) else (echo c2) else echo c3\nif 1==0 echo k1&&(echo k2) else echo k3\n"
             "if 1==1 if 2==2 if 3==0 (echo b1) else (echo b2) else echo b3\n",
             "c2\nk3\nb2\n", 0},
    flowcase{"each side of a pipe runs in a context of its own",
             "set x=1\nset x=2| echo in\necho x=%x%\n(echo @set /p first=& echo @echo first=%%first%%)> count.bat\n"
             "(echo a& echo b)| count.bat\necho [%first%]\ncall :sub | echo right\ngoto :eof\n:sub\necho never\n",
             "in\nx=1\nfirst=a\n[]\nright\n", 0},
    flowcase{"labels: '@  :  name' is one, '::name' never is",
             "goto dest\necho never\n@   :     dest>rubbish\necho at dest\ngoto ::c\n::c\necho never\n",
             "at dest\n", 1},
    flowcase{"redirections before a block or a command; quotes inside a target only group",
             ">a.txt (echo one)\n>>a.txt echo two\necho three>.\"\\b\"x.txt\ntype a.txt\ntype bx.txt\n",
             "one\ntwo\nthree\n", 0},
    flowcase{"a set that succeeds leaves errorlevel 0",
             "set nosuchvariable 2>nul\necho %errorlevel%\nset v=1\necho %errorlevel%\n", "1\n0\n", 0},
    flowcase{"%~dp0 is the batch file's folder after a cd; %~nx0 in a call :label is the file's",
             "set here=%~dp0\nmd sub\ncd sub\nif \"%~dp0\"==\"%here%\" echo same\ncall :f\ngoto :eof\n:f\necho %0 %~nx0\n",
             "same\n:f make.bat\n", 0},
    flowcase{"%~s alone is the full path, as %~f; with another letter it names that part",
             "for %%i in (\"c:\\foo bar\\x.c\") do echo %%~si [%%~sxi]\nif \"%~s0\"==\"%~f0\" echo same\n",
             "c:\\foo bar\\x.c [.c]\nsame\n", 0},
    flowcase{"setlocal disableextensions hides cmd's own variables until endlocal",
             "setlocal disableextensions\necho [%errorlevel%]\nendlocal\necho [%errorlevel%]\n", "[]\n[0]\n", 0},
    flowcase{"a block on a pipe's side runs as cmd rebuilds it, a blank before its ')'",
             "(echo @set /p v=& echo @echo [%%v%%])> reader.bat\n(echo x)| reader.bat\necho y| reader.bat\n",
             "[x ]\n[y]\n", 0},
    flowcase{"a pipe's side runs as under cmd /c: no delayed expansion there",
             "setlocal enabledelayedexpansion\nset v=1\n(echo @set /p w=& echo @echo [%%w%%])> reader.bat\n"
             "echo !v!| reader.bat\necho !v!\n",
             "[!v!]\n1\n", 0},
    flowcase{"a PATH entry in quotes may hold a ';'",
             "md \"fol;der\"\necho @echo here> \"fol;der\\sub1.bat\"\nset PATH=nothing;\"fol;der\"\ncall sub1\n",
             "here\n", 0},
    flowcase{"a refused if takes its block with it; if exist with no name is the current folder",
             "if foo (\necho body\n) else (\necho other\n)\nif not exist %nothing% (\necho absent\n) else (\necho here\n)\n",
             "here\n", 9009},
    flowcase{"a doubling variable ends the batch, never the machine",
             "set x=ab\n:again\nset x=%x%%x%\ngoto again\n", "", 1}));

// copy in a batch: cmd's text and binary modes, each size as cmd makes it
// (echo writes "AAA\r\n", 5 bytes, and "BBBBBB\r\n", 8).
TEST_F(Batch, CopyJoinsAsTextUnlessBinaryAndEndsATextTargetWithAnEndOfFileByte)
{
    struct sized {
        const char* line;
        const char* target;
        std::size_t size;
    };
    // f1 is "AAA\r\n" (5 bytes), f2 is 8 bytes, and eof is f1 copied as text (6 bytes with its
    // 0x1A). Joining as text adds one 0x1A: 5+8+1 = 14. A text source stops at its 0x1A: "eof+eof"
    // is 5+5+1 = 11. "eof /b + f1 /a + eof /b" ends in /b, so no byte is added: 6+5+6 = 17. "/b
    // f1+f2+eof f2" skips f2 as a source: 5+6 = 11.
    const sized cases[] = {
        {"copy f1 t", "t", 5},                          // a plain copy is binary
        {"copy /a f1 t", "t", 6},                       // a text copy ends in 0x1A
        {"copy /b f1 t", "t", 5},
        {"copy f1+f2 t", "t", 14},                      // joining is text: one 0x1A at the end
        {"copy /b f1+f2 t", "t", 13},
        {"copy f1 + nul t", "t", 6},
        {"copy eof /a t /b", "t", 5},                   // a text source ends at its 0x1A
        {"copy eof /b t /a", "t", 6},                   // a binary source, not joined: as it is
        {"copy eof+eof t", "t", 11},
        {"copy /b eof+eof t /a", "t", 13},              // the target's mode is the last switch's
        {"copy eof /b + f1 /a + eof /b t", "t", 17},
        {"copy /b f1+f2+eof f2", "f2", 11},             // the target among the sources is passed over
        {"copy /b f1+f2 f1", "f1", 13},                 // but for the first
    };
    // Each case reruns the whole batch, so f1, f2 and eof are made afresh and t is deleted; a case
    // that overwrites f1 or f2 cannot change the next case's sizes.
    for (const sized& c : cases) {
        ASSERT_EQ(run(std::string("@echo off\necho AAA> f1\necho BBBBBB> f2\ncopy /a f1 eof >nul\ndel t 2>nul\n") +
                      c.line + " >nul\n"),
                  0)
            << c.line << errtext;
        // readfile gives nothing when the target was never made, which fails here rather than at a
        // size.
        std::optional<std::string> made = readfile(c.target);
        ASSERT_TRUE(made) << c.line;
        EXPECT_EQ(made->size(), c.size) << c.line << " " << scratch::shown(*made);
    }
    // The end-of-file byte is 0x1A, after the text.
    EXPECT_EQ(run("@echo off\necho AAA> f1\ncopy /a f1 t >nul\n"), 0) << errtext;
    EXPECT_EQ(readfile("t"), std::optional<std::string>("AAA\r\n\x1a"));
}

TEST_F(Batch, CopyIntoAFolderKeepsTheSourcesNames)
{
    writefile("f1", "one");
    writefile("f2", "two");
    writefile("other", "x");
    ASSERT_EQ(mkdir("d", 0777), 0);
    ASSERT_EQ(mkdir("e", 0777), 0);
    // Only the first copy's message reaches outtext; the rest go to nul. "f?" matches f1 and f2
    // but not other, and "copy ..\\oth*.*" with no target copies into the current folder, d.
    ASSERT_EQ(run("@echo off\ncopy f1 d\ncopy f? e\\ >nul\ncopy f1+other d\\ >nul\ncd d\ncopy ..\\oth*.* >nul\n"), 0)
        << errtext;
    EXPECT_EQ(outtext, "        1 file(s) copied.\n");
    // The batch's cd stays, as cmd's does.
    EXPECT_EQ(scratch::listing(project + "/d"), (std::vector<std::string>{"f1", "other"}));
    EXPECT_EQ(scratch::listing(project + "/e"), (std::vector<std::string>{"f1", "f2"}));
    EXPECT_EQ(readfile(project + "/e/f2"), std::optional<std::string>("two"));
    // Joined into the folder under the first source's name.
    EXPECT_EQ(readfile(project + "/d/f1"), std::optional<std::string>("onex\x1a"));
    EXPECT_EQ(readfile(project + "/d/other"), std::optional<std::string>("x"));
}

TEST_F(Batch, CopyFailuresSetErrorlevelAndMakeNothing)
{
    writefile("f1", "one");
    ASSERT_EQ(mkdir("d", 0777), 0);
    for (const char* line : {"copy f1 nosuch\\", "copy f1 f1", "copy f1\\ d\\", "copy nosuch* d",
                             "copy nosuch d"}) {
        // Each line fails in its own way: a missing target folder, a file copied onto itself, a
        // file named with a trailing backslash, a wildcard with no match and a missing file. Each
        // must set errorlevel 1 and say why on stderr.
        EXPECT_EQ(run(std::string("@echo off\n") + line + "\necho %errorlevel%\n"), 1) << line;
        EXPECT_EQ(outtext, "1\r\n") << line;
        EXPECT_NE(errtext, "") << line;
        EXPECT_EQ(scratch::listing("d"), std::vector<std::string>{}) << line;
        // "copy f1 f1" must leave the source untouched, not truncated.
        EXPECT_EQ(readfile("f1"), std::optional<std::string>("one")) << line;
    }
    // The first line's missing folder must not be made, nor its target written as a file named
    // nosuch.
    EXPECT_FALSE(scratch::exists("nosuch"));
}

// cmd's MAX_PATH: a full path of 260 characters or more names nothing; a
// folder needs 12 more to spare.
TEST_F(Batch, PathsAsLongAsMaxPathNameNothing)
{
    // named(full) yields a name so that project + "/" + name is full characters long: with a
    // 40-character project, named(259) is 218 characters. The assertion keeps even named(247) at
    // least two characters.
    ASSERT_LT(project.size() + 2, 247u);
    auto named = [this](std::size_t full) { return std::string(full - project.size() - 1, 'n'); };
    std::string fits = named(259), over = named(260), folder = named(247), deep = named(248);
    // The final md of deep fails, so the batch ends with a nonzero errorlevel.
    ASSERT_NE(run("@echo off\necho x> " + fits + "\nif exist " + fits + " echo fits\necho x> " + over +
                  "\nif exist " + over + " echo over\nmd " + folder + "\nif exist " + folder + "\\ echo folder\nmd " +
                  deep + "\n"),
              0);
    // 259 characters fit and 260 do not; a folder's limit is 12 lower, so 247 + 12 = 259 fits
    // while 248 + 12 = 260 is refused.
    EXPECT_EQ(outtext, "fits\r\nfolder\r\n");
    EXPECT_NE(errtext.find("too long"), std::string::npos) << errtext;
    EXPECT_TRUE(scratch::exists(fits));
    EXPECT_FALSE(scratch::exists(over));
    EXPECT_FALSE(scratch::exists(deep));
}

// The kept line break is the bare LF in echo's text; echo's own line end is CR LF.
TEST_F(Batch, CaretBeforeAnEmptyLineKeepsALineBreakAndInABlockJoinsTheNext)
{
    // After "echo a^" an empty line keeps a bare LF in the text and joins "b", giving "a\nb" then
    // echo's own CR LF; inside the block, "one ^" joins "two" with no line break.
    ASSERT_EQ(run("@echo off\necho a^\n\nb\n(\necho one ^\ntwo\necho three\n)\n"), 0) << errtext;
    EXPECT_EQ(outtext, "a\nb\r\none two\r\nthree\r\n");
}

TEST_F(Batch, ForFileLinesEndAtANul)
{
    // The length 24 is needed because the literal holds a NUL: "a b c", the NUL, "d e f", CR LF is
    // 13 bytes and "next line" with CR LF is 11 more.
    writefile("zero.txt", std::string("a b c\0d e f\r\nnext line\r\n", 24));
    ASSERT_EQ(run("@echo off\nfor /f %%A in (zero.txt) do echo [%%A]\n"
                  "for /f \"tokens=*\" %%A in (zero.txt) do echo [%%A]\n"), 0) << errtext;
    // "d e f" after the NUL is dropped from its line; the default tokens give the first word of
    // each line, while tokens=* gives all of it.
    EXPECT_EQ(outtext, scratch::crlf("[a]\n[next]\n[a b c]\n[next line]\n"));
}

TEST_F(Batch, EchoOnShowsEachCommandWithItsFolder)
{
    // With echo on, each command is shown after a blank line and the prompt (the project folder
    // and '>'), with a trailing blank; "@echo quiet" is not shown, but rem is.
    EXPECT_EQ(run("echo hi\n@echo quiet\nrem note\n"), 0);
    // As cmd shows them: a blank after a command with words.
    EXPECT_EQ(outtext, scratch::crlf("\n" + project + ">echo hi \nhi\nquiet\n\n" + project + ">rem note \n"));
}

TEST_F(Batch, EchoOnHidesWhatFollowsAnAtInItsChain)
{
    // An '@' hides only the part of the chain it starts: the if shows as "if 1 == 1 " without
    // "@echo bar", the second line shows "echo a  && " alone, and a block opening with '@' shows
    // as "()".
    EXPECT_EQ(run("if 1==1 @echo bar\necho a&&@echo b||echo c\n(echo d)&&(@echo e)\n"), 0) << errtext;
    std::string at = "\n" + project + ">";
    EXPECT_EQ(outtext, scratch::crlf(at + "if 1 == 1 \nbar\n" + at + "echo a  && \na\nb\n" + at +
                                     "(echo d )  && () \nd\ne\n"));
}

TEST_F(Batch, DateAndTimeAreAsAnEnglishWindowsShowsThem)
{
    EXPECT_EQ(run("@echo off\necho [%DATE%] [%time%]\nset date=mine\necho %date%\n"), 0) << errtext;
    // A weekday abbreviation, then two-digit fields and a four-digit year; the hour's tens digit
    // is a blank, 1 or 2. Once a batch sets date, %date% is that value.
    EXPECT_TRUE(std::regex_match(outtext, std::regex(R"(\[[A-Z][a-z]{2} \d\d/\d\d/\d{4}\] \[[ 12]\d:\d\d:\d\d\.\d\d\]\r\nmine\r\n)")))
        << outtext;
}

TEST_F(Batch, EchoOnShowsAForBodyAtEachPass)
{
    // The for line is shown once with its body, then each pass shows the body with the variable
    // replaced; a body starting with '@' is left out of the for line and never shown. "%%" shows
    // as a single '%'.
    EXPECT_EQ(run("for %%i in (a b) do echo %%i\nfor %%i in (c) do @echo %%i\n"), 0) << errtext;
    std::string at = "\n" + project + ">";
    EXPECT_EQ(outtext, scratch::crlf(at + "for %i in (a b) do echo %i \n" + at + "echo a \na\n" + at +
                                     "echo b \nb\n" + at + "for %i in (c) do \nc\n"));
}

TEST_F(Batch, RefusalNamesTheFileAndLine)
{
    run("@echo off\n\nmklink a b\n");
    EXPECT_NE(errtext.find("make.bat:3: 'mklink' is not supported"), std::string::npos) << errtext;
}

TEST_F(Batch, RedirectionsToFiles)
{
    // The batch ends on the last missing program, so it returns 9009.
    EXPECT_EQ(run("@echo off\necho one> out.txt\necho two >>OUT.TXT\nnosuch 2> err.txt\n"
                  "gcc --say=both --warn=both > both.txt 2>&1\necho %errorlevel%\n"
                  "nosuch > none.txt 2>&1\necho %errorlevel%\n"),
              9009);
    // gcc is the kit's, on the PATH a batch starts with.
    EXPECT_EQ(outtext, "0\r\n9009\r\n");
    // ">>OUT.TXT" appends to out.txt whatever the case, and echo keeps the blank before '>'.
    EXPECT_EQ(readfile("out.txt"), "one\r\ntwo \r\n");
    EXPECT_NE(readfile("err.txt").value_or("").find("'nosuch' is not recognized"), std::string::npos);
    // argdump writes its own LF line ends, which are kept in the file, with both streams in one
    // file through 2>&1.
    EXPECT_EQ(readfile("both.txt"), "both\nboth\n");
    EXPECT_NE(readfile("none.txt").value_or("").find("'nosuch' is not recognized"), std::string::npos);
}

TEST_F(Batch, RedirectionAfterAFailedCommandStillWritesItsFile)
{
    // The failing side (a missing program, a failing built-in) leaves
    // nothing of its own behind: the next command's '>' is its own.
    struct chain {
        const char* line;
        const char* out;
        const char* file;
    };
    // Each chain runs once on a command line and once in a batch, so both paths keep a failed
    // command's redirection from reaching the next one.
    for (const chain& c : std::vector<chain>{
             {"nothere & echo b>f.txt", "", "b\n"},
             {"echo a & nothere & echo b>f.txt & echo c", "a \nc\n", "b \n"},
             {"nothere || echo b>f.txt", "", "b\n"},
             {"nothere && echo x || echo b>f.txt", "", "b\n"},
             {"nothere >nul & echo b>f.txt", "", "b\n"},
             {"nothere 2>nul & echo b>>f.txt", "", "b\n"},
             {"cd nothere & echo b>f.txt", "", "b\n"},
             {"cd nothere || echo b>f.txt", "", "b\n"},
             {"type nothere.txt || (echo b)>f.txt", "", "b\n"},
             {"set /a 1/0 || echo b>f.txt", "", "b\n"},
             {"copy nothere.txt x.txt >nul && echo x || echo b>f.txt", "", "b\n"},
             {"cd nothere & cd . && echo b>f.txt", "", "b\n"}}) {
        for (bool inbatch : {false, true}) {
            // The file is removed before every run, so a file left by an earlier chain cannot make
            // a check pass.
            std::remove("f.txt");
            if (inbatch) {
                run(std::string("@echo off\n") + c.line + "\n");
            } else {
                scratch::capture out(1), err(2);
                posix::runbatchline(c.line);
                outtext = out.stop();
                errtext = err.stop();
            }
            // The failing side said why, unless told to keep quiet.
            if (std::string_view(c.line).find("2>") == std::string_view::npos)
                EXPECT_NE(errtext, "") << c.line;
            EXPECT_EQ(outtext, scratch::crlf(c.out)) << c.line << (inbatch ? " (in a batch)" : "");
            EXPECT_EQ(readfile("f.txt").value_or("(none)"), scratch::crlf(c.file))
                << c.line << (inbatch ? " (in a batch)" : "");
        }
    }
}

TEST_F(Batch, FoldersAndFiles)
{
    // md makes both levels at once, cd and move take names in any case, and the second md of out
    // fails, which leaves errorlevel 1 as the status.
    EXPECT_EQ(run("@echo off\nmd out\\deep\ncd OUT\ncd deep\necho %CD%\ncd ..\\..\n"
                  "echo x> a.txt\nren A.TXT b.txt\nmove b.txt out\nif exist out\\B.TXT echo moved\n"
                  "md out\necho %errorlevel%\n"),
              1);
    // move's message ends in a bare LF, unlike echo's CR LF.
    EXPECT_EQ(outtext, project + "/out/deep\r\n        1 file(s) moved.\nmoved\r\n1\r\n");
}

// Where a command named on a line is found.
struct lookupcase {
    // lines follow @echo off; status is the batch's final errorlevel.
    const char* what;
    const char* lines;
    const char* ran;  // argv[0] of the program that ran, after the folder; "" for none
    int status;
};

std::ostream& operator<<(std::ostream& out, const lookupcase& c) { return out << c.what; }

class BatchLookup : public Batch, public ::testing::WithParamInterface<lookupcase> {
protected:
    // The project holds its own gcc, a tool named Conv, a Windows program and a batch file named
    // in mixed case. These let each case check which one a name reaches.
    void SetUp() override
    {
        Batch::SetUp();
        // The project has a "gcc" of its own and tools in tools\.
        ASSERT_EQ(symlink(ARGDUMP, "gcc"), 0);
        ASSERT_EQ(mkdir("tools", 0777), 0);
        ASSERT_EQ(symlink(ARGDUMP, "tools/Conv"), 0);
        writefile("tools/gfx2gba.exe", std::string("MZ\x90\0\3\0\0\0", 8));
        writefile("Other.BAT", "@echo other %1\r\n");
        // Without Wine on the POSIX PATH, a Windows program cannot run.
        env.set("PATH", (root + "/no-wine").c_str());
    }
};

TEST_P(BatchLookup, FindsWhatCmdWouldAndNeverAProjectFileForAKitTool)
{
    // The arguments are streamed only on failure, so ran[0] is read only when ran is not empty.
    EXPECT_EQ(run(std::string("@echo off\n") + GetParam().lines), GetParam().status) << errtext;
    std::vector<std::string> ran = programs();
    // An empty ran in the case means no program ran at all.
    if (*GetParam().ran == '\0') {
        EXPECT_TRUE(ran.empty()) << ran[0];
        return;
    }
    ASSERT_EQ(ran.size(), 1u) << errtext;
    std::string expected = GetParam().ran;
    // Only the end of argv[0] is compared, since it begins with the absolute scratch folder;
    // std::min keeps substr in range when argv[0] is shorter than the expected text, as with
    // "./gcc".
    EXPECT_EQ(ran[0].substr(ran[0].size() - std::min(ran[0].size(), expected.size())), expected) << ran[0];
    // A kit tool always comes from drive C.
    if (expected == "devkitadv/bin/gcc")
        EXPECT_EQ(ran[0], root + "/c/devkitadv/bin/gcc");
}

// In the last case a batch named without call runs and never returns, so "echo never" is skipped,
// no argdump runs and the status is 0.
INSTANTIATE_TEST_SUITE_P(Cases, BatchLookup, ::testing::Values(
    lookupcase{"kit tool without the kit on PATH: not the project's", "path=C:\\WINDOWS\ngcc -c main.c\n", "",
               9009},
    lookupcase{"the kit is on the PATH a batch starts with", "gcc -c main.c\n", "devkitadv/bin/gcc", 0},
    lookupcase{"set path=C:\\devkitadv\\bin;%path%", "set path=C:\\devkitadv\\bin;%path%\ngcc -c main.c\n",
               "devkitadv/bin/gcc", 0},
    lookupcase{"path=D:\\devkitadv\\bin (drive D not mapped)", "path=D:\\devkitadv\\bin\nGCC.EXE -c main.c\n",
               "devkitadv/bin/gcc", 0},
    lookupcase{"path=%CD%\\devkitadv\\bin", "path=%CD%\\devkitadv\\bin\ngcc\n", "devkitadv/bin/gcc", 0},
    lookupcase{"path=%PATH%;C:\\gbadev\\tools\\devkitadv\\bin",
               "path=%PATH%;C:\\gbadev\\tools\\devkitadv\\bin\ngcc\n", "devkitadv/bin/gcc", 0},
    lookupcase{"set path=C:\\Users\\Name\\Desktop\\gbadevkit\\devkitadv\\bin;%path%",
               "set path=C:\\Users\\Name\\Desktop\\gbadevkit\\devkitadv\\bin;%path%\ngcc\n",
               "devkitadv/bin/gcc", 0},
    lookupcase{"the project's own by its path", "path=C:\\devkitadv\\bin\n.\\gcc\n", "./gcc", 0},
    lookupcase{"a rooted path is drive C's, not this system's root", "\\devkitadv\\bin\\gcc\n",
               "devkitadv/bin/gcc", 0},
    lookupcase{"another tool along PATH, any case", "path=%CD%\\TOOLS\nconv x\n", "tools/Conv", 0},
    lookupcase{"a Windows program is named, not run", "path=%CD%\\tools\ngfx2gba -x\n", "", 9009},
    lookupcase{"a batch file by its name, in any case, without call", "other 1\necho never\n", "", 0}));

TEST_F(Batch, WindowsProgramIsNamed)
{
    ASSERT_EQ(mkdir("tools", 0777), 0);
    writefile("tools/gfx2gba.exe", std::string("MZ\x90\0", 4));
    // Without Wine on the POSIX PATH, a Windows program cannot run.
    env.set("PATH", (root + "/no-wine").c_str());
    // The batch goes on after the refusal; 9009 is its errorlevel.
    EXPECT_EQ(run("@echo off\npath=%CD%\\tools\ngfx2gba -fsrc\necho %errorlevel%\n"), 9009);
    EXPECT_EQ(outtext, "9009\r\n");
    EXPECT_NE(errtext.find("'gfx2gba' is a Windows program"), std::string::npos) << errtext;
    // The message gives the program's name and the .exe file's path, with '/' separators.
    EXPECT_NE(errtext.find("tools/gfx2gba.exe"), std::string::npos) << errtext;
}

TEST_F(Batch, CallReturnsAndAPlainBatchNameDoesNot)
{
    writefile("sub.bat", "@echo sub %1\r\n@exit /b 2\r\n");
    // call returns with the sub's errorlevel 2; "SUB two" finds sub.bat in any case and does not
    // return, so the batch ends with 2 and "never" is not printed.
    EXPECT_EQ(run("@echo off\ncall sub.bat one\necho back %errorlevel%\nSUB two\necho never\n"), 2);
    EXPECT_EQ(outtext, scratch::crlf("sub one\nback 2\nsub two\n"));
}

TEST_F(Batch, ProgramsKeepThePosixPath)
{
    const char* before = std::getenv("PATH");
    std::string saved = before ? before : "";
    run("@echo off\nset path=C:\\devkitadv\\bin;%path%\nset CFLAGS=-O2\n");
    // The batch's path= changes only the batch's own PATH; the process's PATH stays as it was.
    EXPECT_EQ(std::getenv("PATH") ? std::getenv("PATH") : "", saved);
    // Other variables reach the programs, as with cmd.
    ASSERT_NE(std::getenv("CFLAGS"), nullptr);
    EXPECT_STREQ(std::getenv("CFLAGS"), "-O2");
    // CFLAGS is removed, so later tests do not inherit it.
    unsetenv("CFLAGS");
}

TEST_F(Batch, ForRecursiveShowsPathsAsCmdDoesOnADrive)
{
    env.set("VORNAKIT_DRIVE_D", project.c_str());
    ASSERT_EQ(mkdir("sub", 0777), 0);
    writefile("sub/x.c", "");
    EXPECT_EQ(run("@echo off\nfor /r %%i in (. *.c) do echo %%i\nfor /r sub %%i in (.) do echo %%i\n"), 0) << errtext;
    EXPECT_EQ(outtext, scratch::crlf("D:\\.\nD:\\sub\\.\nD:\\sub\\x.c\nD:\\sub\\.\n"));
}

TEST_F(Batch, ForOverACommandTakesItsQuotesAsCmdCDoes)
{
    // The command in backquotes keeps its inner quotes the way cmd /c strips them, so "echo a" b
    // prints "a b", and delims= keeps the whole line as one token.
    EXPECT_EQ(run("@echo off\nfor /f \"usebackq delims=\" %%i in (`\"echo a\" b`) do echo [%%i]\n"), 0) << errtext;
    EXPECT_EQ(outtext, "[a b]\r\n");
}

TEST_F(Batch, CommandLineMode)
{
    scratch::capture out(1), err(2);
    // Command-line mode shows no prompt before commands, so only the echo's output is captured.
    int status = posix::runbatchline("if exist nothing (echo yes) else (echo no)");
    EXPECT_EQ(out.stop(), "no\r\n");
    err.stop();
    EXPECT_EQ(status, 0);
    scratch::capture again(1);
    EXPECT_EQ(posix::runbatchline("echo %UNSET_NAME% && exit /b 3"), 3);
    // On a command line an unset variable stays as written, unlike in a batch, where it expands to
    // nothing. The blank before && is kept, and exit /b 3 sets the returned status.
    EXPECT_EQ(again.stop(), "%UNSET_NAME% \r\n");
}

}  // namespace
