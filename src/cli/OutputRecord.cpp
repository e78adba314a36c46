#include "cli/OutputRecord.h"

#include <nlohmann/json.hpp>

namespace {

nlohmann::json TextOrNull(const std::string& s) {
    return s.empty() ? nlohmann::json() : nlohmann::json(s);
}

nlohmann::json CountOrNull(int n) {
    return n ? nlohmann::json(n) : nlohmann::json();
}

} // namespace

std::string JsonRecord(const OutputRecord& r) {
    const bool written = r.error.empty();
    nlohmann::ordered_json j;
    j["input"] = r.input;
    j["profile"] = r.profile;
    j["width"] = written ? nlohmann::json(r.width) : nlohmann::json();
    j["height"] = written ? nlohmann::json(r.height) : nlohmann::json();
    j["format"] = r.format;
    j["bytes"] = written ? nlohmann::json(r.bytes) : nlohmann::json();
    j["jsky"] = TextOrNull(r.jsky);
    j["ezweb"] = TextOrNull(r.ezweb);
    j["colours"] = CountOrNull(r.fitColours);
    j["quality"] = CountOrNull(r.fitQuality);
    j["output"] = r.output;
    j["error"] = TextOrNull(r.error);
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TextRecord(const OutputRecord& r) {
    std::string line = std::to_string(r.width) + "x" + std::to_string(r.height) + ", " + r.format;
    line += r.fitNote;
    line += ", " + std::to_string(r.bytes) + " bytes";
    if (!r.output.empty()) line += ": " + r.output;
    return line;
}
