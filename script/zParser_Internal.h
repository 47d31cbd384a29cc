// ============================================================================
//  zParser_Internal.h - helpers shared by the script library's sources (not
//  part of its interface): the data-stack bracket around a call from the
//  engine, and file access through the object factory
// ============================================================================
#pragma once

#include "zParser.h"

#include <memory>

class zFILE;

// A file object for the path from the object factory (a plain disk file when
// no factory exists, as in tools and tests). Not opened.
std::unique_ptr<zFILE> zScriptCreateFile(const zTEXT& path);

// Reads a whole existing file; false when it cannot be opened or read.
bool zScriptReadFile(zFILE& file, zTEXT& bytes);

// Version byte of compiled images and parse caches.
const int zPAR_FILE_VERSION = 0x3C;

// A call from the engine runs on top of whatever the data stack holds: a
// script of this parser may be waiting inside an engine function for the
// call to return, with its operands on the stack. The stack starts empty
// when no script of this parser runs, and goes back to its depth afterwards.
class zCScriptRunScope {
public:
    explicit zCScriptRunScope(zCScriptParser& p)
        : parser(p), depth(p.runDepth > 0 ? p.data.GetDepth() : 0)
    {
        parser.data.SetDepth(depth);
    }
    ~zCScriptRunScope() { parser.data.SetDepth(depth); }

    int             GetDepth() const { return depth; }

private:
    zCScriptParser& parser;
    int             depth;
};
