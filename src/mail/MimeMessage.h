// A multipart/mixed mail: the user's text as the first part and queued file
// attachments after it, each written by the registry's writer for its code.
#pragma once

#include "mail/MailMessage.h"

#include <list>
#include <string>

struct MimePartEntry {
    int type;              // a MimePartType code
    std::string parameter; // appended to a text part's Content-Type line
    std::string content;   // the text, or an attachment's file path
};

class CMimeMessage : public CMailMessage {
  public:
    CMimeMessage();

    // Queues a part, trimmed of surrounding white space. A text part goes to
    // the head of the list, others to the tail. Always true.
    bool AddMimePart(const std::string& content, int type, const std::string& parameter);

    void PrepareHeader() override;
    void PrepareBody() override;
    virtual void AppendParts();

    std::string m_strPreamble;
    // Kept unless a line of a text part starts with "--" and it; see PrepareHeader.
    std::string m_strBoundary;
    std::string m_strContentType;
    // The charset of the text parts' bytes: "Shift_JIS" or "UTF-8".
    std::string m_strTextCharset = "Shift_JIS";

  protected:
    // The text parts (the body still to be queued and those queued) as their
    // writer will put them into the body.
    std::string TextAsWritten() const;
    void InsertBoundary();
    // Appends one text part in this message's charset and transfer form.
    void AppendTextPart(const MimePartEntry& part, std::string& target) const;
    void InsertClosingBoundary();

  private:
    std::list<MimePartEntry> m_parts;
};
