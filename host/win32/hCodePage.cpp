// ============================================================================
//  hCodePage.cpp - the ANSI code page (Windows-1252) into UTF-16
//
//  The system's texts are Windows-1252 bytes; the few platform calls that
//  take wide texts get them through MultiByteToWideChar. Bytes 0x80..0x9F
//  carry the code page's own letters and signs; every other byte is the
//  code point of the same number.
// ============================================================================
#include "windows.h"

namespace {

// 0x80..0x9F; the five bytes the code page leaves unused keep their number.
const char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t Wide(unsigned char c)
{
    return c >= 0x80 && c <= 0x9F ? kHigh[c - 0x80] : char16_t(c);
}

} // namespace

int MultiByteToWideChar(UINT /*codePage*/, DWORD /*flags*/, LPCSTR text, int length, LPWSTR wide, int wideLength)
{
    if (!text || length < -1 || length == 0 || wideLength < 0 || (wideLength > 0 && !wide)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int count = length;
    if (length == -1) {
        count = 0;
        while (text[count])
            ++count;
        ++count;                                                // the terminating zero
    }
    if (wideLength == 0)
        return count;
    if (count > wideLength) {
        wide[0] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < count; ++i)
        wide[i] = Wide(static_cast<unsigned char>(text[i]));
    return count;
}
