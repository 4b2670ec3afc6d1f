// Archive blocks as the viewer decodes them: any 32 bytes make a data row
// and a settings row (or an empty one) without reading past the record, and
// a whole image made of the input decodes into grids of the expected shape.
// (The records' own round trip is fuzz_records'.)
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "archiverecords.h"
#include "gridtable.h"
#include "records.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 32)
        return 0;
    // The block on the heap, exactly its size, so a read past it is reported.
    const std::vector<uint8_t> block(data, data + 32);
    korsel::GridTable rows(16, 2);
    zl::TArchiveRecord rec;
    zl::decode(block.data(), rec);
    korsel::ShowDataRecord(rows, 1, rec);
    zl::TArchiveSettings set;
    zl::decode(block.data(), set);
    korsel::ShowSettingsRecord(rows, 1, set);

    // A whole image: the input repeated, the first byte choosing the channels.
    std::vector<uint8_t> image(zl::kArchiveSize);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = data[1 + i % (size - 1)];
    const int channels = 1 + (data[0] & 1);
    std::array<korsel::GridTable, 4> grids;
    korsel::decodeArchive(image, channels, {&grids[0], &grids[1], &grids[2], &grids[3]});
    const int records = int(zl::archiveRecordCount(channels));
    for (int ch = 0; ch < channels; ++ch)
        if (grids[size_t(2 * ch)].rowCount() != records + 1)
            std::abort();
    return 0;
}
