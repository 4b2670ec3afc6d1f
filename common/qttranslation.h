#pragma once
// Qt's own texts (standard buttons, file dialogs, the overwrite question) in
// Russian, as the rest of both programs, whatever the desktop's language.
class QCoreApplication;

namespace zl {

// Loads Qt's Russian translation into the application; false when the
// translation files are not installed (Qt then keeps its English texts).
bool installRussianQtTexts(QCoreApplication& app);

}  // namespace zl
