// ============================================================================
//  zDisk_Vdfs_test.cpp - files read through the virtual file system
// ============================================================================
#include "zDisk_Vdfs.h"

#include "zDiskTestSupport.h"
#include "zTestSupport.h"

#include "vdfsVolume.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads, writes, searches and lists files through zFILE_VDFS while a volume packed on the spot and
// loose disk files lie side by side in one root. Mount packs the given contents into game.vdf and
// starts the library, and loose files put beside it exercise the fall-back to the disk. The
// damaged-volume test starts the library itself on a broken file. Library and current directory
// are static state shared by the file objects, so the library has to run before a test opens or
// looks up a file, and TearDown stops it again.
class zDiskVdfs : public zCDiskFixture {
protected:
    void TearDown() override
    {
        // Stops in the reverse order of starting: the base fixture was set up first, so it goes
        // last. It also runs when an ASSERT ended the test early.
        zFILE_VDFS::ExitLibrary();
        zCDiskFixture::TearDown();
    }

    // Packs name=content pairs into a volume in the root and starts the library.
    void Mount(const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<vdfPACKITEM> items;
        for (size_t i = 0; i < files.size(); ++i) {
            // Sources are named by index, so a packed name such as DATA\SCRIPTS\A.D needs no
            // directories on the disk.
            std::string src = rootPosix + "/.src" + std::to_string(i);
            Put(".src" + std::to_string(i), files[i].second);
            items.push_back({ files[i].first, src });
        }
        std::string error;
        // A failing ASSERT leaves only Mount; the calling test goes on, then without a started
        // library.
        ASSERT_TRUE(vdfWriteVolume(rootPosix + "/game.vdf", items, &error)) << error;
        // The loose copies go before the library starts, so the contents can be reached only
        // through game.vdf.
        for (size_t i = 0; i < files.size(); ++i)
            std::filesystem::remove(rootPosix + "/.src" + std::to_string(i));
        int drives = 0, volumes = 0;
        ASSERT_EQ(zFILE_VDFS::InitLibrary(&drives, &volumes), 0);
        // An empty list must still give one volume, as the tests that call Mount({}) rely on it.
        ASSERT_EQ(volumes, 1);
    }
};

TEST_F(zDiskVdfs, ReadsLinesAndDataFromAVolume)
{
    Mount({ { "DATA\\SCRIPTS\\A.D", "first\r\n" + std::string(600, 'x') + "\nlast" } });
    // The current directory set through a plain zFILE_FILE also applies to zFILE_VDFS, so the bare
    // name A.D is found below it.
    zFILE_FILE("\\DATA\\SCRIPTS\\").ChangeDir(0);
    zFILE_VDFS f("A.D");
    EXPECT_EQ(f.GetFullPath(), "\\DATA\\SCRIPTS\\A.D");        // no root in front
    EXPECT_EQ(f.GetSearchMode(), 3);
    ASSERT_EQ(f.Open(), 0);
    EXPECT_TRUE(f.IsOpen());
    // "first\r\n" has 7 bytes, the x row with its newline 601 and "last" 4, which makes 612.
    EXPECT_EQ(f.Size(), 7 + 601 + 4);
    zTEXT line;
    // Reading a line takes both \r and \n from the file but returns neither, hence position 7
    // after five letters.
    f.Read(line);
    EXPECT_EQ(line, "first");
    EXPECT_EQ(f.Pos(), 7);                                   // the read-ahead is not counted
    f.Read(line);
    EXPECT_EQ(line, std::string(600, 'x'));
    f.Read(line);
    EXPECT_EQ(line, "last");
    f.Read(line);
    EXPECT_EQ(line, "");
    EXPECT_TRUE(f.Eof());

    // Seeking back takes away the end-of-file state. Bytes 2 to 4 are "rst", and the next one is
    // the \r, which byte reads do not swallow.
    EXPECT_EQ(f.Seek(2), 0);
    EXPECT_FALSE(f.Eof());
    char data[8] = {};
    EXPECT_EQ(f.Read(data, 3), 3);
    EXPECT_STREQ(data, "rst");
    char ch = 0;
    EXPECT_EQ(f.ReadChar(ch), 0);
    EXPECT_EQ(ch, '\r');
    EXPECT_EQ(f.Seek(f.Size() - 2), 0);
    EXPECT_EQ(f.Read(data, 8), 2);                           // short count at the end
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.Rewind(), 0);
    char buffer[256];
    // Unlike the zTEXT overload, the one for a char buffer keeps the line end.
    f.Read(buffer);
    EXPECT_STREQ(buffer, "first\r\n");
    EXPECT_EQ(f.Close(), 0);
    EXPECT_FALSE(f.IsOpen());
}

