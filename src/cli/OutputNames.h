// File names of a batch's outputs, from the --name pattern.
#pragma once

#include <string>

// What the pattern's fields stand for in one output's name.
struct NameFields {
    std::string stem; // the input's file name without its extension
    int profile = 0;  // the profile's list index
    int width = 0;    // the profile's target size
    int height = 0;
    std::string ext; // "png" or "jpg", by the format
};

// "" when the pattern is usable: its fields are {stem}, {profile}, {w}, {h}
// and {ext}, it names a file (no folder separator) and the name ends in
// .png, .jpg or .jpeg. Otherwise the reason.
std::string CheckNamePattern(const std::string& pattern);

// The pattern with each field replaced; the pattern must have passed the check.
std::string ExpandNamePattern(const std::string& pattern, const NameFields& fields);
