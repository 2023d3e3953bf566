/*
 * Pins when colour is switched on and which escape codes wrap a word. A table of choices, capture
 * flags and terminal facts goes through colour_enabled, and direct calls to paint compare exact
 * bytes.
 */
#include "kernel/console_colour.hpp"

#include <gtest/gtest.h>

namespace vctest {
namespace {

struct ColourCase {
    ColourChoice choice;
    bool capture;
    TerminalFacts terminal;
    bool expected;
};
class ColourDecision : public ::testing::TestWithParam<ColourCase> {};
TEST_P(ColourDecision, FollowsTheChoiceAndTheTerminal) {
    EXPECT_EQ(colour_enabled(GetParam().choice, GetParam().capture, GetParam().terminal),
              GetParam().expected);
}
// Under automatic only the first row gives true: clearing capture, clearing the first terminal
// flag or setting either of the other two turns colour off. The always row has the other inputs
// against it and the never row has them in favour, so there the choice alone decides.
INSTANTIATE_TEST_SUITE_P(
    Choices, ColourDecision,
    ::testing::Values(ColourCase{ColourChoice::automatic, true, {true, false, false}, true},
                      ColourCase{ColourChoice::automatic, false, {true, false, false}, false},
                      ColourCase{ColourChoice::automatic, true, {false, false, false}, false},
                      ColourCase{ColourChoice::automatic, true, {true, true, false}, false},
                      ColourCase{ColourChoice::automatic, true, {true, false, true}, false},
                      ColourCase{ColourChoice::always, false, {false, true, true}, true},
                      ColourCase{ColourChoice::never, true, {true, false, false}, false}));

TEST(Paint, WrapsInAnsiEscapesOnlyWhenEnabled) {
    EXPECT_EQ(paint("ok", Colour::green, true), "\x1b[32mok\x1b[0m");
    EXPECT_EQ(paint("FAILED", Colour::red, true), "\x1b[31mFAILED\x1b[0m");
    EXPECT_EQ(paint("ignored", Colour::yellow, true), "\x1b[33mignored\x1b[0m");
    EXPECT_EQ(paint("ok", Colour::green, false), "ok");
}

}  // namespace
}  // namespace vctest
