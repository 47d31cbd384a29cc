// ============================================================================
//  vdfsTest.cpp - volumes, the disk fall-back, listings and damaged volumes
// ============================================================================
#include "vdfs.h"
#include "vdfsVolume.h"

#include "hostPath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Tests the volume parser and the vdf_ calls built on it. The parser tests feed vdfParseVolume
// with images made in memory by RawVolume, damaging one thing at a time. The others use the Vdfs
// fixture, which works in a fresh temporary directory: files are written and volumes packed first,
// then Init mounts them and the vdf_ calls are checked. The fixture changes the working directory
// and the report hook of the whole process, so its tests cannot run side by side in one process.
// ReadAll drains a handle through a seven-byte buffer, so longer contents take several reads.
std::string ReadAll(int32_t h)
{
    std::string out;
    char buf[7];
    int32_t n;
    while ((n = vdf_fread(h, buf, sizeof buf)) > 0)
        out.append(buf, size_t(n));
    return out;
}

// Overwrites four bytes in place, low byte first, so the string must already reach to at + 4.
void PutU32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = char((v >> (8 * i)) & 0xFF);
}

// A volume built byte by byte, so that tests can damage any field and still
// give the directory a matching checksum.
struct RawVolume {
    // Offsets count from the start of the volume, not of the data: the header takes 64 bytes, so
    // the first data byte is at 64.
    struct Rec { std::string name; uint64_t offset; uint32_t size; };
    std::string data = "0123456789abcdef";
    std::vector<Rec> recs;
    int version = 1;
    long sizeDelta = 0;                             // header's volume size minus the real one
    bool fixCrc = true;
    std::string dirTail;                            // bytes after the last record

    // Lays out header, data and directory in that order. Sizes and checksum are worked out from
    // the finished directory, so a changed record gets past the checksum and reaches the check it
    // is meant for.
    std::string Bytes() const
    {
        std::string dir;
        auto put = [&dir](uint64_t v, int n) { for (int i = 0; i < n; ++i) dir += char((v >> (8 * i)) & 0xFF); };
        for (const Rec& r : recs) {
            // A record is a two-byte name length, the name, eight bytes of offset, four of size
            // and eight zero bytes: 22 bytes plus the name.
            put(r.name.size(), 2);
            dir += r.name;
            put(r.offset, 8);
            put(r.size, 4);
            put(0, 8);
        }
        dir += dirTail;
        std::string out(vdfSIGNATURE, 16);
        // Pads the signature with zeros to the full header, so that the fields can be patched at
        // fixed positions and the unused ones read as zero.
        out.resize(64, '\0');
        PutU32(out, 16, uint32_t(version));
        PutU32(out, 20, uint32_t(recs.size()));
        uint64_t dirOffset = 64 + data.size();
        // A negative sizeDelta converts to a huge unsigned value, but the addition wraps and still
        // gives the smaller total.
        uint64_t total = dirOffset + dir.size() + uint64_t(sizeDelta);
        for (int i = 0; i < 8; ++i) {
            out[24 + i] = char((dirOffset >> (8 * i)) & 0xFF);
            out[32 + i] = char((uint64_t(dir.size()) >> (8 * i)) & 0xFF);
            out[40 + i] = char((total >> (8 * i)) & 0xFF);
        }
        uint32_t crc = vdfCrc32(reinterpret_cast<const uint8_t*>(dir.data()), dir.size());
        // Flipping one bit guarantees a mismatch whatever the real checksum is.
        PutU32(out, 48, fixCrc ? crc : crc ^ 1);
        return out + data + dir;
    }
};

// Drops the parsed entries and passes on the verdict; the reason is copied out just for callers
// that ask for it.
bool Parses(const std::string& bytes, std::string* error = nullptr)
{
    std::vector<vdfENTRY> entries;
    std::string text;
    bool ok = vdfParseVolume(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &entries, &text);
    if (error)
        *error = text;
    return ok;
}

