#pragma once
// Reaches the office through a pipe of its own with a random name (never a
// network port): starts the office, which hands over to one already running
// on the user's profile, and connects. Unlike the SDK's own bootstrap it
// gives up after a while instead of waiting for ever.
#include <string>

#include <com/sun/star/uno/XComponentContext.hpp>

namespace korsel {

// The office's component context, or null with the reason in why.
// Throws css::uno::Exception when the local UNO runtime itself fails.
css::uno::Reference<css::uno::XComponentContext> bootstrapOffice(std::string& why);

}  // namespace korsel
