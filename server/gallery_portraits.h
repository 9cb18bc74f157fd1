#pragma once
// The star portraits as JPEG bytes, drawn at build time by velmora-gallery-gen
// and compiled into the server, in the order of StarRoster(): the 128 px
// picture pages show, and the larger drawing the face is measured from.
#include <cstddef>

namespace velmora::server {

struct EmbeddedPortrait {
    const char* slug;
    const unsigned char* jpeg;
    std::size_t size;
    const unsigned char* drawing;  // kStarDrawingWidth x kStarDrawingHeight
    std::size_t drawing_size;
};

extern const EmbeddedPortrait kEmbeddedPortraits[];
extern const std::size_t kEmbeddedPortraitCount;

}  // namespace velmora::server
