// Submission as providers run it: aiosmtpd on 127.0.0.1 with STARTTLS or TLS
// from connect, a certificate made for the test, and a login it checks.
#include "ScriptedSmtpServer.h"
#include "TestMail.h"
#include "TlsTestServer.h"
#include "mail/MailText.h"
#include "mail/PhoneMail.h"
#include "mail/SmtpConnection.h"
#include "mail/SmtpTls.h"

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <cstdio>
#include <cstdlib>

using namespace testmail;

namespace {

// Sends phone mails with SendPhoneMail to local SMTP peers and checks the result text, what the
// peer received and, where TLS is used, which certificates the client accepts. The TLS sends run
// against a child process, TlsSmtpServer, which leaves its captures in files that share a prefix;
// the plain and stalled dialogues use ScriptedSmtpServer in this process. The certificates are
// made once for the suite, while the scratch folder and picture are new for each test. Trust is
// chosen through the environment, so a TrustOnly must be alive before a send that is meant to
// trust the test CA.
class TlsSmtpTest : public ::testing::Test {
  protected:
    // Made once because each TestCertificates runs openssl for four key pairs; deleting it also
    // removes its folder, so the paths in certs are good only until the suite ends.
    static void SetUpTestSuite() { certs = new TestCertificates; }
    static void TearDownTestSuite() {
        delete certs;
        certs = nullptr;
    }
    void SetUp() override {
        UseUtc();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // start a server with certificates that are not there.
        ASSERT_TRUE(certs->ok) << "openssl could not make the test certificates";
    }

    // Builds a complete request with the user "me" and a fixed message id; the tests change single
    // fields afterwards. The picture is written to the scratch folder on each call, so the
    // attachment exists when the mail is composed.
    PhoneMailRequest Request(unsigned port, SmtpSecurity security, const std::string& password) {
        PhoneMailRequest request;
        request.to = "taro@example.com";
        request.from = "me@example.com";
        request.body = "こんにちは";
        request.smtpServer = "127.0.0.1";
        request.port = port;
        request.attachmentPath = dir.Write("phone.png", picture);
        // With the zone pinned in SetUp, a fixed clock gives the same Date line each time, so a
        // test can compose the message again and compare it with what was sent.
        request.clock = [] { return kFixedTime; };
        request.security = security;
        request.login = {"me", password};
        request.messageId = "<1.2@example.com>";
        return request;
    }

    static TestCertificates* certs;
    ScratchDir dir;
    // The bytes count up from 7 and wrap at 256: index 248 is 255, index 249 is 0. 3000 of them
    // cover every byte value, CR, LF and NUL included, so damage to binary data would show.
    std::string picture = BytesFrom(7, 3000);
};

TestCertificates* TlsSmtpTest::certs = nullptr;

} // namespace

// An empty `offered` leaves both mechanisms on offer, and the client is expected to pick PLAIN.
// The last row offers LOGIN alone, which forces the other path.
TEST_F(TlsSmtpTest, MailArrivesThroughEitherKindOfTlsWithALogin) {
    struct Case {
        const char* mode;
        SmtpSecurity security;
        std::vector<std::string> offered;
        const char* used;
    } cases[] = {
        {"starttls", SmtpSecurity::kStartTls, {}, "PLAIN"},
        {"tls", SmtpSecurity::kTls, {}, "PLAIN"},
        {"starttls", SmtpSecurity::kStartTls, {"LOGIN"}, "LOGIN"},
    };
    TrustOnly trust(certs->caFile);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + c.used);
        const unsigned port = UnusedLoopbackPort();
        // Each case needs its own prefix: WaitUntilReady only looks for the prefix's .ready file,
        // so a file left by an earlier case would report a server that is not up yet.
        const std::string prefix = (dir.path / ("got-" + std::string(c.mode) + c.used)).string();
        TlsSmtpServer server(c.mode, port, certs->serverCert, certs->serverKey, "me", "secret",
                             prefix, c.offered);
        ASSERT_TRUE(server.WaitUntilReady()) << "is python3-aiosmtpd installed?";

        PhoneMailRequest request = Request(port, c.security, "secret");
        // Ten seconds as the time limit in milliseconds, and an empty callback, as nothing has to
        // be pumped here.
        MailSendResult result = SendPhoneMail(request, {10000, {}});
        EXPECT_TRUE(result.accepted) << result.text;
        EXPECT_EQ(result.text, kMailSentText);
        EXPECT_EQ(ReadFileBytes(prefix + ".auth"), std::string(c.used) + "\n");
        const std::string content = ReadFileBytes(prefix + ".content");
        // The capture ends with one CRLF more than the composed message. The rest must match byte
        // for byte, which needs composing to give the same result twice for one request.
        EXPECT_EQ(content, ComposePhoneMail(request) + "\r\n");
        const std::string head = "Content-Disposition: attachment; filename=\"phone.png\"\r\n\r\n";
        // The search starts at the picture's content type. If that is missing, the inner find
        // gives npos, the outer one then finds nothing either, and the assertion below stops the
        // test before any offset is used.
        const size_t start = content.find(head, content.find("image/png"));
        ASSERT_NE(start, std::string::npos);
        // The encoded picture runs from the end of its part's header to the next blank line.
        // DecodeBase64 skips the line breaks inside it, so how the lines are wrapped does not
        // matter.
        const size_t end = content.find("\r\n\r\n", start + head.size());
        EXPECT_EQ(DecodeBase64(content.substr(start + head.size(), end - start - head.size())),
                  picture);
    }
}

