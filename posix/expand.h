// cmd's expansions: %-expansion of a line as it is read, !delayed! when a
// command runs, for's %v, and the modifiers :~n,m  :a=b  and %~dpnx.
#pragma once
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace posix {

using lookupvariable = std::function<std::optional<std::string>(std::string_view)>;

// A batch file's: %NAME%, %0-%9, %~dp1, %*, %% as cmd reads them; an
// undefined name gives nothing and a lone % is dropped. args is null on a
// cmd /c line, where an undefined %NAME% stays as written.
// self is the batch file's own path, which %~dp0 and the other modifiers of
// %0 read (in a call :label too, where %0 is the label).
std::string expandpercent(std::string_view line, const lookupvariable& lookup,
                          const std::vector<std::string>* args, const std::string& allargs,
                          const std::string* self = nullptr);

// !NAME! (and its modifiers) in a command about to run; ^ escapes.
std::string expanddelayed(std::string_view text, const lookupvariable& lookup);

// The loop variables in scope: %v and %~nxv.
using loopvariables = std::map<char, std::string>;
std::string expandloop(std::string_view text, const loopvariables& loops, const lookupvariable& lookup);

// NAME's value through a modifier ":~n,m" or ":a=b" (the part after ':').
std::string modifyvalue(const std::string& value, std::string_view modifier);

// %~MODSv: MODS of f d p n x s a t z, $VAR:, over the value (a path).
std::string pathmodifiers(std::string_view mods, const std::string& value, const lookupvariable& lookup);

}  // namespace posix
