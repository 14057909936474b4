/*
 * Evaluates cmd-style integer expressions in 32-bit two's-complement arithmetic that wraps on
 * overflow. evaluate strips double quotes, then a calculator reads the text once by recursive
 * descent, one method per precedence level: assignment, then |, ^, &, shifts, + and -, * / and %,
 * and finally unary operators, parentheses and operands. Variables are read through get, and each
 * assignment is written through set as decimal text. Once one step fails, every level returns 0 so
 * the parse unwinds.
 */
#include "arith.h"

#include <cctype>
#include <cstdlib>

namespace posix {

namespace {

using word = std::int32_t;

// Characters of one operand token, number or name alike, so "1a" reads as a single token and then
// fails as a number.
bool namechar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '.' || c == '#' ||
           c == '@' || c == '[' || c == ']' || c == '{' || c == '}' || c == '?' || c == '`' || c == '\'';
}

// Numbers as cmd reads them: 0x1f hex, 017 octal, else decimal.
bool readnumber(std::string_view text, word& value)
{
    // Copied so that strtoll sees a terminating NUL. Base 0 picks hex, octal or decimal from the
    // prefix, so "09" stops after the 0 and is rejected.
    std::string copy(text);
    char* end = nullptr;
    long long parsed = std::strtoll(copy.c_str(), &end, 0);
    // Only the low 32 bits are kept: 0xFFFFFFFF parses as 4294967295 and becomes -1.
    value = static_cast<word>(static_cast<std::uint32_t>(parsed));
    return !copy.empty() && *end == '\0';
}

// One parse of one expression. i is the read position in s, and get and set are references, so a
// calculator must not outlive the call that made it.
class calculator {
public:
    calculator(std::string_view text, const std::function<std::optional<std::string>(std::string_view)>& get,
               const std::function<void(const std::string&, const std::string&)>& set)
        : s(text), get(get), set(set) {}

    // Comma-separated expressions are evaluated left to right, and the last one's value is
    // returned. Text left over afterwards fails, and so does a blank expression.
    arithmetic run()
    {
        arithmetic result;
        skip();
        if (atend()) {
            fail("The syntax of the command is incorrect.");
        } else {
            for (;;) {
                result.value = assignment();
                skip();
                if (!ok || atend() || s[i] != ',')
                    break;
                ++i;
            }
            skip();
            if (ok && !atend())
                fail(s[i] == ')' ? "Unbalanced parenthesis." : "Missing operator.");
        }
        result.ok = ok;
        result.error = error;
        return result;
    }

private:
    std::string_view s;
    std::size_t i = 0;
    bool ok = true;
    std::string error;
    // Counts the nesting of unary operators and parentheses, capped at 1000 so that deep input
    // fails instead of exhausting the stack.
    int depth = 0;
    const std::function<std::optional<std::string>(std::string_view)>& get;
    const std::function<void(const std::string&, const std::string&)>& set;

    bool atend() const { return i >= s.size(); }
    void skip()
    {
        while (!atend() && (s[i] == ' ' || s[i] == '\t' || s[i] == '"'))
            ++i;
    }
    // Only the first failure's message survives; later failures, raised while the parse unwinds,
    // leave it unchanged.
    void fail(const char* message)
    {
        if (ok)
            error = message;
        ok = false;
    }
    bool take(std::string_view op)
    {
        skip();
        if (s.substr(i, op.size()) != op)
            return false;
        // "<" of "<<=" is no "<" of its own, nor "&" of "&&".
        i += op.size();
        return true;
    }

    // An unset variable is 0. A value that is not a whole number is read as its leading decimal
    // digits, so "12abc" gives 12 and "abc" gives 0.
    word variable(const std::string& name)
    {
        std::optional<std::string> value = get(name);
        word number = 0;
        if (value && !readnumber(*value, number))
            number = static_cast<word>(std::strtol(value->c_str(), nullptr, 10));
        return number;
    }

