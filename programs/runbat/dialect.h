#pragma once
// Which batch language a file is written in: DOS 6's, unless the file is a
// .CMD file or uses, at a command's place, something only cmd.exe has.
// Pure: a name and lines in, a dialect out.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace runbat {

// The batch languages the runner reads; DOS 6's is the default.
enum class Dialect : std::uint8_t { dos6, cmd };

// The constructs that make a file cmd.exe's, as --help and the README list them.
constexpr std::string_view cmd_only_constructs =
    "SET /A, SET /P, SETLOCAL, ENDLOCAL, a ( block (alone, after IF, ELSE, FOR\n"
    "or DO), CALL :label, GOTO :EOF, EXIT /B, IF /I, IF DEFINED, IF CMDEXTVERSION,\n"
    "IF's EQU NEQ LSS LEQ GTR GEQ, FOR /L /F /D /R, !NAME!, %~ modifiers and\n"
    "%NAME:~n,m% or %NAME:a=b%";

// Whether one line uses a construct only cmd.exe has, at a command's place
// (ECHO's text and REM are not).
bool uses_cmd_only_construct(std::string_view line);

// The dialect of the batch file `file_name` (its DOS name) with `lines`.
Dialect dialect_of(std::string_view file_name, const std::vector<std::string>& lines);

// Whether bytes are valid UTF-8 holding at least one character beyond ASCII.
bool is_utf8_beyond_ascii(std::string_view bytes);

}  // namespace runbat
