#pragma once
// The Calc export: the sheet layout written into a new document of the office
// suite, "Канал 1" inserted first and, for two channels, "Канал 2" second,
// before the document's own sheet. The document is left open and unsaved.
#include <memory>
#include <string>

#include "calcautomation.h"
#include "exportresult.h"
#include "exportsource.h"

namespace korsel {

// Takes the wrapper (null: no office module, whyNoOffice says why), releases
// and deletes it however the export ends. Failures: ExportFailure::NoOffice
// (kNoOffice) when the office cannot be reached; ExportFailure::Automation
// with the office's own message when a later call fails.
ExportResult exportToCalc(std::unique_ptr<CalcAutomation> calc, const ExportSource& source,
                          const Progress& progress = {}, const std::string& whyNoOffice = {});

}  // namespace korsel
