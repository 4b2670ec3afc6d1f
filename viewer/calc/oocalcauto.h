#pragma once
// CalcAutomation over the office's UNO API: the references of one export,
// each reached through the one before (service manager, desktop, document,
// its sheets, the active sheet, the last cell). UNO failures leave as
// std::runtime_error carrying the office's type name and message.
#include <string>

#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/lang/XComponent.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/XCell.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

#include "calcautomation.h"

namespace korsel {

class OOCalcAuto final : public CalcAutomation {
public:
    OOCalcAuto() = default;
    ~OOCalcAuto() override { ReleaseAll(); }
    OOCalcAuto(const OOCalcAuto&) = delete;
    OOCalcAuto& operator=(const OOCalcAuto&) = delete;

    bool Connect() override;
    void OpenDocument(bool hidden, const std::string& fileName) override;
    std::string PathToUrl(const std::string& path) override;
    void SelectSheet(const std::string& name, std::uint16_t position) override;
    void ActivateSheet(const std::string& name) override;
    bool HasSheet(const std::string& name) override;
    void SetCellText(std::uint32_t column, std::uint32_t row, const std::string& text) override;
    void SetCellBlock(const CellBlock& block) override;
    void ReleaseAll() noexcept override;

    std::string connectError() const override { return connectError_; }

private:
    template <class T>
    using Ref = com::sun::star::uno::Reference<T>;

    Ref<com::sun::star::uno::XComponentContext> context_;
    Ref<com::sun::star::lang::XMultiComponentFactory> ServiceManager;
    Ref<com::sun::star::frame::XComponentLoader> Desktop;
    Ref<com::sun::star::lang::XComponent> Document;
    Ref<com::sun::star::sheet::XSpreadsheets> Sheets;
    Ref<com::sun::star::sheet::XSpreadsheet> Sheet;
    Ref<com::sun::star::table::XCell> Cell;
    std::string connectError_;
};

}  // namespace korsel
