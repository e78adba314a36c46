/*
 * Takes typed recipient text apart and checks it. SplitRecipientList cuts a list at semicolons,
 * SplitNameAndAddress divides one entry into display name and address, CheckMailAddress judges the
 * bare address, and AsciiDisplayName prepares the name for a header. These four do not call one
 * another, so the caller passes results along in that order. Both splitters step over quoted
 * strings with SkipQuoted, so a separator inside quotes does not count. No state is kept between
 * calls.
 */
#include "mail/MailAddress.h"

#include "mail/MailText.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>

namespace {
std::string Trim(const std::string& text) {
    const char* blanks = " \t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// The index just after the quoted string that starts at `open`, or npos when
// it never closes. A backslash takes the next character as it is.
size_t SkipQuoted(const std::string& text, size_t open) {
    for (size_t i = open + 1; i < text.size(); ++i) {
        // The escaped character is stepped over, so the middle quote in "a\"b" does not close the
        // string. A backslash at the very end leads to npos.
        if (text[i] == '\\')
            ++i;
        else if (text[i] == '"')
            return i + 1;
    }
    return std::string::npos;
}

bool IsAlnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// RFC 5322's atext: what an atom, and so a dot-atom's part, is made of.
bool IsAtext(char c) {
    // strchr also finds the terminating zero of its string, so a zero byte must be ruled out
    // first.
    return IsAlnum(c) || (c != 0 && std::strchr("!#$%&'*+-/=?^_`{|}~", c) != nullptr);
}

bool IsControl(char c) {
    const auto b = static_cast<unsigned char>(c);
    // Tab is let through because it counts as a blank, where a header may be folded.
    return (b < 0x20 && c != '\t') || b == 0x7F;
}

// Atoms and quoted strings, with blanks between them, and nothing else.
bool IsPhrase(const std::string& text) {
    // Checked over the whole text first, because SkipQuoted below passes over quoted characters
    // without looking at them.
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return IsControl(c) || static_cast<unsigned char>(c) >= 0x80; }))
        return false;
    bool any = false;
    for (size_t i = 0; i < text.size();) {
        if (IsBlank(text[i])) {
            ++i;
        } else if (text[i] == '"') {
            i = SkipQuoted(text, i);
            if (i == std::string::npos) return false;
            any = true;
        } else if (IsAtext(text[i])) {
            ++i;
            any = true;
        } else {
            return false;
        }
    }
    return any;
}

std::string QuotedString(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        // A CR or LF in the name becomes a space, so it cannot end the header line early.
        out += IsControl(c) ? ' ' : c;
    }
    return out + "\"";
}

// A header line is folded at blanks only; a longer run would stay over the
// line's width.
constexpr size_t kLongestFoldableWord = 76;

size_t LongestWord(const std::string& text) {
    size_t longest = 0, run = 0;
    for (char c : text) {
        run = IsBlank(c) ? 0 : run + 1;
        longest = std::max(longest, run);
    }
    return longest;
}

bool IsDotAtom(const std::string& text) {
    if (text.empty() || text.front() == '.' || text.back() == '.') return false;
    if (text.find("..") != std::string::npos) return false;
    return std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || IsAtext(c); });
}

bool IsAddressLiteral(const std::string& domain) {
    if (domain.size() < 3 || domain.front() != '[' || domain.back() != ']') return false;
    std::string inner = domain.substr(1, domain.size() - 2);
    unsigned char buf[16];
    // Setting bit 0x20 lowers letters and leaves "6" and ":" as they are, so "ipv6:" matches too.
    // The size test keeps the five-character comparison within the text.
    if (inner.size() > 5 && std::equal(inner.begin(), inner.begin() + 5, "IPv6:",
                                       [](char a, char b) { return (a | 0x20) == (b | 0x20); }))
        return ::inet_pton(AF_INET6, inner.c_str() + 5, buf) == 1;
    return ::inet_pton(AF_INET, inner.c_str(), buf) == 1;
}

// Labels of letters, digits and inner hyphens, joined by single dots.
bool IsDomainName(const std::string& domain) {
    if (domain.empty() || domain.size() > 253) return false;
    size_t start = 0;
    for (;;) {
        const size_t dot = domain.find('.', start);
        const std::string label =
            domain.substr(start, dot == std::string::npos ? dot : dot - start);
        // An empty label means a leading, trailing or doubled dot, so "example.com." fails here. A
        // single label such as "localhost" passes.
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-')
            return false;
        if (!std::all_of(label.begin(), label.end(), [](char c) { return IsAlnum(c) || c == '-'; }))
            return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}
} // namespace