TEST_F(TlsSmtpTest, EightBitTextOnlyWhereTheServerTakesIt) {
    TrustOnly trust(certs->caFile);
    for (const bool offered : {true, false}) {
        SCOPED_TRACE(offered ? "8BITMIME offered" : "8BITMIME hidden");
        const unsigned port = UnusedLoopbackPort();
        const std::string prefix = (dir.path / (offered ? "eight" : "seven")).string();
        // Set before the server is constructed, because the child gets its environment when it is
        // spawned. Once the constructor returns, unsetting it no longer affects this server and
        // keeps it from the ones started later.
        if (!offered) setenv("QMARU_SMTP_NO_8BITMIME", "1", 1);
        TlsSmtpServer server("starttls", port, certs->serverCert, certs->serverKey, "me", "secret",
                             prefix);
        unsetenv("QMARU_SMTP_NO_8BITMIME");
        ASSERT_TRUE(server.WaitUntilReady());
        PhoneMailRequest request = Request(port, SmtpSecurity::kStartTls, "secret");
        request.body = "こんにちは\n二行目";
        const MailSendResult result = SendPhoneMail(request, {10000, {}});
        ASSERT_TRUE(result.accepted) << result.text;

        const std::string content = ReadFileBytes(prefix + ".content");
        // SIZE is announced by the server, so the client gives the message's size.
        const std::string options = ReadFileBytes(prefix + ".options");
        // rfind with position 0 matches only at the start, so this fixes the order of the options
        // and, in the hidden case, shows that no BODY option comes first.
        EXPECT_EQ(options.rfind(offered ? "BODY=8BITMIME SIZE=" : "SIZE=", 0), 0u) << options;
        // The announced size leaves out the CRLF added to the capture: a message of 1200 bytes is
        // captured as 1202 and must be announced as SIZE=1200. The 5 steps over "SIZE=".
        EXPECT_EQ(std::stoul(options.substr(options.find("SIZE=") + 5)), content.size() - 2);
        EXPECT_EQ(HasEightBitByte(content), offered);
        // Compared with !offered, so it checks both ways: base64 text must appear when 8BITMIME is
        // hidden and must be absent when it is offered.
        EXPECT_EQ(
            content.find("Content-Transfer-Encoding: base64\r\n\r\ngrGC8YLJgr+CzQ0Kk/GNc5ba") !=
                std::string::npos,
            !offered);
        // EHLO named this machine fully, or by its address.
        const std::string ehlo = ReadFileBytes(prefix + ".envelope");
        // The first line of the .envelope file is the EHLO name. A dot stands for a full host
        // name, a leading "[" for an address literal.
        const std::string name = ehlo.substr(0, ehlo.find('\n'));
        EXPECT_TRUE(name.find('.') != std::string::npos || name.rfind('[', 0) == 0) << name;

        const std::string out = prefix + "-read";
        const std::string command = std::string("timeout 60 /usr/bin/python3 ") +
                                    QMARU_MAIL_TEST_DIR + "/read_mail.py " + prefix + ".content " +
                                    out;
        // A separate Python program reads the captured mail back, so the check does not rest on
        // the mail code's own idea of the format. `timeout` turns a hung reader into a nonzero
        // status.
        ASSERT_EQ(std::system(command.c_str()), 0);
        // The "\n" in the request's body comes back as CRLF, the line end used in mail, whichever
        // encoding carried it.
        EXPECT_EQ(ReadFileBytes(out + ".body"), "こんにちは\r\n二行目");
    }
}

