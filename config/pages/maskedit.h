#pragma once
// A masked entry field in the forms' own mask notation, translated into Qt's
// and read back position by position as that notation means it.
#include <QLineEdit>
#include <QString>

#include <string_view>
#include <vector>

namespace tarmis {

// A masked entry field. Its mask is written in the forms' own notation:
// '0' a required digit, '9' an optional digit, '#' an optional digit or
// sign, 'L'/'l' a letter, 'A'/'a' a letter or digit, 'C'/'c' any character
// (upper case required, lower case optional), '/' and ':' the date and time
// separators ('.' and ':'), '\' quotes the next character, '!' right-aligns
// each run of optional positions with blanks in front; after ';' the flag
// that keeps literals in the text and the character shown in empty
// positions ("!#99,0;1; "). Qt's mask language differs ('9' and '0' swap,
// '!' means something else), so the field translates it and keeps the text
// position by position the way the notation means it.
class MaskEdit : public QLineEdit {
    Q_OBJECT
public:
    MaskEdit(std::string_view editMask, QWidget* parent = nullptr);

    // Qt's input mask for an edit mask, "mask;blank".
    static QString qtMask(std::string_view editMask);

    // Puts a text in: its pieces between the literals go into the runs of
    // positions between them, right-aligned when the mask says '!'.
    void setMaskedText(const QString& text);
    // The text as the field holds it: one character per position, empty
    // positions as blanks, runs right-aligned when the mask says '!' (so
    // "5,5" typed from the left reads "  5,5"), literals left out when the
    // mask does not keep them.
    QString maskedText() const;

private:
    struct Position {
        bool input = false;
        QChar ch;  // the Qt mask character of an input, else the literal
    };
    struct Parsed {
        QString qt;
        std::vector<Position> positions;
        QChar blank = QLatin1Char('_');
        bool rightAligned = false;
        bool keepLiterals = true;
    };
    static Parsed parse(std::string_view editMask);

    Parsed mask_;
};

}  // namespace tarmis
