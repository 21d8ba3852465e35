// SPDX-License-Identifier: MIT
#include "support/temporary_directory.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>

namespace tomepeek::test_support {

// Gives a test a directory of its own and a current directory for one scope, each undone by its
// destructor.
TemporaryDirectory::TemporaryDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tomepeek-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so it needs a writable buffer, and afterwards pattern
    // holds the name created.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = std::filesystem::canonical(pattern);
}

TemporaryDirectory::~TemporaryDirectory() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ignored);
}

std::string TemporaryDirectory::write(const std::string& relative,
                                      const std::string& contents) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream is flushed and closed at the semicolon, before the path is returned.
    std::ofstream(file, std::ios::binary) << contents;
    return file.string();
}

CurrentDirectory::CurrentDirectory(const std::filesystem::path& path)
    : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
}

CurrentDirectory::~CurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
}

}  // namespace tomepeek::test_support