// Each row breaks one thing. `error` is only searched for within the result text, and `triedLogin`
// tells how far the client got: a bad password is noticed after the login attempt, a bad
// certificate before it.
TEST_F(TlsSmtpTest, RefusedLoginAndRefusedCertificatesEndTheSend) {
    struct Case {
        const char* name;
        const char* mode;
        SmtpSecurity security;
        std::string trusted;
        bool wrongName;
        const char* password;
        const char* error;
        bool triedLogin;
    } cases[] = {
        {"wrong password", "starttls", SmtpSecurity::kStartTls, certs->caFile, false, "guess",
         "ログインできませんでした。\nサーバーの応答: 535 5.7.8 Authentication credentials "
         "invalid\nユーザー名かパスワードが違います。",
         true},
        {"unknown CA, TLS", "tls", SmtpSecurity::kTls, certs->otherCaFile, false, "secret",
         "Certificate not trusted: unable to get local issuer certificate", false},
        {"unknown CA, STARTTLS", "starttls", SmtpSecurity::kStartTls, certs->otherCaFile, false,
         "secret", "Certificate not trusted: unable to get local issuer certificate", false},
        {"certificate for another name", "tls", SmtpSecurity::kTls, certs->caFile, true, "secret",
         "Certificate not trusted: IP address mismatch", false},
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Made anew for each row, since the rows trust different CAs; the destructor clears the
        // variable before the next row sets its own.
        TrustOnly trust(c.trusted);
        const unsigned port = UnusedLoopbackPort();
        // Numbered names, refused1 and so on, keep the checks on .auth and .content from seeing
        // files of an earlier row.
        const std::string prefix = (dir.path / "refused").string() + std::to_string(++serial);
        TlsSmtpServer server(c.mode, port, c.wrongName ? certs->wrongNameCert : certs->serverCert,
                             c.wrongName ? certs->wrongNameKey : certs->serverKey, "me", "secret",
                             prefix);
        ASSERT_TRUE(server.WaitUntilReady());
        MailSendResult result = SendPhoneMail(Request(port, c.security, c.password), {10000, {}});
        EXPECT_FALSE(result.accepted);
        EXPECT_NE(result.text.find(c.error), std::string::npos) << result.text;
        // With a refused certificate, a missing .auth file shows that the server saw no login.
        EXPECT_EQ(std::filesystem::exists(prefix + ".auth"), c.triedLogin);
        EXPECT_FALSE(std::filesystem::exists(prefix + ".content"));
    }
}

TEST_F(TlsSmtpTest, ThePasswordIsNeverSentInTheClear) {
    // A server that does not offer STARTTLS: the client stops after EHLO.
    ScriptedSmtpServer stripped({Say("220 hi\r\n"), Hear(),
                                 Say("250-hello\r\n250 AUTH PLAIN LOGIN\r\n"), Hear(),
                                 Say("221 bye\r\n")});
    // The login is set although the server offers no STARTTLS. It does offer AUTH, so a client
    // that carried on unencrypted would show up as a further line in `heard`.
    PhoneMailRequest request = Request(stripped.Port(), SmtpSecurity::kStartTls, "secret");
    MailSendResult result = SendPhoneMail(request, {2000, {}});
    stripped.Finish();
    EXPECT_EQ(result.text.rfind("メールサーバーが STARTTLS に対応していません。", 0), 0u)
        << result.text;
    // ... and says goodbye, as the server still listens.
    ASSERT_EQ(stripped.heard.size(), 2u);
    EXPECT_EQ(stripped.heard[0].rfind("EHLO ", 0), 0u);
    EXPECT_EQ(stripped.heard[1], "QUIT");

    // A login without security is refused before any connection.
    ScriptedSmtpServer plain({Say("220 hi\r\n")});
    result = SendPhoneMail(Request(plain.Port(), SmtpSecurity::kNone, "secret"), {2000, {}});
    // No client connects here, so the script has no one to talk to; the server is stopped before
    // Finish.
    plain.Stop();
    plain.Finish();
    EXPECT_EQ(result.text.rfind("パスワードは暗号化した接続でしか送りません。", 0), 0u)
        << result.text;
    EXPECT_EQ(plain.accepted, 0);
}

