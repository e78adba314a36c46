/*
 * Keeps the list in memory and mirrors it to numbered settings entries, which the constructor
 * reads and each change rewrites.
 */
#include "app/RecentFiles.h"

#include "ui/AppSettings.h"

#include <algorithm>

namespace {
std::string Key(int i) {
    // Slots count from 1: i = 0 gives RECENT_FILE1, i = 7 gives RECENT_FILE8.
    return "RECENT_FILE" + std::to_string(i + 1);
}
} // namespace

CRecentFiles::CRecentFiles() {
    for (int i = 0; i < kMaxRecentFiles; ++i) {
        std::string path = GetProfileString(kSettingSection, Key(i).c_str(), "");
        if (!path.empty() && std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end())
            m_paths.push_back(std::move(path));
    }
}

void CRecentFiles::Add(const std::string& path) {
    if (path.empty()) return;
    // Erased before the insert, so adding C to A, B, C gives C, A, B.
    std::erase(m_paths, path);
    m_paths.insert(m_paths.begin(), path);
    if (m_paths.size() > size_t(kMaxRecentFiles)) m_paths.resize(kMaxRecentFiles);
    Write();
}

bool CRecentFiles::Remove(const std::string& path) {
    // An unlisted path leaves the settings untouched.
    if (std::erase(m_paths, path) == 0) return false;
    Write();
    return true;
}

void CRecentFiles::Write() const {
    // Every slot is written, so a shorter list leaves no stale entry behind.
    for (int i = 0; i < kMaxRecentFiles; ++i)
        WriteProfileString(kSettingSection, Key(i).c_str(),
                           size_t(i) < m_paths.size() ? m_paths[i] : std::string());
}
