// ============================================================================
//  oTestPcx.h - 8-bit PCX pictures with a grey palette for the key-help
//  panel's tests and benchmark
// ============================================================================
#pragma once

#include <cstdint>
#include <vector>

// A width x height picture whose pixel (x, y) has the colour index
// `index(x, y)`; palette entry i is the grey (i, i, i).
template <class F>
std::vector<uint8_t> oMakeTestPcx(int width, int height, F index)
{
    std::vector<uint8_t> file(128, 0);
    file[0] = 10;
    file[1] = 5;
    file[2] = 1;
    file[3] = 8;
    file[8] = uint8_t(width - 1);
    file[10] = uint8_t(height - 1);
    file[65] = 1;
    file[66] = uint8_t(width);
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            const uint8_t v = uint8_t(index(x, y));
            if (v >= 192)
                file.push_back(0xC1);                           // a run of one: the value cannot stand alone
            file.push_back(v);
        }
    file.push_back(12);
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            file.push_back(uint8_t(i));
    return file;
}
