#include "maskedit.h"

#include <QValidator>

#include <algorithm>

namespace tarmis {

namespace {

// Characters with a meaning in Qt's mask language; as literals they are quoted.
bool isQtMaskMeta(QChar c) { return QStringView(u"AaNnXx90Dd#HhBb<>!{}[]\\;").contains(c); }

// The input characters of the forms' notation and their Qt counterparts.
QChar qtInputChar(char c)
{
    switch (c) {
    case 'L': return QLatin1Char('A');
    case 'l': return QLatin1Char('a');
    case 'A': return QLatin1Char('N');
    case 'a': return QLatin1Char('n');
    case 'C': return QLatin1Char('X');
    case 'c': return QLatin1Char('x');
    case '0': return QLatin1Char('9');
    case '9': return QLatin1Char('0');
    case '#': return QLatin1Char('#');
    default: return QChar();
    }
}

// Whether a position of a Qt mask takes `c` (the blank only where optional).
bool accepts(QChar qtChar, QChar c, QChar blank)
{
    const bool optional = qtChar.isLower() || qtChar == QLatin1Char('0') || qtChar == QLatin1Char('#');
    if (c == blank)
        return optional;
    switch (qtChar.toUpper().unicode()) {
    case 'A': return c.isLetter();
    case 'N': return c.isLetterOrNumber();
    case 'X': return !c.isSpace();
    case '9':
    case '0': return c.isDigit();
    case '#': return c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('+');
    default: return false;
    }
}

// A sign only in front of the digits of its run: "-5" or " -5", never
// "5-". The mask alone lets a sign into every sign place.
class SignFirst : public QValidator {
public:
    enum Place : char { Literal, SignPlace, OtherInput };

    SignFirst(std::vector<Place> places, QChar blank, QObject* parent)
        : QValidator(parent), places_(std::move(places)), blank_(blank)
    {
    }

    State validate(QString& input, int&) const override
    {
        bool filled = false;  // something stands before, in this run
        for (int i = 0; i < int(input.size()) && i < int(places_.size()); ++i) {
            const QChar c = input[i];
            if (places_[size_t(i)] == Literal) {
                filled = false;
                continue;
            }
            if (c == QLatin1Char('-') || c == QLatin1Char('+')) {
                if (filled)
                    return Invalid;
                filled = true;
            } else if (c != blank_) {
                filled = true;
            }
        }
        return Acceptable;
    }

private:
    std::vector<Place> places_;
    QChar blank_;
};

}  // namespace

MaskEdit::Parsed MaskEdit::parse(std::string_view editMask)
{
    Parsed p;
    // Fields: the mask, the keep-literals flag, the blank character.
    size_t end = 0;
    while (end < editMask.size() && editMask[end] != ';') {
        if (editMask[end] == '\\')
            ++end;
        ++end;
    }
    const std::string_view body = editMask.substr(0, std::min(end, editMask.size()));
    if (end < editMask.size()) {
        std::string_view rest = editMask.substr(end + 1);
        const size_t semi = rest.find(';');
        const std::string_view keep = rest.substr(0, semi);
        p.keepLiterals = keep != "0";
        if (semi != std::string_view::npos && semi + 1 < rest.size())
            p.blank = QLatin1Char(rest[semi + 1]);
    }

    // First the places and the case switches in order, then Qt's mask.
    struct Item {
        enum Kind { Switch, Input, Literal } kind;
        QChar ch;  // Qt's character of an input or a switch, or the literal
    };
    std::vector<Item> items;
    for (size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '!') {
            p.rightAligned = true;
        } else if (c == '>') {
            items.push_back({Item::Switch, QLatin1Char('>')});
        } else if (c == '<') {
            const bool off = i + 1 < body.size() && body[i + 1] == '>';
            items.push_back({Item::Switch, QLatin1Char(off ? '!' : '<')});
            i += off ? 1 : 0;
        } else if (c == '\\') {
            if (++i < body.size())
                items.push_back({Item::Literal, QLatin1Char(body[i])});
        } else if (c == '/') {
            items.push_back({Item::Literal, QLatin1Char('.')});
        } else if (c == '_') {
            items.push_back({Item::Literal, QLatin1Char(' ')});
        } else if (const QChar q = qtInputChar(c); !q.isNull()) {
            items.push_back({Item::Input, q});
        } else {
            items.push_back({Item::Literal, QLatin1Char(c)});
        }
    }
    // In a right-aligned run that opens with a sign place, the sign of a
    // short number lands in a later place (" -5,0"), so its optional digit
    // places take a sign too; SignFirst keeps a sign in front of the digits.
    bool signRun = false;
    bool runStart = true;
    for (Item& it : items) {
        if (it.kind == Item::Literal) {
            runStart = true;
            continue;
        }
        if (it.kind != Item::Input)
            continue;
        if (runStart)
            signRun = p.rightAligned && it.ch == QLatin1Char('#');
        else if (signRun && it.ch == QLatin1Char('0'))
            it.ch = QLatin1Char('#');
        runStart = false;
    }
    for (const Item& it : items) {
        if (it.kind == Item::Switch) {
            p.qt += it.ch;
            continue;
        }
        if (it.kind == Item::Literal && isQtMaskMeta(it.ch))
            p.qt += QLatin1Char('\\');
        p.qt += it.ch;
        p.positions.push_back({it.kind == Item::Input, it.ch});
    }
    p.qt += QLatin1Char(';');
    p.qt += p.blank;
    return p;
}

