// ============================================================================
//  zParser_DebugView.cpp - the debugger view's text-only stand-in
// ============================================================================
#include "zParser_DebugView.h"

void zCScriptDebugView::ClearTextWindow()
{
    lines.clear();
    // Unfinished text goes too, or it would lead the next line printed.
    partial.clear();
    highlight = false;
}

void zCScriptDebugView::Fill(int)
{
    highlight = false;
}

void zCScriptDebugView::FillRect(int, int y1, int, int y2, int color)
{
    if (color == zCOLOR_HIGHLIGHT && y1 <= 0 && y2 > 0)
        highlight = true;
}

void zCScriptDebugView::PrintWindow(const zTEXT& text)
{
    for (char c : text) {
        if (c == '\n') {
            // Unfinished text outlives a call: "ab" and then "c\n" give one line, "abc".
            lines.push_back(partial);
            partial.clear();
        } else {
            partial.push_back(c);
        }
    }
}
