#include "vesk/diagnostics.hpp"

#include <algorithm>
#include <sstream>
#include <streambuf>
#include <string>

#include <gtest/gtest.h>

#include <vc_testkit/case_name.hpp>

namespace vesk {
namespace {

TEST(Diagnostics, WritesOnePrefixedLinePerNoteWithControlCharactersEscaped) {
    std::ostringstream out;
    Diagnostics diagnostics(out, "vesk hook-idle: ");
    diagnostics.note("first: ~ and ! and blanks stay");
    diagnostics.note(std::string("a\nb\x01\x1f\x7f\r\t c\xc3\xa9", 12));
    EXPECT_EQ(out.str(),
              "vesk hook-idle: first: ~ and ! and blanks stay\n"
              "vesk hook-idle: a\\x0ab\\x01\\x1f\\x7f\\x0d\\x09 c\xc3\xa9\n");
}

std::string repeated(std::string_view text, std::size_t times) {
    std::string result;
    for (std::size_t i = 0; i < times; ++i) {
        result += text;
    }
    return result;
}

TEST(Diagnostics, WritesAtMostItsBoundOfNotesThenSaysHowManyWereLeftOut) {
    for (const auto& [notes, expected] :
         {std::pair{3, std::string("vesk: 1\nvesk: 2\nvesk: 3\n")},
          std::pair{4, std::string("vesk: 1\nvesk: 2\nvesk: 3\nvesk: 1 more note left out\n")},
          std::pair{10000,
                    std::string("vesk: 1\nvesk: 2\nvesk: 3\nvesk: 9997 more notes left out\n")}}) {
        std::ostringstream out;
        {
            Diagnostics diagnostics(out, "vesk: ", 3);
            for (int note = 1; note <= notes; ++note) {
                diagnostics.note(std::to_string(note));
            }
        }
        EXPECT_EQ(out.str(), expected);
    }
}

// A long note keeps its start and its end, where the cause of a failure stands.
TEST(Diagnostics, ShortensALongNoteInTheMiddle) {
    struct LongNote {
        std::string message;
        std::string start;
        std::string end;
    };
    const std::string path(10000, 'p');
    for (const auto& [message, start, end] :
         {LongNote{"cannot open /" + path + ": Permission denied", "cannot open /ppp",
                   "ppp: Permission denied"},
          LongNote{std::string(kMaxNoteBytes, '\n'), "\\x0a\\x0a", "\\x0a\\x0a"},
          // a character of two bytes across either cut is left out whole
          LongNote{repeated("\xc3\xa9", kMaxNoteBytes) + "x", "\xc3\xa9", "\xc3\xa9x"}}) {
        std::ostringstream out;
        Diagnostics diagnostics(out, "vesk: ");
        diagnostics.note(message);
        const std::string line = out.str();
        EXPECT_LE(line.size(), std::string_view("vesk: \n").size() + kMaxNoteBytes);
        EXPECT_TRUE(line.starts_with("vesk: " + start)) << line;
        EXPECT_TRUE(line.ends_with(end + "\n")) << line;
        EXPECT_NE(line.find(" ... "), std::string::npos) << line;
        EXPECT_EQ(std::count(line.begin(), line.end(), '\xc3'),
                  std::count(line.begin(), line.end(), '\xa9'));
    }
    std::ostringstream out;
    Diagnostics diagnostics(out, "vesk: ");
    const std::string longest(kMaxNoteBytes, 'x');
    diagnostics.note(longest);
    EXPECT_EQ(out.str(), "vesk: " + longest + "\n");
}

// Takes no byte: every write to a stream on it fails.
class RefusingBuffer final : public std::streambuf {
  protected:
    int_type overflow(int_type /*c*/) override { return traits_type::eof(); }
};

TEST(Diagnostics, AFailingStreamIsIgnored) {
    RefusingBuffer refusing;
    std::ostream nowhere(&refusing);
    nowhere.exceptions(std::ios::badbit | std::ios::failbit);
    Diagnostics diagnostics(nowhere, "vesk hook-idle: ");
    EXPECT_NO_THROW(diagnostics.note("lost"));
}

struct QuoteCase {
    std::string text;
    std::string quoted;
};

void PrintTo(const QuoteCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.text); }

class QuoteForNote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteForNote, QuotesEscapesAndShortensToEightyBytes) {
    EXPECT_EQ(quote_for_note(GetParam().text), GetParam().quoted);
}

const std::string kEighty(80, 'x');

INSTANTIATE_TEST_SUITE_P(
    Table, QuoteForNote,
    ::testing::Values(
        QuoteCase{"", "''"}, QuoteCase{"session-1", "'session-1'"}, QuoteCase{"a\nb", "'a\\x0ab'"},
        QuoteCase{kEighty, "'" + kEighty + "'"}, QuoteCase{kEighty + "y", "'" + kEighty + "'..."},
        // a character of several bytes across the cut is left out whole
        QuoteCase{std::string(79, 'x') + "\xc3\xa9z", "'" + std::string(79, 'x') + "'..."},
        QuoteCase{std::string(78, 'x') + "\xe2\x82\xac" + "z", "'" + std::string(78, 'x') + "'..."},
        QuoteCase{kEighty + "\x1b[2J", "'" + kEighty + "'..."},
        // bytes that never start a character are cut back to nothing
        QuoteCase{std::string(100, '\x80'), "''..."},
        QuoteCase{std::string(79, 'x') + "\x1b" + "yy", "'" + std::string(79, 'x') + "\\x1b'..."}),
    [](const auto& row) { return vc_testkit::case_name(row.index, row.param.text); });

}  // namespace
}  // namespace vesk
