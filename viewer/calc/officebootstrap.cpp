#include "officebootstrap.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <thread>

#include <com/sun/star/bridge/UnoUrlResolver.hpp>
#include <com/sun/star/bridge/XUnoUrlResolver.hpp>
#include <com/sun/star/connection/NoConnectException.hpp>
#include <cppuhelper/bootstrap.hxx>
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

OUString randomPipeName()
{
    std::random_device rd;
    std::string name = "korsel" + std::to_string(getpid());
    for (int i = 0; i < 4; ++i)
        name += "_" + std::to_string(rd());
    return OUString::createFromAscii(name.c_str());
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

Reference<XComponentContext> bootstrapOffice(std::string& why)
{
    const std::string soffice = programFolder() + "/soffice";
    if (access(soffice.c_str(), X_OK) != 0) {
        why = "no office at " + soffice;
        return {};
    }
    const Reference<XComponentContext> local = localContext();
    if (!local.is()) {
        why = "no local UNO runtime";
        return {};
    }

    OUString sofficeUrl;
    if (osl::FileBase::getFileURLFromSystemPath(OUString(soffice.c_str(), sal_Int32(soffice.size()), RTL_TEXTENCODING_UTF8), sofficeUrl) !=
        osl::FileBase::E_None) {
        why = "bad office path " + soffice;
        return {};
    }
    const OUString pipe = randomPipeName();
    OUString args[] = {"--nologo", "--nodefault", "--norestore", "--nocrashreport", "--nolockcheck",
                       "--accept=pipe,name=" + pipe + ";urp;"};
    rtl_uString* argv[std::size(args)];
    for (size_t i = 0; i < std::size(args); ++i)
        argv[i] = args[i].pData;
    osl::Security security;
    Starter starter;
    const oslProcessError started =
        osl_executeProcess(sofficeUrl.pData, argv, sal_uInt32(std::size(args)), osl_Process_DETACHED,
                           security.getHandle(), nullptr, nullptr, 0, &starter.handle);
    if (started != osl_Process_E_None) {
        why = "cannot start " + soffice;
        return {};
    }

    const Reference<css::bridge::XUnoUrlResolver> resolver = css::bridge::UnoUrlResolver::create(local);
    const OUString connect = "uno:pipe,name=" + pipe + ";urp;StarOffice.ComponentContext";
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    for (;;) {
        try {
            return Reference<XComponentContext>(resolver->resolve(connect), css::uno::UNO_QUERY_THROW);
        } catch (const css::connection::NoConnectException&) {
        }
        // The starter ends at once after handing over to a running office,
        // and with an error when it could not start one.
        const int code = starter.exitCode();
        if (code > 0) {
            why = "the office ended with code " + std::to_string(code);
            return {};
        }
        if (std::chrono::steady_clock::now() > deadline) {
            why = "the office did not answer";
            return {};
        }
        std::this_thread::sleep_for(kRetry);
    }
}

}  // namespace korsel