QString MaskEdit::qtMask(std::string_view editMask) { return parse(editMask).qt; }

MaskEdit::MaskEdit(std::string_view editMask, QWidget* parent) : QLineEdit(parent), mask_(parse(editMask))
{
    setInputMask(mask_.qt);
    std::vector<SignFirst::Place> places;
    for (const Position& pos : mask_.positions)
        places.push_back(!pos.input                   ? SignFirst::Literal
                         : pos.ch == QLatin1Char('#') ? SignFirst::SignPlace
                                                      : SignFirst::OtherInput);
    if (std::count(places.begin(), places.end(), SignFirst::SignPlace) > 1)
        setValidator(new SignFirst(std::move(places), mask_.blank, this));
}

void MaskEdit::setMaskedText(const QString& text)
{
    if (!mask_.rightAligned) {
        setText(text);
        return;
    }
    QString shown;
    int from = 0;  // where the next piece of `text` starts
    const size_t n = mask_.positions.size();
    for (size_t i = 0; i < n;) {
        if (!mask_.positions[i].input) {
            const QChar lit = mask_.positions[i].ch;
            shown += lit;
            if (from < text.size() && text[from] == lit)
                ++from;
            ++i;
            continue;
        }
        // A run of input positions takes the text up to the next literal.
        size_t runEnd = i;
        while (runEnd < n && mask_.positions[runEnd].input)
            ++runEnd;
        const int len = int(runEnd - i);
        int to = runEnd < n ? int(text.indexOf(mask_.positions[runEnd].ch, from)) : -1;
        if (to < 0)
            to = int(text.size());
        QString piece = text.mid(from, to - from);
        from = to;
        // A leading zero gives way when the run is short: -0,5 in one place reads -,5.
        const int sign = piece.startsWith(QLatin1Char('-')) || piece.startsWith(QLatin1Char('+')) ? 1 : 0;
        while (piece.size() > len && piece.size() > sign && piece[sign] == QLatin1Char('0'))
            piece.remove(sign, 1);
        piece = piece.left(len);
        // Right-aligned, or as far right as the places allow (a sign only
        // fits a sign place): the field reads the same either way.
        auto fits = [&](int offset) {
            for (int k = 0; k < piece.size(); ++k)
                if (!accepts(mask_.positions[i + size_t(offset + k)].ch, piece[k], mask_.blank))
                    return false;
            return true;
        };
        int offset = len - int(piece.size());
        while (offset > 0 && !fits(offset))
            --offset;
        QString run = QString(offset, mask_.blank) + piece;
        run = run.leftJustified(len, mask_.blank);
        for (int k = 0; k < len; ++k)
            shown += accepts(mask_.positions[i + size_t(k)].ch, run[k], mask_.blank) ? run[k] : mask_.blank;
        i = runEnd;
    }
    setText(shown);
}

QString MaskEdit::maskedText() const
{
    const QString shown = displayText();
    QString out;
    const size_t n = mask_.positions.size();
    for (size_t i = 0; i < n;) {
        if (!mask_.positions[i].input) {
            if (mask_.keepLiterals)
                out += mask_.positions[i].ch;
            ++i;
            continue;
        }
        size_t runEnd = i;
        while (runEnd < n && mask_.positions[runEnd].input)
            ++runEnd;
        QString run = shown.mid(qsizetype(i), qsizetype(runEnd - i));
        run = run.leftJustified(qsizetype(runEnd - i), mask_.blank);
        run.replace(mask_.blank, QLatin1Char(' '));
        if (mask_.rightAligned) {
            const int len = int(run.size());
            while (run.endsWith(QLatin1Char(' ')))
                run.chop(1);
            run = run.rightJustified(len, QLatin1Char(' '));
        }
        out += run;
        i = runEnd;
    }
    return out;
}

}  // namespace tarmis
