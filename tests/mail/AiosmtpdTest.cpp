// The client and the send flow against a real SMTP server: Debian's aiosmtpd
// on 127.0.0.1, started on a free port for this test and stopped after it.
#include "ScriptedSmtpServer.h"
#include "TestMail.h"
#include "mail/PhoneMail.h"
#include "mail/SmtpChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

using namespace testmail;

namespace {

class AiosmtpdServer {
  public:
    AiosmtpdServer(unsigned port, const std::string& capturePrefix) {
        std::string listen = "127.0.0.1:" + std::to_string(port);
        setenv("PYTHONPATH", QMARU_MAIL_TEST_DIR, 1);
        setenv("QMARU_SMTP_CAPTURE", capturePrefix.c_str(), 1);
        const char* argv[] = {
            "/usr/bin/python3",     "-m",   "aiosmtpd", "-n", "-l", listen.c_str(), "-c",
            "smtp_capture.Capture", nullptr};
        if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
            m_pid = -1;
    }
    ~AiosmtpdServer() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        // It takes over a second to wind down after SIGTERM; wait for it, within bounds.
        for (int i = 0; i < 100; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    // True once it greets on the port; false when it died or never answered.
    bool WaitUntilReady(unsigned port) {
        for (int i = 0; i < 100 && m_pid > 0; ++i) {
            if (::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
                m_pid = -1;
                return false;
            }
            CSmtpChannel probe;
            std::string greeting;
            if (probe.Connect("127.0.0.1", port, 500) &&
                probe.Receive(greeting, 512, CSmtpChannel::NowMs() + 500) == CSmtpChannel::kOk &&
                greeting.rfind("220", 0) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }

  private:
    pid_t m_pid = -1;
};
} // namespace

TEST(Aiosmtpd, ReceivesThePhoneMailAndAMailProgramReadsIt) {
    UseZone("JST-9");
    ScratchDir dir;
    unsigned port = UnusedLoopbackPort();
    ASSERT_NE(port, 0u);
    std::string prefix = (dir.path / "received").string();
    AiosmtpdServer server(port, prefix);
    ASSERT_TRUE(server.WaitUntilReady(port)) << "is python3-aiosmtpd installed?";

    std::string picture;
    for (int i = 0; i < 5000; ++i)
        picture += char((i * 7 + i / 256) & 0xFF);
    PhoneMailRequest request;
    request.to = "携帯 <taro@example.com>;hana@example.com";
    request.from = "me@example.com";
    // A line that looks like the default boundary, and 3600 bytes of Shift_JIS
    // without a space, which the server only takes in lines of 998 bytes.
    std::string longLine = Repeat("あ", 1800);
    request.body = "こんにちは\n.\n.x starts with a dot\n---abcdefg\n" + longLine + "\nend";
    request.smtpServer = "127.0.0.1";
    request.port = port;
    request.attachmentPath = dir.Write("phone.png", picture);
    request.clock = [] { return kFixedTime; };
    request.messageId = "<1.2@example.com>";

    MailSendResult result = SendPhoneMail(request, {10000, {}});
    EXPECT_TRUE(result.accepted);
    EXPECT_EQ(result.text, kMailSentText);

    // The handler answers 250 only after both files are in place.
    std::string envelope = ReadFileBytes(prefix + ".envelope");
    std::string content = ReadFileBytes(prefix + ".content");
    EXPECT_EQ(envelope.substr(envelope.find('\n') + 1),
              "me@example.com\ntaro@example.com\nhana@example.com\n");
    // The server undoes the dot-stuffing: it stores exactly the built message
    // and the one empty line before the final ".".
    EXPECT_EQ(content, ComposePhoneMail(request) + "\r\n");

    std::string head = "Content-Type: image/png; name=\"phone.png\"\r\n"
                       "Content-Transfer-Encoding: base64\r\n"
                       "Content-Disposition: attachment; filename=\"phone.png\"\r\n\r\n";
    size_t start = content.find(head);
    ASSERT_NE(start, std::string::npos);
    start += head.size();
    size_t end = content.find("\r\n\r\n", start);
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(DecodeBase64(content.substr(start, end - start)), picture);

    // What a mail program's parser makes of the stored message.
    std::string out = (dir.path / "read").string();
    std::string command = std::string("timeout 60 /usr/bin/python3 ") + QMARU_MAIL_TEST_DIR +
                          "/read_mail.py " + prefix + ".content " + out;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(ReadFileBytes(out + ".defects"), "");
    EXPECT_EQ(ReadFileBytes(out + ".to"), "携帯\ttaro@example.com\n\thana@example.com\n");
    EXPECT_EQ(ReadFileBytes(out + ".date"), "2001-09-09T10:46:40+09:00");
    // The long line arrives in lines of 499 characters; the CRLF before a
    // delimiter belongs to the delimiter, so the text ends without one.
    std::string expected = "こんにちは\r\n.\r\n.x starts with a dot\r\n---abcdefg\r\n" +
                           Repeat("あ", 499) + "\r\n" + Repeat("あ", 499) + "\r\n" +
                           Repeat("あ", 499) + "\r\n" + Repeat("あ", 303) + "\r\nend";
    std::string body = ReadFileBytes(out + ".body");
    size_t differs =
        std::mismatch(body.begin(), body.end(), expected.begin(), expected.end()).first -
        body.begin();
    EXPECT_EQ(body.size(), expected.size());
    EXPECT_EQ(differs, body.size()) << "first difference at byte " << differs;
    EXPECT_EQ(ReadFileBytes(out + ".picture"), picture);
}

namespace {
// Runs read_mail.py on a stored message; the outputs are next to `out`.
bool ReadAsAMailProgram(const std::string& message, const std::string& out) {
    const std::string command = std::string("timeout 60 /usr/bin/python3 ") + QMARU_MAIL_TEST_DIR +
                                "/read_mail.py " + message + " " + out;
    return std::system(command.c_str()) == 0;
}
} // namespace

TEST(Aiosmtpd, TextThatShiftJisCannotCarryArrivesInUtf8) {
    UseUtc();
    ScratchDir dir;
    const unsigned port = UnusedLoopbackPort();
    const std::string prefix = (dir.path / "received").string();
    AiosmtpdServer server(port, prefix);
    ASSERT_TRUE(server.WaitUntilReady(port)) << "is python3-aiosmtpd installed?";

    PhoneMailRequest request;
    request.to = "① 太郎 <taro@example.com>;髙橋 <hana@example.com>;ｶﾀｶﾅ <kana@example.com>";
    request.from = "山田 太郎 <me@example.com>";
    request.body = "丸数字①、髙、～と😀\nふつうの行";
    request.smtpServer = "127.0.0.1";
    request.port = port;
    request.attachmentPath = dir.Write("phone.png", "png");
    const MailSendResult result = SendPhoneMail(request, {10000, {}});
    ASSERT_TRUE(result.accepted) << result.text;

    const std::string content = ReadFileBytes(prefix + ".content");
    EXPECT_NE(content.find("Content-Type: text/plain; charset=UTF-8\r\n"), std::string::npos);
    const std::string envelope = ReadFileBytes(prefix + ".envelope");
    EXPECT_EQ(envelope.substr(envelope.find('\n') + 1),
              "me@example.com\ntaro@example.com\nhana@example.com\nkana@example.com\n");
    const std::string out = (dir.path / "read").string();
    ASSERT_TRUE(ReadAsAMailProgram(prefix + ".content", out));
    EXPECT_EQ(ReadFileBytes(out + ".defects"), "");
    // Half-width katakana have always gone as their full-width forms in names.
    EXPECT_EQ(ReadFileBytes(out + ".to"),
              "① 太郎\ttaro@example.com\n髙橋\thana@example.com\nカタカナ\tkana@example.com\n");
    EXPECT_EQ(ReadFileBytes(out + ".from"), "山田 太郎\tme@example.com\n");
    EXPECT_EQ(ReadFileBytes(out + ".body"), "丸数字①、髙、～と😀\r\nふつうの行");
}

TEST(Aiosmtpd, ARefusedRecipientStopsTheMailForEveryone) {
    ScratchDir dir;
    const unsigned port = UnusedLoopbackPort();
    const std::string prefix = (dir.path / "received").string();
    setenv("QMARU_SMTP_REFUSE", "gone@example.com", 1);
    AiosmtpdServer server(port, prefix);
    unsetenv("QMARU_SMTP_REFUSE");
    ASSERT_TRUE(server.WaitUntilReady(port)) << "is python3-aiosmtpd installed?";

    PhoneMailRequest request;
    request.to = "taro@example.com;gone@example.com";
    request.from = "me@example.com";
    request.body = "hi";
    request.smtpServer = "127.0.0.1";
    request.port = port;
    request.attachmentPath = dir.Write("phone.png", "png");
    const MailSendResult result = SendPhoneMail(request, {10000, {}});
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.text,
              "宛先 <gone@example.com> をメールサーバーが受け付けませんでした。"
              "メールは誰にも送信していません。\nサーバーの応答（<gone@example.com>）: "
              "550 5.1.1 <gone@example.com>: Recipient address rejected: User "
              "unknown");
    EXPECT_FALSE(std::filesystem::exists(prefix + ".content"));
}

namespace {
// One aiosmtpd for a test, and what a mail program reads of each mail it took.
struct ReadBack {
    std::string raw, to, from, filename, defects;
};

ReadBack SendAndRead(const PhoneMailRequest& request, const std::string& prefix) {
    const MailSendResult result = SendPhoneMail(request, {10000, {}});
    EXPECT_TRUE(result.accepted) << result.text;
    ReadBack back;
    back.raw = ReadFileBytes(prefix + ".content");
    const std::string out = prefix + "-read";
    EXPECT_TRUE(ReadAsAMailProgram(prefix + ".content", out));
    back.to = ReadFileBytes(out + ".to");
    back.from = ReadFileBytes(out + ".from");
    back.filename = ReadFileBytes(out + ".filename");
    back.defects = ReadFileBytes(out + ".defects");
    return back;
}
} // namespace

// Names with a comma, quotes, a backslash or dots must stay one mailbox each:
// a reader that split them would make up a sender or recipients.
TEST(Aiosmtpd, EveryNameArrivesAsTheOneMailboxTyped) {
    ScratchDir dir;
    const unsigned port = UnusedLoopbackPort();
    const std::string prefix = (dir.path / "received").string();
    AiosmtpdServer server(port, prefix);
    ASSERT_TRUE(server.WaitUntilReady(port)) << "is python3-aiosmtpd installed?";

    const struct {
        const char* typed; // before " <address>" in the form
        const char* shown; // the display name a reader gets back
    } names[] = {
        {"Smith, Anna", "Smith, Anna"}, {"J. R. \"Bob\" Lee", "J. R. \"Bob\" Lee"},
        {"back\\slash", "back\\slash"}, {"\"Semi; Colon\"", "Semi; Colon"},
        {"\"a<b>c\"", "a<b>c"},         {"Dr. Who (Tardis)", "Dr. Who (Tardis)"},
        {"山田, 太郎", "山田, 太郎"},   {"  Taro  ", "Taro"},
    };
    PhoneMailRequest request;
    std::string expected;
    int n = 0;
    for (const auto& name : names) {
        const std::string address = "r" + std::to_string(++n) + "@example.com";
        request.to += std::string(name.typed) + " <" + address + ">;";
        expected += std::string(name.shown) + "\t" + address + "\n";
    }
    request.from = "Doe, John <sender@example.com>";
    request.body = "hi";
    request.smtpServer = "127.0.0.1";
    request.port = port;
    request.attachmentPath = dir.Write("~kt1A2B.png", "png");
    request.attachmentName = "写真, \"1\".png";
    const ReadBack back = SendAndRead(request, prefix);
    EXPECT_EQ(back.defects, "");
    EXPECT_EQ(back.to, expected);
    EXPECT_EQ(back.from, "Doe, John\tsender@example.com\n");
    // The attachment goes by the picture's name, not the temporary file's.
    EXPECT_EQ(back.filename, "写真, \"1\".png\tattachment");
}

// Eighty recipients with long Japanese names and a long picture name: every
// header line folded within 78 characters (so far below SMTP's 998), every
// encoded word within 75, and a reader still gets every name back whole.
TEST(Aiosmtpd, LongHeadersAreFoldedAndStillReadBackWhole) {
    ScratchDir dir;
    const unsigned port = UnusedLoopbackPort();
    const std::string prefix = (dir.path / "received").string();
    AiosmtpdServer server(port, prefix);
    ASSERT_TRUE(server.WaitUntilReady(port)) << "is python3-aiosmtpd installed?";

    PhoneMailRequest request;
    std::string expected;
    for (int i = 1; i <= 80; ++i) {
        // Long enough for several encoded words; ① sends the name in UTF-8.
        const std::string name = (i % 2 ? "携帯電話の持ち主" : "携帯①の持ち主") +
                                 Repeat("ｶﾀｶﾅと漢字", 3) + std::to_string(i);
        const std::string address = "recipient" + std::to_string(i) + "@example.com";
        request.to += name + " <" + address + ">;";
        // Half-width katakana go as full-width ones in ISO-2022-JP, as they
        // always have; in UTF-8 they stay.
        expected += (i % 2 ? "携帯電話の持ち主" + Repeat("カタカナと漢字", 3)
                           : "携帯①の持ち主" + Repeat("ｶﾀｶﾅと漢字", 3)) +
                    std::to_string(i) + "\t" + address + "\n";
    }
    request.from = Repeat("Sender ", 20) + "<me@example.com>";
    request.body = "hi";
    request.smtpServer = "127.0.0.1";
    request.port = port;
    request.attachmentPath = dir.Write("a.png", "png");
    request.attachmentName = Repeat("とても長い名前の写真", 6) + ".png";
    const ReadBack back = SendAndRead(request, prefix);
    EXPECT_EQ(back.defects, "");
    EXPECT_EQ(back.to, expected);
    EXPECT_EQ(back.from, Repeat("Sender ", 19) + "Sender\tme@example.com\n");
    EXPECT_EQ(back.filename, request.attachmentName + "\tattachment");

    // The header block and the attachment's part header, line by line.
    const size_t bodyStart = back.raw.find("\r\n\r\n");
    const size_t partStart = back.raw.find("Content-Type: image/png");
    ASSERT_NE(partStart, std::string::npos);
    const std::string headers =
        back.raw.substr(0, bodyStart + 2) +
        back.raw.substr(partStart, back.raw.find("\r\n\r\n", partStart) - partStart + 2);
    size_t lines = 0;
    for (size_t at = 0, end; (end = headers.find("\r\n", at)) != std::string::npos; at = end + 2) {
        const std::string line = headers.substr(at, end - at);
        ++lines;
        EXPECT_LE(line.size(), 78u) << line;
        for (size_t w = line.find("=?"); w != std::string::npos; w = line.find("=?", w + 2)) {
            const size_t close = line.find("?=", line.find('?', line.find('?', w + 2) + 1) + 1);
            ASSERT_NE(close, std::string::npos) << line;
            EXPECT_LE(close + 2 - w, 75u) << line;
            w = close;
        }
    }
    EXPECT_GT(lines, 160u); // folded: at least two lines per recipient
}
