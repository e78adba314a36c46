// Attachment paths come from an edit field or a setting: only a regular file
// of sane size may be read, and nothing may block on the way there.
#include "ScriptedSmtpServer.h"
#include "TestMail.h"
#include "mail/MailAttachmentFile.h"
#include "mail/MimeMessage.h"
#include "mail/MimePartWriter.h"
#include "mail/PhoneMail.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace testmail;

namespace {
// A file of the given size without writing its bytes.
std::string SparseFile(const ScratchDir& dir, const std::string& name, long long size) {
    std::string path = dir.Write(name, "");
    EXPECT_EQ(::truncate(path.c_str(), size), 0);
    return path;
}
} // namespace

TEST(MailAttachment, OnlyRegularFilesUpToTheCapAreUsed) {
    ScratchDir dir;
    const std::string fifo = (dir.path / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        bool usable;
    } cases[] = {
        {dir.Write("a.png", "x"), true},
        {SparseFile(dir, "at-cap.png", kMaxMailAttachmentBytes), true},
        {SparseFile(dir, "over-cap.png", kMaxMailAttachmentBytes + 1), false},
        {fifo, false}, // fopen would wait for a writer forever
        {"/dev/zero", false},
        {dir.path.string(), false},
        {(dir.path / "gone.png").string(), false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsUsableMailAttachment(c.path), c.usable);
        MailFormFields form{"b@y", "hi", "127.0.0.1", "a@x", c.path, "", false, ""};
        EXPECT_EQ(CheckMailForm(form), c.usable ? "" : kNoAttachmentText);
    }
}

TEST(MailAttachment, UnusableFilesAreRefusedBeforeConnecting) {
    ScratchDir dir;
    const std::string fifo = (dir.path / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The phone image's own path is checked too, as the converter sends it.
    for (const std::string& path : {fifo, std::string("/dev/zero"), dir.path.string()}) {
        SCOPED_TRACE(path);
        ScriptedSmtpServer server({Say("220 hi\r\n")});
        PhoneMailRequest request;
        request.to = "b@y";
        request.from = "a@x";
        request.body = "hi";
        request.smtpServer = "127.0.0.1";
        request.port = server.Port();
        request.attachmentPath = path;
        MailSendResult result = SendPhoneMail(request, {1000, {}});
        EXPECT_FALSE(result.accepted);
        EXPECT_EQ(result.text, kNoAttachmentText);
        server.Stop();
        server.Finish();
        EXPECT_EQ(server.accepted, 0);
    }
}

TEST(MailAttachment, TheBuilderNeverWaitsOnAFifo) {
    // Made unusable between the check and the building: the part is left out
    // as for any file that cannot be read, and formatting returns.
    UseUtc();
    ScratchDir dir;
    const std::string fifo = (dir.path / "pipe.png").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    CMimeMessage message;
    message.m_strFrom = "a@x";
    message.AddRecipient("b@y", "", 0);
    message.AddMimePart(fifo, kMimePng, "");
    message.m_fnClock = [] { return kFixedTime; };
    message.FormatMessage();
    EXPECT_EQ(message.m_strBody.find("image/png"), std::string::npos);
}
