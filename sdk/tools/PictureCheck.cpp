// auwrap-picture-check FILE: fails (exit 1) when the PNG is of one colour, which is what a
// screenshot of a view shows when the editor drew nothing into it; exit 2 when the file
// cannot be read.
#include <png.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: auwrap-picture-check FILE.png\n");
        return 2;
    }
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, argv[1]) == 0) {
        std::fprintf(stderr, "auwrap-picture-check: cannot read %s: %s\n", argv[1], image.message);
        return 2;
    }
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        std::fprintf(stderr, "auwrap-picture-check: cannot read %s: %s\n", argv[1], image.message);
        png_image_free(&image);
        return 2;
    }
    size_t differing = 0;
    for (size_t offset = 3; offset + 3 <= rgb.size(); offset += 3)
        differing += std::memcmp(&rgb[offset], &rgb[0], 3) != 0 ? 1 : 0;
    if (rgb.empty() || differing == 0) {
        std::printf("%s: %u x %u, every pixel #%02x%02x%02x: the editor drew nothing\n", argv[1],
                    image.width, image.height, rgb.empty() ? 0 : rgb[0], rgb.empty() ? 0 : rgb[1],
                    rgb.empty() ? 0 : rgb[2]);
        return 1;
    }
    std::printf("%s: %u x %u, %zu of %zu pixels differ from the first\n", argv[1], image.width,
                image.height, differing, rgb.size() / 3);
    return 0;
}
