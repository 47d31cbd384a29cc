// ============================================================================
//  oKeyHelp.h - the key-help overlay (its least form: it is made with the
//  session's views and toggled; the overlay's text and drawing come with the
//  session keys)
// ============================================================================
#pragma once

class oCKeyHelp {
public:
    void            Toggle() { visible = !visible; }
    int             IsVisible() const { return visible; }

private:
    int             visible = 1;                                // the session's toggle at start hides it
};
