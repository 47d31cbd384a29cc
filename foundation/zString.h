// ============================================================================
//  zString.h - zTEXT, the engine's one text type
//
//  A value type on top of std::string: every standard string operation is
//  there, plus the engine's own case mapping (with a table of accented
//  code-page-850 letters), alignment, construction from numbers, word parsing,
//  n-th occurrence search and cutting around an occurrence. Text is bytes;
//  positions and lengths are byte counts from 0, -1 means "not found".
// ============================================================================
#pragma once

#include <string>
#include <string_view>

// Position kinds for Delete, Without, Crop and Substr around an occurrence.
enum {
    zSTR_ONLY   = 0,    // the occurrence itself
    zSTR_BEFORE = 1,    // the part before it
    zSTR_AFTER  = 2,    // the part after it
    zSTR_TO     = 3,    // the part up to and including it
    zSTR_FROM   = 4,    // the part from its start to the end
};

// Alignment kinds for Align.
enum {
    zSTR_RIGHT  = 0,    // fill in front, text ends flush right
    zSTR_CENTER = 1,    // smaller half of the fill in front
    zSTR_LEFT   = 2,    // fill behind, text starts flush left
};

class zTEXT : public std::string {
public:
    zTEXT() = default;
    zTEXT(const char* text);                        // null gives the empty text
    zTEXT(const char* text, size_t len) : std::string(text, len) {}
    zTEXT(const std::string& text) : std::string(text) {}
    zTEXT(std::string&& text) : std::string(std::move(text)) {}
    zTEXT(std::string_view text) : std::string(text) {}
    explicit zTEXT(char ch) : std::string(1, ch) {}
    explicit zTEXT(int value);                      // decimal, '-' for negatives
    explicit zTEXT(long value);
    explicit zTEXT(unsigned int value);
    explicit zTEXT(unsigned long value);
    explicit zTEXT(float value, int digits = 9);    // the engine's float text, digits clamped to 1..9
    explicit zTEXT(double value, int digits = 9);

    static zTEXT    Spaces(int n);                  // n blanks (none for n <= 0)

    int             ToInt() const;                  // as atoi: leading integer or 0
    float           ToFloat() const;                // as atof: leading number or 0

    // Case and alignment, in place; each returns the text itself.
    zTEXT&          ToUpper();                      // a-z and the accented small letters
    zTEXT&          ToLower();                      // A-Z and the accented capitals
    zTEXT&          Align(int kind, int width, char fill = ' ');  // fill 0 means blank

    // Word parsing; words are counted from 1.
    const char*     FindWord(int n, const zTEXT& delimiters, const zTEXT& skip) const; // null when missing
    zTEXT           GetWord(int n, const zTEXT& delimiters, const zTEXT& skip) const;  // empty when missing
    zTEXT           GetWord(int n, const zTEXT& delimiters) const;                     // skip set is the blank

    // n-th occurrence, non-overlapping; n = 0 gives -1.
    int             Search(const zTEXT& what, int n = 1) const;
    int             SearchBackward(const zTEXT& what, int n = 1) const;

    // Cutting around the first occurrence of `what` (kinds zSTR_ONLY .. zSTR_FROM).
    zTEXT&          Delete(const zTEXT& what, int kind);        // removes that part; unchanged when absent
    zTEXT           Without(const zTEXT& what, int kind) const; // copy with Delete applied
    zTEXT&          Crop(const zTEXT& what, int kind);          // keeps that part; empty when absent
    zTEXT           Substr(const zTEXT& what, int kind) const;  // copy of what Crop would keep
    zTEXT&          Crop(int pos, int len);                     // keeps [pos, pos+len); empty past the end
    zTEXT           Substr(int pos, int len) const;
};

zTEXT operator+(const zTEXT& a, const zTEXT& b);
zTEXT operator+(const char* a, const zTEXT& b);
zTEXT operator+(char a, const zTEXT& b);
zTEXT operator+(const zTEXT& a, const char* b);
zTEXT operator+(const zTEXT& a, char b);

extern const zTEXT zSTR_EMPTY;                      // ""
extern const zTEXT zSTR_SKIP;                       // "\r\t " - skip set for command lines and console input

// The engine's number text of a floating value with `digits` significant
// digits (1..9): fixed form for magnitudes from 0.1 up to 10^digits, else the
// exponent form with a signed three-digit exponent; trailing fraction zeros are
// removed but a written point stays ("100.", "2.5", "5.e-002", "1.5e+003").
// Locale-independent.
zTEXT zFloatToText(double value, int digits);
