// ============================================================================
//  oKeyHelp.h - the key-help overlay
//
//  A small picture panel in the bottom right corner of the screen: the CTRL
//  and ALT keys and the cursor keys, the held ones drawn pressed. The session
//  makes one with its views and hides it at once; F1 shows and hides it. It
//  is drawn when made and each time it is shown, and keeps that picture while
//  it stays visible. Its twelve pictures are shared by every overlay and live
//  until the program ends; a picture that cannot be read is reported, and the
//  panel draws the ones it has.
// ============================================================================
#pragma once

class zCImage2D;
class zCView;

class oCKeyHelp {
public:
                    oCKeyHelp();                                // linked into the screen's root view
                    ~oCKeyHelp();                               // the view out of the tree and deleted
                    oCKeyHelp(const oCKeyHelp&) = delete;
    oCKeyHelp&      operator=(const oCKeyHelp&) = delete;

    void            Toggle();                                   // "HELP_OFF" when hidden, "HELP_ON" when shown
    void            Redraw();                                   // nothing while hidden
    int             IsVisible() const;
    zCView*         GetView() const { return view; }

    // The pictures in their load order; their file names in kPictureNames.
    enum zTPicture {
        ALT, ALT_H, ALT_P, CTRL, CTRL_H, CTRL_P, CURSOR_UP, CURSOR_DOWN, CURSOR_LEFT, CURSOR_RIGHT,
        CURSOR_NONE, BOTH, NUM_PICTURES
    };
    static const char* const kPictureNames[NUM_PICTURES];
    static zCImage2D* GetPicture(int index);                    // null when it could not be read
    static void     ReleasePictures();                          // tests: read again by the next overlay

private:
    static void     LoadPictures();
    static void     PlayEffect(const char* identifier);

    zCView*         view = nullptr;                             // owned
};
