// ============================================================================
//  zCSDataType.h - the typed parameters of a cutscene command
//
//  Every parameter answers as an integer, a float, a text or a vob whatever
//  its own type, so a command takes its argument in the form it needs. Each
//  writes its own line of the cutscene text format (CR LF ended); the atomic
//  block's reader turns those lines back into parameters.
//
//      INT (5);            zCCSInteger
//      FLOAT (0.5);        zCCSFloat, the engine's float text, 9 digits
//      STRING (T_NOD);     zCCSString
//      CLASS VOBSTRING (HERO);   zCCSComplex, a vob named HERO once bound
// ============================================================================
#pragma once

#include "zString.h"

class zCVob;
class zFILE;

class zCCSDataType {
public:
    virtual         ~zCCSDataType() = default;

    virtual int     GetInt() const { return 0; }
    virtual zTEXT   GetText() const { return zTEXT(); }
    virtual float   GetFloat() const { return 0.0f; }
    virtual zCVob*  GetVob() const { return nullptr; }
    virtual void    BindVob(const zTEXT& /*name*/, zCVob* /*vob*/) {}  // only a vob reference binds
    virtual void    Write(zFILE& /*file*/, int /*binary*/) {}          // its text line; binary is always 0
    virtual void    Notify(int /*unused*/) {}                           // does nothing in every class
};

class zCCSInteger : public zCCSDataType {
public:
    explicit        zCCSInteger(int v) : value(v) {}

    int             GetInt() const override { return value; }
    zTEXT           GetText() const override { return zTEXT(value); }
    float           GetFloat() const override { return float(value); }
    void            Write(zFILE& file, int binary) override;            // "INT (" decimal ");"

    int             value;
};

class zCCSFloat : public zCCSDataType {
public:
    explicit        zCCSFloat(float v) : value(v) {}

    int             GetInt() const override;                            // truncated toward zero, clamped
    zTEXT           GetText() const override;                           // the float text
    float           GetFloat() const override { return value; }
    void            Write(zFILE& file, int binary) override;            // "FLOAT (" float text ");"

    float           value;
};

class zCCSString : public zCCSDataType {
public:
    explicit        zCCSString(const zTEXT& t) : text(t) {}

    zTEXT           GetText() const override { return text; }           // never read as a number
    void            Write(zFILE& file, int binary) override;            // "STRING (" text ");"

    zTEXT           text;
};

class zCCSComplex : public zCCSString {
public:
    explicit        zCCSComplex(const zTEXT& name) : zCCSString(name) {}

    zCVob*          GetVob() const override { return vob; }
    void            BindVob(const zTEXT& name, zCVob* v) override;      // when name equals text byte for byte
    void            Write(zFILE& file, int binary) override;            // "CLASS VOB" + the string line

    zCVob*          vob = nullptr;                                      // referred to, not owned
};

// The float text of positions and float parameters: the engine's float form
// with the fewest digits (9 at most) that read back as the same float.
zTEXT               zCSFloatText(float value);
