/*
 * Checks the exact bytes of an outgoing mail, from the typed recipients and text to the finished
 * header and body. Recipients, text and attachment paths are set on a message first; formatting
 * then puts the text part and the files together through part writers found in a shared registry.
 * Encoders, wrapping and dates are also tested alone, so a failure in a whole message can be
 * traced to its step. The time zone and the locale belong to the process, so tests that depend on
 * them set them first.
 */
#include "mail/MimeMessage.h"
#include "TestMail.h"
#include "mail/MailText.h"
#include "mail/MimeCoder.h"
#include "mail/MimePartRegistry.h"
#include "mail/PhoneMail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <iconv.h>
#include <vector>

using namespace testmail;

namespace {
// The time zone outlives a test: the phone mail test switches to JST and leaves it so. Setting UTC
// before each test keeps the expected Date lines independent of the order in which tests run.
class MimeMessageTest : public ::testing::Test {
  protected:
    void SetUp() override { UseUtc(); }
    ScratchDir dir;
};

// Formats in place: m_strBody goes in as the plain text and comes out as the whole multipart body.
// Text, recipients and attachments must therefore be set before this call.
std::string Format(CMimeMessage& message) {
    message.m_fnClock = [] { return kFixedTime; };
    message.FormatMessage();
    return message.m_strHeader + message.m_strBody;
}

// This is kFixedTime in UTC, so it fits only tests that run in that zone and take their clock from
// Format.
const char* const kHeaderTail = "Date: Sun, 09 Sep 2001 01:46:40 +0000\r\n";
} // namespace

TEST_F(MimeMessageTest, PhoneMailIsByteForByteTheLaidOutMessage) {
    // Nine hours east of UTC, the fixed time 01:46:40 has to appear as 10:46:40 +0900.
    UseZone("JST-9");
    PhoneMailRequest request;
    request.to = "Taro <t@example.com>;携帯 <phone@example.com>;h@example.com";
    request.from = "me@example.com";
    request.body = "  こんにちは\nsecond line\n"; // trimmed, CRLF, Shift_JIS
    // 55 bytes are one more than a full base64 line holds: 54 bytes give 72 characters, and the
    // last byte, 54, gives "Ng==" on its own line. The capital extension still selects image/jpeg,
    // while the name keeps its case.
    request.attachmentPath = dir.Write("photo.JPG", BytesFrom(0, 55));
    request.clock = [] { return kFixedTime; };
    request.messageId = "<1000000000.0123456789abcdef@example.com>";

    std::string expected =
        "From: me@example.com\r\n"
        "To: Taro <t@example.com>, =?iso-2022-jp?B?GyRCN0hCUxsoQg==?=\r\n"
        " <phone@example.com>, <h@example.com>\r\n"
        "Date: Sun, 09 Sep 2001 10:46:40 +0900\r\n"
        "Message-ID: <1000000000.0123456789abcdef@example.com>\r\n"
        "Subject: =?iso-2022-jp?B?GyRCOkxCWCNRNF0hITJoQXxFOklVJWEhPCVrGyhC?=\r\n"
        "X-Mailer: QMARU 0.82B\r\n"
        "MIME-Version: 1.0\r\n"
        "Content-Type: multipart/mixed; boundary=\"-abcdefg\"\r\n"
        "\r\n"
        "This is a multi-part message in MIME format.\r\n"
        "\r\n"
        "---abcdefg\r\n"
        "Content-Type: text/plain; charset=Shift_JIS\r\n"
        "Content-Transfer-Encoding: 8bit\r\n"
        "\r\n"
        "\x82\xb1\x82\xf1\x82\xc9\x82\xbf\x82\xcd\r\n"
        "second line\r\n"
        "---abcdefg\r\n"
        "Content-Type: image/jpeg; name=\"photo.JPG\"\r\n"
        "Content-Transfer-Encoding: base64\r\n"
        "Content-Disposition: attachment; filename=\"photo.JPG\"\r\n"
        "\r\n"
        "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1\r\n"
        "Ng==\r\n"
        "\r\n"
        "---abcdefg--\r\n";
    EXPECT_EQ(ComposePhoneMail(request), expected);
}

