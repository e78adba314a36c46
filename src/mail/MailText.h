// Turning the user's UTF-8 text into the bytes a mail of this system carries.
#pragma once

#include <string>

// The fixed subject of every mail: the RFC 2047 encoded word of the
// ISO-2022-JP bytes of "彩替Ｑ丸　画像添付メール".
extern const char* const kMailSubject;

// UTF-8 to Shift_JIS (CP932), the encoding of the body, From and To texts.
// A character CP932 lacks, or a byte that is not UTF-8, becomes "?".
std::string ToMailCharset(const std::string& utf8);

// Every CR, LF or CRLF becomes CRLF, so no bare CR or LF reaches the message.
std::string ToCrlfLineEnds(const std::string& text);
