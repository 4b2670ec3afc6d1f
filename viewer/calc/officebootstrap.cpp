#include "officebootstrap.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/uno/RuntimeException.hpp>
#include <cppuhelper/bootstrap.hxx>
#include <cppuhelper/exc_hlp.hxx>
#include <osl/file.hxx>
#include <osl/process.h>
#include <osl/security.hxx>
#include <rtl/ustring.hxx>

namespace korsel {

namespace css = com::sun::star;
using css::uno::Reference;
using css::uno::XComponentContext;
using rtl::OUString;

namespace {

// A first start on a new profile takes several seconds; beyond this the
// office is taken as unreachable.
constexpr auto kAnswerTimeout = std::chrono::seconds(60);
constexpr auto kRetry = std::chrono::milliseconds(100);

// The office's program folder: UNO_PATH names another installation.
std::string programFolder()
{
    const char* p = std::getenv("UNO_PATH");
    return p && *p ? p : ZL_OFFICE_PROGRAM;
}

Reference<XComponentContext> localContext()
{
    // Made once and never destroyed: taken down at exit it would race the
    // bridge's threads.
    static Reference<XComponentContext>* context = [] {
        // Without it the runtime crashes instead of throwing.
        setenv("URE_BOOTSTRAP", "vnd.sun.star.pathname:" ZL_OFFICE_PROGRAM "/fundamentalrc", 0);
        return new Reference<XComponentContext>(cppu::defaultBootstrap_InitialComponentContext());
    }();
    return *context;
}

// One name per process: random, so no other program can guess it.
const OUString& pipeName()
{
    static const OUString name = [] {
        std::random_device rd;
        std::string n = "korsel" + std::to_string(getpid());
        for (int i = 0; i < 4; ++i)
            n += "_" + std::to_string(rd());
        return OUString::createFromAscii(n.c_str());
    }();
    return name;
}

std::string utf8(const OUString& s)
{
    const rtl::OString o = OUStringToOString(s, RTL_TEXTENCODING_UTF8);
    return std::string(o.getStr(), size_t(o.getLength()));
}

// The starter process; freed on every way out.
struct Starter {
    oslProcess handle = nullptr;
    ~Starter()
    {
        if (handle)
            osl_freeProcessHandle(handle);
    }
    // The exit code once it has ended, -1 while it runs.
    int exitCode()
    {
        if (!handle)
            return -1;
        TimeValue now{0, 0};
        if (osl_joinProcessWithTimeout(handle, &now) != osl_Process_E_None)
            return -1;
        oslProcessInfo info;
        info.Size = sizeof info;
        if (osl_getProcessInfo(handle, osl_Process_EXITCODE, &info) != osl_Process_E_None)
            return -1;
        return int(info.Code);
    }
};

}  // namespace

OfficeConnection connectOffice(std::string& why)
{
    const std::string soffice = programFolder() + "/soffice";
    if (access(soffice.c_str(), X_OK) != 0) {
        why = "офис не найден: " + soffice;
        return {};
    }
    const Reference<XComponentContext> local = localContext();
    if (!local.is()) {
        why = "среда UNO офиса не запускается";
        return {};
    }
    OUString sofficeUrl;
    if (osl::FileBase::getFileURLFromSystemPath(
            OUString(soffice.c_str(), sal_Int32(soffice.size()), RTL_TEXTENCODING_UTF8), sofficeUrl) !=
        osl::FileBase::E_None) {
        why = "неверный путь к офису: " + soffice;
        return {};
    }

    const Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local);
    const OUString connect = "uno:pipe,name=" + pipeName() + ";urp;StarOffice.ComponentContext";
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    Starter starter;
    std::string last;
    for (;;) {
        // Any failure is tried again until the deadline: besides an office
        // that does not listen yet, a new connection can be dropped by the
        // office right after it was accepted (DisposedException in the
        // middle of a call).
        try {
            OfficeConnection office;
            office.context.set(resolver->resolve(connect), css::uno::UNO_QUERY_THROW);
            office.serviceManager = office.context->getServiceManager();
            if (!office.serviceManager.is())
                throw css::uno::RuntimeException("the office gave no service manager");
            office.desktop.set(office.serviceManager->createInstanceWithContext("com.sun.star.frame.Desktop",
                                                                                office.context),
                               css::uno::UNO_QUERY_THROW);
            return office;
        } catch (const css::uno::Exception& e) {
            last = utf8(cppu::getCaughtException().getValueTypeName()) + ": " + utf8(e.Message);
        }
        if (!starter.handle) {
            // After the first failure: the office may not listen on the pipe
            // yet, so ask it to. An office that already does keeps its one
            // listener for the name.
            OUString args[] = {"--nologo",      "--nodefault",
                               "--norestore",   "--nocrashreport",
                               "--nolockcheck", "--accept=pipe,name=" + pipeName() + ";urp;"};
            rtl_uString* argv[std::size(args)];
            for (size_t i = 0; i < std::size(args); ++i)
                argv[i] = args[i].pData;
            osl::Security security;
            if (osl_executeProcess(sofficeUrl.pData, argv, sal_uInt32(std::size(args)), osl_Process_DETACHED,
                                   security.getHandle(), nullptr, nullptr, 0,
                                   &starter.handle) != osl_Process_E_None) {
                starter.handle = nullptr;
                why = "офис не запускается: " + soffice;
                return {};
            }
            continue;
        }
        // The starter ends at once after handing over to a running office,
        // and with an error when it could not start one.
        const int code = starter.exitCode();
        if (code > 0) {
            why = "офис завершился с кодом " + std::to_string(code);
            officeReasonToTerminal(last);
            return {};
        }
        if (std::chrono::steady_clock::now() > deadline) {
            why = "офис не ответил вовремя";
            officeReasonToTerminal(last);
            return {};
        }
        std::this_thread::sleep_for(kRetry);
    }
}

void officeReasonToTerminal(const std::string& reason)
{
    if (!reason.empty())
        std::fprintf(stderr, "korsel: office: %s\n", reason.c_str());
}

}  // namespace korsel