    // A name followed by an assignment operator takes the whole assignment to its right, so a=b=3
    // sets b and then a to 3. Anything else rewinds to start and is parsed as an ordinary
    // expression.
    word assignment()
    {
        skip();
        std::size_t start = i;
        std::string name;
        while (!atend() && namechar(s[i]))
            name += s[i++];
        bool isname = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0]));
        if (isname) {
            skip();
            for (const char* op : {"<<=", ">>=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "="}) {
                std::string_view o(op);
                if (s.substr(i, o.size()) == o && !(o == "=" && s.substr(i, 2) == "==")) {
                    i += o.size();
                    word right = assignment();
                    if (!ok)
                        return 0;
                    // The old value is read only after the right side has run: with a at 1,
                    // a+=(a=5) gives 10.
                    word left = o == "=" ? 0 : variable(name);
                    word value = o == "=" ? right : apply(o.substr(0, o.size() - 1), left, right);
                    if (!ok)
                        return 0;
                    set(name, std::to_string(value));
                    return value;
                }
            }
        }
        i = start;
        return bitor_();
    }

    // Sums, differences and products go through unsigned arithmetic so they wrap modulo 2^32, and
    // 2147483647+1 gives -2147483648. INT32_MIN/-1 gives INT32_MIN, with remainder 0. A shift by a
    // negative count or by 32 or more gives 0, or -1 when >> is applied to a negative value.
    word apply(std::string_view op, word a, word b)
    {
        std::uint32_t ua = static_cast<std::uint32_t>(a), ub = static_cast<std::uint32_t>(b);
        if (op == "+") return static_cast<word>(ua + ub);
        if (op == "-") return static_cast<word>(ua - ub);
        if (op == "*") return static_cast<word>(ua * ub);
        if (op == "/" || op == "%") {
            if (b == 0) {
                fail("Divide by zero error.");
                return 0;
            }
            if (a == INT32_MIN && b == -1)
                return op == "/" ? a : 0;
            return op == "/" ? a / b : a % b;
        }
        if (op == "<<") return b >= 32 || b < 0 ? 0 : static_cast<word>(ua << b);
        if (op == ">>") return b >= 32 || b < 0 ? (a < 0 ? -1 : 0) : a >> b;
        if (op == "&") return a & b;
        if (op == "|") return a | b;
        if (op == "^") return a ^ b;
        return 0;
    }

    // The binary levels run from loosest to tightest. Each one parses the next tighter level and
    // folds its own operators left to right.
    word bitor_()
    {
        word v = bitxor_();
        while (ok && take("|"))
            v = apply("|", v, bitxor_());
        return v;
    }
    word bitxor_()
    {
        word v = bitand_();
        while (ok && take("^"))
            v = apply("^", v, bitand_());
        return v;
    }
    word bitand_()
    {
        word v = shift();
        while (ok && take("&"))
            v = apply("&", v, shift());
        return v;
    }
    word shift()
    {
        word v = sum();
        for (;;) {
            skip();
            // A "<<=" ends the chain rather than being read as a shift, and run then rejects the
            // text left over.
            if (s.substr(i, 2) == "<<" && s.substr(i, 3) != "<<=") {
                i += 2;
                v = apply("<<", v, sum());
            } else if (s.substr(i, 2) == ">>" && s.substr(i, 3) != ">>=") {
                i += 2;
                v = apply(">>", v, sum());
            } else {
                return v;
            }
            if (!ok)
                return 0;
        }
    }
    word sum()
    {
        word v = product();
        for (;;) {
            skip();
            // A + or - followed by = is left unread, as with shifts. Folding left to right makes
            // 8-2-1 equal 5.
            if (atend() || (s[i] != '+' && s[i] != '-') || s.substr(i + 1, 1) == "=")
                return v;
            char op = s[i++];
            v = apply(std::string_view(&op, 1), v, product());
            if (!ok)
                return 0;
        }
    }
    word product()
    {
        word v = unary();
        for (;;) {
            skip();
            if (atend() || (s[i] != '*' && s[i] != '/' && s[i] != '%') || s.substr(i + 1, 1) == "=")
                return v;
            char op = s[i++];
            v = apply(std::string_view(&op, 1), v, unary());
            if (!ok)
                return 0;
        }
    }
    // A token that starts with a digit is a number, and any other token is a variable. Prefix
    // operators recurse, and '-' negates through unsigned arithmetic, so -(-2147483648) stays
    // -2147483648.
    word unary()
    {
        skip();
        if (atend()) {
            fail("Missing operand.");
            return 0;
        }
        char c = s[i];
        if (c == '-' || c == '+' || c == '!' || c == '~') {
            ++i;
            if (++depth > 1000) {
                fail("Missing operand.");
                return 0;
            }
            word v = unary();
            --depth;
            if (c == '-') return static_cast<word>(0u - static_cast<std::uint32_t>(v));
            if (c == '!') return v == 0;
            if (c == '~') return ~v;
            return v;
        }
        if (c == '(') {
            ++i;
            if (++depth > 1000) {
                fail("Missing operand.");
                return 0;
            }
            word v = 0;
            for (;;) {
                v = assignment();
                skip();
                if (!ok || atend() || s[i] != ',')
                    break;
                ++i;
            }
            --depth;
            if (!ok)
                return 0;
            if (!take(")")) {
                fail("Missing closing parenthesis.");
                return 0;
            }
            return v;
        }
        std::string token;
        while (!atend() && namechar(s[i]))
            token += s[i++];
        if (token.empty()) {
            fail("Missing operand.");
            return 0;
        }
        if (std::isdigit(static_cast<unsigned char>(token[0]))) {
            word v = 0;
            if (!readnumber(token, v))
                fail("Invalid number.  Numeric constants are either decimal (17),\n"
                     "hexadecimal (0x11), or octal (021).");
            return v;
        }
        return variable(token);
    }
};

}  // namespace

// The calculator's s views bare, which lives until run returns.
arithmetic evaluate(std::string_view expression,
                    const std::function<std::optional<std::string>(std::string_view)>& get,
                    const std::function<void(const std::string&, const std::string&)>& set)
{
    // Quotes only group the text for the line: "WINE_""foo" is WINE_foo.
    std::string bare;
    for (char c : expression)
        if (c != '"')
            bare += c;
    return calculator(bare, get, set).run();
}

}  // namespace posix