TEST_F(TlsSmtpTest, SecurityWithoutLoginAndTheRefusedStartTls) {
    // STARTTLS without a user: EHLO, STARTTLS, and a refusal in the server's words.
    ScriptedSmtpServer refusing({Say("220 hi\r\n"), Hear(), Say("250-hello\r\n250 STARTTLS\r\n"),
                                 Hear(), Say("454 4.7.0 TLS not available\r\n"), Hear(),
                                 Say("221 bye\r\n")});
    PhoneMailRequest request = Request(refusing.Port(), SmtpSecurity::kStartTls, "");
    // Request always fills in a user, so the login is cleared here to have security without one.
    request.login = {};
    MailSendResult result = SendPhoneMail(request, {2000, {}});
    refusing.Finish();
    EXPECT_EQ(result.text, "メールサーバーが STARTTLS を受け付けませんでした。\n"
                           "サーバーの応答: 454 4.7.0 TLS not available");
    ASSERT_EQ(refusing.heard.size(), 3u);
    EXPECT_EQ(refusing.heard[1], "STARTTLS");
    EXPECT_EQ(refusing.heard[2], "QUIT");
}

TEST_F(TlsSmtpTest, AStalledHandshakeTimesOutWhilePumping) {
    // Connected, but the server never answers the client's hello.
    ScriptedSmtpServer silent({Silence(2000)});
    PhoneMailRequest request = Request(silent.Port(), SmtpSecurity::kTls, "secret");
    int pumped = 0;
    MailSendResult result = SendPhoneMail(request, {1000, [&] { ++pumped; }});
    EXPECT_NE(result.text.find("（SMTP server did not answer in time）"), std::string::npos)
        << result.text;
    // Full slices of 50 ms would give 20 calls in a second; asking for 10 leaves room for a slow
    // machine.
    EXPECT_GE(pumped, 10); // one second in slices of at most 50 ms
}

namespace {
// Whether the trust store UseTrustStore loads (under the present
// environment) takes `cert`, a root certificate of the system's store.
bool StoreTrusts(X509* cert, std::string& error) {
    SSL_CTX* ctx = SSL_CTX_new(TLS_client_method());
    bool trusted = false;
    // On failure UseTrustStore leaves its reason in `error` and nothing is verified. A false
    // result with an empty `error` thus means the store was loaded but did not accept the
    // certificate.
    if (ctx && UseTrustStore(ctx, &error)) {
        X509_STORE_CTX* check = X509_STORE_CTX_new();
        // No extra certificates are passed along, so a self-signed root can pass only if the store
        // itself holds it.
        if (check && X509_STORE_CTX_init(check, SSL_CTX_get_cert_store(ctx), cert, nullptr) == 1)
            trusted = X509_verify_cert(check) == 1;
        // Freed before the SSL_CTX, which owns the store this context points to. Both free
        // functions accept null, so the failure paths need no branches.
        X509_STORE_CTX_free(check);
    }
    SSL_CTX_free(ctx);
    return trusted;
}
} // namespace

// SSL_CERT_FILE names the store to use instead of the system's, not one to
// add to it: a root the system trusts is then not trusted.
TEST_F(TlsSmtpTest, ANamedTrustStoreReplacesTheSystems) {
    std::FILE* bundle = std::fopen("/etc/ssl/certs/ca-certificates.crt", "r");
    if (!bundle) GTEST_SKIP() << "no system trust store (ca-certificates)";
    // Reads the first certificate in the bundle only; one root is enough. The caller owns it and
    // frees it at the end.
    X509* root = PEM_read_X509(bundle, nullptr, nullptr, nullptr);
    std::fclose(bundle);
    ASSERT_NE(root, nullptr);
    std::string error;
    // Both variables are cleared so that the first check sees the system's own store. It is the
    // control: without it, the refusals below could come from a root that does not verify
    // anywhere.
    unsetenv("SSL_CERT_FILE");
    unsetenv("SSL_CERT_DIR");
    EXPECT_TRUE(StoreTrusts(root, error))
        << "the system's own root must pass without a named store";
    {
        // The named file can be read, so loading succeeds and `error` stays empty; the root is
        // refused because it is not in that file.
        TrustOnly trust(certs->caFile);
        EXPECT_FALSE(StoreTrusts(root, error));
        EXPECT_EQ(error, "");
    }
    {
        // Here loading itself fails. The missing file is reported by its variable, and the
        // system's store is not used in its place.
        TrustOnly trust((dir.path / "missing.pem").string());
        EXPECT_FALSE(StoreTrusts(root, error));
        EXPECT_EQ(error.rfind("Certificate store cannot be read: SSL_CERT_FILE=", 0), 0u) << error;
    }
    X509_free(root);
}
