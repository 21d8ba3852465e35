// SPDX-License-Identifier: MIT
#include "support/decoded_png.h"

#include <png.h>

#include <stdexcept>
#include <string>

namespace tomepeek::test_support {

// Turns PNG bytes into packed RGB rows and reads single pixels from them as 0xRRGGBB. decodedPng()
// fills the buffer that pixel() indexes, three bytes to a pixel and row after row: (719, 399) in a
// picture 720 wide starts at byte 863997.
std::uint32_t DecodedPng::pixel(int x, int y) const {
    const std::size_t at = 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                                static_cast<std::size_t>(x));
    return std::uint32_t{rgb.at(at)} << 16 | std::uint32_t{rgb.at(at + 1)} << 8 | rgb.at(at + 2);
}

DecodedPng decodedPng(const std::vector<std::uint8_t>& png) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, png.data(), png.size()) == 0) {
        throw std::runtime_error(std::string("not a PNG: ") + image.message);
    }
    // Has libpng convert whatever the file stores to three bytes a pixel; it must be set before
    // the buffer's size is worked out.
    image.format = PNG_FORMAT_RGB;
    DecodedPng picture{static_cast<int>(image.width), static_cast<int>(image.height), {}};
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        throw std::runtime_error(std::string("a broken PNG: ") + image.message);
    }
    return picture;
}

}  // namespace tomepeek::test_support
