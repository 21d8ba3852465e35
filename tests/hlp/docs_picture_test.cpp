// SPDX-License-Identifier: MIT
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

#include "hlp/picture.h"
#include "hlp/viewer_screens.h"
#include "support/decoded_png.h"

namespace tomepeek::hlp {
namespace {

using test_support::DecodedPng;
using test_support::decodedPng;

// Guards the picture in the documentation against going stale. The test draws the sample's first
// screen afresh, loads the stored picture as raw bytes, and decodes both. It compares size and
// pixels rather than file bytes, so a different compression of the same image still passes.
std::vector<std::uint8_t> fileBytes(const char* name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw std::runtime_error(std::string(name) + ": cannot be read");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The README's picture is the sample's first screen as the tool draws it now.
TEST(DocsPicture, IsTheSamplesFirstScreenAsDrawnNow) {
    const int descriptor = ::open(TOMEPEEK_SAMPLE_FILE, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0) << TOMEPEEK_SAMPLE_FILE << ": " << std::strerror(errno);
    std::vector<std::uint8_t> drawn;
    forEachViewerScreen(descriptor, 23, [&drawn](const Screen& screen) {
        // Stopping after the first screen keeps drawn from being overwritten by a later one.
        drawn = screenPicture(screen);
        return AfterScreen::stop;
    });
    const DecodedPng now = decodedPng(drawn);
    const DecodedPng kept = decodedPng(fileBytes(TOMEPEEK_DOCS_PICTURE));
    EXPECT_TRUE(now.width == kept.width && now.height == kept.height && now.rgb == kept.rgb)
        << TOMEPEEK_DOCS_PICTURE << " is stale: bash scripts/make-pictures.sh draws it again";
}

}  // namespace
}  // namespace tomepeek::hlp
