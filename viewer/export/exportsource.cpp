#include "exportsource.h"

namespace korsel {

const GridTable& ExportSource::grid(int n) const
{
    static const GridTable empty;
    if (n < 1 || n > 4 || !grids[size_t(n - 1)])
        return empty;
    return *grids[size_t(n - 1)];
}

std::string ExportSource::serialLine() const { return serialCaption + " " + std::to_string(serial); }

std::string ExportSource::commentLine() const { return commentCaption + " " + comment; }

}  // namespace korsel