// The last argument of AddRecipient is the kind: 0 goes to the To line, 1 to the Cc line, and 2
// must leave no trace in the message. Comparing the whole text is what proves that the hidden
// address appears nowhere.
TEST_F(MimeMessageTest, FileAttachmentWithoutTextCcAndHiddenBcc) {
    CMimeMessage message;
    message.m_strFrom = "a@x";
    message.m_strSubject = "hi";
    message.AddRecipient("b@y", "", 0);
    message.AddRecipient("c@z", "C", 1);
    message.AddRecipient("secret@z", "", 2);
    // The line end after the path must be stripped, both to open the file and to keep it out of
    // the quoted name, where it would break the header.
    message.AddMimePart(dir.Write("data.bin", BytesFrom(100, 10)) + "\n", kMimeOctetStream, "");

    std::string expected = std::string("From: a@x\r\nTo: <b@y>\r\nCc: C <c@z>\r\n") + kHeaderTail +
                           "Subject: hi\r\n"
                           "X-Mailer: QMARU 0.82B\r\n"
                           "MIME-Version: 1.0\r\n"
                           "Content-Type: multipart/mixed; boundary=\"-abcdefg\"\r\n"
                           "\r\n"
                           "This is a multi-part message in MIME format.\r\n"
                           "\r\n"
                           "---abcdefg\r\n"
                           "Content-Type: application/octet-stream; name=\"data.bin\"\r\n"
                           "Content-Transfer-Encoding: base64\r\n"
                           "Content-Disposition: attachment; filename=\"data.bin\"\r\n"
                           "\r\n"
                           "ZGVmZ2hpamtsbQ==\r\n"
                           "\r\n"
                           "---abcdefg--\r\n";
    EXPECT_EQ(Format(message), expected);
    EXPECT_EQ(message.m_tDate, kFixedTime);
}

// Whether there is a text part depends on the body before trimming: white space alone still makes
// one, with nothing in it, while an empty string makes none.
TEST_F(MimeMessageTest, BodyEdgesAndUnreadableAttachment) {
    struct Case {
        const char* body;
        bool attachmentExists;
        const char* expectedBody;
    } cases[] = {
        // Only white space: an empty text part, the next boundary right after its header.
        {" \r\n\t ", true,
         "---abcdefg\r\nContent-Type: text/plain; charset=Shift_JIS\r\n"
         "Content-Transfer-Encoding: 7Bit\r\n\r\n"
         "---abcdefg\r\nContent-Type: image/png;"},
        // Empty: no text part, the attachment's boundary follows the preamble.
        {"", true, "format.\r\n\r\n---abcdefg\r\nContent-Type: image/png;"},
        // A file that cannot be opened leaves just its boundary line.
        {"", false, "format.\r\n\r\n---abcdefg\r\n---abcdefg--\r\n"},
    };
    for (const Case& c : cases) {
        CMimeMessage message;
        message.AddRecipient("b@y", "", 0);
        message.m_strBody = c.body;
        std::string path =
            c.attachmentExists ? dir.Write("p.png", "x") : (dir.path / "missing.png").string();
        message.AddMimePart(path, kMimePng, "");
        std::string whole = Format(message);
        EXPECT_NE(whole.find(c.expectedBody), std::string::npos) << "body: " << c.body;
        // The closing delimiter with its CRLF is 14 bytes long. It has to end the message even
        // when the attachment could not be read, or a reader would wait for more parts.
        EXPECT_EQ(whole.substr(whole.size() - 14), "---abcdefg--\r\n");
    }
}

// The text is set after both files are queued and still comes first, since it travels in m_strBody
// and not in the queue. The files keep their own order.
TEST_F(MimeMessageTest, TextPartComesFirstWhateverTheOrderOfQueuing) {
    CMimeMessage message;
    message.AddMimePart(dir.Write("a.gif", "G"), kMimeGif, "");
    message.AddMimePart(dir.Write("b.jpg", "J"), kMimeJpeg, "");
    message.m_strBody = "text";
    std::string whole = Format(message);
    size_t text = whole.find("text/plain"), gif = whole.find("image/gif; name=\"a.gif\"");
    size_t jpeg = whole.find("image/jpeg; name=\"b.jpg\"");
    // These must stop the test: npos is the largest size_t, so a missing JPEG part would pass the
    // order check below.
    ASSERT_NE(text, std::string::npos);
    ASSERT_NE(gif, std::string::npos);
    ASSERT_NE(jpeg, std::string::npos);
    EXPECT_LT(text, gif);
    EXPECT_LT(gif, jpeg);
}

// The lengths are those of a loop that encodes blocks of 54 bytes until it gets a short one, which
// may be empty, and then adds an empty line. So 53 bytes give 72 and 0, but 54 give 72, 0 and 0,
// because the block after the full one is empty and still gets its line.
TEST_F(MimeMessageTest, Base64BlocksMakeLinesOf72AndAnEmptyLineAfter) {
    // File size, then the lengths of the lines after the part header.
    struct Case {
        int size;
        std::vector<size_t> lines;
    } cases[] = {
        {0, {0, 0}},      {1, {4, 0}},      {53, {72, 0}},
        {54, {72, 0, 0}}, {55, {72, 4, 0}}, {108, {72, 72, 0, 0}},
    };
    for (const Case& c : cases) {
        std::string bytes = BytesFrom(200, c.size);
        std::string path = dir.Write("f.bin", bytes);
        CFilePartWriter writer(kMimeOctetStream);
        std::string out;
        ASSERT_TRUE(writer.AppendPart(path, "", out));
        size_t start = out.find("\r\n\r\n") + 4;
        std::string data = out.substr(start);
        std::vector<size_t> lines;
        // Counts only lines that end in CRLF. A rest without one would go unnoticed here, which is
        // why the position of the last CRLF is checked as well.
        for (size_t p = 0, e; (e = data.find("\r\n", p)) != std::string::npos; p = e + 2)
            lines.push_back(e - p);
        EXPECT_EQ(lines, c.lines) << "size " << c.size;
        EXPECT_EQ(data.size() - data.rfind("\r\n"), 2u); // nothing after the last CRLF
        EXPECT_EQ(DecodeBase64(data), bytes) << "size " << c.size;
    }
}