TEST_F(zDiskVdfs, SmallAndLargeReadsMixedGiveEveryByteOnceInOrder)
{
    // Longer than the read-ahead: reads below its size come out of it, larger
    // ones go straight to the buffer; both interleave with lines and seeks.
    std::string content;
    for (int i = 0; content.size() < 70000; ++i)
        content += "row " + std::to_string(i) + (i % 7 == 0 ? "\n" : " ");
    Mount({ { "BIG.TXT", content } });
    zFILE_VDFS f("\\BIG.TXT");
    ASSERT_EQ(f.Open(), 0);
    std::string got;
    long pos = 0;
    // The sizes add up to 80772, more than the content, so the last read of 40000 comes back short
    // and ends the loop.
    const long sizes[] = { 1, 4, 3, 16, 4096, 7, 20000, 256, 16384, 5, 40000 };
    for (long size : sizes) {
        std::vector<char> buffer(size_t(size), '\0');
        long n = f.Read(buffer.data(), size);
        got.append(buffer.data(), size_t(n));
        pos += n;
        EXPECT_EQ(f.Pos(), pos) << size;
        if (n < size)
            break;
    }
    EXPECT_EQ(got, content);
    EXPECT_TRUE(f.Eof());

    // Byte 5 is the newline of "row 0", so three bytes give "\nro" and the line read goes on with
    // "w 1 row 2" up to the newline at 47. Position 48 then starts "row 8".
    EXPECT_EQ(f.Seek(5), 0);
    char small[4] = {};
    EXPECT_EQ(f.Read(small, 3), 3);
    EXPECT_EQ(std::string(small, 3), content.substr(5, 3));
    zTEXT line;
    f.Read(line);
    EXPECT_EQ(line, content.substr(8, content.find('\n', 8) - 8));
    EXPECT_EQ(f.Pos(), long(content.find('\n', 8) + 1));
    EXPECT_EQ(f.Read(small, 2), 2);
    EXPECT_EQ(std::string(small, 2), content.substr(content.find('\n', 8) + 1, 2));
}

TEST_F(zDiskVdfs, FallsBackToTheDiskForFilesOutsideTheVolumes)
{
    Mount({ { "OTHER.TXT", "o" } });
    // Put after the library has started and in lower case: the disk is looked at on demand and
    // without regard to case.
    Put("_intern/lensflare.txt", "flare");
    zFILE_VDFS f("\\_INTERN\\LENSFLARE.TXT");
    EXPECT_TRUE(f.Exists());
    ASSERT_EQ(f.Open(), 0);
    zTEXT line;
    f.Read(line);
    EXPECT_EQ(line, "flare");
}

TEST_F(zDiskVdfs, AMissingFileIsFatalWithTheLibrarysText)
{
    Mount({ { "OTHER.TXT", "o" } });
    zCFatalCapture fatal;
    zFILE_VDFS f("\\DATA\\MISSING.TGA");
    EXPECT_FALSE(f.Exists());
    EXPECT_THROW(f.Open(), zTFatalReport);
    // Only part of the text is looked for, since a fatal line starts with the time and its prefix.
    EXPECT_NE(fatal.LastFatal().find("B: (zFILE_VDFS::Open) file not found: \\DATA\\MISSING.TGA"), std::string::npos)
        << fatal.LastFatal();
    EXPECT_FALSE(f.IsOpen());
}

TEST_F(zDiskVdfs, ReadingAFileThatIsNotOpenIsFatal)
{
    Mount({});
    zCFatalCapture fatal;
    zFILE_VDFS f("\\X.TXT");
    zTEXT line;
    char data[4];
    EXPECT_THROW(f.Read(line), zTFatalReport);
    EXPECT_THROW(f.Read(data, 4), zTFatalReport);
    // Each overload reports its own fatal; the first exception does not keep the second read from
    // reporting.
    EXPECT_EQ(fatal.Count(), 2);
    EXPECT_NE(fatal.LastFatal().find("B: (zFILE_VDFS::Read) File not open"), std::string::npos);
}

