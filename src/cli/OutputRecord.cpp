/*
 * Formats one output's record for machines as JSON or for people as a text line. JsonRecord maps
 * the record's "nothing here" values (empty text, 0 or -1) to null, so a reader need not know
 * them. TextRecord has no such mapping and suits an output that was made.
 */
#include "cli/OutputRecord.h"

#include "cli/TerminalText.h"
#include "mail/MimeCoder.h"

#include <nlohmann/json.hpp>

namespace {

nlohmann::json TextOrNull(const std::string& s) {
    return s.empty() ? nlohmann::json() : nlohmann::json(s);
}

nlohmann::json CountOrNull(int n) {
    return n ? nlohmann::json(n) : nlohmann::json();
}

// A name's exact bytes when its readable text had to replace some of them.
void AddExactBytes(nlohmann::ordered_json& j, const char* key, const std::string& name) {
    // The extra key appears only for names that are not UTF-8, so its presence tells a reader that
    // the readable name was altered.
    if (IsUtf8(name)) return;
    CBase64Coder base64;
    j[key] = base64.Encode(reinterpret_cast<const unsigned char*>(name.data()), name.size());
}

} // namespace

std::string JsonRecord(const OutputRecord& r) {
    // A file came out: what failed after it (a refused mail) does not unmake it.
    const bool written = r.bytes > 0;
    // The ordered type keeps the keys in the order they are set here; the plain json type would
    // sort them.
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
    // Three states: -1 gives null, 0 gives false and 1 gives true. The limit is null together with
    // it.
    j["fits"] = r.fits < 0 ? nlohmann::json() : nlohmann::json(r.fits == 1);
    j["fit_limit"] = r.fits < 0 ? nlohmann::json() : nlohmann::json(r.fitLimit);
    j["output"] = r.output;
    j["mailed"] = r.mailed < 0 ? nlohmann::json() : nlohmann::json(r.mailed == 1);
    j["error"] = TextOrNull(r.error);
    AddExactBytes(j, "input_bytes", r.input);
    AddExactBytes(j, "output_bytes", r.output);
    // Indent -1 keeps the record on one line. The replace handler matters because dump would
    // otherwise throw on a name that is not valid UTF-8.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string TextRecord(const OutputRecord& r) {
    std::string line = std::to_string(r.width) + "x" + std::to_string(r.height) + ", " + r.format;
    line += r.fitNote;
    line += ", " + std::to_string(r.bytes) + " bytes";
    if (!r.output.empty()) line += ": " + TerminalSafe(r.output);
    return line;
}
