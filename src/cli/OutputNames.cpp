/*
 * Builds output file names from a pattern with fields in braces. WalkPattern splits the pattern
 * into plain text and fields, and Expand supplies the two callbacks that append to the name.
 * CheckNamePattern runs the same expansion on sample values, so a pattern it accepts cannot fail
 * later over a field.
 */
#include "cli/OutputNames.h"

#include "platform/Paths.h"

namespace {

// Calls `field` for each "{...}" and `text` for the bytes between them;
// false at an unknown field or an unclosed brace.
template <typename Text, typename Field>
bool WalkPattern(const std::string& pattern, Text text, Field field) {
    // "{stem}_{profile}" yields empty text, the field "stem", the text "_" and the field
    // "profile". A "}" outside a field is plain text.
    size_t at = 0;
    while (at < pattern.size()) {
        const size_t open = pattern.find('{', at);
        if (open == std::string::npos) {
            text(pattern.substr(at));
            return true;
        }
        text(pattern.substr(at, open - at));
        const size_t close = pattern.find('}', open);
        if (close == std::string::npos) return false;
        if (!field(pattern.substr(open + 1, close - open - 1))) return false;
        at = close + 1;
    }
    return true;
}

bool Expand(const std::string& pattern, const NameFields& f, std::string* out) {
    out->clear();
    return WalkPattern(
        pattern, [&](const std::string& text) { *out += text; },
        [&](const std::string& name) {
            // Names match exactly, including case; returning false ends the walk and leaves the
            // name half built.
            if (name == "stem")
                *out += f.stem;
            else if (name == "profile")
                *out += std::to_string(f.profile);
            else if (name == "w")
                *out += std::to_string(f.width);
            else if (name == "h")
                *out += std::to_string(f.height);
            else if (name == "ext")
                *out += f.ext;
            else
                return false;
            return true;
        });
}

} // namespace

std::string CheckNamePattern(const std::string& pattern) {
    if (pattern.find('/') != std::string::npos)
        return "--name gives a file name inside the -o folder, without \"/\"";
    // The ending is judged on an expanded sample, so "{stem}.{ext}" is tested as "x.png" and
    // passes, while "{stem}" becomes "x" and is refused.
    std::string sample;
    if (!Expand(pattern, NameFields{"x", 1, 1, 1, "png"}, &sample))
        return "--name knows the fields {stem}, {profile}, {w}, {h} and {ext}: " + pattern;
    const std::string ext = GetExtensionPart(sample);
    if (!EqualsNoCase(ext, ".png") && !EqualsNoCase(ext, ".jpg") && !EqualsNoCase(ext, ".jpeg"))
        return "--name must end in .{ext}, .png, .jpg or .jpeg: " + pattern;
    return "";
}

std::string ExpandNamePattern(const std::string& pattern, const NameFields& fields) {
    std::string name;
    Expand(pattern, fields, &name);
    return name;
}
