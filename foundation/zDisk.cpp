// ============================================================================
//  zDisk.cpp - file dates, the directory state, process-directory helpers
//  and zCFilePath
// ============================================================================
#include "zDisk.h"

#include "zDisk_File.h"
#include "zObjectFactory.h"
#include "zTime.h"

#include "hostPath.h"

#include <tuple>

namespace {

// The directory state. Texts live in functions so that no static constructor
// order matters; the current-directory file is made on first use.
zTEXT& RootDir()            { static zTEXT text; return text; }
zTEXT& CurrentDir()         { static zTEXT text; return text; }
// Cached join of the two texts above, not worked out on reading: whatever changes the root or the
// current directory must store it again, or SetProcessDir(1) and the searches go to the old place.
zTEXT& PhysicalCurrentDir() { static zTEXT text; return text; }

// Bytes are put together one by one, so the stored form stays little-endian whatever the host's
// byte order or the buffer's alignment.
uint16_t GetU16(const unsigned char* p) { return uint16_t(p[0] | (p[1] << 8)); }
void     PutU16(unsigned char* p, uint16_t v) { p[0] = uint8_t(v & 0xFF); p[1] = uint8_t(v >> 8); }

} // namespace

// ----------------------------------------------------------------------------
//  zTIMESTAMP
// ----------------------------------------------------------------------------

void zTIMESTAMP::SetTime(time_t when)
{
    // struct tm counts years from 1900 and months from 0, hence the two corrections below; the
    // other fields are taken as they are.
    struct tm local = zGetLocalTime(when);
    year   = local.tm_year + 1900;
    month  = uint16_t(local.tm_mon + 1);
    day    = uint16_t(local.tm_mday);
    hour   = uint16_t(local.tm_hour);
    minute = uint16_t(local.tm_min);
    second = uint16_t(local.tm_sec);
}

bool zTIMESTAMP::operator==(const zTIMESTAMP& o) const
{
    // Each key packs its fields a byte apart: March 2002 gives 2002 * 256 + 3 = 512515. Two
    // different dates cannot share both keys as long as month, hour, minute and second stay below
    // 256.
    return GetDateKey() == o.GetDateKey() && GetTimeKey() == o.GetTimeKey();
}

bool zTIMESTAMP::operator<(const zTIMESTAMP& o) const
{
    // Date and time compared in order, so 31 January is earlier than 1 February.
    return std::tie(year, month, day, hour, minute, second)
         < std::tie(o.year, o.month, o.day, o.hour, o.minute, o.second);
}

void zTIMESTAMP::ToBytes(unsigned char out[zSIZE_IN_FILE]) const
{
    // Shifting an unsigned copy keeps the bit pattern of a negative year, which FromBytes turns
    // back into the same value.
    uint32_t y = uint32_t(year);
    for (int i = 0; i < 4; ++i)
        out[i] = uint8_t((y >> (8 * i)) & 0xFF);
    PutU16(out + 4, month);
    PutU16(out + 6, day);
    PutU16(out + 8, hour);
    PutU16(out + 10, minute);
    PutU16(out + 12, second);
    // The padding is written too, so equal dates give 16 equal bytes; FromBytes ignores it.
    PutU16(out + 14, 0);
}

void zTIMESTAMP::FromBytes(const unsigned char in[zSIZE_IN_FILE])
{
    year   = int32_t(uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16) | (uint32_t(in[3]) << 24));
    month  = GetU16(in + 4);
    day    = GetU16(in + 6);
    hour   = GetU16(in + 8);
    minute = GetU16(in + 10);
    second = GetU16(in + 12);
}

// ----------------------------------------------------------------------------
//  Directory state
// ----------------------------------------------------------------------------

const zTEXT& zFILE::GetRootDir()            { return RootDir(); }
const zTEXT& zFILE::GetCurrentDirText()     { return CurrentDir(); }
const zTEXT& zFILE::GetPhysicalCurrentDir() { return PhysicalCurrentDir(); }

void zFILE::SetRootDir(const zTEXT& root)
{
    RootDir() = root;
    // The current directory's text is relative to the root and stays; only the join has to follow
    // the new root.
    PhysicalCurrentDir() = JoinToRoot(CurrentDir());
}

