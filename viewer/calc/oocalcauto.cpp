#include "oocalcauto.h"

#include <stdexcept>

#include <com/sun/star/beans/PropertyValue.hpp>
#include <com/sun/star/frame/XController.hpp>
#include <com/sun/star/frame/XModel.hpp>
#include <com/sun/star/sheet/XCellRangeData.hpp>
#include <com/sun/star/sheet/XSpreadsheetDocument.hpp>
#include <com/sun/star/sheet/XSpreadsheetView.hpp>
#include <com/sun/star/table/XCellRange.hpp>
#include <com/sun/star/text/XText.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/exc_hlp.hxx>
#include <osl/file.hxx>
#include <osl/process.h>
#include <sal/types.h>

#include "calcloader.h"
#include "officebootstrap.h"

namespace korsel {

namespace css = com::sun::star;
using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY_THROW;
using rtl::OString;
using rtl::OUString;

namespace {

OUString u(std::string_view s) { return OUString(s.data(), sal_Int32(s.size()), RTL_TEXTENCODING_UTF8); }

std::string utf8(const OUString& s)
{
    const OString o = OUStringToOString(s, RTL_TEXTENCODING_UTF8);
    return std::string(o.getStr(), size_t(o.getLength()));
}

// Called inside a catch block: the caught exception again, as one the
// viewer's side understands.
[[noreturn]] void rethrowAsStd()
{
    try {
        throw;
    } catch (const css::uno::Exception& e) {
        const Any caught = cppu::getCaughtException();
        throw std::runtime_error(utf8(caught.getValueTypeName()) + ": " + utf8(e.Message));
    } catch (const cppu::BootstrapException& e) {
        throw std::runtime_error(utf8(e.getMessage()));
    }
}

template <class T>
T* need(const Reference<T>& ref, const char* what)
{
    if (!ref.is())
        throw std::runtime_error(what);
    return ref.get();
}

}  // namespace

bool OOCalcAuto::Connect()
{
    ReleaseAll();
    connectError_.clear();
    try {
        OfficeConnection office = connectOffice(connectError_);
        context_ = office.context;
        ServiceManager = office.serviceManager;
        Desktop = office.desktop;
    } catch (const css::uno::Exception& e) {
        officeReasonToTerminal(utf8(e.Message));
        connectError_ = "офис недоступен";
    } catch (const cppu::BootstrapException& e) {
        officeReasonToTerminal(utf8(e.getMessage()));
        connectError_ = "среда UNO офиса не запускается";
    }
    if (!Desktop.is()) {
        if (connectError_.empty())
            connectError_ = "офис недоступен";
        ReleaseAll();
        return false;
    }
    return true;
}

void OOCalcAuto::OpenDocument(bool hidden, const std::string& fileName)
{
    try {
        const OUString url = fileName.empty() ? OUString("private:factory/scalc") : u(PathToUrl(fileName));
        Sequence<css::beans::PropertyValue> args;
        if (hidden) {
            args.realloc(1);
            args.getArray()[0].Name = "Hidden";
            args.getArray()[0].Value <<= true;
        }
        Document = need(Desktop, "not connected")->loadComponentFromURL(url, "_blank", 0, args);
        if (Document.is())
            Sheets = Reference<css::sheet::XSpreadsheetDocument>(Document, UNO_QUERY_THROW)->getSheets();
    } catch (const std::runtime_error&) {
        throw;
    } catch (...) {
        rethrowAsStd();
    }
}

std::string OOCalcAuto::PathToUrl(const std::string& path)
{
    OUString url;
    if (osl::FileBase::getFileURLFromSystemPath(u(path), url) != osl::FileBase::E_None)
        throw std::runtime_error("not a file path: " + path);
    if (!path.starts_with('/')) {
        OUString cwd;
        OUString absolute;
        if (osl_getProcessWorkingDir(&cwd.pData) != osl_Process_E_None ||
            osl::FileBase::getAbsoluteFileURL(cwd, url, absolute) != osl::FileBase::E_None)
            throw std::runtime_error("not a file path: " + path);
        url = absolute;
    }
    return utf8(url);
}

void OOCalcAuto::SelectSheet(const std::string& name, std::uint16_t position)
{
    if (!HasSheet(name)) {
        try {
            Sheets->insertNewByName(u(name), sal_Int16(position));
        } catch (...) {
            rethrowAsStd();
        }
    }
    ActivateSheet(name);
}

void OOCalcAuto::ActivateSheet(const std::string& name)
{
    try {
        const Reference<css::sheet::XSpreadsheetDocument> doc(need(Document, "no document"), UNO_QUERY_THROW);
        Sheets = doc->getSheets();
        Sheet.set(need(Sheets, "no sheets")->getByName(u(name)), UNO_QUERY_THROW);
        const Reference<css::frame::XModel> model(Document, UNO_QUERY_THROW);
        const Reference<css::sheet::XSpreadsheetView> view(model->getCurrentController(), UNO_QUERY_THROW);
        view->setActiveSheet(Sheet);
    } catch (const std::runtime_error&) {
        throw;
    } catch (...) {
        rethrowAsStd();
    }
}

bool OOCalcAuto::HasSheet(const std::string& name)
{
    try {
        return need(Sheets, "no document")->hasByName(u(name));
    } catch (const std::runtime_error&) {
        throw;
    } catch (...) {
        rethrowAsStd();
    }
}

void OOCalcAuto::SetCellText(std::uint32_t column, std::uint32_t row, const std::string& text)
{
    try {
        Cell = need(Sheet, "no active sheet")->getCellByPosition(sal_Int32(column), sal_Int32(row));
        Reference<css::text::XText>(Cell, UNO_QUERY_THROW)->setString(u(text));
    } catch (const std::runtime_error&) {
        throw;
    } catch (...) {
        rethrowAsStd();
    }
}

void OOCalcAuto::SetCellBlock(const CellBlock& block)
{
    if (block.columns == 0 || block.rows == 0)
        return;
    if (block.texts.size() != size_t(block.columns) * block.rows)
        throw std::invalid_argument("SetCellBlock: texts do not fill the block");
    try {
        Sequence<Sequence<Any>> data(sal_Int32(block.rows));
        Sequence<Any>* rows = data.getArray();
        size_t i = 0;
        for (std::uint32_t r = 0; r < block.rows; ++r) {
            rows[r].realloc(sal_Int32(block.columns));
            Any* cells = rows[r].getArray();
            for (std::uint32_t c = 0; c < block.columns; ++c)
                cells[c] <<= u(block.texts[i++]);
        }
        const Reference<css::table::XCellRange> range =
            need(Sheet, "no active sheet")
                ->getCellRangeByPosition(sal_Int32(block.column), sal_Int32(block.row),
                                         sal_Int32(block.column + block.columns - 1),
                                         sal_Int32(block.row + block.rows - 1));
        Reference<css::sheet::XCellRangeData>(range, UNO_QUERY_THROW)->setDataArray(data);
    } catch (const std::runtime_error&) {
        throw;
    } catch (...) {
        rethrowAsStd();
    }
}

void OOCalcAuto::ReleaseAll() noexcept
{
    // Last reached first. Dropping a reference to an office that is gone can
    // throw; the reference is dropped all the same.
    const auto drop = [](auto& ref) {
        try {
            ref.clear();
        } catch (...) {
        }
    };
    drop(Cell);
    drop(Sheet);
    drop(Sheets);
    drop(Document);
    drop(Desktop);
    drop(ServiceManager);
    drop(context_);
}

}  // namespace korsel

extern "C" SAL_DLLPUBLIC_EXPORT korsel::CalcAutomation* korsel_calc_create()
{
    return new korsel::OOCalcAuto;
}

extern "C" SAL_DLLPUBLIC_EXPORT int korsel_calc_version() { return korsel::kCalcModuleVersion; }
