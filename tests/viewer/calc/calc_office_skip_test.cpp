// Built in place of the real-office tests where the office's SDK is missing.
#include <gtest/gtest.h>

TEST(CalcOffice, NeedsLibreOfficeAndItsSdk)
{
    GTEST_SKIP() << "LibreOffice or its SDK is not installed: the Calc module is not built";
}
