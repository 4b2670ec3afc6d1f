// Record decoding on arbitrary reply bytes: every record decodes from
// exactly its size and encodes back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "records.h"

namespace {

template <class T>
void roundTrip(const uint8_t* data, size_t size)
{
    if (size < T::kSize)
        return;
    // The record's own bytes on the heap, so a read past them is reported.
    const std::vector<uint8_t> in(data, data + T::kSize);
    T r;
    zl::decode(in.data(), r);
    std::vector<uint8_t> out(T::kSize);
    zl::encode(r, out.data());
    if (out != in)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    roundTrip<zl::TClock>(data, size);
    roundTrip<zl::TChannelState>(data, size);
    roundTrip<zl::TChannelKf>(data, size);
    roundTrip<zl::TReleKf>(data, size);
    roundTrip<zl::TUstavka>(data, size);
    roundTrip<zl::THoliday>(data, size);
    roundTrip<zl::TTsRec>(data, size);
    roundTrip<zl::TRetGraf>(data, size);
    roundTrip<zl::TArchiveRecord>(data, size);
    roundTrip<zl::TArchiveSettings>(data, size);
    return 0;
}
