#pragma once
// Message, input and file boxes behind one small interface, so handlers never
// talk to QMessageBox directly and tests can answer every box.
#include <QString>
#include <QWidget>

namespace zl {

enum class MsgIcon { None, Information, Warning, Error, Question };

enum MsgButton : unsigned { Ok = 1, Cancel = 2, Yes = 4, No = 8 };
using MsgButtons = unsigned;  // an OR of MsgButton

struct InputResult {
    QString text;
    bool accepted = false;
};

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A modal box; returns the button that closed it (Escape / close box
    // count as Cancel, or No, or Ok, whichever the box has).
    virtual MsgButton message(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                              MsgButtons buttons) = 0;
    // A modal one-line input box.
    virtual InputResult input(QWidget* parent, const QString& caption, const QString& prompt,
                              const QString& initial) = 0;
    // A modal file-open dialog starting in `folder`, any file; the chosen
    // path, or an empty string when cancelled.
    virtual QString openFile(QWidget* parent, const QString& caption, const QString& folder) = 0;
    // A modal file-save dialog starting in `folder`, showing the files that
    // `filter` names ("txt (*.txt)"); `defaultSuffix` ("txt") is added to a
    // name typed without one, and replacing an existing file is asked first.
    // The chosen path, or an empty string when cancelled.
    virtual QString saveFile(QWidget* parent, const QString& caption, const QString& folder,
                             const QString& filter, const QString& defaultSuffix) = 0;

    // Shorthands for the usual boxes.
    void error(QWidget* parent, const QString& text, const QString& caption)
    {
        message(parent, text, caption, MsgIcon::Error, Ok);
    }

    // A modal box for a secret: what is typed is shown masked, at most
    // maxLength characters; Cancel gives an empty text. Nothing of the
    // entry is kept by the box.
    virtual InputResult password(QWidget* parent, const QString& caption, const QString& prompt,
                                 int maxLength) = 0;
};

// Writes the settings file; a failure is told in an error box naming the
// file, since settings lost silently are found out only at the next start.
class IniFile;
void saveSettingsFile(IniFile& ini, Dialogs& dialogs, QWidget* parent);

// The real boxes. Texts are shown as plain text, never as rich text.
class QtDialogs : public Dialogs {
public:
    MsgButton message(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                      MsgButtons buttons) override;
    InputResult input(QWidget* parent, const QString& caption, const QString& prompt,
                      const QString& initial) override;
    QString openFile(QWidget* parent, const QString& caption, const QString& folder) override;
    QString saveFile(QWidget* parent, const QString& caption, const QString& folder, const QString& filter,
                     const QString& defaultSuffix) override;
    InputResult password(QWidget* parent, const QString& caption, const QString& prompt,
                         int maxLength) override;
};

}  // namespace zl
