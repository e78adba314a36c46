#include "platform/SystemLibrary.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

// A library or function that is not there is a message for the user, never
// a crash: the converter and the mail client go on to report it.
TEST(SystemLibrary, MissingLibraryOrFunctionGivesAnError) {
    std::string error;
    EXPECT_EQ(LoadSystemLibrary("libqmaru-absent.so.7", &error), nullptr);
    EXPECT_NE(error.find("libqmaru-absent.so.7"), std::string::npos) << error;

    void* libc = LoadSystemLibrary("libc.so.6", &error);
    ASSERT_NE(libc, nullptr) << error;
    size_t (*length)(const char*) = nullptr;
    EXPECT_TRUE(ResolveSystemFunction(libc, "libc.so.6", "strlen", length, &error));
    ASSERT_NE(length, nullptr);
    EXPECT_EQ(length("phone"), 5u);

    const struct {
        void* library;
        const char* name;
    } missing[] = {{libc, "qmaru_no_such_function"}, {nullptr, "strlen"}};
    for (const auto& m : missing) {
        error.clear();
        void (*function)() = reinterpret_cast<void (*)()>(1);
        EXPECT_FALSE(ResolveSystemFunction(m.library, "libc.so.6", m.name, function, &error));
        EXPECT_EQ(function, nullptr);
        EXPECT_NE(error.find(m.name), std::string::npos) << error;
    }
}