TEST(Base64Coder, EncodesTheStandardVectorsAndAllByteValues) {
    const char* vectors[][2] = {{"", ""},
                                {"f", "Zg=="},
                                {"fo", "Zm8="},
                                {"foo", "Zm9v"},
                                {"foob", "Zm9vYg=="},
                                {"fooba", "Zm9vYmE="},
                                {"foobar", "Zm9vYmFy"}};
    CBase64Coder coder;
    for (const auto& v : vectors) {
        std::string in = v[0];
        EXPECT_EQ(coder.Encode(reinterpret_cast<const unsigned char*>(in.data()), in.size()), v[1]);
    }
    // A null pointer gives an empty result even with a length that is not zero.
    EXPECT_EQ(coder.Encode(nullptr, 5), "");
    // Bytes from 0x80 up would spoil their neighbours' bits if they were widened as signed values.
    // The first three give "//79", and the single 0x80 left over gives "gA==".
    const unsigned char high[] = {0xFF, 0xFE, 0xFD, 0x80};
    EXPECT_EQ(coder.Encode(high, 4), "//79gA==");
    std::string all = BytesFrom(0, 256);
    EXPECT_EQ(DecodeBase64(coder.Encode(reinterpret_cast<const unsigned char*>(all.data()), 256)),
              all);
}

// Here empty entries count: "a@x;" gives two recipients, the second without an address. The first
// malformed entry ends the parsing with false; those before it stay in the message and those after
// it are not read, so a caller that gets false may hold a partly filled list.
TEST(MailRecipients, ParsingAndTheToLine) {
    struct Case {
        const char* text;
        bool result;
        std::vector<MailRecipient> expected;
        const char* toLine;
    } cases[] = {
        {"a@x;b@y", true, {{"a@x", ""}, {"b@y", ""}}, "To: <a@x>, <b@y>"},
        {"a@x;", true, {{"a@x", ""}, {"", ""}}, "To: <a@x>, <>"},
        {"Taro <t@x>", true, {{"t@x", "Taro "}}, "To: Taro <t@x>"},
        {";;", true, {{"", ""}, {"", ""}, {"", ""}}, "To: <>, <>, <>"},
        {"a@x;B<b@y;c@z", false, {{"a@x", ""}}, "To: <a@x>"},
        {"x>y<z", false, {}, ""}, // no recipient, no empty To line
        {"<a@x> junk;<b@y>", true, {{"a@x", ""}, {"b@y", ""}}, "To: <a@x>, <b@y>"},
    };
    for (const Case& c : cases) {
        CMimeMessage message;
        EXPECT_EQ(message.AddMultipleRecipients(c.text, 0), c.result) << c.text;
        ASSERT_EQ(message.GetRecipientCount(0), int(c.expected.size())) << c.text;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            // The "?" shows that GetRecipient really wrote an empty name or address and did not
            // just leave the variable alone.
            std::string address = "?", name = "?";
            ASSERT_TRUE(message.GetRecipient(address, name, int(i), 0));
            EXPECT_EQ(address, c.expected[i].address) << c.text;
            EXPECT_EQ(name, c.expected[i].name) << c.text;
        }
        // Where a To line is expected, the search text runs from the CRLF before it to the "Date:
        // " after it, so the line has to match from end to end.
        message.FormatMessage();
        // Without Cc recipients there is no Cc line at all.
        EXPECT_NE(message.m_strHeader.find(std::string("\r\n") + c.toLine +
                                           (*c.toLine ? "\r\n" : "") + "Date: "),
                  std::string::npos)
            << c.text;
        EXPECT_EQ(message.m_strHeader.find("Cc:"), std::string::npos);
    }
}

// An unknown kind is ignored, yet AddRecipient returns true, so its result does not tell that
// anything was stored. Index 1 is the first one past the single Cc recipient; a refused index
// leaves the caller's address as it was.
TEST(MailRecipients, KindsAndIndexBounds) {
    CMailMessage message;
    EXPECT_TRUE(message.AddRecipient("x@y", "", 7)); // stored nowhere
    message.AddRecipient("c@y", "", 1);
    EXPECT_EQ(message.GetRecipientCount(0), 0);
    EXPECT_EQ(message.GetRecipientCount(1), 1);
    EXPECT_EQ(message.GetRecipientCount(7), 0);
    std::string address = "untouched", name = "untouched";
    EXPECT_FALSE(message.GetRecipient(address, name, 1, 1));
    EXPECT_FALSE(message.GetRecipient(address, name, -1, 1));
    EXPECT_EQ(address, "untouched");
    EXPECT_TRUE(message.GetRecipient(address, name, 0, 1));
    EXPECT_EQ(address, "c@y");
}

