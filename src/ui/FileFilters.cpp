#include "ui/FileFilters.h"

#include <algorithm>
#include <strings.h>

namespace {

// The built-in readers' entries after the first one.
constexpr const char* kBuiltInPatterns = "*.jpg;*.jpeg;*.jfif;*.png;*.bmp";
constexpr const char* kBuiltInEntries = "JPEG 画像 (*.jpg;*.jpeg;*.jfif)|*.jpg;*.jpeg;*.jfif|"
                                        "PNG 画像 (*.png)|*.png|"
                                        "ビットマップ (*.bmp)|*.bmp|";

// Every pattern of "description|patterns|" pairs, each once, in order.
void CollectPatterns(const std::string& text, std::vector<std::string>* patterns) {
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t bar1 = text.find('|', pos);
        if (bar1 == std::string::npos || bar1 == pos) break;
        size_t bar2 = text.find('|', bar1 + 1);
        if (bar2 == std::string::npos) bar2 = text.size();
        size_t at = bar1 + 1;
        while (at < bar2) {
            size_t end = std::min(text.find(';', at), bar2);
            const std::string one = text.substr(at, end - at);
            const bool known =
                std::any_of(patterns->begin(), patterns->end(), [&](const std::string& p) {
                    return strcasecmp(p.c_str(), one.c_str()) == 0;
                });
            if (!one.empty() && one != "*.*" && !known) patterns->push_back(one);
            at = end + 1;
        }
        pos = bar2 + 1;
    }
}

} // namespace

std::string OpenFilterText(const std::string& pluginFilter) {
    // The first entry, chosen when the dialog opens, shows every file the
    // program reads, whether built in or through a plug-in.
    std::vector<std::string> patterns;
    CollectPatterns(std::string("built-in|") + kBuiltInPatterns + "|" + pluginFilter, &patterns);
    std::string all;
    for (const std::string& p : patterns)
        all += (all.empty() ? "" : ";") + p;
    return "対応画像ファイル|" + all + "|" + kBuiltInEntries + pluginFilter +
           "すべてのファイル (*.*)|*.*||";
}

std::vector<std::string> NameFiltersFromText(const std::string& filterText) {
    std::vector<std::string> filters;
    size_t pos = 0;
    while (pos < filterText.size()) {
        const size_t bar1 = filterText.find('|', pos);
        if (bar1 == std::string::npos) break;
        const std::string description = filterText.substr(pos, bar1 - pos);
        if (description.empty()) break;
        size_t bar2 = filterText.find('|', bar1 + 1);
        if (bar2 == std::string::npos) bar2 = filterText.size();
        std::string patterns = filterText.substr(bar1 + 1, bar2 - bar1 - 1);
        pos = bar2 + 1;
        // Qt separates patterns with blanks and takes them from the last pair
        // of parentheses; the dialog hides that pair, so the description reads
        // as written.
        std::string spaced;
        for (char c : patterns)
            spaced += (c == ';') ? ' ' : c;
        if (spaced.find_first_not_of(' ') == std::string::npos) continue;
        filters.push_back(description + " (" + spaced + ")");
    }
    return filters;
}
