#pragma once
// Runs a test under a locale whose decimal separator is a full stop or a
// comma, in the C library and in Qt alike. A comma locale is one installed
// here or one compiled into a private folder (LOCPATH points glibc there).
#include <QLocale>
#include <QTemporaryDir>

#include <clocale>
#include <cstdlib>
#include <string>

class TestLocale {
public:
    // "dot" or "comma"; false when no comma locale can be had.
    static bool use(const std::string& kind)
    {
        if (kind == "dot") {
            std::setlocale(LC_ALL, "C.UTF-8");
            QLocale::setDefault(QLocale::c());
            return true;
        }
        const char* name = commaName();
        if (!name || !std::setlocale(LC_ALL, name))
            return false;
        QLocale::setDefault(QLocale(QLocale::German));
        return *std::localeconv()->decimal_point == ',';
    }
    static void reset()
    {
        std::setlocale(LC_ALL, "C.UTF-8");
        QLocale::setDefault(QLocale::c());
    }

private:
    static const char* commaName()
    {
        static QTemporaryDir dir;
        static const char* name = []() -> const char* {
            for (const char* n : {"de_DE.UTF-8", "de_DE.utf8", "ru_RU.UTF-8", "ru_RU.utf8"})
                if (hasComma(n))
                    return n;
            if (!dir.isValid())
                return nullptr;
            const std::string cmd =
                "localedef -i de_DE -f UTF-8 '" + dir.path().toStdString() + "/de_DE.UTF-8' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0)
                return nullptr;
            setenv("LOCPATH", dir.path().toLocal8Bit().constData(), 1);
            return hasComma("de_DE.UTF-8") ? "de_DE.UTF-8" : nullptr;
        }();
        return name;
    }
    static bool hasComma(const char* n)
    {
        const bool ok = std::setlocale(LC_ALL, n) && *std::localeconv()->decimal_point == ',';
        std::setlocale(LC_ALL, "C.UTF-8");
        return ok;
    }
};
