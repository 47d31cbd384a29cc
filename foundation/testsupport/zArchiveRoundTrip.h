// ============================================================================
//  zArchiveRoundTrip.h - writing to an archive and reading back, for tests
//
//  zArchiveChunkRoundTrip carries what a class writes with Archive through one
//  chunk of a memory archive into another instance's Unarchive:
//
//      zArchiveChunkRoundTrip(from, to, zARC_MODE_ASCII);
//      EXPECT_EQ(to.value, from.value);
//
//  zArchiveRoundTrip writes an object to a memory archive and reads it back
//  as a new object; zArchiveFileRoundTrip does the same through an archive
//  file below the scratch root, savegames too. Both hand back null when what
//  comes back is not a T.
// ============================================================================
#pragma once

#include "zArchiver.h"
#include "zBuffer.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// The instances' Archive and Unarchive through a memory archive of `mode`;
// the read must report no error.
template <typename T>
void zArchiveChunkRoundTrip(T& from, T& to, int mode)
{
    zCArchiver out;
    ASSERT_EQ(out.OpenWriteBuffer(mode), 1);
    out.WriteChunkStart("roundTrip", 0);
    from.Archive(out);
    out.WriteChunkEnd();
    zCArchiver in;
    ASSERT_EQ(in.OpenBuffer(out.GetBuffer()), 1);
    zTEXT name;
    uint16_t version = 0;
    ASSERT_TRUE(in.ReadChunkStart(name, version));
    to.Unarchive(in);
    in.ReadChunkEnd();
    EXPECT_FALSE(in.HasReadError());
    in.Close();
    out.Close();
}

// The next object of an open archive as a T, the archive closed; an object
// of another class is deleted.
template <typename T>
std::unique_ptr<T> zReadArchivedObject(zCArchiver& in)
{
    zCObject* back = in.ReadObject(nullptr);
    in.Close();
    T* typed = dynamic_cast<T*>(back);
    if (back && !typed)
        delete back;
    return std::unique_ptr<T>(typed);
}

// The first object of the archive file `fileName` as a T.
template <typename T>
std::unique_ptr<T> zReadArchiveFile(const char* fileName)
{
    zCArchiver in;
    EXPECT_TRUE(in.OpenFile(zTEXT(fileName)));
    return zReadArchivedObject<T>(in);
}

// The object through a memory archive of `mode` (never a savegame).
template <typename T>
std::unique_ptr<T> zArchiveRoundTrip(zCObject* object, int mode)
{
    zCArchiver out;
    out.OpenWriteBuffer(mode);
    out.WriteObject(object);
    zCArchiver in;
    EXPECT_TRUE(in.OpenBuffer(out.GetBuffer()));
    return zReadArchivedObject<T>(in);
}

// The object through the archive file `fileName`, which stays for the test
// to read. Every entry must be written so that it can be read back, and the
// file must close without a failure.
template <typename T>
std::unique_ptr<T> zArchiveFileRoundTrip(zCObject* object, const char* fileName, int mode, int saveGame)
{
    zCArchiver out;
    EXPECT_TRUE(out.OpenWriteFile(zTEXT(fileName), mode, saveGame));
    zCLogRecorder written;
    out.WriteObject(object);
    EXPECT_FALSE(written.Contains("cannot be read back"));      // every entry and group marker is written
    EXPECT_EQ(out.Close(), 1);
    return zReadArchiveFile<T>(fileName);
}
