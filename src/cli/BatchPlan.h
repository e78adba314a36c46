// What a batch will write, worked out in full before anything is read or
// written: the pictures, and for each picture and profile the output's path.
#pragma once

#include "cli/ConvertOptions.h"

#include <string>
#include <vector>

struct PlannedOutput {
    int picture = 0; // index into BatchPlan::pictures
    int profile = 0; // list index
    std::string path;
};

struct BatchPlan {
    std::vector<std::string> pictures;
    std::vector<PlannedOutput> outputs; // picture by picture, profiles in the order given
};

// The files of the inputs, each folder's in name order (not those of
// folders inside it) for the given extensions (lower case, with the dot),
// and one output per picture and profile in the -o folder named by the
// pattern. Returns "" or the usage error: a folder that cannot be listed, no
// picture at all, two outputs with one name, or an output that would
// replace an input.
std::string PlanBatch(const ConvertOptions& o, const std::vector<std::string>& extensions,
                      BatchPlan* plan);
