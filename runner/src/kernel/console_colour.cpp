/*
 * Decides once whether reports are coloured and wraps single words in escapes. The caller passes
 * the decision to paint as a flag, so paint itself looks at no terminal state.
 */
#include "kernel/console_colour.hpp"

namespace vctest {

bool colour_enabled(ColourChoice choice, bool capture, const TerminalFacts& terminal) {
    switch (choice) {
        case ColourChoice::always:
            return true;
        case ColourChoice::never:
            return false;
        case ColourChoice::automatic:
            break;
    }
    // All four conditions must hold, so automatic yields plain text when capture is off, even on a
    // terminal.
    return terminal.stdout_is_terminal && capture && !terminal.no_color_set &&
           !terminal.dumb_terminal;
}

std::string paint(std::string_view text, Colour colour, bool enabled) {
    if (!enabled) {
        return std::string(text);
    }
    std::string_view start;
    switch (colour) {
        case Colour::green:
            start = "\x1b[32m";
            break;
        case Colour::red:
            start = "\x1b[31m";
            break;
        case Colour::yellow:
            start = "\x1b[33m";
            break;
    }
    std::string painted(start);
    painted += text;
    painted += "\x1b[0m";
    return painted;
}

}  // namespace vctest
