// Why a file could not be written, told to the user in Japanese from the
// system's error number.
#pragma once

#include <string>

// "書き込む権限がありません" for EACCES, and so on; the system's own text for
// numbers without a Japanese one; "" for 0.
std::string FileErrorText(int error);
