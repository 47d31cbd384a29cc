// ============================================================================
//  hDisplayTestKit.h - what the tests on a real X display share
//
//  Running a command and reading what it printed, picking a number behind a
//  label (xwininfo's "Absolute upper-left X:  12"), reading the screenshot
//  that xwd and ImageMagick write as a binary PPM, comparing colours with
//  some slack, and pumping the stand-in's messages for a while so the window
//  gets painted.
// ============================================================================
#pragma once

#include "windows.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace hDisplayTestKit {

// Everything the command writes to its standard output.
inline std::string Capture(const std::string& command)
{
    std::string out;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof(buffer), p))
            out += buffer;
        pclose(p);
    }
    return out;
}

// The number behind `label` in `text`, or -1 when the label is missing.
inline int Field(const std::string& text, const std::string& label)
{
    size_t at = text.find(label);
    return at == std::string::npos ? -1 : atoi(text.c_str() + at + label.size());
}

struct Picture {
    int width = 0, height = 0;
    std::vector<BYTE> rgb;
    DWORD At(int x, int y) const            // 0xRRGGBB
    {
        size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return DWORD(rgb[i]) << 16 | DWORD(rgb[i + 1]) << 8 | rgb[i + 2];
    }
};

// The next header number of a PPM, skipping comment lines.
inline int PpmNumber(std::istream& in)
{
    for (;;) {
        in >> std::ws;
        if (in.peek() != '#')
            break;
        std::string comment;
        std::getline(in, comment);
    }
    int value = -1;
    in >> value;
    return value;
}

// A binary PPM (P6, maxval 255) as ImageMagick writes it.
inline bool ReadPpm(const std::string& path, Picture* pic)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    in >> magic;
    pic->width = PpmNumber(in);
    pic->height = PpmNumber(in);
    int maxval = PpmNumber(in);
    in.get();
    if (magic != "P6" || maxval != 255 || pic->width <= 0 || pic->height <= 0)
        return false;
    pic->rgb.resize(size_t(pic->width) * size_t(pic->height) * 3);
    in.read(reinterpret_cast<char*>(pic->rgb.data()), std::streamsize(pic->rgb.size()));
    return bool(in);
}

// Every channel of two 0xRRGGBB colours within `slack` of each other.
inline bool Near(DWORD got, DWORD want, int slack)
{
    for (int shift = 0; shift <= 16; shift += 8) {
        int d = int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF);
        if (d < -slack || d > slack)
            return false;
    }
    return true;
}

inline void PumpFor(int milliseconds)
{
    for (int elapsed = 0; elapsed < milliseconds; elapsed += 10) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

} // namespace hDisplayTestKit
