/*
 * Writes notes through Diagnostics into a string stream and into a stream that refuses every byte,
 * then checks quote_for_note against a table. The first part pins the prefix, the line end and the
 * escaping of control characters, and shows that a failing stream does not disturb the caller. The
 * table fixes how long text is cut.
 */
#include "vesk/diagnostics.hpp"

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
    // The 12 counts the bytes up to and including the two of the final character. Those two pass
    // through unescaped, while the line feed, tab and delete become `\x0a`, `\x09` and `\x7f`.
    diagnostics.note(std::string("a\nb\x01\x1f\x7f\r\t c\xc3\xa9", 12));
    EXPECT_EQ(out.str(),
              "vesk hook-idle: first: ~ and ! and blanks stay\n"
              "vesk hook-idle: a\\x0ab\\x01\\x1f\\x7f\\x0d\\x09 c\xc3\xa9\n");
}

// Takes no byte: every write to a stream on it fails.
class RefusingBuffer final : public std::streambuf {
  protected:
    // The buffer has no put area, so each character written lands here and fails.
    int_type overflow(int_type /*c*/) override { return traits_type::eof(); }
};

TEST(Diagnostics, AFailingStreamIsIgnored) {
    RefusingBuffer refusing;
    std::ostream nowhere(&refusing);
    // With this mask a failed write throws from the stream itself, so note() has to keep that
    // exception from its caller.
    nowhere.exceptions(std::ios::badbit | std::ios::failbit);
    Diagnostics diagnostics(nowhere, "vesk hook-idle: ");
    EXPECT_NO_THROW(diagnostics.note("lost"));
}

struct QuoteCase {
    std::string text;
    std::string quoted;
};

// Names a failing row by its input alone.
void PrintTo(const QuoteCase& c, std::ostream* out) { *out << ::testing::PrintToString(c.text); }

class QuoteForNote : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(QuoteForNote, QuotesEscapesAndShortensToEightyBytes) {
    EXPECT_EQ(quote_for_note(GetParam().text), GetParam().quoted);
}

const std::string kEighty(80, 'x');

// The limit counts bytes of the input, before escaping. In the last row 79 letters and the escape
// byte make 80, so that byte is kept and printed as four characters, and `yy` is cut. Exactly 80
// bytes get no dots; the dots stand outside the closing quote.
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
