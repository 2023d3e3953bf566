#pragma once

#include <string>
#include <string_view>

namespace vctest {

enum class ColourChoice { automatic, always, never };
enum class Colour { green, red, yellow };

// Facts about the terminal that decide whether `auto` colours the report.
struct TerminalFacts {
    bool stdout_is_terminal = false;
    bool no_color_set = false;   // NO_COLOR present and not empty
    bool dumb_terminal = false;  // TERM=dumb
};

bool colour_enabled(ColourChoice choice, bool capture, const TerminalFacts& terminal);

// `text` wrapped in the ANSI escapes for `colour`, or unchanged when disabled.
std::string paint(std::string_view text, Colour colour, bool enabled);

}  // namespace vctest
