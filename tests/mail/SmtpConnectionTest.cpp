#include "mail/SmtpConnection.h"
#include "ScriptedSmtpServer.h"
#include "TestMail.h"
#include "mail/MimeMessage.h"
#include "mail/MimePartWriter.h"
#include "mail/PhoneMail.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace testmail;

namespace {
constexpr int kShortTimeoutMs = 1000;

// One transaction's replies after the greeting, each reply split into pieces.
std::vector<ServerStep> Dialogue(const std::string& greeting, size_t piece, int pauseMs = 30) {
    return {Say(greeting, piece, pauseMs),
            Hear(),
            Say("250-hello\r\n250 pleased to meet you\r\n", piece, pauseMs),
            Hear(),
            Say("250 sender ok\r\n", piece, pauseMs),
            Hear(),
            Say("250 recipient ok\r\n", piece, pauseMs),
            Hear(),
            Say("354 go ahead\r\n", piece, pauseMs),
            HearData(),
            Say("250 queued\r\n", piece, pauseMs),
            Hear(),
            Say("221 bye\r\n", piece, pauseMs)};
}

// Greeting, HELO, MAIL, one RCPT and DATA accepted; the caller adds the rest.
std::vector<ServerStep> UpToData() {
    return {Say("220 hi\r\n"), Hear(), Say("250 hello\r\n"), Hear(),
            Say("250 ok\r\n"), Hear(), Say("250 ok\r\n"),    Hear()};
}

std::vector<ServerStep> Then(std::vector<ServerStep> steps, std::vector<ServerStep> more) {
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

void Fill(CMimeMessage& message, const std::string& to = "b@y", const std::string& body = "hi") {
    message.m_strFrom = "a@x";
    message.m_strBody = body;
    message.AddMultipleRecipients(to, 0);
}

class SmtpClientTest : public ::testing::Test {
  protected:
    void SetUp() override { UseUtc(); }
    void Open(const ScriptedSmtpServer& server) {
        smtp = std::make_unique<CSmtpConnection>("127.0.0.1", server.Port());
        smtp->SetTimeout(kShortTimeoutMs);
    }
    std::unique_ptr<CSmtpConnection> smtp;
};

const std::vector<std::string> kOneMailCommands = {"MAIL From: <a@x>", "RCPT TO: <b@y>", "DATA",
                                                   "QUIT"};
} // namespace

TEST_F(SmtpClientTest, RepliesAreReadWholeHoweverTheyArrive) {
    struct Case {
        const char* name;
        std::string greeting;
        size_t piece;
        int pauseMs;
    } cases[] = {
        {"one line", "220 hi\r\n", 0, 0},
        {"multi-line in one piece", "220-first\r\n220 second\r\n", 0, 0},
        {"multi-line in two pieces", "220-first\r\n220 second\r\n", 11, 50},
        {"every reply a byte at a time", "220-first\r\n220 second\r\n", 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server(Dialogue(c.greeting, c.piece, c.pauseMs));
        Open(server);
        CMimeMessage message;
        Fill(message);
        ASSERT_TRUE(smtp->Connect()) << MailFailureText(smtp->GetLastFailure());
        EXPECT_TRUE(smtp->Connect()); // no second EHLO
        EXPECT_TRUE(smtp->SendMessage(message)) << MailFailureText(smtp->GetLastFailure());
        EXPECT_TRUE(smtp->Disconnect()) << MailFailureText(smtp->GetLastFailure());
        EXPECT_EQ(smtp->GetLastFailure().kind, SmtpFailureKind::kNone);
        server.Finish();
        ASSERT_EQ(server.heard.size(), 5u);
        EXPECT_EQ(server.heard[0].rfind("EHLO ", 0), 0u);
        EXPECT_GT(server.heard[0].size(), 5u);
        EXPECT_EQ(std::vector<std::string>(server.heard.begin() + 1, server.heard.end()),
                  kOneMailCommands);
        EXPECT_EQ(server.data, message.m_strHeader + CSmtpConnection::CookBody(message));
        EXPECT_EQ(server.afterScript, "");
    }
}

// EHLO first, even without TLS or login; HELO with the same name only where
// EHLO is not known; QUIT wherever the server still listens after a refusal.
TEST_F(SmtpClientTest, GreetingFallsBackToHeloOnlyWhereEhloIsUnknown) {
    const ServerStep bye = Say("221 bye\r\n");
    struct Case {
        const char* name;
        std::vector<ServerStep> script;
        SmtpFailureKind failure; // kNone when connected
        int code;                // the failing reply's
        std::vector<std::string> commands;
    } cases[] = {
        {"greeting refused",
         {Say("554 go away\r\n"), Hear(), bye},
         SmtpFailureKind::kGreeting,
         554,
         {"QUIT"}},
        {"EHLO refused for a reason",
         {Say("220 hi\r\n"), Hear(), Say("501 who are you\r\n"), Hear(), bye},
         SmtpFailureKind::kReply,
         501,
         {"EHLO", "QUIT"}},
        {"hang-up after EHLO",
         {Say("220 hi\r\n"), Hear(), HangUp()},
         SmtpFailureKind::kClosed,
         0,
         {"EHLO"}},
        {"EHLO unknown, HELO taken",
         {Say("220 hi\r\n"), Hear(), Say("502 5.5.1 unknown\r\n"), Hear(), Say("250 hello\r\n"),
          Hear(), bye},
         SmtpFailureKind::kNone,
         0,
         {"EHLO", "HELO", "QUIT"}},
        {"EHLO unknown, HELO refused",
         {Say("220 hi\r\n"), Hear(), Say("500 what\r\n"), Hear(), Say("550 no\r\n"), Hear(), bye},
         SmtpFailureKind::kReply,
         550,
         {"EHLO", "HELO", "QUIT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server(c.script);
        Open(server);
        EXPECT_EQ(smtp->Connect(), c.failure == SmtpFailureKind::kNone);
        EXPECT_EQ(smtp->GetLastFailure().kind, c.failure);
        EXPECT_EQ(smtp->GetLastFailure().code, c.code);
        smtp->Disconnect();
        server.Finish(); // returns only once the client closed its socket
        std::vector<std::string> commands;
        for (const std::string& line : server.heard)
            commands.push_back(line.substr(0, line.find(' ')));
        EXPECT_EQ(commands, c.commands);
        // HELO gives the name EHLO gave.
        if (commands.size() > 1 && commands[1] == "HELO") {
            EXPECT_EQ(server.heard[1].substr(5), server.heard[0].substr(5));
        }
        EXPECT_EQ(server.afterScript, "");
    }
}

namespace {
PhoneMailRequest RequestFor(const ScriptedSmtpServer& server, const ScratchDir& dir,
                            const std::string& to = "taro@example.com",
                            const std::string& from = "me@example.com") {
    PhoneMailRequest request;
    request.to = to;
    request.from = from;
    request.body = "hi";
    request.smtpServer = "127.0.0.1";
    request.port = server.Port();
    request.attachmentPath = dir.Write("a.png", "x");
    return request;
}

bool HasAll(const std::string& text, const std::vector<std::string>& pieces) {
    for (const std::string& piece : pieces)
        if (text.find(piece) == std::string::npos) return false;
    return true;
}
} // namespace

TEST_F(SmtpClientTest, EveryRefusalFailsInTheServersWordsAndSendsNothing) {
    const std::vector<ServerStep> hello = {Say("220 hi\r\n"), Hear(), Say("250 hello\r\n"), Hear()};
    struct Case {
        const char* name;
        std::vector<ServerStep> after; // from the reply to MAIL on
        std::vector<std::string> heard;
        std::vector<std::string> pieces;
    } cases[] = {
        {"a refused recipient among two",
         {Say("250 ok\r\n"), Hear(),
          Say("550 5.1.1 <gone@example.com>: Recipient address rejected: User unknown\r\n"), Hear(),
          Say("250 ok\r\n"), Hear(), Say("250 reset\r\n"), Hear(), Say("221 bye\r\n")},
         {"MAIL From: <me@example.com>", "RCPT TO: <gone@example.com>",
          "RCPT TO: <taro@example.com>", "RSET", "QUIT"},
         {"宛先 <gone@example.com> をメールサーバーが受け付けませんでした。メールは誰にも送信して"
          "いません。\nサーバーの応答（<gone@example.com>）: 550 5.1.1 <gone@example.com>: "
          "Recipient address rejected: User unknown"}},
        {"a refused sender",
         {Say("553 5.7.1 <me@example.com>: Sender address rejected: not owned by user\r\n"), Hear(),
          Say("221 bye\r\n")},
         {"MAIL From: <me@example.com>", "QUIT"},
         {"送信者 <me@example.com> をメールサーバーが受け付けませんでした。",
          "\nサーバーの応答: 553 5.7.1 <me@example.com>: Sender address rejected: not owned by "
          "user\n",
          "このサーバーで使えるもの"}},
        {"530 asks for STARTTLS",
         {Say("530 5.7.0 Must issue a STARTTLS command first\r\n"), Hear(), Say("221 bye\r\n")},
         {"MAIL From: <me@example.com>", "QUIT"},
         {"\nサーバーの応答: 530 5.7.0 Must issue a STARTTLS command first\n",
          "暗号化を STARTTLS にしてください"}},
        {"552 after the message",
         {Say("250 ok\r\n"), Hear(), Say("250 ok\r\n"), Hear(), Say("250 ok\r\n"), Hear(),
          Say("354 go\r\n"), HearData(), Say("552 5.3.4 Message size exceeds fixed limit\r\n"),
          Hear(), Say("221 bye\r\n")},
         {"MAIL From: <me@example.com>", "RCPT TO: <gone@example.com>",
          "RCPT TO: <taro@example.com>", "DATA", "QUIT"},
         {"メールサーバーがメールを受け付けませんでした。\nサーバーの応答: 552 5.3.4 Message size "
          "exceeds fixed limit\n画像がこのサーバーで送れる大きさを超えています。"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        ScriptedSmtpServer server(Then(hello, c.after));
        MailSendResult result = SendPhoneMail(
            RequestFor(server, dir, "gone@example.com;taro@example.com"), {kShortTimeoutMs, {}});
        server.Finish();
        EXPECT_FALSE(result.accepted);
        EXPECT_TRUE(HasAll(result.text, c.pieces)) << result.text;
        ASSERT_FALSE(server.heard.empty());
        EXPECT_EQ(std::vector<std::string>(server.heard.begin() + 1, server.heard.end()), c.heard);
        if (c.heard.size() < 4 || c.heard[3] != "DATA") {
            EXPECT_EQ(server.data, "");
        }
    }
}

TEST_F(SmtpClientTest, EveryMailHasItsOwnMessageIdAndTheSendersName) {
    ScratchDir dir;
    std::vector<std::string> ids;
    for (int i = 0; i < 2; ++i) {
        ScriptedSmtpServer server(Dialogue("220 hi\r\n", 0));
        const MailSendResult result = SendPhoneMail(
            RequestFor(server, dir, "taro@example.com", " 山田 太郎 <me@example.com> "),
            {kShortTimeoutMs, {}});
        server.Finish();
        EXPECT_TRUE(result.accepted) << result.text;
        ASSERT_GE(server.heard.size(), 2u);
        // The envelope takes the address only; From shows the name.
        EXPECT_EQ(server.heard[1], "MAIL From: <me@example.com>");
        EXPECT_EQ(server.data.find("From: =?iso-2022-jp?B?GyRCOzNFRBsoQiAbJEJCQE86GyhC?= "
                                   "<me@example.com>\r\n"),
                  0u)
            << server.data;
        const size_t at = server.data.find("\r\nMessage-ID: <");
        ASSERT_NE(at, std::string::npos) << server.data;
        const std::string id =
            server.data.substr(at + 14, server.data.find("\r\n", at + 2) - at - 14);
        EXPECT_EQ(id.substr(id.size() - 13), "@example.com>") << id;
        ids.push_back(id);
    }
    EXPECT_NE(ids[0], ids[1]);
}

TEST_F(SmtpClientTest, BadAddressesAreRefusedBeforeConnecting) {
    struct Case {
        const char* to;
        const char* from;
        const char* problem;
    } cases[] = {
        {"taro @example.com", "me@example.com", "「taro @example.com」に空白か制御文字があります"},
        {"太郎@example.com", "me@example.com", "宛先のメールアドレス「太郎@example.com」には半角"},
        {"a@b@example.com", "me@example.com", "「a@b@example.com」には「@」がちょうど一つ必要"},
        {"ok@example.com;taro", "me@example.com", "「taro」には「@」がちょうど一つ必要"},
        {"Taro <taro@example.com", "me@example.com", "宛先「Taro <taro@example.com」の「<」"},
        {"taro@example.com", "名前 <me@example.com", "送信者「名前 <me@example.com」の「<」"},
        {"taro@example.com", "me@", "送信者のメールアドレス「me@」の「@」の前か後ろが空です"},
        {"taro@example.com\r\nRCPT TO: <evil@z>", "me@example.com", "メールアドレスに改行"},
        {"taro@example.com", "me@example.com\n", "メールアドレスに改行"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.problem);
        ScratchDir dir;
        ScriptedSmtpServer server({Say("220 hi\r\n")});
        const MailSendResult result =
            SendPhoneMail(RequestFor(server, dir, c.to, c.from), {kShortTimeoutMs, {}});
        server.Stop();
        server.Finish();
        EXPECT_FALSE(result.accepted);
        EXPECT_NE(result.text.find(c.problem), std::string::npos) << result.text;
        EXPECT_EQ(server.accepted, 0);
    }
}

TEST_F(SmtpClientTest, QuitAnsweredWithTheWrongCodeStillDisconnects) {
    ScriptedSmtpServer server(
        {Say("220 hi\r\n"), Hear(), Say("250 hello\r\n"), Hear(), Say("250 bye?\r\n")});
    Open(server);
    ASSERT_TRUE(smtp->Connect());
    EXPECT_FALSE(smtp->Disconnect());
    EXPECT_EQ(smtp->GetLastFailure().kind, SmtpFailureKind::kReply);
    EXPECT_EQ(smtp->GetLastFailure().command, "QUIT");
    EXPECT_EQ(smtp->GetLastFailure().code, 250);
    EXPECT_FALSE(smtp->IsConnected());
    EXPECT_TRUE(smtp->Disconnect());
    server.Finish();
    EXPECT_EQ(server.heard.back(), "QUIT");
}

TEST_F(SmtpClientTest, SilentServerTimesOutWhilePumping) {
    int pumped = 0;
    {
        ScriptedSmtpServer server({Silence(5000)});
        Open(server);
        smtp->SetPump([&] { ++pumped; });
        EXPECT_FALSE(smtp->Connect());
        EXPECT_EQ(smtp->GetLastFailure().kind, SmtpFailureKind::kGreeting);
        EXPECT_EQ(smtp->GetLastFailure().cause, SmtpFailureKind::kTimedOut);
    }
    EXPECT_GT(pumped, 0);

    ScriptedSmtpServer server(Then(UpToData(), {Say("354 go\r\n"), HearData(), Silence(5000)}));
    Open(server);
    smtp->SetFinalReplyTimeout(kShortTimeoutMs);
    CMimeMessage message;
    Fill(message);
    ASSERT_TRUE(smtp->Connect());
    EXPECT_FALSE(smtp->SendMessage(message));
    EXPECT_EQ(smtp->GetLastFailure().kind, SmtpFailureKind::kTimedOut);
    EXPECT_FALSE(smtp->Disconnect()); // the conversation is lost; no QUIT into it
    EXPECT_EQ(smtp->GetLastFailure().kind, SmtpFailureKind::kTimedOut);
}

TEST_F(SmtpClientTest, ConnectionDroppedDuringDataFailsWithoutEndingTheProcess) {
    ScratchDir dir;
    ScriptedSmtpServer server(Then(UpToData(), {Say("354 go\r\n"), HangUp()}));
    Open(server);
    CMimeMessage message;
    Fill(message);
    // Large enough that the writes meet the reset connection.
    message.AddMimePart(dir.Write("big.bin", std::string(4 << 20, 'z')), kMimeOctetStream, "");
    ASSERT_TRUE(smtp->Connect());
    EXPECT_FALSE(smtp->SendMessage(message));
    const SmtpFailureKind kind = smtp->GetLastFailure().kind;
    EXPECT_TRUE(kind == SmtpFailureKind::kSocketError || kind == SmtpFailureKind::kClosed)
        << int(kind);
    EXPECT_FALSE(smtp->Disconnect());
}

TEST_F(SmtpClientTest, RefusalAfterTheFinalDotKeepsTheConnection) {
    struct Case {
        const char* reply;
        int code; // as the failure records it
    } cases[] = {
        {"552 too big\r\n", 552},
        {"554 rejected\r\n", 554},
        {"what?\r\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        ScriptedSmtpServer server(Then(
            UpToData(), {Say("354 go\r\n"), HearData(), Say(c.reply), Hear(), Say("221 bye\r\n")}));
        Open(server);
        CMimeMessage message;
        Fill(message);
        ASSERT_TRUE(smtp->Connect());
        EXPECT_FALSE(smtp->SendMessage(message));
        EXPECT_EQ(smtp->GetLastFailure().kind, SmtpFailureKind::kReply);
        EXPECT_EQ(smtp->GetLastFailure().command, ".");
        EXPECT_EQ(smtp->GetLastFailure().code, c.code);
        EXPECT_TRUE(smtp->IsConnected());
        EXPECT_TRUE(smtp->Disconnect());
        server.Finish();
        EXPECT_EQ(server.heard.back(), "QUIT");
    }
}

TEST_F(SmtpClientTest, DataRefusedAndOverlongReply) {
    struct Case {
        std::vector<ServerStep> after;
        SmtpFailureKind failure;
        int code;
    } cases[] = {
        {{Say("451 not now\r\n"), Hear(), Say("221 bye\r\n")}, SmtpFailureKind::kReply, 451},
        {{Say(std::string(70000, 'x'))}, SmtpFailureKind::kReplyTooLong, 0},
    };
    for (const Case& c : cases) {
        ScriptedSmtpServer server(Then(UpToData(), c.after));
        Open(server);
        CMimeMessage message;
        Fill(message);
        ASSERT_TRUE(smtp->Connect());
        EXPECT_FALSE(smtp->SendMessage(message));
        EXPECT_EQ(smtp->GetLastFailure().kind, c.failure);
        EXPECT_EQ(smtp->GetLastFailure().command, "DATA");
        EXPECT_EQ(smtp->GetLastFailure().code, c.code);
        smtp->Disconnect();
    }
}

namespace {
std::string Lines(const std::string& line, int count) {
    std::string out;
    for (int i = 0; i < count; ++i)
        out += line;
    return out;
}
} // namespace

TEST_F(SmtpClientTest, AReplyThatNeverEndsIsCutOff) {
    const std::string line = "250-" + std::string(60, 'x') + "\r\n"; // 66 bytes
    struct Case {
        const char* name;
        ServerStep reply;
        SmtpFailureKind failure; // kNone when the reply is taken
    } cases[] = {
        {"just under the size limit", Say(Lines(line, 990) + "250 ok\r\n"), SmtpFailureKind::kNone},
        {"continuation lines past the size limit", Say(Lines(line, 1000) + "250 ok\r\n"),
         SmtpFailureKind::kReplyTooLong},
        // Every read gets a few bytes, but the whole reply takes far longer
        // than the time-out.
        {"continuation lines trickling in", Say(Lines("250-x\r\n", 300) + "250 ok\r\n", 7, 20),
         SmtpFailureKind::kTimedOut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server({Say("220 hi\r\n"), Hear(), c.reply, Hear(), Say("221 bye\r\n")});
        Open(server);
        EXPECT_EQ(smtp->Connect(), c.failure == SmtpFailureKind::kNone);
        EXPECT_EQ(smtp->GetLastFailure().kind, c.failure);
        smtp->Disconnect();
    }
}

TEST_F(SmtpClientTest, PumpRunsWhileAServerFloodsItsReply) {
    // Data arrives every few milliseconds, so no wait ever runs out on its own.
    const std::string line = "250-" + std::string(60, 'x') + "\r\n";
    ScriptedSmtpServer server({Say("220 hi\r\n"), Hear(),
                               Say(Lines(line, 900) + "250 ok\r\n", 200, 3), Hear(),
                               Say("221 bye\r\n")});
    Open(server);
    smtp->SetTimeout(20000);
    std::vector<long long> calls;
    smtp->SetPump([&] { calls.push_back(CSmtpChannel::NowMs()); });
    const long long start = CSmtpChannel::NowMs();
    ASSERT_TRUE(smtp->Connect()) << MailFailureText(smtp->GetLastFailure());
    const long long end = CSmtpChannel::NowMs();
    ASSERT_GT(end - start, 500) << "the flood was too short to tell";
    calls.insert(calls.begin(), start);
    calls.push_back(end);
    long long longestGap = 0;
    for (size_t i = 1; i < calls.size(); ++i)
        longestGap = std::max(longestGap, calls[i] - calls[i - 1]);
    // 50 ms are promised; the rest is room for a busy machine.
    EXPECT_LT(longestGap, 250);
    EXPECT_TRUE(smtp->Disconnect());
}

TEST_F(SmtpClientTest, LinesStartingWithADotAreStuffed) {
    ScriptedSmtpServer server(Dialogue("220 hi\r\n", 0));
    Open(server);
    CMimeMessage message;
    Fill(message, "b@y", "first\r\n.\r\n.x\r\n..\r\nlast");
    ASSERT_TRUE(smtp->Connect());
    EXPECT_TRUE(smtp->SendMessage(message));
    smtp->Disconnect();
    server.Finish();
    EXPECT_NE(server.data.find("\r\nfirst\r\n..\r\n..x\r\n...\r\nlast\r\n"), std::string::npos)
        << server.data;
}

TEST(SmtpCookBody, EveryLineStartingWithADotGetsOneMore) {
    struct Case {
        const char* body;
        const char* cooked;
    } cases[] = {
        {".\r\nx", "..\r\nx"},
        {"a\r\n.\r\n.\r\nb", "a\r\n..\r\n..\r\nb"},
        {".x\r\n.\r\n", "..x\r\n..\r\n"},
        {"a.b\r\n", "a.b\r\n"},
        {"a\n.b", "a\n.b"}, // a bare LF does not start a line on the wire
        {"", ""},
    };
    for (const Case& c : cases) {
        CMailMessage message;
        message.m_strBody = c.body;
        EXPECT_EQ(CSmtpConnection::CookBody(message), c.cooked) << c.body;
    }
}

TEST_F(SmtpClientTest, NothingIsSentForMissingRecipientsOrLineBreaks) {
    struct Case {
        const char* name;
        SmtpFailureKind failure;
        void (*fill)(CMimeMessage&);
    } cases[] = {
        {"only a Cc", SmtpFailureKind::kNoRecipients,
         [](CMimeMessage& m) { m.AddRecipient("c@y", "", 1); }},
        {"line break in an address", SmtpFailureKind::kLineBreak,
         [](CMimeMessage& m) { m.AddRecipient("b@y>\r\nRCPT TO: <evil@z", "", 0); }},
        {"line break in a name", SmtpFailureKind::kLineBreak,
         [](CMimeMessage& m) { m.AddRecipient("b@y", "B\r\nBcc: evil@z\r\n", 0); }},
        {"line break in the sender", SmtpFailureKind::kLineBreak,
         [](CMimeMessage& m) {
             m.AddRecipient("b@y", "", 0);
             m.m_strFrom = "a@x>\nRCPT TO: <evil@z";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpServer server(
            {Say("220 hi\r\n"), Hear(), Say("250 hello\r\n"), Hear(), Say("221 bye\r\n")});
        Open(server);
        CMimeMessage message;
        message.m_strFrom = "a@x";
        c.fill(message);
        ASSERT_TRUE(smtp->Connect());
        EXPECT_FALSE(smtp->SendMessage(message));
        EXPECT_EQ(smtp->GetLastFailure().kind, c.failure);
        EXPECT_TRUE(smtp->Disconnect());
        server.Finish();
        ASSERT_EQ(server.heard.size(), 2u);
        EXPECT_EQ(server.heard[1], "QUIT");
    }
}

TEST_F(SmtpClientTest, SendFlowRefusesLineBreaksBeforeConnecting) {
    struct Case {
        std::string server, attachment;
        const char* error;
    } cases[] = {
        {"127.0.0.1\r\nHELO x", "a.png", "SMTPサーバー名に改行があります。"},
        {"127.0.0.1", "a\r\nX: y.png", "送信画像ファイルの名前に改行があります。"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.error);
        ScratchDir dir;
        ScriptedSmtpServer server({Say("220 hi\r\n")});
        PhoneMailRequest request = RequestFor(server, dir);
        request.smtpServer = c.server;
        request.attachmentPath = (dir.path / c.attachment).string();
        MailSendResult result = SendPhoneMail(request, {kShortTimeoutMs, {}});
        EXPECT_FALSE(result.accepted);
        EXPECT_EQ(result.text, c.error);
        server.Stop();
        server.Finish();
        EXPECT_EQ(server.accepted, 0);
    }
}

TEST_F(SmtpClientTest, NotConnectedAndRefusedConnection) {
    // A port nobody listens on: bound, then released.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), len), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    ::close(fd);

    CSmtpConnection smtp("127.0.0.1", ntohs(addr.sin_port));
    smtp.SetTimeout(kShortTimeoutMs);
    CMimeMessage message;
    Fill(message);
    EXPECT_FALSE(smtp.SendMessage(message));
    EXPECT_EQ(smtp.GetLastFailure().kind, SmtpFailureKind::kNotConnected);
    EXPECT_TRUE(smtp.Disconnect());
    EXPECT_FALSE(smtp.Connect());
    EXPECT_EQ(smtp.GetLastFailure().kind, SmtpFailureKind::kConnect);

    ScratchDir dir;
    PhoneMailRequest request;
    request.to = "b@example.com";
    request.from = "a@example.com";
    request.body = "hi";
    request.smtpServer = "127.0.0.1";
    request.port = ntohs(addr.sin_port);
    request.attachmentPath = dir.Write("a.png", "x");
    MailSendResult result = SendPhoneMail(request, {kShortTimeoutMs, {}});
    EXPECT_FALSE(result.accepted);
    EXPECT_EQ(result.text, "メールサーバー 127.0.0.1（ポート " + std::to_string(request.port) +
                               "）に接続できませんでした: 接続を拒否されました（Connection "
                               "refused）");

    // Plain SMTP to a port that wants TLS first: both sides wait, and the
    // message says which security the port may want.
    ScriptedSmtpServer silent({Silence(3000)});
    request.port = silent.Port();
    result = SendPhoneMail(request, {kShortTimeoutMs, {}});
    EXPECT_TRUE(HasAll(result.text,
                       {"が時間内に応答しませんでした。", "暗号化を SSL/TLS にしてみてください"}))
        << result.text;
}

// Each reply comes well within the step's time-out, but the whole
// conversation would take longer than the send may: it ends at that bound,
// and the text says which bound it was.
TEST_F(SmtpClientTest, AServerSlowAtEveryStepMeetsTheOverallDeadline) {
    ScriptedSmtpServer server(Dialogue("220 hi\r\n", 8, 100));
    Open(server);
    smtp->SetOverallTimeout(700);
    CMimeMessage message;
    Fill(message);
    const bool sent = smtp->Connect() && smtp->SendMessage(message);
    EXPECT_FALSE(sent);
    EXPECT_EQ(smtp->GetLastFailure().overallSeconds, 1); // 0.7 s, in whole seconds
    // What the user reads says the same, whichever step the time ran out at.
    EXPECT_NE(MailFailureText(smtp->GetLastFailure()).find("1 秒以内に送信を終えなかった"),
              std::string::npos);
    server.Stop();
}

// The reply to the final "." may take far longer than any other (the server
// checks the mail first): it is waited for on its own limit, which also
// stretches the whole send's. Without it the user is told the mail may still
// come, so that it is not sent twice.
TEST_F(SmtpClientTest, TheFinalReplyHasItsOwnLongerWait) {
    struct Case {
        const char* name;
        int finalReplyMs;
        bool sent;
    } cases[] = {
        {"slow reply within the final limit", 3000, true},
        {"no reply within it", 600, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir dir;
        // Every other reply comes at once; the final one after 1.5 s, three
        // times the step limit and past the overall limit.
        ScriptedSmtpServer server(
            Then(UpToData(), {Say("354 go\r\n"), HearData(), Silence(1500), Say("250 queued\r\n"),
                              Hear(), Say("221 bye\r\n")}));
        SmtpWaitOptions wait;
        wait.timeoutMs = 500;
        wait.overallTimeoutMs = 1000;
        wait.finalReplyTimeoutMs = c.finalReplyMs;
        const MailSendResult result = SendPhoneMail(RequestFor(server, dir), wait);
        server.Stop();
        server.Finish();
        EXPECT_EQ(result.accepted, c.sent) << result.text;
        if (!c.sent) {
            EXPECT_TRUE(HasAll(result.text, {"メールを送り終えましたが", "時間内に来ませんでした",
                                             "メールは届くかもしれません"}))
                << result.text;
        }
    }
}

TEST_F(SmtpClientTest, AMessageOverTheAnnouncedSizeIsNotSent) {
    ScratchDir dir;
    const std::vector<ServerStep> script = {Say("220 hi\r\n"), Hear(),
                                            Say("250-hello\r\n250 SIZE 1000\r\n"), Hear(),
                                            Say("221 bye\r\n")};
    ScriptedSmtpServer server(script);
    PhoneMailRequest request = RequestFor(server, dir);
    request.attachmentPath = dir.Write("big.png", std::string(2000, 'x'));
    const MailSendResult result = SendPhoneMail(request, {kShortTimeoutMs, {}});
    server.Finish();
    EXPECT_FALSE(result.accepted);
    EXPECT_TRUE(HasAll(result.text, {"メールサーバーが受け付ける 1000 バイトを超える"}))
        << result.text;
    ASSERT_EQ(server.heard.size(), 2u);
    EXPECT_EQ(server.heard[1], "QUIT");

    // Within the limit the size is announced with MAIL.
    ScriptedSmtpServer roomy(
        Then({Say("220 hi\r\n"), Hear(), Say("250-hello\r\n250 SIZE\r\n"), Hear()},
             {Say("250 ok\r\n"), Hear(), Say("250 ok\r\n"), Hear(), Say("354 go\r\n"), HearData(),
              Say("250 queued\r\n"), Hear(), Say("221 bye\r\n")}));
    request.port = roomy.Port();
    EXPECT_TRUE(SendPhoneMail(request, {kShortTimeoutMs, {}}).accepted);
    roomy.Finish();
    ASSERT_GE(roomy.heard.size(), 2u);
    EXPECT_EQ(roomy.heard[1],
              "MAIL From: <me@example.com> SIZE=" + std::to_string(roomy.data.size()));
}

// Postfix refuses a bad greeting name only at RCPT: the text must not blame the address.
TEST_F(SmtpClientTest, AGreetingRefusedAtTheRecipientNamesTheGreeting) {
    ScratchDir dir;
    ScriptedSmtpServer server(
        {Say("220 hi\r\n"), Hear(), Say("250 hello\r\n"), Hear(), Say("250 ok\r\n"), Hear(),
         Say("504 5.5.2 <vm>: Helo command rejected: need fully-qualified hostname\r\n"), Hear(),
         Say("250 reset\r\n"), Hear(), Say("221 bye\r\n")});
    const MailSendResult result = SendPhoneMail(RequestFor(server, dir), {kShortTimeoutMs, {}});
    server.Finish();
    EXPECT_FALSE(result.accepted);
    ASSERT_FALSE(server.heard.empty());
    const std::string name = server.heard[0].substr(5);
    EXPECT_TRUE(HasAll(result.text, {"名乗った名前（" + name + "）を受け付けませんでした",
                                     "宛先や送信者の誤りではありません", "Helo command rejected"}))
        << result.text;
    EXPECT_EQ(result.text.find("宛先 <"), std::string::npos) << result.text;
}
