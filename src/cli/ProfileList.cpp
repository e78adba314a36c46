/*
 * Turns the profile items of the command line into list indices. ParseProfileList passes each item
 * to AddProfileItem, which accepts a single index, a range or "all", and then drops repeats.
 * ProfilesOfCarrier narrows a list of indices to one carrier, keeping the order.
 */
#include "cli/ProfileList.h"

#include "phone/PhoneProfiles.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

bool ParseIndex(const std::string& text, int* out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, *out);
    // The `p == end` test refuses trailing characters such as "12x". The upper bound is inclusive
    // because 0 is the custom row and the built-in rows start at 1.
    return ec == std::errc() && p == end && !text.empty() && *out >= 0 &&
           *out <= kPhoneProfileCount;
}

} // namespace

std::string AddProfileItem(const std::string& item, std::vector<int>* indices) {
    int first = 0, last = 0;
    if (item == "all") {
        first = 1, last = kPhoneProfileCount;
    } else if (const size_t dash = item.find('-'); dash != std::string::npos) {
        // The split is at the first dash, so "-5" has an empty start and "20-25-30" an end of
        // "25-30"; both are refused.
        if (!ParseIndex(item.substr(0, dash), &first) || !ParseIndex(item.substr(dash + 1), &last))
            return "\"" + item + "\" is not a range A-B of list indices 0 to " +
                   std::to_string(kPhoneProfileCount);
        if (first > last) return "the range \"" + item + "\" runs backwards";
    } else if (ParseIndex(item, &first)) {
        last = first;
    } else {
        return "\"" + item + "\" is not a list index 0 to " + std::to_string(kPhoneProfileCount) +
               ", a range A-B or \"all\"";
    }
    for (int i = first; i <= last; ++i)
        indices->push_back(i);
    return "";
}

bool ParseProfileList(const std::vector<std::string>& items, std::vector<int>* indices,
                      std::string* error) {
    // Collected apart from the result, so a bad item leaves the caller's list unchanged.
    std::vector<int> all;
    for (const std::string& item : items) {
        *error = AddProfileItem(item, &all);
        if (!error->empty()) return false;
    }
    // "-p 22,20-25" means each profile once, not a clash of two equal names.
    indices->clear();
    // "22" followed by "20-25" gives 22, 20, 21, 23, 24, 25.
    for (int i : all)
        if (std::find(indices->begin(), indices->end(), i) == indices->end()) indices->push_back(i);
    return true;
}

std::vector<int> ProfilesOfCarrier(const std::vector<int>& indices, char carrier) {
    const char want = char(std::toupper(static_cast<unsigned char>(carrier)));
    std::vector<int> kept;
    // Index i is row i - 1 of the table; the range test also keeps 0 from reading before its
    // start.
    for (int i : indices)
        if (i >= 1 && i <= kPhoneProfileCount && kPhoneProfiles[i - 1].carrier == want)
            kept.push_back(i);
    return kept;
}
