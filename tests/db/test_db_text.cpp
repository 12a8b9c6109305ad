// Text conversion, SQL text analysis and value formats of the access layer (no server needed).
#include "FIBCharset.h"
#include "FIBFormat.h"
#include "internal/fbcore.h"

#include <gtest/gtest.h>

#include <iconv.h>

TEST(Win1251, TableMatchesIconvForEveryByte) {
    iconv_t cd = iconv_open("UTF-8", "CP1251");
    ASSERT_NE(cd, iconv_t(-1));
    for (int b = 0; b < 256; ++b) {
        if (b == 0x98)
            continue;  // no character in the code page
        char in = char(b);
        char out[8] = {};
        char *pin = &in, *pout = out;
        size_t inLeft = 1, outLeft = sizeof out;
        ASSERT_NE(iconv(cd, &pin, &inLeft, &pout, &outLeft), size_t(-1)) << b;
        const QString expected = QString::fromUtf8(out, qsizetype(sizeof out - outLeft));
        EXPECT_EQ(fib::win1251ToString(&in, 1), expected) << "byte " << b;
        EXPECT_EQ(fib::stringToWin1251(expected), QByteArray(1, in)) << "byte " << b;
    }
    iconv_close(cd);
}
