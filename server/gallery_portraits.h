#pragma once
// The star portraits as JPEG bytes, drawn at build time by velmora-gallery-gen
// and compiled into the server, in the order of StarRoster().
#include <cstddef>

namespace velmora::server {

struct EmbeddedPortrait {
    const char* slug;
    const unsigned char* jpeg;
    std::size_t size;
};

extern const EmbeddedPortrait kEmbeddedPortraits[];
extern const std::size_t kEmbeddedPortraitCount;

}  // namespace velmora::server
