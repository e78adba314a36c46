// Mail addresses as the user types them: "address", "<address>" or
// "名前 <address>", checked before anything is sent, and display names as a
// header must carry them.
#pragma once

#include <string>
#include <vector>

// Splits a sender or recipient text into its display name (trimmed, may be
// empty) and address (trimmed). A "<" or ">" inside a quoted name ("a<b" <x@y>)
// belongs to the name. False when a "<" has no ">" after it, a quote is never
// closed, or something other than blanks follows the ">".
bool SplitNameAndAddress(const std::string& text, std::string& name, std::string& address);

// The entries of a recipient list "name<address>;address;...": split at each
// ";" outside a quoted name and outside "<...>", so `"Smith; Anna" <a@x>` and
// `Smith, Anna <a@x>` stay one entry each. Entries of nothing but blanks are
// left out.
std::vector<std::string> SplitRecipientList(const std::string& text);

// "" for an address this client sends: ASCII only (no SMTPUTF8), a local part
// that is a dot-atom of at most 64 characters, "@", and a domain of labels
// (letters, digits, "-" inside) joined by dots, or an address literal
// "[192.0.2.1]" / "[IPv6:2001:db8::1]". Otherwise the problem in Japanese,
// naming the address; `role` is "宛先" or "送信者".
std::string CheckMailAddress(const std::string& address, const char* role);

// An ASCII display name as a header phrase: as typed (blanks around it
// dropped) when it already is one (atoms, quoted strings, encoded words),
// else one quoted string with `"` and `\` escaped. A name with a word too long
// for a header line goes as encoded words instead. "" for a blank name.
std::string AsciiDisplayName(const std::string& name);
