// The pictures opened lately, newest first, at most kMaxRecentFiles, kept in
// the settings (SETTING/RECENT_FILE1 …) as soon as the list changes.
#pragma once

#include <string>
#include <vector>

class CRecentFiles {
  public:
    static constexpr int kMaxRecentFiles = 8;

    // Reads the list from the settings; empty and repeated entries are left
    // out.
    CRecentFiles();

    const std::vector<std::string>& Paths() const { return m_paths; }
    // Puts `path` first (moving it when listed already) and drops the
    // oldest beyond the cap.
    void Add(const std::string& path);
    // Takes `path` off the list; true when it was listed.
    bool Remove(const std::string& path);

  private:
    void Write() const;

    std::vector<std::string> m_paths;
};
