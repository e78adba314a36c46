/*
 * Checks that planning a batch recognises an input by where its path leads and not by its text.
 * Each case plans one picture into one folder and expects either a refusal or a single output
 * path. Only the planning step runs, so no picture is converted.
 */
#include "cli/BatchPlan.h"
#include "PictureFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

// An output is refused when it is an input under another spelling: through
// "..", through ".", or through a link to the input's folder.
TEST(BatchPlan, OutputThatIsAnInputUnderAnotherSpellingIsRefused) {
    ScratchFolder dir;
    std::filesystem::create_directories(dir.File("a"));
    std::filesystem::create_directories(dir.File("b"));
    std::ofstream(dir.File("a/x.png")) << "picture";
    std::filesystem::create_directory_symlink(dir.File("a"), dir.File("link"));
    // No folder "out" is ever made, so "out/.." has to be resolved although part of it does not
    // exist.
    const struct {
        const char* input;
        const char* output;
        bool refused;
    } cases[] = {
        {"a/x.png", "out/../a", true}, {"b/../a/x.png", "a", true},    {"a/x.png", "a/.", true},
        {"a/x.png", "link", true},     {"a/x.png", "out/../b", false},
    };
    for (const auto& c : cases) {
        ConvertOptions o;
        o.inputs = {dir.File(c.input)};
        o.output = dir.File(c.output);
        // Without the profile in the name, x.png gives x.png again, so the folder alone decides
        // whether it meets the input.
        o.namePattern = "{stem}.{ext}";
        BatchPlan plan;
        const std::string error = PlanBatch(o, {".png"}, &plan);
        if (c.refused) {
            EXPECT_NE(error.find("would replace an input picture"), std::string::npos)
                << c.input << " -> " << c.output << ": " << error;
        } else {
            EXPECT_EQ(error, "") << c.input << " -> " << c.output;
            // Stops the test before an empty list is indexed.
            ASSERT_EQ(plan.outputs.size(), 1u);
            EXPECT_EQ(plan.outputs[0].path, dir.File("out/../b/x.png")); // as the user spelled it
        }
    }
}
