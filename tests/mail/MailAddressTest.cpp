// Addresses and names as typed: what is refused before sending, and how a
// name is written so that a reader sees one mailbox.
#include "mail/MailAddress.h"
#include "mail/HeaderFold.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// An accepted address gives back an empty string and a refused one a message. The table holds only
// a piece of each message, so the words around that piece may change without breaking the test.
TEST(MailAddress, OnlyDotAtomsAndRealDomainsPass) {
    const struct {
        const char* address;
        const char* problem; // a piece of the message, "" when accepted
    } cases[] = {
        {"taro@example.com", ""},
        {"a.b+tag@mail-1.example.jp", ""},
        {"!#$%&'*+-/=?^_`{|}~@x", ""}, // every atext character, a one-label domain
        {"me@[192.0.2.1]", ""},
        {"me@[IPv6:2001:db8::1]", ""},
        {"(c)tanaka@example.test", "の「@」の前に使えない文字"},
        {"\"quoted\"@example.test", "の「@」の前に使えない文字"},
        {"a,b@example.test", "の「@」の前に使えない文字"},
        {".a@b", "の「@」の前に使えない文字"},
        {"a.@b", "の「@」の前に使えない文字"},
        {"a..b@c", "の「@」の前に使えない文字"},
        {"a@b.", "の「@」の後ろがドメイン名ではありません"},
        {"a@.b", "の「@」の後ろがドメイン名ではありません"},
        {"a@b..c", "の「@」の後ろがドメイン名ではありません"},
        {"a@-", "の「@」の後ろがドメイン名ではありません"},
        {"a@x-.example", "の「@」の後ろがドメイン名ではありません"},
        {"a@ex_ample.com", "の「@」の後ろがドメイン名ではありません"},
        {"a@[192.0.2.300]", "の「@」の後ろがドメイン名ではありません"},
        {"a@[IPv6:nonsense]", "の「@」の後ろがドメイン名ではありません"},
        {"a@b@c", "「@」がちょうど一つ必要"},
        {"a b@c", "空白か制御文字"},
        {"@example.com", "「@」の前か後ろが空"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string problem = CheckMailAddress(c.address, "宛先");
        if (*c.problem == 0) {
            EXPECT_EQ(problem, "");
        } else {
            EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
            // The message has to quote the address as typed, so that in a list of several
            // recipients the user can tell which entry was refused.
            EXPECT_NE(problem.find(std::string("「") + c.address + "」"), std::string::npos);
        }
    }
    // The limits of RFC 5321: 64 characters before the "@", 63 per label.
    EXPECT_EQ(CheckMailAddress(std::string(64, 'a') + "@x", "宛先"), "");
    // Both limits are tried from both sides, 64 against 65 and 63 against 64, so a comparison that
    // is off by one fails here in either direction.
    EXPECT_NE(CheckMailAddress(std::string(65, 'a') + "@x", "宛先"), "");
    EXPECT_EQ(CheckMailAddress("a@" + std::string(63, 'b') + ".c", "宛先"), "");
    EXPECT_NE(CheckMailAddress("a@" + std::string(64, 'b') + ".c", "宛先"), "");
}

// Blanks at the ends go first. A name made of atoms then stays bare; anything else is put in
// quotes with its inner quotes and backslashes escaped. `J. R. "Bob" Lee` is quoted as a whole
// because a dot is no atom character.
TEST(MailAddress, NamesAreAtomsOrOneQuotedString) {
    const struct {
        const char* typed;
        const char* written;
    } cases[] = {
        {"Taro Yamada", "Taro Yamada"},
        {"  Taro  ", "Taro"},
        {"", ""},
        {"Doe, John", "\"Doe, John\""},
        {"J. R. \"Bob\" Lee", "\"J. R. \\\"Bob\\\" Lee\""},
        {"back\\slash", "\"back\\\\slash\""},
        {"a<b>", "\"a<b>\""},
        {"Dr. Who (Tardis)", "\"Dr. Who (Tardis)\""},
        // Already a phrase: quoted strings and encoded words stay as typed.
        {"\"Doe, John\"", "\"Doe, John\""},
        {"\"Doe\" John", "\"Doe\" John"},
        {"=?UTF-8?B?5bGx55Sw?=", "=?UTF-8?B?5bGx55Sw?="},
        // An unclosed quote is not a phrase.
        {"\"Doe, John", "\"\\\"Doe, John\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AsciiDisplayName(c.typed), c.written) << c.typed;

    // A word too long to fold goes as encoded words, each short enough.
    const std::string words = AsciiDisplayName(std::string(200, 'x'));
    EXPECT_EQ(words.rfind("=?UTF-8?B?", 0), 0u) << words;
    // The words are parted by single blanks. Where no blank follows, std::min turns npos into the
    // size, so the last word is measured too and `at` then passes the end. 75 is the most RFC 2047
    // allows for one encoded word.
    for (size_t at = 0, end; at < words.size(); at = end + 1) {
        end = std::min(words.find(' ', at), words.size());
        EXPECT_LE(end - at, 75u);
    }
    // A continuation line is a blank and a word of at most 75, so 76 fits. "To: " before a full
    // word would make 79, so in that case the fold has to come right after the colon.
    const std::string folded = FoldHeaderLine("To: " + words);
    for (size_t at = 0, end; at < folded.size(); at = end + 2) {
        end = std::min(folded.find("\r\n", at), folded.size());
        EXPECT_LE(end - at, 78u);
    }
}

// A semicolon inside quotes or angle brackets belongs to its entry, and a backslash keeps an inner
// quote from closing the string. Entries of blanks only are dropped, but the others keep their
// outer blanks, as " b@y " shows, so trimming is left to the caller.
TEST(MailAddress, RecipientListsSplitOnlyBetweenMailboxes) {
    const struct {
        const char* typed;
        std::vector<std::string> entries;
    } cases[] = {
        {"a@x;b@y", {"a@x", "b@y"}},
        {"Smith, Anna <a@x>; b@y ;", {"Smith, Anna <a@x>", " b@y "}},
        {"\"Semi; Colon\" <a@x>;b@y", {"\"Semi; Colon\" <a@x>", "b@y"}},
        {"\"a\\\"; b\" <a@x>", {"\"a\\\"; b\" <a@x>"}},
        {"<a;b@x>;c@y", {"<a;b@x>", "c@y"}},
        {" ; ;", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitRecipientList(c.typed), c.entries) << c.typed;

    std::string name, address;
    // The "<" inside the quotes does not start the address, and the name keeps its quotes. In the
    // refused cases an unclosed quote swallows the "<", or text follows the ">".
    EXPECT_TRUE(SplitNameAndAddress("\"a<b\" <x@y>", name, address));
    EXPECT_EQ(name, "\"a<b\"");
    EXPECT_EQ(address, "x@y");
    EXPECT_FALSE(SplitNameAndAddress("\"open <x@y>", name, address));
    EXPECT_FALSE(SplitNameAndAddress("Name <x@y> more", name, address));
}

// Three words after "To: " make 4 + 20 + 21 + 21 = 66; a fourth would make 87, over 78, so it
// moves down with its blank as 21. In the cut run the continuation lines carry 996, 997 and 7
// letters, 2000 in all, each after a blank.
TEST(HeaderFold, FoldsAtBlanksWithinTheWidthAndNeverPastTheLimit) {
    const std::string word(20, 'w');
    const struct {
        const char* name;
        std::string line;
        std::vector<size_t> lengths; // of the folded lines
    } cases[] = {
        {"short", "To: a", {5}},
        {"exactly the width", "To: " + std::string(74, 'a'), {78}},
        {"fold at the last blank that fits",
         "To: " + word + " " + word + " " + word + " " + word,
         {66, 21}},
        {"a first word too long goes on its own line after the name",
         "From: " + std::string(75, 'e') + " <a@b>",
         {5, 76, 6}},
        {"an unbreakable run past the hard limit is cut",
         "X: " + std::string(2000, 'z'),
         {2, 997, 998, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folded = FoldHeaderLine(c.line);
        std::vector<size_t> lengths;
        std::string unfolded;
        for (size_t at = 0;;) {
            const size_t end = folded.find("\r\n", at);
            lengths.push_back((end == std::string::npos ? folded.size() : end) - at);
            unfolded += folded.substr(at, end == std::string::npos ? end : end - at);
            if (end == std::string::npos) break;
            at = end + 2;
            // Without this blank a mail reader would take the line for a new header field.
            EXPECT_TRUE(folded[at] == ' ' || folded[at] == '\t'); // a continuation
        }
        EXPECT_EQ(lengths, c.lengths);
        // Unfolding (removing each CRLF) gives the line back, but for the cut's blank.
        if (c.line.size() < kHeaderMaxLineBytes) {
            EXPECT_EQ(unfolded, c.line);
        }
    }
}
