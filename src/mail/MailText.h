// Turning the user's UTF-8 text into the bytes a mail of this system carries.
#pragma once

#include <cstddef>
#include <string>

// The fixed subject of every mail: the RFC 2047 encoded word of the
// ISO-2022-JP bytes of "彩替Ｑ丸　画像添付メール".
extern const char* const kMailSubject;

// UTF-8 to Shift_JIS (CP932), the encoding of the body, From and To texts.
// A character CP932 lacks, or a byte that is not UTF-8, becomes "?".
std::string ToMailCharset(const std::string& utf8);

// Every CR, LF or CRLF becomes CRLF, so no bare CR or LF reaches the message.
std::string ToCrlfLineEnds(const std::string& text);

// Bytes of the Shift_JIS character at p (left > 0): 2 for a lead byte with a
// trail byte after it, else 1, so a stray byte never swallows the next one.
size_t ShiftJisCharLength(const char* p, size_t left);

// True when a byte of the text is 0x80 or above: it is not plain ASCII.
bool HasEightBitByte(const std::string& text);

// A Shift_JIS header text as RFC 2047 encoded words in ISO-2022-JP and base64,
// "=?iso-2022-jp?B?...?=", the same form as the subject. One word while it
// stays within 75 characters; a longer text becomes several words, split
// between characters and joined by one space. Half-width katakana go as their
// full-width forms; another character ISO-2022-JP lacks (CP932's NEC and IBM
// extensions) becomes "?".
std::string ToEncodedWords(const std::string& mailCharsetText);

// Bytes of the UTF-8 character at p (left > 0): its length when well formed,
// else 1, so a stray byte never swallows the next one.
size_t Utf8CharLength(const char* p, size_t left);

// The text with every byte that is not part of well-formed UTF-8 as U+FFFD.
std::string ValidUtf8(const std::string& text);

// True when every character of the UTF-8 text is ASCII or has a place in
// JIS X 0208/0201 that a strict Shift_JIS reader decodes back to it, so the
// text can go out in Shift_JIS (and names in ISO-2022-JP) without loss.
// Characters only Windows' code page has (①, 髙, ～, ...) and those outside
// it altogether (emoji) make it false: such a text goes in UTF-8.
bool FitsShiftJis(const std::string& utf8);

// A UTF-8 header text as RFC 2047 encoded words "=?UTF-8?B?...?=", each
// within 75 characters, split between characters and joined by one space.
std::string ToUtf8EncodedWords(const std::string& utf8);

// A display name for a header, from the user's UTF-8: a phrase when ASCII
// (AsciiDisplayName), else encoded words in ISO-2022-JP when it fits Shift_JIS, else in UTF-8.
// Blanks around a name that is not ASCII are dropped.
std::string HeaderName(const std::string& utf8);
