#include "office_inspector.h"

#include <cstdlib>
#include <stdexcept>

#include <com/sun/star/awt/XWindow2.hpp>
#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/container/XEnumeration.hpp>
#include <com/sun/star/container/XEnumerationAccess.hpp>
#include <com/sun/star/frame/Desktop.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XDesktop2.hpp>
#include <com/sun/star/frame/XFrame.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/frame/XStorable.hpp>
#include <com/sun/star/sheet/CellFlags.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XCellRangesQuery.hpp>
#include <com/sun/star/sheet/XSheetCellRanges.hpp>
#include <com/sun/star/sheet/XSpreadsheet.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheets.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <com/sun/star/util/XModifiable.hpp>
#include <cppuhelper/bootstrap.hxx>

namespace zltest {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OString;
using rtl::OUString;

namespace {

std::string utf8(const OUString& s)
{
    const OString o = OUStringToOString(s, RTL_TEXTENCODING_UTF8);
    return std::string(o.getStr(), size_t(o.getLength()));
}

std::vector<css::table::CellRangeAddress> contentRanges(const Reference<css::sheet::XSpreadsheet>& sheet,
                                                         sal_Int16 flags)
{
    const Reference<css::sheet::XCellRangesQuery> query(sheet, UNO_QUERY_THROW);
    const auto addresses = query->queryContentCells(flags)->getRangeAddresses();
    return {addresses.begin(), addresses.end()};
}

}  // namespace

struct OfficeInspector::Impl {
    Reference<css::uno::XComponentContext> context;
    Reference<css::frame::XDesktop2> desktop;
    std::vector<Reference<css::lang::XComponent>> marked;

    std::vector<Reference<css::lang::XComponent>> spreadsheets()
    {
        std::vector<Reference<css::lang::XComponent>> docs;
        const auto e = desktop->getComponents()->createEnumeration();
        while (e->hasMoreElements()) {
            Reference<css::lang::XComponent> doc(e->nextElement(), UNO_QUERY);
            if (Reference<css::sheet::XSpreadsheetDocument>(doc, UNO_QUERY).is())
                docs.push_back(doc);
        }
        return docs;
    }
};

OfficeInspector::OfficeInspector(const std::string& pipeName) : impl_(std::make_unique<Impl>())
{
    try {
        setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" ZL_OFFICE_PROGRAM "/fundamentalrc", 0);
        const auto local = cppu::defaultBootstrap_InitialComponentContext();
        const auto resolver = css::bridge::UnoUrlResolver::create(local);
        impl_->context.set(resolver->resolve("uno:pipe,name=" + OUString::createFromAscii(pipeName.c_str()) +
                                             ";urp;StarOffice.ComponentContext"),
                           UNO_QUERY_THROW);
        impl_->desktop = css::frame::Desktop::create(impl_->context);
    } catch (const css::uno::Exception& e) {
        throw std::runtime_error("cannot reach the test office: " + utf8(e.Message));
    }
}

OfficeInspector::~OfficeInspector() = default;

void OfficeInspector::mark()
{
    impl_->marked = impl_->spreadsheets();
}

std::vector<CalcDocumentState> OfficeInspector::takeNew()
{
    std::vector<CalcDocumentState> states;
    try {
        for (const auto& doc : impl_->spreadsheets()) {
            bool old = false;
            for (const auto& m : impl_->marked)
                old = old || m == doc;
            if (old)
                continue;
            CalcDocumentState state;
            const Reference<css::sheet::XSpreadsheets> sheets =
                Reference<css::sheet::XSpreadsheetDocument>(doc, UNO_QUERY_THROW)->getSheets();
            for (const OUString& name : sheets->getElementNames()) {
                state.sheets.push_back(utf8(name));
                const Reference<css::sheet::XSpreadsheet> sheet(sheets->getByName(name), UNO_QUERY_THROW);
                std::map<std::pair<int, int>, std::string> texts;
                for (const auto& a : contentRanges(sheet, css::sheet::CellFlags::STRING)) {
                    const Reference<css::sheet::XCellRangeData> range(
                        sheet->getCellRangeByPosition(a.StartColumn, a.StartRow, a.EndColumn, a.EndRow),
                        UNO_QUERY_THROW);
                    const Sequence<Sequence<Any>> data = range->getDataArray();
                    for (sal_Int32 r = 0; r < data.getLength(); ++r)
                        for (sal_Int32 c = 0; c < data[r].getLength(); ++c) {
                            OUString text;
                            if (data[r][c] >>= text)
                                texts[{a.StartRow + r, a.StartColumn + c}] = utf8(text);
                        }
                }
                state.texts.push_back(std::move(texts));
                long others = 0;
                for (const auto& a : contentRanges(sheet, css::sheet::CellFlags::VALUE | css::sheet::CellFlags::DATETIME |
                                                              css::sheet::CellFlags::FORMULA))
                    others += long(a.EndRow - a.StartRow + 1) * long(a.EndColumn - a.StartColumn + 1);
                state.nonTextCells.push_back(others);
            }
            const Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
            const Reference<css::awt::XWindow2> window(
                model->getCurrentController()->getFrame()->getContainerWindow(), UNO_QUERY_THROW);
            state.visible = window->isVisible();
            state.modified = Reference<css::util::XModifiable>(doc, UNO_QUERY_THROW)->isModified();
            state.stored = Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)->hasLocation();
            states.push_back(std::move(state));
            Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
        }
    } catch (const css::uno::Exception& e) {
        throw std::runtime_error("cannot read the test office: " + utf8(e.Message));
    }
    return states;
}

void OfficeInspector::terminateOffice()
{
    try {
        impl_->desktop->terminate();
    } catch (const css::uno::Exception&) {
        // The bridge goes down with the office.
    }
    impl_->marked.clear();
    impl_->desktop.clear();
    impl_->context.clear();
}

}  // namespace zltest
