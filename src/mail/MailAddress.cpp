#include "mail/MailAddress.h"

#include <algorithm>

namespace {
std::string Trim(const std::string& text) {
    const char* blanks = " \t";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}
} // namespace

bool SplitNameAndAddress(const std::string& text, std::string& name, std::string& address) {
    const size_t lt = text.find('<');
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
    if (at == std::string::npos || address.find('@', at + 1) != std::string::npos)
        return named + "には「@」がちょうど一つ必要です。";
    if (at == 0 || at + 1 == address.size()) return named + "の「@」の前か後ろが空です。";
    return std::string();
}
