// The application's settings: QSettings of organisation "KURU", application
// "彩替 Ｑ丸", in the sections SETTING and EMAIL. Owners read their values when
// they are constructed and write them back when they are destroyed.
#pragma once

#include <string>

inline constexpr const char* kSettingSection = "SETTING";
inline constexpr const char* kEmailSection = "EMAIL";

// A missing value, or one that is not a number, gives the default.
int GetProfileInt(const char* section, const char* key, int defaultValue);
std::string GetProfileString(const char* section, const char* key, const std::string& defaultValue);
void WriteProfileInt(const char* section, const char* key, int value);
void WriteProfileString(const char* section, const char* key, const std::string& value);