// A break replaces the whole run of blanks and tabs around it, so neither line keeps any. 74
// letters and " bb" make 77, one over the width, and break. A word longer than the width gets its
// own line uncut, and a CRLF already in the text starts the count afresh.
TEST(TextWrap, BreaksLongLinesAtSpacesOnly) {
    std::string japanese;
    for (int i = 0; i < 100; ++i)
        japanese += "\x82\xa0"; // 200 bytes of Shift_JIS without a space
    std::string longWord(90, 'x');
    struct Case {
        std::string in, out;
    } cases[] = {
        {japanese, japanese},
        {std::string(76, 'a'), std::string(76, 'a')},
        {std::string(74, 'a') + " bb", std::string(74, 'a') + "\r\nbb"},
        {std::string(70, 'a') + "  \t  " + "bbbbbbbbbb", std::string(70, 'a') + "\r\nbbbbbbbbbb"},
        {"short " + longWord + " tail", "short\r\n" + longWord + "\r\ntail"},
        {"keep\r\n" + std::string(40, 'c') + " " + std::string(40, 'd') + "\r\nend",
         "keep\r\n" + std::string(40, 'c') + "\r\n" + std::string(40, 'd') + "\r\nend"},
    };
    CTextPartWriter writer(kMimeText, 76);
    for (const Case& c : cases)
        EXPECT_EQ(writer.WrapText(c.in), c.out) << c.in;

    // "aa bb cc" is 8 wide, and " dd" would make it 11, over the 10 allowed.
    CTextPartWriter narrow(kMimeText, 10);
    EXPECT_EQ(narrow.WrapText("aa bb cc dd ee"), "aa bb cc\r\ndd ee");
}

TEST(TextWrap, LongEnglishLineFillsLinesGreedily) {
    std::string line;
    for (int i = 0; i < 40; ++i)
        line += (i ? " " : "") + std::string("word") + std::to_string(i);
    CTextPartWriter writer(kMimeText, 76);
    std::string wrapped = writer.WrapText(line);
    std::string rejoined;
    std::vector<std::string> lines;
    for (size_t p = 0;;) {
        size_t e = wrapped.find("\r\n", p);
        lines.push_back(wrapped.substr(p, e == std::string::npos ? e : e - p));
        if (e == std::string::npos) break;
        p = e + 2;
    }
    // Keeps the loop below from passing on unwrapped text. The 40 words and their blanks take 269
    // bytes, which cannot fit in three lines of 76.
    ASSERT_GT(lines.size(), 3u);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_LE(lines[i].size(), 76u);
        // Greedy: the next line's first word would not have fitted.
        if (i + 1 < lines.size()) {
            size_t nextWord = std::min(lines[i + 1].find(' '), lines[i + 1].size());
            // Adds one for the blank that the break removed: had the line, that blank and the next
            // word come to 76 or less, the break would have been too early.
            EXPECT_GT(lines[i].size() + 1 + nextWord, 76u) << lines[i];
        }
        rejoined += (i ? " " : "") + lines[i];
    }
    EXPECT_EQ(rejoined, line);
}

namespace {
// Gives one entry more than there are CRLFs: a text ending in CRLF yields an empty last entry, and
// an empty text yields one empty line.
std::vector<std::string> SplitCrlf(const std::string& text) {
    std::vector<std::string> lines;
    for (size_t p = 0;;) {
        size_t e = text.find("\r\n", p);
        lines.push_back(text.substr(p, e == std::string::npos ? e : e - p));
        if (e == std::string::npos) return lines;
        p = e + 2;
    }
}
} // namespace

// 998 is SMTP's line limit without the CRLF. With one "a" in front, double-byte characters start
// at odd offsets, so the first line stops at 1 + 498 * 2 = 997 and the next holds 499 whole
// characters. Second bytes such as 0x40 are plain ASCII, so the byte at the cut does not tell by
// itself whether a character is being split.
TEST(TextWrap, LinesOverSmtpsLimitBreakBetweenCharacters) {
    struct Case {
        std::string in;
        std::vector<size_t> lengths;
    } cases[] = {
        {std::string(3000, 'x'), {998, 998, 998, 6}},
        // A break at byte 998 would split a double-byte character: lead bytes
        // at both ends of both ranges.
        {"a" + Repeat("\x82\xa0", 1500), {997, 998, 998, 8}},
        {"a" + Repeat("\x81\x40", 1500), {997, 998, 998, 8}},
        {"a" + Repeat("\x9f\xfc", 1500), {997, 998, 998, 8}},
        {"a" + Repeat("\xe0\x40", 1500), {997, 998, 998, 8}},
        {"a" + Repeat("\xfc\x4b", 1500), {997, 998, 998, 8}},
        // Half-width katakana are single bytes.
        {std::string(3000, '\xb1'), {998, 998, 998, 6}},
        // The transfer doubles a leading dot; such a line keeps room for it.
        {"." + std::string(2999, 'x'), {997, 998, 998, 7}},
        {std::string(998, 'x'), {998}},
        {"short " + std::string(2000, 'x') + " tail", {5, 998, 998, 4, 4}},
    };
    CTextPartWriter writer(kMimeText, 76);
    for (const Case& c : cases) {
        std::vector<std::string> lines = SplitCrlf(writer.WrapText(c.in));
        std::vector<size_t> lengths;
        std::string joined;
        for (const std::string& line : lines) {
            lengths.push_back(line.size());
            joined += line;
        }
        EXPECT_EQ(lengths, c.lengths) << c.in.substr(0, 8);
        // Only an input without blanks can be joined back as it was, since a break at a blank
        // drops it.
        if (c.in.find(' ') == std::string::npos) {
            EXPECT_EQ(joined, c.in) << c.in.substr(0, 8);
        }
    }
}

