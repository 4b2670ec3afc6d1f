#pragma once
// The return-water graph of the selected channel: 51 points over the outside
// temperature, +15 °C in row 1 down to -35 °C in row 51 of `sgRet`.
#include "page.h"

namespace zl {
class StringGrid;
}

namespace tarmis {

class RetGraphPage : public RecordPage<zl::TRetGraf> {
    Q_OBJECT
public:
    static constexpr int kRows = 52;
    static constexpr int kRowHeight = 15;

    RetGraphPage(PageContext& ctx, QWidget* parent = nullptr);
    void fill(const zl::TRetGraf& r) override;
    bool collect(zl::TRetGraf& r) override;

    void tsRetGraphShow();
    void showPage() override { tsRetGraphShow(); }
    // Whether column 1 holds the graph the last read brought for channel `ch`.
    bool holdsChannel(uint8_t ch) const { return read_.holds(ch); }

    zl::StringGrid* sgRet = nullptr;

private:
    void writeTitles();

    ReadMark read_;
};

}  // namespace tarmis
