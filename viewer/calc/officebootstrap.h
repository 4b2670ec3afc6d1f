#pragma once
// Reaches the office through a pipe of its own (never a network port), one
// name for the whole run of the program: a second export finds the office
// already listening there instead of adding a listener each time. When
// nothing answers on the pipe, starts the office, which hands over to one
// already running on the user's profile. Unlike the SDK's own bootstrap it
// gives up after a while instead of waiting for ever.
#include <string>

#include <com/sun/star/frame/XComponentLoader.hpp>
#include <com/sun/star/lang/XMultiComponentFactory.hpp>
#include <com/sun/star/uno/XComponentContext.hpp>

namespace korsel {

struct OfficeConnection {
    css::uno::Reference<css::uno::XComponentContext> context;
    css::uno::Reference<css::lang::XMultiComponentFactory> serviceManager;
    css::uno::Reference<css::frame::XComponentLoader> desktop;
};

// The office's context, service manager and desktop, all three answering;
// all null with the reason in why (Russian, for the box) when the office
// cannot be reached in time. Throws css::uno::Exception when the local UNO
// runtime itself fails.
OfficeConnection connectOffice(std::string& why);

// The office's own reason for a failure is English: the box gets ours, the
// terminal this one.
void officeReasonToTerminal(const std::string& reason);

}  // namespace korsel
