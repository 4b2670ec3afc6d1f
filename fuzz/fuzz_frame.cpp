// The frame parser on arbitrary port bytes: it never reads or writes out of
// bounds, and every frame it hands out is one the encoder makes again and
// the parser takes back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "frame_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zlframe::FrameParser parser;
    zlframe::Frame f;
    for (size_t i = 0; i < size; ++i) {
        if (!parser.push(data[i], f))
            continue;
        const std::vector<uint8_t> wire = zlframe::encodeFrame(f);
        if (wire.empty())
            std::abort();  // a parsed frame always fits the encoder
        zlframe::FrameParser again;
        zlframe::Frame g;
        bool got = false;
        for (uint8_t b : wire)
            got = again.push(b, g) || got;
        if (!got || g.addr != f.addr || g.control != f.control || g.cmd != f.cmd || g.data != f.data)
            std::abort();
    }
    return 0;
}
