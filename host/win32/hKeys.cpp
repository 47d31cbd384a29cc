// ============================================================================
//  hKeys.cpp - Win32 stand-in: host keys (USB HID usage ids) to Windows
//  virtual keys, scan codes and the extended-key flag
//
//  The one translation table of the stand-in; the headless injection and the
//  SDL back end (whose scancodes are HID usage ids) both go through it. Scan
//  codes are those of set 1, as the platform reports them in key messages.
// ============================================================================
#include "hInternal.h"
#include "hKeyNames.h"

#include <cstdlib>

namespace {

// usage, virtual key, virtual key with Num Lock off, scan code, extended
const HOSTKEY kKeys[] = {
    {4, 'A', 'A', 0x1E, 0},  {5, 'B', 'B', 0x30, 0},  {6, 'C', 'C', 0x2E, 0},  {7, 'D', 'D', 0x20, 0},
    {8, 'E', 'E', 0x12, 0},  {9, 'F', 'F', 0x21, 0},  {10, 'G', 'G', 0x22, 0}, {11, 'H', 'H', 0x23, 0},
    {12, 'I', 'I', 0x17, 0}, {13, 'J', 'J', 0x24, 0}, {14, 'K', 'K', 0x25, 0}, {15, 'L', 'L', 0x26, 0},
    {16, 'M', 'M', 0x32, 0}, {17, 'N', 'N', 0x31, 0}, {18, 'O', 'O', 0x18, 0}, {19, 'P', 'P', 0x19, 0},
    {20, 'Q', 'Q', 0x10, 0}, {21, 'R', 'R', 0x13, 0}, {22, 'S', 'S', 0x1F, 0}, {23, 'T', 'T', 0x14, 0},
    {24, 'U', 'U', 0x16, 0}, {25, 'V', 'V', 0x2F, 0}, {26, 'W', 'W', 0x11, 0}, {27, 'X', 'X', 0x2D, 0},
    {28, 'Y', 'Y', 0x15, 0}, {29, 'Z', 'Z', 0x2C, 0},
    {30, '1', '1', 0x02, 0}, {31, '2', '2', 0x03, 0}, {32, '3', '3', 0x04, 0}, {33, '4', '4', 0x05, 0},
    {34, '5', '5', 0x06, 0}, {35, '6', '6', 0x07, 0}, {36, '7', '7', 0x08, 0}, {37, '8', '8', 0x09, 0},
    {38, '9', '9', 0x0A, 0}, {39, '0', '0', 0x0B, 0},
    {40, VK_RETURN, VK_RETURN, 0x1C, 0},
    {41, VK_ESCAPE, VK_ESCAPE, 0x01, 0},
    {42, VK_BACK, VK_BACK, 0x0E, 0},
    {43, VK_TAB, VK_TAB, 0x0F, 0},
    {44, VK_SPACE, VK_SPACE, 0x39, 0},
    {45, VK_OEM_MINUS, VK_OEM_MINUS, 0x0C, 0},
    {46, VK_OEM_PLUS, VK_OEM_PLUS, 0x0D, 0},
    {47, VK_OEM_4, VK_OEM_4, 0x1A, 0},
    {48, VK_OEM_6, VK_OEM_6, 0x1B, 0},
    {49, VK_OEM_5, VK_OEM_5, 0x2B, 0},
    {50, VK_OEM_5, VK_OEM_5, 0x2B, 0},         // non-US hash, where the backslash key sits
    {51, VK_OEM_1, VK_OEM_1, 0x27, 0},
    {52, VK_OEM_7, VK_OEM_7, 0x28, 0},
    {53, VK_OEM_3, VK_OEM_3, 0x29, 0},
    {54, VK_OEM_COMMA, VK_OEM_COMMA, 0x33, 0},
    {55, VK_OEM_PERIOD, VK_OEM_PERIOD, 0x34, 0},
    {56, VK_OEM_2, VK_OEM_2, 0x35, 0},
    {57, VK_CAPITAL, VK_CAPITAL, 0x3A, 0},
    {58, VK_F1, VK_F1, 0x3B, 0},   {59, VK_F2, VK_F2, 0x3C, 0},   {60, VK_F3, VK_F3, 0x3D, 0},
    {61, VK_F4, VK_F4, 0x3E, 0},   {62, VK_F5, VK_F5, 0x3F, 0},   {63, VK_F6, VK_F6, 0x40, 0},
    {64, VK_F7, VK_F7, 0x41, 0},   {65, VK_F8, VK_F8, 0x42, 0},   {66, VK_F9, VK_F9, 0x43, 0},
    {67, VK_F10, VK_F10, 0x44, 0}, {68, VK_F11, VK_F11, 0x57, 0}, {69, VK_F12, VK_F12, 0x58, 0},
    {70, VK_SNAPSHOT, VK_SNAPSHOT, 0x37, 1},
    {71, VK_SCROLL, VK_SCROLL, 0x46, 0},
    {72, VK_PAUSE, VK_PAUSE, 0x45, 0},
    {73, VK_INSERT, VK_INSERT, 0x52, 1},
    {74, VK_HOME, VK_HOME, 0x47, 1},
    {75, VK_PRIOR, VK_PRIOR, 0x49, 1},
    {76, VK_DELETE, VK_DELETE, 0x53, 1},
    {77, VK_END, VK_END, 0x4F, 1},
    {78, VK_NEXT, VK_NEXT, 0x51, 1},
    {79, VK_RIGHT, VK_RIGHT, 0x4D, 1},
    {80, VK_LEFT, VK_LEFT, 0x4B, 1},
    {81, VK_DOWN, VK_DOWN, 0x50, 1},
    {82, VK_UP, VK_UP, 0x48, 1},
    {83, VK_NUMLOCK, VK_NUMLOCK, 0x45, 1},      // Num Lock reports itself as an extended key
    {84, VK_DIVIDE, VK_DIVIDE, 0x35, 1},
    {85, VK_MULTIPLY, VK_MULTIPLY, 0x37, 0},
    {86, VK_SUBTRACT, VK_SUBTRACT, 0x4A, 0},
    {87, VK_ADD, VK_ADD, 0x4E, 0},
    {88, VK_RETURN, VK_RETURN, 0x1C, 1},        // keypad Enter
    {89, VK_NUMPAD1, VK_END, 0x4F, 0},
    {90, VK_NUMPAD2, VK_DOWN, 0x50, 0},
    {91, VK_NUMPAD3, VK_NEXT, 0x51, 0},
    {92, VK_NUMPAD4, VK_LEFT, 0x4B, 0},
    {93, VK_NUMPAD5, VK_CLEAR, 0x4C, 0},
    {94, VK_NUMPAD6, VK_RIGHT, 0x4D, 0},
    {95, VK_NUMPAD7, VK_HOME, 0x47, 0},
    {96, VK_NUMPAD8, VK_UP, 0x48, 0},
    {97, VK_NUMPAD9, VK_PRIOR, 0x49, 0},
    {98, VK_NUMPAD0, VK_INSERT, 0x52, 0},
    {99, VK_DECIMAL, VK_DELETE, 0x53, 0},
    {100, VK_OEM_102, VK_OEM_102, 0x56, 0},
    {101, VK_APPS, VK_APPS, 0x5D, 1},
    {224, VK_CONTROL, VK_CONTROL, 0x1D, 0},     // left Control
    {225, VK_SHIFT, VK_SHIFT, 0x2A, 0},         // left Shift
    {226, VK_MENU, VK_MENU, 0x38, 0},           // left Alt
    {227, VK_LWIN, VK_LWIN, 0x5B, 1},
    {228, VK_CONTROL, VK_CONTROL, 0x1D, 1},     // right Control
    {229, VK_SHIFT, VK_SHIFT, 0x36, 0},         // right Shift is no extended key
    {230, VK_MENU, VK_MENU, 0x38, 1},           // right Alt
    {231, VK_RWIN, VK_RWIN, 0x5C, 1},
};

} // namespace

