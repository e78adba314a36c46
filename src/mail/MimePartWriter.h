// Writers that turn one queued MIME part into text: the header lines of the
// part, an empty line, then its content.
#pragma once

#include <cstdio>
#include <string>

// Part type codes of CMimeMessage::AddMimePart.
enum MimePartType {
    kMimeText = 0,
    kMimeOctetStream = 1,
    kMimeJpeg = 2,
    kMimePng = 3,
    kMimeGif = 4,
};

class CMimePartWriter {
  public:
    explicit CMimePartWriter(int type) : m_nType(type) {}
    virtual ~CMimePartWriter() = default;
    // Appends the part's header and encoded content to target.
    virtual bool AppendPart(const std::string& content, const std::string& parameter,
                            std::string& target) = 0;
    virtual std::string GetContentType() const = 0;
    // The part's header lines including the empty line after them.
    virtual std::string BuildHeader(const std::string& content, const std::string& parameter) = 0;
    bool QueryType(int type) const { return type == m_nType; }

  protected:
    int m_nType;
};

// How a text part's bytes are labelled and carried.
struct TextPartForm {
    std::string charset = "Shift_JIS"; // or "UTF-8"
    bool sevenBitOnly = false;         // 8-bit text goes in base64
};

// text/plain in Shift_JIS (or UTF-8), 7Bit or 8bit (or base64 where 8-bit
// bytes may not travel), wrapped at spaces.
class CTextPartWriter : public CMimePartWriter {
  public:
    CTextPartWriter(int type, int wrapLength) : CMimePartWriter(type), m_nWrapLength(wrapLength) {}
    // In the default form, Shift_JIS and 8bit allowed.
    bool AppendPart(const std::string& content, const std::string& parameter,
                    std::string& target) override;
    bool AppendText(const std::string& content, const std::string& parameter,
                    const TextPartForm& form, std::string& target) const;
    std::string GetContentType() const override { return "text/plain"; }
    std::string BuildHeader(const std::string& content, const std::string& parameter) override;
    // Breaks lines longer than the wrap length at spaces; a word is split only
    // where it would exceed SMTP's 998-byte line, between two characters of
    // the charset.
    std::string WrapText(const std::string& text, bool utf8 = false) const;

  private:
    int m_nWrapLength;
};

// A file as application/octet-stream in base64, offered as an attachment.
// The parameter is the name the attachment shows ("" for the file's own);
// Content-Type's name and Content-Disposition's filename both carry it.
class CFilePartWriter : public CMimePartWriter {
  public:
    explicit CFilePartWriter(int type) : CMimePartWriter(type) {}
    // The content is the file's path. False, appending nothing, when it cannot be read.
    bool AppendPart(const std::string& content, const std::string& parameter,
                    std::string& target) override;
    std::string GetContentType() const override { return "application/octet-stream"; }
    std::string BuildHeader(const std::string& content, const std::string& parameter) override;
    // Appends the file's bytes as base64 lines of 72 characters, then an empty line.
    virtual void EncodeFile(std::FILE* file, std::string& target);
};

// A picture file as image/jpeg, image/png or image/gif in base64.
class CImagePartWriter : public CFilePartWriter {
  public:
    explicit CImagePartWriter(int type) : CFilePartWriter(type) {}
    std::string BuildHeader(const std::string& content, const std::string& parameter) override;
};

// A file name as a MIME parameter: `attribute="name"` when it is short
// printable ASCII, else RFC 2231's UTF-8 form (`attribute*=UTF-8''...`, or
// numbered pieces "attribute*0*=...; attribute*1*=..." for a long name),
// cut between characters.
std::string FileNameParameter(const std::string& attribute, const std::string& name);

// Splits a path's file name into base name and extension (with its dot, or "").
void SplitFileName(const std::string& path, std::string& base, std::string& extension);
