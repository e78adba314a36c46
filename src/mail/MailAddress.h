// Mail addresses as the user types them: "address", "<address>" or
// "名前 <address>", checked before anything is sent.
#pragma once

#include <string>

// Splits a sender or recipient text into its display name (trimmed, may be
// empty) and address (trimmed). False when a "<" has no ">" after it, or
// something other than blanks follows the ">".
bool SplitNameAndAddress(const std::string& text, std::string& name, std::string& address);

// "" for an address this client sends: ASCII only (no SMTPUTF8), no blanks
// or control characters, no "<" or ">", exactly one "@" with text on both
// sides. Otherwise the problem in Japanese, naming the address; `role` is
// "宛先" or "送信者".
std::string CheckMailAddress(const std::string& address, const char* role);