bool SplitNameAndAddress(const std::string& text, std::string& name, std::string& address) {
    size_t lt = std::string::npos;
    for (size_t i = 0; i < text.size();) {
        if (text[i] == '"') {
            i = SkipQuoted(text, i);
            // On failure both outputs keep whatever the caller had in them.
            if (i == std::string::npos) return false;
        } else if (text[i] == '<') {
            lt = i;
            break;
        } else {
            ++i;
        }
    }
    // Without an angle bracket the whole entry is the address; whether it is a usable one is left
    // to CheckMailAddress.
    if (lt == std::string::npos) {
        name.clear();
        address = Trim(text);
        return true;
    }
    const size_t gt = text.find('>', lt);
    if (gt == std::string::npos || !Trim(text.substr(gt + 1)).empty()) return false;
    name = Trim(text.substr(0, lt));
    address = Trim(text.substr(lt + 1, gt - lt - 1));
    return true;
}

std::vector<std::string> SplitRecipientList(const std::string& text) {
    std::vector<std::string> entries;
    std::string entry;
    bool inAngle = false;
    const auto finish = [&] {
        // Blank entries are dropped, so "a; ;b" gives two. Entries keep their outer blanks, which
        // SplitNameAndAddress trims later.
        if (!Trim(entry).empty()) entries.push_back(entry);
        entry.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' && !inAngle) {
            // An unclosed quote runs to the end: the entry then fails to parse.
            const size_t end = std::min(SkipQuoted(text, i), text.size());
            entry.append(text, i, end - i);
            // The loop's own ++i then lands on the character after the quoted string.
            i = end - 1;
            continue;
        }
        if (c == ';' && !inAngle) {
            finish();
            continue;
        }
        // Semicolons are kept while a bracket is open. If it never closes, the rest of the text
        // joins this entry: "<a; b" stays whole and SplitNameAndAddress refuses it.
        if (c == '<') inAngle = true;
        if (c == '>') inAngle = false;
        entry += c;
    }
    finish();
    return entries;
}

// Returns an empty string for an acceptable address, else a Japanese message for the first rule
// broken, opening with `role`. The tests for particular characters come before the general syntax
// tests, so the user gets the more exact reason.
std::string CheckMailAddress(const std::string& address, const char* role) {
    const std::string named = std::string(role) + "のメールアドレス「" + address + "」";
    if (address.empty()) return std::string(role) + "のメールアドレスが空です。";
    const auto byte = [](char c) { return static_cast<unsigned char>(c); };
    if (std::any_of(address.begin(), address.end(), [&](char c) { return byte(c) >= 0x80; }))
        return named + "には半角の英数字と記号だけが使えます（日本語などを含むアドレスには" +
               "送れません）。";
    if (std::any_of(address.begin(), address.end(),
                    [&](char c) { return byte(c) <= 0x20 || byte(c) == 0x7F; }))
        return named + "に空白か制御文字があります。";
    if (address.find_first_of("<>") != std::string::npos)
        return named + "に「<」か「>」があります。";
    const size_t at = address.find('@');
    // With exactly one "@", the cut into local part and domain below has a single possible place.
    if (at == std::string::npos || address.find('@', at + 1) != std::string::npos)
        return named + "には「@」がちょうど一つ必要です。";
    if (at == 0 || at + 1 == address.size()) return named + "の「@」の前か後ろが空です。";
    const std::string local = address.substr(0, at);
    const std::string domain = address.substr(at + 1);
    if (!IsDotAtom(local))
        return named + "の「@」の前に使えない文字（括弧・引用符・「,」など）か、先頭・末尾・" +
               "連続の「.」があります。";
    // Only ASCII is left at this point, so the byte count equals the character count the message
    // speaks of.
    if (local.size() > 64) return named + "の「@」の前が 64 文字を超えています。";
    if (!IsDomainName(domain) && !IsAddressLiteral(domain))
        return named + "の「@」の後ろがドメイン名ではありません（英数字と「-」の並びを「.」" +
               "でつないだもの。先頭・末尾の「.」「-」は使えません）。";
    return std::string();
}

std::string AsciiDisplayName(const std::string& name) {
    const std::string trimmed = Trim(name);
    if (trimmed.empty()) return std::string();
    const std::string phrase = IsPhrase(trimmed) ? trimmed : QuotedString(trimmed);
    // The phrase is measured, not the trimmed name, because added quotes and backslashes take up
    // line width too. A run of 80 letters without a blank goes on to encoded words.
    if (LongestWord(phrase) <= kLongestFoldableWord) return phrase;
    // Encoded words carry the text itself, so nothing needs quoting in them.
    return ToUtf8EncodedWords(trimmed);
}