const HOSTKEY* hostKeyFromUsage(int usage)
{
    for (const HOSTKEY& key : kKeys)
        if (key.usage == usage)
            return &key;
    return nullptr;
}

int hostKeyFromName(const char* word)
{
    static const struct { const char* name; int usage; } kNames[] = {
        {"ESCAPE", 41}, {"ENTER", 40}, {"SPACE", 44}, {"BACKSPACE", 42}, {"TAB", 43},
        {"RIGHT", 79},  {"LEFT", 80},  {"DOWN", 81},  {"UP", 82},        {"PAGEUP", 75},
        {"PAGEDOWN", 78}, {"INSERT", 98}, {"CTRL", 224}, {"SHIFT", 225}, {"ALT", 226},
    };
    const std::string w = word ? word : "";
    if (w.empty())
        return -1;
    if (w.find_first_not_of("0123456789") == std::string::npos)
        return w.size() <= 3 ? std::atoi(w.c_str()) : -1;
    for (const auto& k : kNames)
        if (w == k.name)
            return k.usage;
    if (w.size() == 1 && w[0] >= 'A' && w[0] <= 'Z')
        return 4 + (w[0] - 'A');
    if (w[0] == 'F' && w.size() <= 3 && w.find_first_not_of("0123456789", 1) == std::string::npos) {
        const int n = std::atoi(w.c_str() + 1);
        if (n >= 1 && n <= 12 && w[1] != '0')
            return 57 + n;                                      // F1 is 58
    }
    return -1;
}