// 0x7f is the highest 7-bit value and 0x80 the first that needs 8bit, so the first and third cases
// hold the border from both sides.
TEST(TextPart, DeclaresShiftJisAndEightBitOnlyWhenNeeded) {
    struct {
        const char* text;
        const char* encoding;
    } cases[] = {
        {"plain\x7f text", "7Bit"},
        {"", "7Bit"},
        {"\x80", "8bit"},
        {"ok \x82\xa0", "8bit"},
    };
    CTextPartWriter writer(kMimeText, 76);
    for (const auto& c : cases)
        EXPECT_EQ(writer.BuildHeader(c.text, ""),
                  std::string("Content-Type: text/plain; charset=Shift_JIS\r\n"
                              "Content-Transfer-Encoding: ") +
                      c.encoding + "\r\n\r\n")
            << c.text;
}

// Names take two steps: ToMailCharset turns the typed UTF-8 into CP932, and formatting turns that
// into ISO-2022-JP words. Half-width kana join with the sound mark after them, so the eight
// characters of the ｳﾞ case become five: ヴ, ガ, パ and the two marks that had no letter left to
// join.
TEST(MailRecipients, NamesThatAreNotAsciiBecomeEncodedWords) {
    struct {
        const char* typed; // UTF-8, as in the mail form
        const char* toLine;
    } cases[] = {
        {"携帯<p@x>", "To: =?iso-2022-jp?B?GyRCN0hCUxsoQg==?= <p@x>"},
        {" 携帯 \t<p@x>", "To: =?iso-2022-jp?B?GyRCN0hCUxsoQg==?= <p@x>"},
        {"Taro <t@x>;携帯<p@x>", "To: Taro <t@x>, =?iso-2022-jp?B?GyRCN0hCUxsoQg==?= <p@x>"},
        // Mixed text in one word; half-width katakana as their full-width forms.
        {"山田 Taro<t@x>", "To: =?iso-2022-jp?B?GyRCOzNFRBsoQiBUYXJv?= <t@x>"},
        {"ｶﾅ<k@x>", "To: =?iso-2022-jp?B?GyRCJSslShsoQg==?= <k@x>"},
        {"ｳﾞｶﾞﾊﾟﾞﾟ<v@x>", "To: =?iso-2022-jp?B?GyRCJXQlLCVRISshLBsoQg==?= <v@x>"},
        // A CP932 extension ISO-2022-JP lacks becomes "?", in ASCII.
        {"番①番<n@x>", "To: =?iso-2022-jp?B?GyRCSFYbKEI/GyRCSFYbKEI=?= <n@x>"},
    };
    for (const auto& c : cases) {
        CMimeMessage message;
        message.AddMultipleRecipients(ToMailCharset(c.typed), 0);
        message.FormatMessage();
        EXPECT_NE(message.m_strHeader.find(std::string("\r\n") + c.toLine + "\r\nDate: "),
                  std::string::npos)
            << c.typed;
    }
}

TEST(MailRecipients, ALongNameIsSplitIntoWordsOf75CharactersAtMost) {
    std::string name = Repeat("携帯電話", 10) + "ｶﾅ"; // 42 characters
    std::string words = ToEncodedWords(ToMailCharset(name));
    // One converter serves all the words. That works because every word returns to ASCII at its
    // end, so no shift state is carried into the next.
    iconv_t cd = iconv_open("UTF-8", "ISO-2022-JP");
    ASSERT_NE(cd, iconv_t(-1));
    std::string decoded;
    size_t count = 0;
    for (size_t p = 0; p < words.size(); ++count) {
        size_t space = std::min(words.find(' ', p), words.size());
        std::string word = words.substr(p, space - p);
        p = space + 1;
        EXPECT_LE(word.size(), 75u) << word;
        ASSERT_EQ(word.rfind("=?iso-2022-jp?B?", 0), 0u) << word;
        ASSERT_EQ(word.substr(word.size() - 2), "?=");
        // Cuts off the 16 characters of the prefix and the two of the "?=", 18 in all.
        std::string jis = DecodeBase64(word.substr(16, word.size() - 18));
        EXPECT_EQ(jis.substr(jis.size() - 3), "\x1b(B"); // each word ends in ASCII
        char out[256];
        char* in = jis.data();
        char* o = out;
        size_t inLeft = jis.size(), outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), size_t(-1)) << word;
        decoded.append(out, o);
    }
    iconv_close(cd);
    // 75 less the 18 characters around the data leaves room for 56 of base64, or 42 bytes. Six of
    // them are the escapes in and out, so 36 bytes or 18 characters fit, and 42 characters need
    // three words.
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(decoded, Repeat("携帯電話", 10) + "カナ");
}

