// ============================================================================
//  zString.cpp - zTEXT, the engine's one text type
// ============================================================================
#include "zString.h"

#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>

const zTEXT zSTR_EMPTY;
const zTEXT zSTR_SKIP("\r\t ");

namespace {

// ---------------------------------------------------------------------------
// Accented letters of code page 850: (capital, small). The two last rows are
// our own: small eth 0xD0 pairs with capital eth 0xD1; small y with diaeresis
// 0x98 has no capital in this code page and stays as it is. No code is both a
// capital and a small of the table, so every byte maps at most once and a
// lookup table gives the same answer as searching the rows in order.
// ---------------------------------------------------------------------------
struct zTAccentPair { unsigned char capital, small; };

constexpr zTAccentPair s_accents[] = {
    { 0x9A, 0x81 }, { 0x90, 0x82 }, { 0xB6, 0x83 }, { 0x8E, 0x84 }, { 0xB7, 0x85 },
    { 0x8F, 0x86 }, { 0x80, 0x87 }, { 0xD2, 0x88 }, { 0xD3, 0x89 }, { 0xD4, 0x8A },
    { 0xD8, 0x8B }, { 0xD7, 0x8C }, { 0xDE, 0x8D }, { 0x92, 0x91 }, { 0xE2, 0x93 },
    { 0x99, 0x94 }, { 0xE3, 0x95 }, { 0xEA, 0x96 }, { 0xEB, 0x97 }, { 0x9D, 0x9B },
    { 0xB5, 0xA0 }, { 0xD6, 0xA1 }, { 0xE0, 0xA2 }, { 0xE9, 0xA3 }, { 0xA5, 0xA4 },
    { 0xC7, 0xC6 }, { 0xE5, 0xE4 }, { 0xE8, 0xE7 }, { 0xED, 0xEC },
    { 0xD1, 0xD0 },
};

using zTCaseTable = std::array<unsigned char, 256>;

constexpr zTCaseTable MakeCaseTable(bool upper)
{
    zTCaseTable table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(i);
    for (int c = 'a'; c <= 'z'; ++c) {
        if (upper) table[c] = static_cast<unsigned char>(c - 'a' + 'A');
        else       table[c - 'a' + 'A'] = static_cast<unsigned char>(c);
    }
    // Rows in reverse so that the first matching row wins, as a search would.
    for (int r = static_cast<int>(std::size(s_accents)) - 1; r >= 0; --r) {
        if (upper) table[s_accents[r].small] = s_accents[r].capital;
        else       table[s_accents[r].capital] = s_accents[r].small;
    }
    return table;
}

constexpr zTCaseTable s_toUpper = MakeCaseTable(true);
constexpr zTCaseTable s_toLower = MakeCaseTable(false);

void MapBytes(std::string& text, const zTCaseTable& table)
{
    for (char& c : text)
        c = static_cast<char>(table[static_cast<unsigned char>(c)]);
}

bool InSet(const zTEXT& set, char c)
{
    return std::memchr(set.data(), c, set.size()) != nullptr;
}

// Start and length of the part that a position kind names around an
// occurrence at `pos` of length `len` in a text of `size` bytes.
void KindRange(int kind, size_t pos, size_t len, size_t size, size_t& start, size_t& count)
{
    switch (kind) {
    case zSTR_BEFORE: start = 0;         count = pos;                break;
    case zSTR_AFTER:  start = pos + len; count = size - (pos + len); break;
    case zSTR_TO:     start = 0;         count = pos + len;          break;
    case zSTR_FROM:   start = pos;       count = size - pos;         break;
    default:          start = pos;       count = len;                break;
    }
}

// The C locale, so that number parsing never depends on the host's locale.
locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and conversion
// ---------------------------------------------------------------------------
zTEXT::zTEXT(const char* text)
    : std::string(text ? text : "")
{
}

zTEXT::zTEXT(int value) : std::string(std::to_string(value)) {}
zTEXT::zTEXT(long value) : std::string(std::to_string(value)) {}
zTEXT::zTEXT(unsigned int value) : std::string(std::to_string(value)) {}
zTEXT::zTEXT(unsigned long value) : std::string(std::to_string(value)) {}
zTEXT::zTEXT(float value, int digits) : zTEXT(zFloatToText(value, digits)) {}
zTEXT::zTEXT(double value, int digits) : zTEXT(zFloatToText(value, digits)) {}

zTEXT zTEXT::Spaces(int n)
{
    return n > 0 ? zTEXT(std::string(static_cast<size_t>(n), ' ')) : zTEXT();
}

int zTEXT::ToInt() const
{
    // atoi's reading; out-of-range values are clamped instead of undefined.
    long value = strtol_l(c_str(), nullptr, 10, CLocale());
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float zTEXT::ToFloat() const
{
    return static_cast<float>(strtod_l(c_str(), nullptr, CLocale()));
}

// ---------------------------------------------------------------------------
// Case and alignment
// ---------------------------------------------------------------------------
zTEXT& zTEXT::ToUpper()
{
    MapBytes(*this, s_toUpper);
    return *this;
}

zTEXT& zTEXT::ToLower()
{
    MapBytes(*this, s_toLower);
    return *this;
}

zTEXT& zTEXT::Align(int kind, int width, char fill)
{
    if (fill == 0)
        fill = ' ';
    if (width <= 0 || static_cast<size_t>(width) <= size())
        return *this;
    size_t pad = static_cast<size_t>(width) - size();
    switch (kind) {
    case zSTR_RIGHT:  insert(0, pad, fill); break;
    case zSTR_CENTER: insert(0, pad / 2, fill); append(pad - pad / 2, fill); break;
    case zSTR_LEFT:   append(pad, fill); break;
    default:          break;
    }
    return *this;
}

// ---------------------------------------------------------------------------
// Word parsing
// ---------------------------------------------------------------------------
const char* zTEXT::FindWord(int n, const zTEXT& delimiters, const zTEXT& skip) const
{
    if (n < 1)
        return nullptr;
    bool inWord = false;
    for (size_t i = 0; i < size(); ++i) {
        char c = (*this)[i];
        if (InSet(skip, c)) {
            inWord = false;
        } else if (InSet(delimiters, c)) {
            if (n == 1)
                return data() + i;
            --n;
            inWord = false;
        } else if (!inWord) {
            if (n == 1)
                return data() + i;
            --n;
            inWord = true;
        }
    }
    return nullptr;
}

zTEXT zTEXT::GetWord(int n, const zTEXT& delimiters, const zTEXT& skip) const
{
    const char* start = FindWord(n, delimiters, skip);
    if (!start)
        return zTEXT();
    if (InSet(delimiters, *start))
        return zTEXT(*start);
    const char* end = data() + size();
    const char* p = start;
    while (p < end && !InSet(skip, *p) && !InSet(delimiters, *p))
        ++p;
    return zTEXT(start, static_cast<size_t>(p - start));
}

zTEXT zTEXT::GetWord(int n, const zTEXT& delimiters) const
{
    static const zTEXT blank(" ");
    return GetWord(n, delimiters, blank);
}

// ---------------------------------------------------------------------------
// Searching
// ---------------------------------------------------------------------------
int zTEXT::Search(const zTEXT& what, int n) const
{
    if (n < 1)
        return -1;
    size_t pos = find(what);
    // An empty text is found at the start, again and again.
    for (int i = 1; i < n && pos != npos && !what.empty(); ++i)
        pos = find(what, pos + what.size());
    return pos == npos ? -1 : static_cast<int>(pos);
}

int zTEXT::SearchBackward(const zTEXT& what, int n) const
{
    if (n < 1)
        return -1;
    size_t pos = rfind(what);
    for (int i = 1; i < n && pos != npos && !what.empty(); ++i)
        pos = pos >= what.size() ? rfind(what, pos - what.size()) : npos;
    return pos == npos ? -1 : static_cast<int>(pos);
}

// ---------------------------------------------------------------------------
// Cutting
// ---------------------------------------------------------------------------
zTEXT& zTEXT::Delete(const zTEXT& what, int kind)
{
    size_t pos = find(what);
    if (pos == npos)
        return *this;
    size_t start, count;
    KindRange(kind, pos, what.size(), size(), start, count);
    erase(start, count);
    return *this;
}

zTEXT zTEXT::Without(const zTEXT& what, int kind) const
{
    zTEXT copy(*this);
    copy.Delete(what, kind);
    return copy;
}

zTEXT& zTEXT::Crop(const zTEXT& what, int kind)
{
    size_t pos = find(what);
    if (pos == npos) {
        clear();
        return *this;
    }
    size_t start, count;
    KindRange(kind, pos, what.size(), size(), start, count);
    assign(substr(start, count));
    return *this;
}

zTEXT zTEXT::Substr(const zTEXT& what, int kind) const
{
    zTEXT copy(*this);
    copy.Crop(what, kind);
    return copy;
}

zTEXT& zTEXT::Crop(int pos, int len)
{
    assign(Substr(pos, len));
    return *this;
}

zTEXT zTEXT::Substr(int pos, int len) const
{
    // A negative position counts as past the end; a negative length as "to the end".
    if (pos < 0 || static_cast<size_t>(pos) >= size())
        return zTEXT();
    return zTEXT(substr(static_cast<size_t>(pos), len < 0 ? npos : static_cast<size_t>(len)));
}

// ---------------------------------------------------------------------------
// Concatenation
// ---------------------------------------------------------------------------
zTEXT operator+(const zTEXT& a, const zTEXT& b)
{
    zTEXT r(a);
    r.append(b);
    return r;
}

zTEXT operator+(const char* a, const zTEXT& b)
{
    zTEXT r(a);
    r.append(b);
    return r;
}

zTEXT operator+(char a, const zTEXT& b)
{
    zTEXT r(a);
    r.append(b);
    return r;
}

zTEXT operator+(const zTEXT& a, const char* b)
{
    zTEXT r(a);
    if (b)
        r.append(b);
    return r;
}

zTEXT operator+(const zTEXT& a, char b)
{
    zTEXT r(a);
    r.push_back(b);
    return r;
}

// ---------------------------------------------------------------------------
// Float text
//
// std::to_chars gives the exactly rounded digits in the scientific form
// "d.ddde+XX" independent of any locale; the engine's form is built from that:
// X is the exponent after rounding, so a value that rounds up to the next
// power of ten (9.999 at 3 digits) is written in the form of its rounded value.
// ---------------------------------------------------------------------------
zTEXT zFloatToText(double value, int digits)
{
    if (std::isnan(value))
        return zTEXT("nan");
    if (std::isinf(value))
        return zTEXT(value < 0 ? "-inf" : "inf");
    if (digits > 9) digits = 9;
    if (digits < 1) digits = 1;

    char sci[64];
    auto res = std::to_chars(sci, sci + sizeof(sci), value, std::chars_format::scientific, digits - 1);
    const char* end = res.ptr;
    const char* expMark = static_cast<const char*>(std::memchr(sci, 'e', static_cast<size_t>(end - sci)));
    if (!expMark)                                   // to_chars always writes one for finite values
        expMark = end;
    int x = 0;
    if (expMark < end)
        std::from_chars(expMark + (expMark[1] == '+' ? 2 : 1), end, x);

    // x is the exponent of d.ddd; the system counts it for 0.dddd, one higher.
    int e = (value == 0.0) ? 0 : x + 1;
    std::string out;
    if (e < 0 || e > digits) {
        std::string mantissa(static_cast<const char*>(sci), expMark);
        if (mantissa.find('.') == std::string::npos)
            mantissa += '.';                        // one digit: the point is still written
        while (mantissa.back() == '0')
            mantissa.pop_back();
        char expText[8];
        int ax = x < 0 ? -x : x;
        auto er = std::to_chars(expText, expText + sizeof(expText), ax);
        std::string expDigits(expText, er.ptr);
        while (expDigits.size() < 3)
            expDigits.insert(expDigits.begin(), '0');
        out = mantissa + 'e' + (x < 0 ? '-' : '+') + expDigits;
    } else {
        char fix[64];
        int decimals = digits - e;
        auto fr = std::to_chars(fix, fix + sizeof(fix), value, std::chars_format::fixed, decimals);
        out.assign(fix, fr.ptr);
        if (decimals > 0)
            while (out.back() == '0')
                out.pop_back();
    }
    return zTEXT(std::move(out));
}
