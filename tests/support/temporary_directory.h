// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

namespace tomepeek::test_support {

// A fresh directory of its own under the system's temporary folder, removed
// with everything in it when the object goes.
class TemporaryDirectory {
  public:
    TemporaryDirectory();
    TemporaryDirectory(const TemporaryDirectory&) = delete;
    TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
    ~TemporaryDirectory();

    // Canonical, so it compares with what the host reports.
    const std::filesystem::path& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

    // Writes a file (and its directories) below the directory.
    std::string write(const std::string& relative, const std::string& contents) const;

  private:
    std::filesystem::path path_;
};

// Makes a directory current for its lifetime.
class CurrentDirectory {
  public:
    explicit CurrentDirectory(const std::filesystem::path& path);
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;
    ~CurrentDirectory();

  private:
    std::filesystem::path previous_;
};

}  // namespace tomepeek::test_support