// A text line that merely begins with a delimiter counts as a clash, so "---abcdefg-12" rules out
// the suffix -1 as well as the plain boundary. The choice must look at the wrapped text: 70
// letters, a blank and the 10 characters of the delimiter make 81, and wrapping moves the
// delimiter to a line start.
TEST_F(MimeMessageTest, BoundaryChangesOnlyWhenATextLineStartsWithIt) {
    struct {
        std::string body;
        const char* boundary;
    } cases[] = {
        {"x ---abcdefg inside a line", "-abcdefg"},
        {"---abcdefg", "-abcdefg-1"},
        {"before\r\n---abcdefg--\r\nafter", "-abcdefg-1"},
        // Wrapping puts it at the start of a line.
        {std::string(70, 'a') + " ---abcdefg", "-abcdefg-1"},
        {"---abcdefg\r\n---abcdefg-1\r\n---abcdefg-2x", "-abcdefg-3"},
        {"---abcdefg-12", "-abcdefg-2"},
    };
    for (const auto& c : cases) {
        CMimeMessage message;
        message.AddRecipient("b@y", "", 0);
        message.m_strBody = c.body;
        message.AddMimePart(dir.Write("p.png", "x"), kMimePng, "");
        std::string whole = Format(message);
        std::string boundary = c.boundary;
        EXPECT_NE(whole.find("; boundary=\"" + boundary + "\"\r\n"), std::string::npos) << c.body;
        // Exactly the writer's two delimiters and the closing one start a line.
        std::vector<std::string> lines = SplitCrlf(whole);
        std::vector<std::string> delimiters;
        for (const std::string& line : lines)
            if (line.rfind("--" + boundary, 0) == 0) delimiters.push_back(line);
        std::vector<std::string> expected = {"--" + boundary, "--" + boundary,
                                             "--" + boundary + "--"};
        EXPECT_EQ(delimiters, expected) << c.body;
        CTextPartWriter writer(kMimeText, 76);
        // The text part must hold the wrapped text unchanged: a clash is solved by another
        // boundary, not by altering what the user wrote.
        EXPECT_NE(whole.find("\r\n\r\n" + writer.WrapText(c.body) + "\r\n--" + boundary +
                             "\r\nContent-Type: image/png"),
                  std::string::npos)
            << c.body;
    }
}

// The count is taken once a message exists, so it does not matter whether creating the first one
// registers the writers. Ten more messages, created and destroyed, may neither add writers nor
// take them away. A code without a writer gives null, which callers of Find must expect.
TEST(MimePartRegistry, WritersAreRegisteredOnceForAllMessages) {
    CMimeMessage first;
    size_t count = theMimePartRegistry.Count();
    for (int i = 0; i < 10; ++i)
        CMimeMessage another;
    EXPECT_EQ(theMimePartRegistry.Count(), count);
    for (int code = 0; code <= 4; ++code)
        EXPECT_NE(theMimePartRegistry.Find(code), nullptr) << code;
    EXPECT_EQ(theMimePartRegistry.Find(5), nullptr);
    EXPECT_EQ(theMimePartRegistry.Find(3)->GetContentType(), "application/octet-stream");
}

// Builds the encoded word again from the readable title, so that the ready-made constant
// kMailSubject cannot drift from it unnoticed.
TEST(MailText, SubjectIsTheEncodedWordOfTheJapaneseTitle) {
    std::string utf8 = "彩替Ｑ丸　画像添付メール";
    iconv_t cd = iconv_open("ISO-2022-JP", "UTF-8");
    ASSERT_NE(cd, iconv_t(-1));
    char out[128];
    char* in = utf8.data();
    char* o = out;
    size_t inLeft = utf8.size(), outLeft = sizeof out;
    ASSERT_NE(iconv(cd, &in, &inLeft, &o, &outLeft), size_t(-1));
    // With null input iconv writes only the escape back to its initial state. Without this call
    // the text would end in the middle of its Japanese part and lack the final ESC ( B.
    ASSERT_NE(iconv(cd, nullptr, nullptr, &o, &outLeft), size_t(-1)); // back to ASCII
    iconv_close(cd);
    std::string jis(out, o);
    EXPECT_EQ(jis.substr(0, 3), "\x1b$B");
    EXPECT_EQ(jis.substr(jis.size() - 3), "\x1b(B");
    CBase64Coder coder;
    std::string word =
        "=?iso-2022-jp?B?" +
        coder.Encode(reinterpret_cast<const unsigned char*>(jis.data()), jis.size()) + "?=";
    EXPECT_EQ(word, kMailSubject);
}