TEST(VdfsVolume, NormalisesNamesAndRefusesThoseItCannotStore)
{
    EXPECT_EQ(vdfNormaliseEntryName("data/Sub\\x.tga"), "DATA\\SUB\\X.TGA");
    // Refused are an empty name, a doubled separator, dot and dot-dot components, a drive prefix,
    // a separator at the end or the start, and a control character.
    for (const char* bad : { "", "a//b", "a\\.\\b", "..\\x", "c:x", "x\\", "\\x", "a\tb" })
        EXPECT_EQ(vdfNormaliseEntryName(bad), "") << bad;
}

TEST(VdfsVolume, RefusesDamagedOrForeignVolumesWithAReason)
{
    RawVolume good;
    // The two records cover the data exactly: 64 + 10 = 74 and 74 + 6 = 80, where the directory
    // begins. The cases below lean on that tight fit.
    good.recs = { { "A.TXT", 64, 10 }, { "DIR\\B.TXT", 74, 6 } };
    // If the undamaged volume did not parse, the refusals below would prove nothing.
    ASSERT_TRUE(Parses(good.Bytes()));

    struct Case { const char* what; RawVolume volume; const char* reason; };
    std::vector<Case> cases;
    // Starts from a copy of the good volume, so that a case differs from it by its own change
    // alone.
    auto with = [&](const char* what, const char* reason, auto change) {
        RawVolume v = good;
        change(v);
        cases.push_back({ what, v, reason });
    };
    with("wrong version", "version", [](RawVolume& v) { v.version = 2; });
    with("size in header", "size", [](RawVolume& v) { v.sizeDelta = 1; });
    with("checksum", "checksum", [](RawVolume& v) { v.fixCrc = false; });
    // One byte more ends at 74 + 7 = 81, just past the data's end at 80.
    with("data beyond", "outside", [](RawVolume& v) { v.recs[1].size = 7; });
    with("data in header", "outside", [](RawVolume& v) { v.recs[0].offset = 10; });
    // The offset is 2^64 - 4; adding the size of 10 wraps round to 6, so a check that merely
    // compares the sum would let it through.
    with("huge offset", "outside", [](RawVolume& v) { v.recs[0].offset = ~0ull - 3; });
    with("named twice", "twice", [](RawVolume& v) { v.recs[1].name = "A.TXT"; });
    with("lower case", "bad name", [](RawVolume& v) { v.recs[0].name = "a.txt"; });
    with("dot dot", "bad name", [](RawVolume& v) { v.recs[0].name = "..\\A"; });
    // The second record is DIR\B.TXT, so this makes DIR a file and a directory at once.
    with("file and dir", "both", [](RawVolume& v) { v.recs[0].name = "DIR"; });
    // The extra byte is included in the directory size and checksum, so only the walk through the
    // records can notice it.
    with("trailing bytes", "after the last", [](RawVolume& v) { v.dirTail = "x"; });
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(Parses(c.volume.Bytes(), &error)) << c.what;
        // Looking for the reason makes sure the volume was refused for the intended damage and not
        // for some other one.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }

    std::string bytes = good.Bytes();
    EXPECT_FALSE(Parses(bytes.substr(0, 63)));                         // shorter than the header
    EXPECT_FALSE(Parses(bytes.substr(0, bytes.size() - 1)));            // truncated
    EXPECT_FALSE(Parses("PK\x03\x04" + bytes.substr(4)));                // foreign
    std::string countTooHigh = bytes;
    // The count sits in the header, outside the checksummed directory, so patching it leaves the
    // checksum valid.
    PutU32(countTooHigh, 20, 0xFFFFFFFFu);
    EXPECT_FALSE(Parses(countTooHigh));
    std::string countTooLow = bytes;
    // With a count of 1 the second record is left over behind the last one read.
    PutU32(countTooLow, 20, 1);
    EXPECT_FALSE(Parses(countTooLow));
}

