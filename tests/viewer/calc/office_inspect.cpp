// office_inspect PIPE: looks into a real office from a process of its own,
// so the test program's only bridge to the office is the Calc module's, as
// in korsel. Commands on standard input, one a line; answers on standard
// output (see office_inspector.h for the client):
//   mark       remember the spreadsheet documents open now; "ok"
//   take       the documents opened since "mark", read and then closed:
//              "doc VISIBLE MODIFIED STORED SHEETS" per document, per sheet
//              "sheet NONTEXT TEXTS NAME" and TEXTS lines "ROW COL TEXT";
//              then "ok"
//   terminate  ask the office to quit, as a user would; "ok"
// "ready" once connected; "error MESSAGE" for any failure. Texts are
// escaped (\\, \n, \r, \t). Ends at the end of its input.
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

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

namespace {

using css::uno::Any;
using css::uno::Reference;
using css::uno::Sequence;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
using rtl::OString;
using rtl::OUString;

std::string utf8(const OUString& s)
{
    const OString o = OUStringToOString(s, RTL_TEXTENCODING_UTF8);
    return std::string(o.getStr(), size_t(o.getLength()));
}

std::string escaped(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

std::vector<css::table::CellRangeAddress> contentRanges(const Reference<css::sheet::XSpreadsheet>& sheet,
                                                        sal_Int16 flags)
{
    const Reference<css::sheet::XCellRangesQuery> query(sheet, UNO_QUERY_THROW);
    const auto addresses = query->queryContentCells(flags)->getRangeAddresses();
    return {addresses.begin(), addresses.end()};
}

struct Inspector {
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

    void connect(const std::string& pipeName)
    {
        setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" ZL_OFFICE_PROGRAM "/fundamentalrc", 0);
        const auto local = cppu::defaultBootstrap_InitialComponentContext();
        const auto resolver = css::bridge::UnoUrlResolver::create(local);
        context.set(resolver->resolve("uno:pipe,name=" + OUString::createFromAscii(pipeName.c_str()) +
                                      ";urp;StarOffice.ComponentContext"),
                    UNO_QUERY_THROW);
        desktop = css::frame::Desktop::create(context);
    }

    void take(std::ostream& out)
    {
        for (const auto& doc : spreadsheets()) {
            bool old = false;
            for (const auto& m : marked)
                old = old || m == doc;
            if (old)
                continue;
            const Reference<css::sheet::XSpreadsheets> sheets =
                Reference<css::sheet::XSpreadsheetDocument>(doc, UNO_QUERY_THROW)->getSheets();
            const Reference<css::frame::XModel> model(doc, UNO_QUERY_THROW);
            const Reference<css::awt::XWindow2> window(
                model->getCurrentController()->getFrame()->getContainerWindow(), UNO_QUERY_THROW);
            const Sequence<OUString> names = sheets->getElementNames();
            out << "doc " << int(window->isVisible()) << ' '
                << int(Reference<css::util::XModifiable>(doc, UNO_QUERY_THROW)->isModified()) << ' '
                << int(Reference<css::frame::XStorable>(doc, UNO_QUERY_THROW)->hasLocation()) << ' '
                << names.getLength() << '\n';
            for (const OUString& name : names) {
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
                long others = 0;
                for (const auto& a :
                     contentRanges(sheet, css::sheet::CellFlags::VALUE | css::sheet::CellFlags::DATETIME |
                                              css::sheet::CellFlags::FORMULA))
                    others += long(a.EndRow - a.StartRow + 1) * long(a.EndColumn - a.StartColumn + 1);
                out << "sheet " << others << ' ' << texts.size() << ' ' << escaped(utf8(name)) << '\n';
                for (const auto& [at, text] : texts)
                    out << at.first << ' ' << at.second << ' ' << escaped(text) << '\n';
            }
            Reference<css::util::XCloseable>(doc, UNO_QUERY_THROW)->close(true);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Dies with the test program; an office that goes away fails a call.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    std::signal(SIGPIPE, SIG_IGN);
    if (argc != 2) {
        std::cerr << "usage: office_inspect PIPE\n";
        return 2;
    }
    std::ios::sync_with_stdio(false);
    Inspector inspector;
    try {
        inspector.connect(argv[1]);
    } catch (const css::uno::Exception& e) {
        std::cout << "error cannot reach the test office: " << escaped(utf8(e.Message)) << std::endl;
        return 1;
    }
    std::cout << "ready" << std::endl;
    for (std::string command; std::getline(std::cin, command);) {
        try {
            if (command == "mark") {
                inspector.marked = inspector.spreadsheets();
            } else if (command == "take") {
                inspector.take(std::cout);
            } else if (command == "terminate") {
                try {
                    inspector.desktop->terminate();
                } catch (const css::uno::Exception&) {
                    // The bridge goes down with the office.
                }
                inspector.marked.clear();
                inspector.desktop.clear();
                inspector.context.clear();
            } else {
                std::cout << "error unknown command " << escaped(command) << std::endl;
                continue;
            }
            std::cout << "ok" << std::endl;
        } catch (const css::uno::Exception& e) {
            std::cout << "error cannot read the test office: " << escaped(utf8(e.Message)) << std::endl;
        }
    }
    // Quick way out: tearing the bridge down at exit races its threads.
    std::cout.flush();
    _exit(0);
}