void zFILE::ResetDirState()
{
    RootDir().clear();
    CurrentDir().clear();
    PhysicalCurrentDir().clear();
    // ChangeDir appends relative directories to this shared object's directory, so clearing the
    // texts alone would let the old directory return with the next change.
    zFILE_FILE::CurrentDirFile().SetPath(zSTR_EMPTY);
}

zTEXT zFILE::GetRootDrive()
{
    int colon = RootDir().Search(":");
    return colon < 0 ? zTEXT() : RootDir().Substr(0, colon);
}

zTEXT zFILE::GetRootDirNoDrive()
{
    int colon = RootDir().Search(":");
    // For "C:\GAME" the colon is at 1 and the size 7, so 7 - 1 - 1 = 5 characters are taken from
    // index 2: "\GAME".
    return colon < 0 ? RootDir() : RootDir().Substr(colon + 1, int(RootDir().size()) - colon - 1);
}

zTEXT zFILE::JoinToRoot(const zTEXT& rest)
{
    // The root carries no trailing backslash and the current directory may
    // still be empty; joining them blindly would glue "C:\GAME" and "X" into
    // "C:\GAMEX".
    const zTEXT& root = RootDir();
    // Both empty cases leave here, since back() and front() below need at least one character.
    if (root.empty())
        return rest;
    if (rest.empty())
        return root;
    bool rootEnds = root.back() == '\\';
    bool restStarts = rest.front() == '\\';
    // "C:\" and "\X" bring a backslash each; the second one is dropped, giving "C:\X".
    if (rootEnds && restStarts)
        return root + rest.Substr(1, int(rest.size()) - 1);
    if (!rootEnds && !restStarts)
        return root + "\\" + rest;
    return root + rest;
}

void zFILE::SetCurrentDirText(const zTEXT& current)
{
    CurrentDir() = current;
    PhysicalCurrentDir() = JoinToRoot(current);
}

// ----------------------------------------------------------------------------
//  Process directory
// ----------------------------------------------------------------------------

void SetProcessDir(int toCurrent)
{
    const zTEXT& target = toCurrent ? zFILE::GetPhysicalCurrentDir() : zFILE::GetRootDir();
    if (target.empty())
        return;
    // A failed change is only logged and the caller gets no result: the process stays in the
    // directory it was in.
    if (hpChDir(target) != 0)
        zLOG::Warn("B: (SetProcessDir) cannot change to \"" + target + "\"");
}

void ExpandRootPath(zTEXT& path)
{
    // The path brings its own backslash, so plain joining is enough for a root without a trailing
    // one. A path with a drive or a relative one is left alone.
    if (!path.empty() && path[0] == '\\')
        path = zFILE::GetRootDir() + path;
}

void ExpandRootPathAndSetDir(zTEXT& path, int toCurrent)
{
    ExpandRootPath(path);
    SetProcessDir(toCurrent);
}

// ----------------------------------------------------------------------------
//  zCFilePath
// ----------------------------------------------------------------------------

namespace {
zFILE* MakeFile(const zTEXT& path)
{
    // Falls back to a plain file both without a factory and when the factory returns null, so the
    // methods below use the pointer unchecked. The caller owns the object.
    zFILE* file = zfactory ? zfactory->CreateZFile(path) : nullptr;
    return file ? file : new zFILE_FILE(path);
}
} // namespace

zCFilePath::zCFilePath() : file(MakeFile(zSTR_EMPTY)) {}
zCFilePath::zCFilePath(const zTEXT& path) : file(MakeFile(path)) {}
// Ends the life of the pointer handed out by GetFile as well; the virtual destructor lets the
// implementation close a file still open.
zCFilePath::~zCFilePath() { delete file; }

zTEXT zCFilePath::GetPath() const    { return file->GetPath(); }
zTEXT zCFilePath::GetDirPath() const { return file->GetDirPath(); }
zTEXT zCFilePath::GetDrive() const   { return file->GetDrive(); }
zTEXT zCFilePath::GetDir() const     { return file->GetDir(); }
zTEXT zCFilePath::GetName() const    { return file->GetName(); }
zTEXT zCFilePath::GetExt() const     { return file->GetExt(); }
void  zCFilePath::SetExt(const zTEXT& ext) { file->SetExt(ext); }
// With a plain file, a hit replaces the held path by the one found, so the getters then describe
// that file; a miss keeps the old path.
int   zCFilePath::SearchFile(const zTEXT& name) { return file->SearchFile(name); }