// Gives a test its own directory as the current one, and collects the reports of the library.
class Vdfs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array.
        char tmpl[] = "/tmp/vdfsXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        before = hpGetCwd();
        ASSERT_EQ(chdir(root.c_str()), 0);
        // Taken again after the change of directory, so that later paths use the form hpGetCwd
        // reports.
        root = hpGetCwd();
        // The list is static and outlives a single test, so leftovers must go before the hook is
        // set.
        s_reports.clear();
        vdf_setreporthook(&Vdfs::Record);
    }
    void TearDown() override
    {
        // The order matters: the library is shut down while its files still exist, and the process
        // leaves the directory before it is deleted.
        vdf_exitall();
        vdf_setreporthook(nullptr);
        (void)chdir(before.c_str());
        fs::remove_all(root);
    }

    // Static, because the hook takes a plain function without an object; the text is copied into
    // the list.
    static void Record(const char* text) { s_reports.push_back(text); }

    void Write(const std::string& rel, const std::string& content)
    {
        fs::create_directories(fs::path(root + "/" + rel).parent_path());
        // The temporary stream closes at the end of the statement, so the content is on disk when
        // this returns.
        std::ofstream(root + "/" + rel, std::ios::binary) << content;
    }
    // Packs name=content pairs into VOLUME (the sources go to a scratch directory).
    void Pack(const std::string& volume, const std::vector<std::pair<std::string, std::string>>& files)
    {
        std::vector<vdfPACKITEM> items;
        for (size_t i = 0; i < files.size(); ++i) {
            // Sources are named by number, so entry names need not work as host file names.
            std::string src = root + "/.src" + std::to_string(i);
            std::ofstream(src, std::ios::binary) << files[i].second;
            items.push_back({ files[i].first, src });
        }
        std::string error;
        // A fatal failure leaves only this helper; the calling test carries on.
        ASSERT_TRUE(vdfWriteVolume(root + "/" + volume, items, &error)) << error;
        // Removed so that the sources cannot turn up in disk searches or listings.
        for (size_t i = 0; i < files.size(); ++i)
            fs::remove(root + "/.src" + std::to_string(i));
    }
    // Returns the number of volumes mounted. It uses EXPECT because the ASSERT macros do not work
    // in a function that returns a value; the -1 start values expose outputs that were never
    // written.
    int32_t Init()
    {
        int32_t drives = -1, volumes = -1;
        EXPECT_EQ(vdf_initall(1, "morvek", &drives, &volumes), 0);
        EXPECT_EQ(drives, 1);
        return volumes;
    }
    std::string LastError()
    {
        char buf[vdfERROR_BUFFER];
        vdf_getlasterror(buf);
        return buf;
    }

    std::string root, before;
    static std::vector<std::string> s_reports;
};

std::vector<std::string> Vdfs::s_reports;

