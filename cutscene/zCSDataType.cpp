// ============================================================================
//  zCSDataType.cpp - the typed parameters of a cutscene command
// ============================================================================
#include "zCSDataType.h"

#include "zDisk.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <climits>

zTEXT zCSFloatText(float value)
{
    // Nine digits at most, but no more than the float needs to read back as
    // itself: 0.05 is written "5.e-002", not with the float's binary noise
    // in its ninth digit.
    char shortest[32];
    auto res = std::to_chars(shortest, shortest + sizeof(shortest), value, std::chars_format::scientific);
    const char* exponent = std::find(shortest, res.ptr, 'e');
    if (exponent == res.ptr)                        // not a number, infinite
        return zFloatToText(value, 9);
    int digits = int(std::count_if(static_cast<const char*>(shortest), exponent, [](char c) { return c >= '0' && c <= '9'; }));
    // A whole number keeps one fraction digit so that its point is written ("2.").
    int x = 0;
    std::from_chars(exponent + (exponent[1] == '+' ? 2 : 1), res.ptr, x);
    digits = std::max(digits, x + 2);
    return zFloatToText(value, std::min(digits, 9));
}

namespace {

void WriteLine(zFILE& file, const char* head, const zTEXT& value)
{
    file.Write(zTEXT(head) + value + ");\r\n");
}

} // namespace

void zCCSInteger::Write(zFILE& file, int /*binary*/)
{
    WriteLine(file, "INT (", zTEXT(value));
}

int zCCSFloat::GetInt() const
{
    // Truncation toward zero; a value outside int (or not a number) must not
    // make the conversion undefined.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT_MAX;
    if (value <= -2147483648.0f)
        return INT_MIN;
    return int(value);
}

zTEXT zCCSFloat::GetText() const
{
    return zCSFloatText(value);
}

void zCCSFloat::Write(zFILE& file, int /*binary*/)
{
    WriteLine(file, "FLOAT (", zCSFloatText(value));
}

void zCCSString::Write(zFILE& file, int /*binary*/)
{
    WriteLine(file, "STRING (", text);
}

void zCCSComplex::BindVob(const zTEXT& name, zCVob* v)
{
    if (name == text)
        vob = v;
}

void zCCSComplex::Write(zFILE& file, int binary)
{
    file.Write(zTEXT("CLASS VOB"));
    zCCSString::Write(file, binary);
}