TEST_F(zDiskVdfs, WritesGoThroughThePlainFileToTheDisk)
{
    Mount({});
    // Makes the directory _work exist before Create. Its spelling on disk stays, while the new
    // file gets its upper-case name.
    Put("_work/keep", "");
    zFILE_VDFS f;
    ASSERT_EQ(f.Create("\\_WORK\\OUT.TXT"), 0);
    EXPECT_EQ(f.Write(zTEXT("line one\nline two\n")), 0);
    EXPECT_EQ(f.Size(), 18);
    EXPECT_EQ(f.Pos(), 18);
    // Each line takes 9 bytes, so 9 is the start of the second.
    EXPECT_EQ(f.Seek(9), 0);
    zTEXT line;
    f.Read(line);                                            // through the created stream
    EXPECT_EQ(line, "line two");
    EXPECT_EQ(f.Close(), 0);
    EXPECT_EQ(Get("_work/OUT.TXT"), "line one\nline two\n");

    zFILE_VDFS back("\\_WORK\\OUT.TXT");
    ASSERT_EQ(back.Open(), 0);
    back.Read(line);
    EXPECT_EQ(line, "line one");
}

TEST_F(zDiskVdfs, SearchesTheVolumesThenTheDisk)
{
    Mount({ { "MESHES\\HUMAN\\BODY.3DS", "v" }, { "WORLDS\\BODY.3DS", "w" } });
    Put("meshes/items/sword.3ds", "d");
    zFILE_FILE("\\MESHES\\").ChangeDir(0);
    zFILE_VDFS f;
    EXPECT_EQ(f.SearchFile("BODY.3DS"), 0);
    EXPECT_EQ(f.GetPath(), "\\MESHES\\HUMAN\\BODY.3DS");     // the first of several matches
    EXPECT_EQ(f.SearchFile("SWORD.3DS"), 0);                 // the fall-back on disk
    EXPECT_EQ(f.GetPath(), "\\MESHES\\ITEMS\\SWORD.3DS");
    // The search on disk must leave the process directory where it was.
    EXPECT_EQ(hpGetCwd(), rootPosix);
    // Opens the path left by the last successful search, SWORD.3DS on the disk.
    ASSERT_EQ(f.Open(), 0);
    f.Close();
    EXPECT_EQ(f.SearchFile("NONE.3DS"), zERR_FILE_NOTFOUND);
}

TEST_F(zDiskVdfs, ListingKeepsFilesByExtensionAnyCaseAndDirectoriesExactly)
{
    Mount({ { "TEX\\WALL.TGA", "w" }, { "TEX\\NOTES.TXT", "n" } });
    Put("tex/floor.tga", "f");
    // Putting a file inside is what creates the directory lower.tga.
    Put("tex/lower.tga/x", "");
    Put("tex/UPPER.TGA/x", "");
    zFILE_FILE("\\TEX\\").ChangeDir(0);

    auto list = [](const char* pattern) {
        std::vector<std::string> paths;
        zFILE_VDFS f;
        for (bool more = f.FindFirst(pattern); more; more = f.FindNext())
            paths.push_back(f.GetPath());
        return paths;
    };
    // Files match whatever their case on disk, but the directory lower.tga drops out although
    // "*.*" lists it as LOWER.TGA\. Volume and disk entries come merged in name order.
    EXPECT_EQ(list("*.tga"), (std::vector<std::string>{ "FLOOR.TGA", "UPPER.TGA\\", "WALL.TGA" }));
    EXPECT_EQ(list("*.*"), (std::vector<std::string>{ "FLOOR.TGA", "LOWER.TGA\\", "NOTES.TXT", "UPPER.TGA\\", "WALL.TGA" }));
    EXPECT_EQ(list("*.NONE"), std::vector<std::string>{});
}

TEST_F(zDiskVdfs, FileInformationIsThatOfThePhysicalFile)
{
    Mount({ { "PACKED.TXT", "p" } });
    Put("disk.txt", "12345");
    zTFILEINFO info;
    EXPECT_EQ(zFILE_VDFS("\\DISK.TXT").GetFileInfo(info), 0);
    EXPECT_EQ(info.size, 5);
    // A file that exists only inside a volume has no physical file to ask, so the call returns an
    // error.
    EXPECT_EQ(zFILE_VDFS("\\PACKED.TXT").GetFileInfo(info), zERR_FILE_EEXIST);
}

TEST_F(zDiskVdfs, ADamagedVolumeIsLeftOutWithAWarning)
{
    Put("broken.vdf", "SKB VOLUME 1.0 but nothing after it");
    zCLogRecorder log;
    // Starting at -1 shows that InitLibrary really writes the 0.
    int drives = 0, volumes = -1;
    EXPECT_EQ(zFILE_VDFS::InitLibrary(&drives, &volumes), 0);
    EXPECT_EQ(volumes, 0);
    EXPECT_TRUE(log.Contains("B: VDFS: volume broken.vdf left out: not a volume"))
        << (log.Lines().empty() ? "" : log.Lines().back());
}

} // namespace