TEST(MailText, ShiftJisAndLineEnds) {
    EXPECT_EQ(ToMailCharset("山田 a@x"), "\x8e\x52\x93\x63 a@x");
    EXPECT_EQ(ToMailCharset("～"), "\x81\x60");
    EXPECT_EQ(ToMailCharset("A\U0001F600B"), "A?B"); // not in CP932
    // Each of the two bytes of the cut-off character becomes a "?". The literal is split because
    // "A" is a hex digit and would otherwise be read as part of the escape.
    EXPECT_EQ(ToMailCharset("\xe3\x81"
                            "A"),
              "??A"); // broken UTF-8 keeps what follows
    EXPECT_EQ(ToMailCharset(""), "");
    // A CRLF counts as one line end and is not doubled, while two line feeds in a row keep their
    // empty line.
    EXPECT_EQ(ToCrlfLineEnds("a\nb\rc\r\nd\n\n"), "a\r\nb\r\nc\r\nd\r\n\r\n");
}

// Stricter than ToMailCharset: that one converts "～" to 0x81 0x60, but a reader gets "〜" back from
// these bytes, so here the text does not fit.
TEST(MailText, OnlyWhatAStrictShiftJisReaderGetsBackStaysShiftJis) {
    const struct {
        const char* text;
        bool fits;
    } cases[] = {
        {"こんにちは、漢字とｶﾀｶﾅ", true},
        {"plain ASCII with ~ and \\", true},
        {"〜", true},             // WAVE DASH, JIS X 0208's own
        {"①", false},             // NEC's row 13
        {"髙", false},            // IBM's extension
        {"～", false},            // FULLWIDTH TILDE: Windows maps it onto 〜
        {"¥", false},             // its byte is the backslash
        {"😀", false},             // nowhere in Shift_JIS
        {"bad \xff byte", false}, // not UTF-8
    };
    for (const auto& c : cases)
        EXPECT_EQ(FitsShiftJis(c.text), c.fits) << c.text;

    // UTF-8 encoded words stay within 75 characters and split between characters.
    std::string name;
    for (int i = 0; i < 30; ++i)
        name += "😀①";
    const std::string words = ToUtf8EncodedWords(name);
    std::string decoded;
    size_t start = 0;
    for (;;) {
        const size_t end = words.find(' ', start);
        const std::string word = words.substr(start, end == std::string::npos ? end : end - start);
        EXPECT_LE(word.size(), 75u) << word;
        ASSERT_EQ(word.rfind("=?UTF-8?B?", 0), 0u) << word;
        const std::string piece = DecodeBase64(word.substr(10, word.size() - 12));
        // Joining the pieces would give the name back even if a character had been split between
        // two words, so only this check finds such a split. A word holds at most 45 bytes of text,
        // and the characters here take 4 and 3 bytes in turn.
        EXPECT_EQ(ValidUtf8(piece), piece) << word;
        decoded += piece;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    EXPECT_EQ(decoded, name);
}

TEST(MailText, DateIsEnglishWhateverTheProcessLocale) {
    // Copied into a string because later setlocale calls may overwrite the storage behind the
    // returned pointer.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    const char* locales[] = {"ja_JP.UTF-8", "de_DE.UTF-8", "C.UTF-8"};
    // setlocale returns null for a locale that is not installed, so the first one available is
    // used. Japanese or German day names would show up in the date if it were built from the
    // locale.
    for (const char* name : locales)
        if (std::setlocale(LC_ALL, name)) break;
    // In a TZ string the sign is reversed: "JST-9" lies nine hours east and is written +0900. EST5
    // moves the moment back into Saturday, so day and weekday must follow the zone too, and +0530
    // checks the minutes of the offset.
    struct {
        const char* tz;
        const char* date;
    } zones[] = {
        {"UTC", "Sun, 09 Sep 2001 01:46:40 +0000"},
        {"JST-9", "Sun, 09 Sep 2001 10:46:40 +0900"},
        {"EST5", "Sat, 08 Sep 2001 20:46:40 -0500"},
        {"<+0530>-5:30", "Sun, 09 Sep 2001 07:16:40 +0530"},
    };
    for (const auto& z : zones) {
        UseZone(z.tz);
        EXPECT_EQ(FormatMailDate(kFixedTime), z.date) << z.tz;
    }
    UseUtc();
    EXPECT_EQ(FormatMailDate(1230768000), "Thu, 01 Jan 2009 00:00:00 +0000");
    std::setlocale(LC_ALL, saved.c_str());
}

// Fields are filled one at a time, so each message shows which check comes next. A single blank is
// enough to pass the text fields, as these checks only ask whether they are empty.
TEST(MailForm, ChecksInOrderAndThePartType) {
    ScratchDir dir;
    std::string picture = dir.Write("a.png", "x");
    MailFormFields form;
    EXPECT_EQ(CheckMailForm(form), "宛先が未入力です。");
    form.to = " ";
    EXPECT_EQ(CheckMailForm(form), "本文が未入力です。");
    form.body = " ";
    EXPECT_EQ(CheckMailForm(form), "SMTPサーバーが指定されていません。");
    form.smtpServer = " ";
    EXPECT_EQ(CheckMailForm(form), "送信者が未入力です。");
    form.from = " ";
    EXPECT_EQ(CheckMailForm(form), "送信画像ファイルが未選択です。");
    form.imageFile = picture;
    EXPECT_EQ(CheckMailForm(form), "");
    EXPECT_EQ(MailAttachmentPath(form), picture);
    // With sendCurrentImage set, both the check and MailAttachmentPath must turn to
    // currentImagePath, or the form would be refused for a file that is not going to be sent.
    form.imageFile = (dir.path / "gone.png").string();
    form.sendCurrentImage = true; // the chosen file no longer matters
    form.currentImagePath = "/tmp/~kt1.png";
    EXPECT_EQ(CheckMailForm(form), "");
    EXPECT_EQ(MailAttachmentPath(form), "/tmp/~kt1.png");

    // The type follows the extension in any letter case, and an unknown or absent one falls back
    // to octet-stream. The dot in "dir.d/noext" belongs to the folder and must not count.
    struct {
        const char* path;
        int type;
    } types[] = {{"a.JPEG", kMimeJpeg},
                 {"a.jpg", kMimeJpeg},
                 {"a.Png", kMimePng},
                 {"a.gif", kMimeGif},
                 {"a.bmp", kMimeOctetStream},
                 {"noext", kMimeOctetStream},
                 {"dir.d/noext", kMimeOctetStream}};
    for (const auto& t : types)
        EXPECT_EQ(MailPartTypeFor(t.path), t.type) << t.path;
}

// The request sets neither clock nor message ID, so the whole mail cannot be compared. Only the
// attachment part, which depends on neither, is searched for.
TEST(MailForm, AttachmentWithoutExtensionGoesAsOctetStream) {
    UseUtc();
    ScratchDir dir;
    PhoneMailRequest request;
    request.to = "b@y";
    request.attachmentPath = dir.Write("README", "hello");
    std::string whole = ComposePhoneMail(request);
    EXPECT_NE(
        whole.find("Content-Type: application/octet-stream; name=\"README\"\r\n"
                   "Content-Transfer-Encoding: base64\r\n"
                   "Content-Disposition: attachment; filename=\"README\"\r\n\r\naGVsbG8=\r\n"),
        std::string::npos);
}

// Without a port 25 is used. More than one colon outside brackets means a bare IPv6 address, so
// "::1" is all host and not port 1; brackets are needed to give such an address a port. Ports run
// from 1 to 65535, with nothing after the digits.
TEST(MailForm, ServerAndPort) {
    struct {
        const char* text;
        bool ok;
        const char* host;
        unsigned port;
    } cases[] = {
        {"mail.example.com", true, "mail.example.com", 25},
        {"127.0.0.1:2525", true, "127.0.0.1", 2525},
        {"[::1]:587", true, "::1", 587},
        {"::1", true, "::1", 25},
        {"host:", false, "", 0},
        {"host:0", false, "", 0},
        {"host:65536", false, "", 0},
        {"host:2x", false, "", 0},
        {":25", false, "", 0},
    };
    for (const auto& c : cases) {
        std::string host;
        unsigned port = 0;
        EXPECT_EQ(SplitServerAndPort(c.text, host, port), c.ok) << c.text;
        // After a failure host and port are not looked at, so the empty values in those rows are
        // only fillers.
        if (c.ok) {
            EXPECT_EQ(host, c.host) << c.text;
            EXPECT_EQ(port, c.port) << c.text;
        }
    }
}

TEST(MailForm, ThePhoneImageIsNamedAfterThePicture) {
    const struct {
        const char* saved;
        const char* picture;
        bool png;
        const char* name;
    } cases[] = {
        {"", "/photos/夕焼け.JPG", true, "夕焼け.png"},
        {"", "/photos/夕焼け.JPG", false, "夕焼け.jpg"},
        {"", "/photos/archive.tar.gz", false, "archive.tar.jpg"},
        {"/out/mine.jpeg", "/photos/a.jpg", false, "mine.jpeg"},
        {"/out/mine.jpg", "/photos/a.jpg", true, "mine.png"}, // saved before the format changed
        {"", "", true, "image.png"},                          // pasted or captured
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhoneImageAttachmentName(c.saved, c.picture, c.png), c.name)
            << c.saved << " " << c.picture;
}
