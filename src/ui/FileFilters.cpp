#include "ui/FileFilters.h"

std::string OpenFilterText(const std::string& pluginFilter) {
    return "対応画像ファイル (*.jpg;*.png;*.bmp)|*.jpg;*.jpeg;*.png;*.bmp|"
           "JPEG (*.jpg;*.jpeg)|*.jpg;*.jpeg|PNG (*.png)|*.png|Bitmap (*.bmp)|*.bmp|" +
           pluginFilter + "すべてのファイル (*.*)|*.*||";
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