TEST_F(Vdfs, ReadsSeeksAndSizesAFileOfAVolume)
{
    // Packed with forward slashes and mixed case but opened in upper case with backslashes, so the
    // test covers name matching as well.
    Pack("game.vdf", { { "data/scripts/a.d", "0123456789" }, { "B.TXT", "" } });
    EXPECT_EQ(Init(), 1);

    int32_t h = vdf_fopen("\\DATA\\SCRIPTS\\A.D", vdfSEARCH_ALL);
    ASSERT_GE(h, 0);
    EXPECT_EQ(vdf_ffilesize(h), 10);
    char buf[16] = {};
    EXPECT_EQ(vdf_fread(h, buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(vdf_ftell(h), 4);
    // Six bytes are left after the first four, and the next read returns 0 rather than an error.
    EXPECT_EQ(vdf_fread(h, buf, 16), 6);                    // short count at the end
    EXPECT_EQ(vdf_fread(h, buf, 16), 0);
    EXPECT_EQ(vdf_fseek(h, 8), 0);
    EXPECT_EQ(vdf_fread(h, buf, 16), 2);
    // Positions are absolute. One past the size of 10 is refused, as is a negative one.
    EXPECT_LT(vdf_fseek(h, 11), 0);
    EXPECT_LT(vdf_fseek(h, -1), 0);
    EXPECT_EQ(vdf_fclose(h), 0);
    // A closed handle must be rejected by a second close and by a read.
    EXPECT_LT(vdf_fclose(h), 0);
    EXPECT_LT(vdf_fread(h, buf, 1), 0);

    // An empty file still gets a valid handle, unlike a missing one.
    int32_t empty = vdf_fopen("b.txt", 0);
    ASSERT_GE(empty, 0);
    EXPECT_EQ(vdf_ffilesize(empty), 0);
    vdf_fclose(empty);
}

TEST_F(Vdfs, AcceptsTheEnginesPathSpellings)
{
    Pack("game.vdf", { { "DATA\\X.TGA", "tga" } });
    Init();
    // SUB does not exist and is cancelled by the dot-dot after it, climbing above the root stays
    // at the root, and the drive prefix is dropped.
    for (const char* path : { "\\DATA\\X.TGA", "DATA\\X.TGA", "data/x.tga", "\\DATA\\.\\SUB\\..\\X.TGA",
                              "..\\..\\DATA\\X.TGA", "C:\\DATA\\X.TGA" }) {
        int32_t h = vdf_fopen(path, vdfSEARCH_ALL);
        EXPECT_GE(h, 0) << path;
        EXPECT_EQ(ReadAll(h), "tga") << path;
        vdf_fclose(h);
    }
}

TEST_F(Vdfs, SearchModesWeighVolumesAgainstTheDisk)
{
    Pack("game.vdf", { { "BOTH.TXT", "volume" }, { "VOLONLY.TXT", "v" } });
    // The same name in other case and with other content, so the text read tells which side was
    // chosen.
    Write("both.txt", "disk");
    Write("Sub/DiskOnly.txt", "d");
    Init();
    struct Case { const char* path; int mode; const char* content; } cases[] = {
        { "BOTH.TXT",          vdfSEARCH_ALL,     "volume" },
        { "BOTH.TXT",          0,                 "volume" },
        { "BOTH.TXT",          vdfSEARCH_DISK,    "disk" },
        { "BOTH.TXT",          vdfSEARCH_VOLUMES, "volume" },
        { "SUB\\DISKONLY.TXT", vdfSEARCH_ALL,     "d" },
        { "SUB\\DISKONLY.TXT", vdfSEARCH_VOLUMES, nullptr },
        { "VOLONLY.TXT",       vdfSEARCH_DISK,    nullptr },
        { "MISSING.TXT",       vdfSEARCH_ALL,     nullptr },
        { "SUB",               vdfSEARCH_ALL,     nullptr },  // a directory is not a file
    };
    for (const Case& c : cases) {
        int32_t h = vdf_fopen(c.path, c.mode);
        // A null content marks an open that must fail, and the error must then quote the path as
        // it was asked for.
        if (!c.content) {
            EXPECT_LT(h, 0) << c.path << " mode " << c.mode;
            EXPECT_NE(LastError().find(c.path), std::string::npos) << LastError();
            continue;
        }
        ASSERT_GE(h, 0) << c.path << " mode " << c.mode;
        EXPECT_EQ(ReadAll(h), c.content) << c.path << " mode " << c.mode;
        vdf_fclose(h);
    }
    EXPECT_GT(vdf_fexist("\\VOLONLY.TXT", vdfSEARCH_ALL), 0);
    EXPECT_GT(vdf_fexist("sub\\diskonly.txt", vdfSEARCH_ALL), 0);
    // A directory counts as existing here, although opening it as a file fails above.
    EXPECT_GT(vdf_fexist("SUB", vdfSEARCH_DISK), 0);
    EXPECT_EQ(vdf_fexist("VOLONLY.TXT", vdfSEARCH_DISK), 0);
    EXPECT_EQ(vdf_fexist("NONE", vdfSEARCH_ALL), 0);
}

TEST_F(Vdfs, ListsVolumesAndDiskMergedAndSorted)
{
    Pack("game.vdf", { { "TEX\\WALL.TGA", "w" }, { "TEX\\SKY.TGA", "s" }, { "TEX\\DEEP\\X.TGA", "x" },
                       { "TEX\\README", "r" } });
    Write("tex/floor.tga", "f");
    Write("tex/wall.tga", "disk copy");                     // same name as in the volume: listed once
    Write("tex/Other.TXT", "o");
    Init();
    std::vector<std::string> names;
    std::vector<bool> dirs;
    int32_t h = vdf_findfirst("\\TEX\\*.*", vdfSEARCH_ALL);
    // Search handles start at 1; a result below that means nothing was found.
    ASSERT_GE(h, 1);
    VDFS_FINDDATA e;
    while (vdf_findnext(h, &e) == 0) {
        names.push_back(e.name);
        dirs.push_back((e.attrib & vdfATTR_DIR) != 0);
    }
    vdf_findclose(h);
    // The order ignores case, floor.tga coming before Other.TXT. WALL.TGA appears in the volume's
    // spelling, DEEP exists only through the path of a file below it, and README matches *.*
    // without having a dot.
    EXPECT_EQ(names, (std::vector<std::string>{ "DEEP", "floor.tga", "Other.TXT", "README", "SKY.TGA", "WALL.TGA" }));
    EXPECT_EQ(dirs, (std::vector<bool>{ true, false, false, false, false, false }));

    names.clear();
    h = vdf_findfirst("TEX/*.tga", vdfSEARCH_VOLUMES);
    while (vdf_findnext(h, &e) == 0)
        names.push_back(e.name);
    vdf_findclose(h);
    // The pattern ignores case and does not descend: X.TGA in DEEP is left out.
    EXPECT_EQ(names, (std::vector<std::string>{ "SKY.TGA", "WALL.TGA" }));

    EXPECT_LT(vdf_findfirst("\\TEX\\*.NONE", vdfSEARCH_ALL), 1);
    EXPECT_LT(vdf_findnext(h, &e), 0);                      // closed
}

TEST_F(Vdfs, SearchesTheVolumesBelowTheCurrentDirectory)
{
    Pack("a.vdf", { { "MESHES\\HUMAN\\BODY.3DS", "1" }, { "MESHES\\ITEMS\\BODY.3DS", "2" },
                    { "WORLDS\\BODY.3DS", "3" }, { "MESHES\\HUMAN\\HEAD.3DS", "4" } });
    // The point is the directory: a real meshes must exist for the chdir further down.
    Write("meshes/human/x", "");
    Write("disk/only.3ds", "");
    Init();
    char buf[vdfPATH_BUFFER];
    // The return value is the number of matches, and the buffer holds their paths joined by a bar.
    EXPECT_EQ(vdf_searchfile("body.3ds", buf), 3);
    EXPECT_STREQ(buf, "MESHES\\HUMAN\\BODY.3DS|MESHES\\ITEMS\\BODY.3DS|WORLDS\\BODY.3DS");
    // A partial path matches as the tail of an entry's path, so the directory part narrows the
    // search.
    EXPECT_EQ(vdf_searchfile("HUMAN\\HEAD.3DS", buf), 1);
    EXPECT_STREQ(buf, "MESHES\\HUMAN\\HEAD.3DS");
    EXPECT_EQ(vdf_searchfile("ONLY.3DS", buf), 0);          // the disk is the caller's fall-back
    EXPECT_STREQ(buf, "");

    ASSERT_EQ(chdir((root + "/meshes").c_str()), 0);
    // From inside MESHES the copy under WORLDS no longer counts.
    EXPECT_EQ(vdf_searchfile("BODY.3DS", buf), 2);
    // The return value is the length of the text: two separators and six letters make 8. The
    // directory is reported in upper case although it is meshes on disk.
    EXPECT_EQ(vdf_getdir(buf), 8);
    EXPECT_STREQ(buf, "\\MESHES\\");
    ASSERT_EQ(chdir(root.c_str()), 0);
    vdf_getdir(buf);
    EXPECT_STREQ(buf, "\\");
}

TEST_F(Vdfs, LeavesADamagedVolumeOutAndServesTheRest)
{
    Pack("a_good.vdf", { { "GOOD.TXT", "fine" } });
    Pack("b_bad.vdf", { { "BAD.TXT", "lost" } });
    {
        std::fstream f(root + "/b_bad.vdf", std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(-3, std::ios::end);
        f.put('\x55');                                      // inside the directory: the checksum fails
    }
    // The upper-case extension must be picked up too, otherwise there would be no second report.
    Write("c_foreign.VDF", "this is no volume at all, just text");
    EXPECT_EQ(Init(), 1);
    // Fatal on mismatch, since the lines below index the list. The prefixes a, b and c settle the
    // order of the reports.
    ASSERT_EQ(s_reports.size(), 2u);
    EXPECT_NE(s_reports[0].find("b_bad.vdf"), std::string::npos) << s_reports[0];
    EXPECT_NE(s_reports[0].find("checksum"), std::string::npos) << s_reports[0];
    EXPECT_NE(s_reports[1].find("c_foreign.VDF"), std::string::npos) << s_reports[1];
    EXPECT_GT(vdf_fexist("GOOD.TXT", vdfSEARCH_ALL), 0);
    EXPECT_EQ(vdf_fexist("BAD.TXT", vdfSEARCH_ALL), 0);
}

TEST_F(Vdfs, TheFirstVolumeInNameOrderWins)
{
    // b.vdf is packed first, so winning by creation order would give the wrong text.
    Pack("b.vdf", { { "X.TXT", "from b" } });
    Pack("a.vdf", { { "X.TXT", "from a" }, { "Y.TXT", "y" } });
    EXPECT_EQ(Init(), 2);
    int32_t h = vdf_fopen("X.TXT", vdfSEARCH_VOLUMES);
    EXPECT_EQ(ReadAll(h), "from a");
    vdf_fclose(h);
    char buf[vdfPATH_BUFFER];
    // The name is in both volumes but is counted once.
    EXPECT_EQ(vdf_searchfile("X.TXT", buf), 1);
}

TEST_F(Vdfs, RefusesEverythingBeforeInitialisation)
{
    char buf[vdfPATH_BUFFER];
    // Init is left out on purpose. Refusal looks different per call: negative for opening and
    // sizing, 0 for existence and searching, below 1 for listing.
    EXPECT_LT(vdf_fopen("X", vdfSEARCH_ALL), 0);
    EXPECT_EQ(vdf_fexist("X", vdfSEARCH_ALL), 0);
    EXPECT_LT(vdf_findfirst("*.*", vdfSEARCH_ALL), 1);
    EXPECT_EQ(vdf_searchfile("X", buf), 0);
    EXPECT_LT(vdf_ffilesize(0), 0);
}

TEST_F(Vdfs, PacksADirectoryTreeThatReadsBack)
{
    Write("src/Data/One.txt", "one");
    // Large enough to need many reads through the small buffer of ReadAll.
    Write("src/data2/two.bin", std::string(100000, '\x7F'));
    std::string error;
    ASSERT_TRUE(vdfPackDirectory(root + "/packed.vdf", root + "/src", &error)) << error;
    // With the sources gone, the contents can only come from the packed volume.
    fs::remove_all(root + "/src");
    EXPECT_EQ(Init(), 1);
    int32_t h = vdf_fopen("DATA\\ONE.TXT", vdfSEARCH_ALL);
    EXPECT_EQ(ReadAll(h), "one");
    vdf_fclose(h);
    h = vdf_fopen("DATA2\\TWO.BIN", vdfSEARCH_ALL);
    EXPECT_EQ(ReadAll(h), std::string(100000, '\x7F'));
    vdf_fclose(h);
}

} // namespace
