/*
 * Works out every file a batch will write before any picture is decoded. PlanBatch flattens the
 * inputs into one picture list, reading folders through ListFolder, then expands the name pattern
 * for each picture and profile. A single map of same-file keys, filled with the inputs first and
 * with each output as it is planned, catches both a clash between outputs and an output over an
 * input. On an error the plan may be partly filled.
 */
#include "cli/BatchPlan.h"

#include "cli/OneOutput.h"
#include "cli/OutputNames.h"
#include "platform/Paths.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

bool HasExtension(const fs::path& file, const std::vector<std::string>& extensions) {
    std::string ext = file.extension().string();
    // The list must be lower case, since only the file's side is folded: "A.JPG" matches ".jpg".
    // The cast matters because tolower is undefined for negative char values.
    for (char& c : ext)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return std::find(extensions.begin(), extensions.end(), ext) != extensions.end();
}

std::string ListFolder(const std::string& folder, const std::vector<std::string>& extensions,
                       std::vector<std::string>* files) {
    std::error_code ec;
    std::vector<std::string> found;
    // A folder that cannot be opened leaves ec set and skips the loop; a failing increment ends
    // it. Both are reported below.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so an entry whose kind cannot be told is skipped without ending the
        // listing.
        std::error_code kindError;
        if (it->is_regular_file(kindError) && HasExtension(it->path(), extensions))
            found.push_back(it->path().string());
    }
    if (ec) return "cannot list the folder " + folder + ": " + ec.message();
    // Directory order is unspecified; sorting makes picture numbers repeatable.
    std::sort(found.begin(), found.end());
    files->insert(files->end(), found.begin(), found.end());
    return "";
}

// The same file under two spellings ("out/../a.png", "./a.png") is one file.
std::string SameFileKey(const std::string& path) {
    std::error_code ec;
    // Unlike canonical, this accepts a path that does not exist yet, as most outputs do not.
    fs::path p = fs::weakly_canonical(path, ec);
    return ec ? fs::absolute(path, ec).lexically_normal().string() : p.string();
}

} // namespace

std::string PlanBatch(const ConvertOptions& o, const std::vector<std::string>& extensions,
                      BatchPlan* plan) {
    plan->pictures.clear();
    plan->outputs.clear();
    for (const std::string& input : o.inputs) {
        std::error_code ec;
        if (fs::is_directory(input, ec)) {
            std::string error = ListFolder(input, extensions, &plan->pictures);
            if (!error.empty()) return error;
        } else {
            // A file that turns out unreadable fails on its own, later.
            plan->pictures.push_back(input);
        }
    }
    if (plan->pictures.empty()) return "no pictures in the inputs given";

    const std::string ext = IsPngFormat(SettingsFor(o, 0).formatFlags) ? "png" : "jpg";
    std::string folder = o.output;
    // Needs a non-empty output, which FinishOptions demands of a batch.
    if (folder.back() != '/') folder += '/';
    std::map<std::string, size_t> taken; // same-file key -> output index
    for (const std::string& input : plan->pictures)
        taken.emplace(SameFileKey(input), SIZE_MAX);
    for (size_t p = 0; p < plan->pictures.size(); ++p) {
        const std::string stem = fs::path(plan->pictures[p]).stem().string();
        for (int profile : o.profiles) {
            const OutputSettings s = SettingsFor(o, profile);
            PlannedOutput out{
                int(p), profile,
                folder + ExpandNamePattern(o.namePattern,
                                           {stem, profile, s.targetWidth, s.targetHeight, ext})};
            // emplace keeps an existing entry, so `at` shows who came first. With
            // "{stem}_{profile}.{ext}", x/a.png and y/a.png both give a_22.png for profile 22, and
            // the second is refused.
            auto [at, isNew] = taken.emplace(SameFileKey(out.path), plan->outputs.size());
            if (!isNew) {
                if (at->second == SIZE_MAX) return out.path + " would replace an input picture";
                const PlannedOutput& first = plan->outputs[at->second];
                return "two outputs would be written to " + out.path + ": " +
                       plan->pictures[size_t(first.picture)] + " profile " +
                       std::to_string(first.profile) + " and " + plan->pictures[p] + " profile " +
                       std::to_string(profile) + " (--name tells them apart)";
            }
            plan->outputs.push_back(std::move(out));
        }
    }
    return "";
}
