// ============================================================================
//  zoption_test.cpp - option values, the store and the options file
// ============================================================================
#include "zoption.h"

#include "zArchiver.h"
#include "zConfigTestSupport.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// ----------------------------------------------------------------------------
//  Values and the store in memory
// ----------------------------------------------------------------------------

TEST(zCOption, OptionsKeepTheTypeOfTheirFirstValue)
{
    zCOption store;
    EXPECT_EQ(store.SetString("name", "PC_HERO"), 1);
    // The first value fixes the type: SetInt on a string option answers 0, and so does GetInt
    // below, which leaves number as it was instead of writing the default 3.
    EXPECT_EQ(store.SetInt("name", 5), 0);                          // refused, the text stays
    zTEXT text = "unchanged";
    EXPECT_EQ(store.GetString("name", text, "default"), 1);
    EXPECT_EQ(text, "PC_HERO");
    int number = 77;
    EXPECT_EQ(store.GetInt("name", number, 3), 0);
    EXPECT_EQ(number, 77);                                          // out untouched

    float volume = 0.0f;
    // A get on an unknown name creates the option, so reading is enough to make it appear in the
    // store. Exact comparison works here, since 0.5 and 0.25 have exact float forms.
    EXPECT_EQ(store.GetFloat("volume", volume, 0.5f), 1);           // created holding the default
    EXPECT_EQ(volume, 0.5f);
    ASSERT_NE(store.Find("volume"), nullptr);
    EXPECT_EQ(store.Find("volume")->GetType(), zOPT_TYPE_FLOAT);
    EXPECT_EQ(store.SetFloat("volume", 0.25f), 1);
    EXPECT_EQ(store.GetFloat("volume", volume, 0.5f), 1);
    EXPECT_EQ(volume, 0.25f);

    uint16_t word = 0;
    EXPECT_EQ(store.SetWord("port", 65535), 1);
    EXPECT_EQ(store.GetWord("port", word, 1), 1);
    EXPECT_EQ(word, 65535);
    EXPECT_EQ(store.SetString("port", "x"), 0);
}

TEST(zCOption, AnUnsetOptionTakesTheDefaultOfTheFirstTypedGet)
{
    zCOption store;
    // Registering a handler creates the option without a value. It stays zOPT_TYPE_UNSET until a
    // typed get or set decides, here GetInt, which stores 12 and makes it an int.
    store.AddChangeHandler("gamma", [](zCOptionValue*) { return 0; });
    ASSERT_NE(store.Find("gamma"), nullptr);
    EXPECT_EQ(store.Find("gamma")->GetType(), zOPT_TYPE_UNSET);
    int value = 0;
    EXPECT_EQ(store.GetInt("gamma", value, 12), 1);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(store.Find("gamma")->GetType(), zOPT_TYPE_INT);
}

// The handlers are lambdas without captures, so they record into this function-local static. It
// outlives a test and must be cleared before each use.
std::vector<int>& Calls() { static std::vector<int> calls; return calls; }

TEST(zCOption, ChangeHandlersRunInOrderUntilOneAnswersOne)
{
    Calls().clear();
    zCOption store;
    store.AddChangeHandler("vol", [](zCOptionValue*) { Calls().push_back(1); return 0; });
    store.AddChangeHandler("vol", [](zCOptionValue*) { Calls().push_back(2); return 1; });
    store.AddChangeHandler("vol", [](zCOptionValue*) { Calls().push_back(3); return 0; });

    EXPECT_EQ(store.SetInt("vol", 4), 1);                           // 1 whatever the handlers say
    EXPECT_EQ(Calls(), (std::vector<int>{ 1, 2 }));

    Calls().clear();
    EXPECT_EQ(store.SetString("vol", "loud"), 0);                   // refused: no handler runs
    EXPECT_TRUE(Calls().empty());
}

TEST(zCOption, NamesAreOrderedByteWiseAndCaseSensitive)
{
    zCOption store;
    for (const char* name : { "abc", "B", "ab", "a", "A" })
        store.SetInt(name, 1);
    std::vector<std::string> order;
    for (int i = 0; i < store.GetNumOptions(); ++i)
        order.push_back(store.GetOption(i)->GetName());
    // Byte order puts capitals before small letters, A being 65 and a 97, and a name before any
    // longer one it begins: a, ab, abc. Saved files list the options in this order.
    EXPECT_EQ(order, (std::vector<std::string>{ "A", "B", "a", "ab", "abc" }));
    store.SetInt("a", 2);
    int value = 0;
    store.GetInt("A", value, 0);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(store.Find("Abc"), nullptr);
}

TEST(zCOptionValue, GettersWithoutDefaultReportAWrongTypeAsFatal)
{
    zCOptionValue value("x");
    // Read as a 32-bit float, these bits are exactly 1.0, which shows below that GetFloat returns
    // the stored bits unconverted; a conversion of the integer would give 1065353216.
    value.SetInt(0x3F800000);
    {
        zCFatalCapture fatal;
        EXPECT_THROW(value.GetString(), zTFatalReport);
        EXPECT_NE(fatal.LastFatal().find("C: zoption(zCOptionValue::GetString) : Value invalid!"), std::string::npos);
    }
    zLOG::zTExitCallback savedExit = zLOG::exitCallback;
    // A fatal report ends in exitCallback. With an empty one it returns, so the getters' fallback
    // results can be checked: null for the text and the raw bits for the float. The callback is
    // global and is put back afterwards.
    zLOG::exitCallback = [] {};
    zCLogRecorder log;
    EXPECT_EQ(value.GetString(), nullptr);
    EXPECT_EQ(value.GetFloat(), 1.0f);                              // the stored bits, read as a float
    EXPECT_TRUE(log.Contains("Fatal: C: zoption(zCOptionValue::GetFloat) : Value invalid!"));
    EXPECT_EQ(zLOG::lastId, 8000);
    zLOG::exitCallback = savedExit;

    zCOptionValue text("t");
    text.SetString("glide 640x480x16");
    ASSERT_NE(text.GetString(), nullptr);
    EXPECT_EQ(*text.GetString(), "glide 640x480x16");
}

// Names the options file cannot carry never become options.
TEST(zCOption, NamesTheOptionsFileCannotHoldAreRefused)
{
    // Each of these would break a line such as name_TYPE=int:4 or could be taken for something
    // else when read back. The last name needs its length of 3, or the text would end at the zero
    // byte.
    const zTEXT names[] = { "", "a b", "a=b", "a\nb", "a\rb", "a\tb", "[a", zTEXT(std::string("a\0b", 3)) };
    zCOption store;
    for (const zTEXT& name : names) {
        zCLogRecorder log;
        EXPECT_EQ(store.SetInt(name, 1), 0);
        EXPECT_EQ(store.SetTransientString(name, "1"), 0);
        int value = 0;
        // A refused name still delivers the default, though the answer is 0. That differs from a
        // type mismatch, where the variable is left untouched.
        EXPECT_EQ(store.GetInt(name, value, 5), 0);
        EXPECT_EQ(value, 5);                                        // the default
        store.AddChangeHandler(name, [](zCOptionValue*) { return 0; });
        EXPECT_EQ(store.Find(name), nullptr);
        EXPECT_TRUE(log.Contains("refused the option name")) << name;
    }
    EXPECT_EQ(store.GetNumOptions(), 0);
    EXPECT_EQ(store.SetInt("time:of:day", 1), 1);                  // a colon is fine
}

TEST(zCOption, BothClassesPassTheArchiveIntegrityTest)
{
    zCClassRegistration foundation(zGetFoundationClassList());
    zCLogRecorder log;
    zCArchiver::TestClassIntegrity();
    EXPECT_TRUE(log.Contains("D: ARC: Testing class: zCOption"));
    EXPECT_TRUE(log.Contains("D: ARC: Testing class: zCOptionValue"));
    EXPECT_FALSE(log.Contains("Fault:"));
}

// ----------------------------------------------------------------------------
//  The options file
// ----------------------------------------------------------------------------

class zOptionFileTest : public zCConfigFixture {
protected:
    void SetUp() override
    {
        // An overriding SetUp replaces the base's, so the base has to be called by hand before the
        // configuration is set up.
        zCConfigFixture::SetUp();
        InitConfig();
    }
    std::string Saved() const { return Get("scripts/OPTIONS.TVX"); }
    // The body of an options file, after the archive's header.
    static std::string Archive(const std::string& body)
    {
        return "Tarvex Archive\nver 0\nASCII\nsaveGame 0\ndate 1.1.2000 0:0:0\nobjects 0        \nEND\n\n" + body;
    }
};

TEST_F(zOptionFileTest, SavesAndLoadsEveryType)
{
    zCOption store;
    store.SetString("ZOPT_VID_RES", "glide 640x480x16");
    store.SetWord("port", 65535);
    store.SetFloat("ZOPT_VID_GAMMA", 0.1f);
    store.SetInt("level", -7);
    store.AddChangeHandler("unset", [](zCOptionValue*) { return 0; });
    store.Save(zOPTIONS_FILE_NAME);

    const std::string text = Saved();
    // Entries follow name order, so capitals come first and unset gets the last number, 4. Each
    // option writes its name under Opt, then its type number, then a value line whose key carries
    // the type name; an unset option stops after type 0.
    for (const char* line : { "Header=string:zOptions v0.1\n", "NumOptions=int:5\n", "Opt0=string:ZOPT_VID_GAMMA\n",
                              "ZOPT_VID_GAMMA_TYPE=int:3\n", "Opt4=string:unset\nunset_TYPE=int:0\n", "port_WORD=int:65535\n",
                              "ZOPT_VID_RES_STRING=string:glide 640x480x16\n", "level_INT=int:-7\n" })
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_EQ(text.find("unset_INT"), std::string::npos);

    zCOption loaded;
    loaded.SetInt("dropped", 1);                                    // loading replaces everything
    loaded.Load(zOPTIONS_FILE_NAME);
    ASSERT_EQ(loaded.GetNumOptions(), 5);
    EXPECT_EQ(loaded.Find("dropped"), nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(loaded.GetOption(i)->GetName(), store.GetOption(i)->GetName());
    zTEXT res;
    uint16_t port = 0;
    float gamma = 0.0f;
    int level = 0;
    EXPECT_EQ(loaded.Find("ZOPT_VID_RES")->GetString(res, ""), 1);
    EXPECT_EQ(res, "glide 640x480x16");
    EXPECT_EQ(loaded.Find("port")->GetWord(port, 0), 1);
    EXPECT_EQ(port, 65535);
    EXPECT_EQ(loaded.Find("ZOPT_VID_GAMMA")->GetFloat(gamma, 0.0f), 1);
    // 0.1f must come back bit for bit. Nine significant decimal digits are enough for that with
    // any 32-bit float.
    EXPECT_EQ(gamma, 0.1f);
    EXPECT_EQ(loaded.Find("level")->GetInt(level, 0), 1);
    EXPECT_EQ(level, -7);
    EXPECT_EQ(loaded.Find("unset")->GetType(), zOPT_TYPE_UNSET);
}

TEST_F(zOptionFileTest, AnEmptyStoreSavesOnlyTheHeaderAndLoadsEmpty)
{
    zCOption store;
    store.Save(zOPTIONS_FILE_NAME);
    EXPECT_NE(Saved().find("END\n\nHeader=string:zOptions v0.1\nNumOptions=int:0\n"), std::string::npos);
    zCOption loaded;
    loaded.SetInt("x", 1);
    loaded.Load(zOPTIONS_FILE_NAME);
    EXPECT_EQ(loaded.GetNumOptions(), 0);
}

TEST_F(zOptionFileTest, AMissingFileIsCreatedAtOnceFromTheStore)
{
    zCOption store;
    store.SetInt("level", 3);
    // With no file to read, Load writes the store out and keeps its options. This differs from a
    // damaged file, which empties the store; and as there was nothing to keep, no backup appears.
    store.Load(zOPTIONS_FILE_NAME);
    EXPECT_TRUE(OnDisk("scripts/OPTIONS.TVX"));
    EXPECT_NE(Saved().find("level_INT=int:3\n"), std::string::npos);
    EXPECT_EQ(store.GetNumOptions(), 1);
    EXPECT_FALSE(OnDisk("scripts/OPTIONS.BAK"));
}

TEST_F(zOptionFileTest, AFileThatIsNoOptionsArchiveIsKeptAsBackupAndReplacedByDefaults)
{
    struct Case {
        const char* what;
        std::string content;
    } cases[] = {
        { "empty file",       "" },
        { "not an archive",   "options, as I remember them\n" },
        { "wrong header",     Archive("Header=string:zOptions v9.9\nNumOptions=int:0\n") },
        { "header missing",   Archive("NumOptions=int:1\nOpt0=string:a\na_TYPE=int:4\na_INT=int:1\n") },
    };
    // All cases run in the same folder, so from the second on a backup already exists and must be
    // overwritten with the new content.
    for (const Case& c : cases) {
        Put("scripts/OPTIONS.TVX", c.content);
        zCOption store;
        store.SetInt("before", 1);
        zCLogRecorder log;

        store.Load(zOPTIONS_FILE_NAME);

        EXPECT_EQ(log.Count("is damaged, kept as OPTIONS.BAK; the defaults are used"), 1) << c.what;
        // The option set before the load is gone: after a damaged file the store holds the
        // defaults, which here are no options at all.
        EXPECT_EQ(store.GetNumOptions(), 0) << c.what;
        EXPECT_EQ(Get("scripts/OPTIONS.BAK"), c.content) << c.what;
        zCOption again;
        log.Clear();
        again.Load(zOPTIONS_FILE_NAME);                             // the replacement is sound
        EXPECT_FALSE(log.Contains("damaged")) << c.what;
        EXPECT_EQ(again.GetNumOptions(), 0) << c.what;
    }
}

// Past the header each entry stands alone: a missing or unreadable one costs
// only its own option, and the file is neither backed up nor replaced.
TEST_F(zOptionFileTest, AMissingOrUnreadableEntryCostsOnlyItsOwnOption)
{
    // The three options differ in type: 4 is int, 1 is string and 3 is float. Only b is altered,
    // while a and c stand around it to show that reading goes on behind a bad entry.
    const std::string good = "Header=string:zOptions v0.1\nNumOptions=int:3\n"
                             "Opt0=string:a\na_TYPE=int:4\na_INT=int:1\n"
                             "Opt1=string:b\nb_TYPE=int:1\nb_STRING=string:x\n"
                             "Opt2=string:c\nc_TYPE=int:3\nc_FLOAT=float:0.5\n";
    struct Case {
        const char* what;
        const char* from;
        const char* to;
        const char* b;                                  // "absent", "unset" or its text
        int         count;
    } cases[] = {
        { "type line deleted",  "b_TYPE=int:1\n",        "",                          "unset",  3 },
        { "value line deleted", "b_STRING=string:x\n",   "",                          "unset",  3 },
        { "unknown type",       "b_TYPE=int:1\n",        "b_TYPE=int:9\n",            "unset",  3 },
        { "name line deleted",  "Opt1=string:b\n",       "",                          "absent", 2 },
        { "refused name",       "Opt1=string:b\n",       "Opt1=string:b b\n",         "absent", 2 },
        { "count too large",    "NumOptions=int:3\n",    "NumOptions=int:5\n",        "x",      3 },
        { "huge count",         "NumOptions=int:3\n",    "NumOptions=int:2000000000\n", "x",    3 },
        { "negative count",     "NumOptions=int:3\n",    "NumOptions=int:-4\n",       "absent", 0 },
    };
    for (const Case& c : cases) {
        std::string body = good;
        // Each from text occurs once in good. One that is not found would give npos, and replace
        // would throw std::out_of_range instead of testing an unchanged file.
        body.replace(body.find(c.from), std::strlen(c.from), c.to);
        Put("scripts/OPTIONS.TVX", Archive(body));
        zCOption store;
        zCLogRecorder log;

        store.Load(zOPTIONS_FILE_NAME);

        EXPECT_FALSE(log.Contains("damaged")) << c.what;
        EXPECT_FALSE(OnDisk("scripts/OPTIONS.BAK")) << c.what;
        EXPECT_EQ(Get("scripts/OPTIONS.TVX"), Archive(body)) << c.what;
        // The number in the file is only an upper bound: with 5 or 2000000000 announced, entries
        // without a name line add nothing and 3 options remain. A negative number reads as none.
        // An option with a name but no usable type or value still counts, as unset.
        EXPECT_EQ(store.GetNumOptions(), c.count) << c.what;
        // With no options loaded, Find would return null and the checks below would dereference
        // it.
        if (c.count == 0)
            continue;
        int a = 0;
        float cf = 0.0f;
        EXPECT_EQ(store.Find("a")->GetInt(a, 0), 1) << c.what;
        EXPECT_EQ(a, 1) << c.what;
        EXPECT_EQ(store.Find("c")->GetFloat(cf, 0.0f), 1) << c.what;
        EXPECT_EQ(cf, 0.5f) << c.what;
        zCOptionValue* b = store.Find("b");
        if (std::strcmp(c.b, "absent") == 0) {
            EXPECT_EQ(b, nullptr) << c.what;
        } else if (std::strcmp(c.b, "unset") == 0) {
            ASSERT_NE(b, nullptr) << c.what;
            EXPECT_EQ(b->GetType(), zOPT_TYPE_UNSET) << c.what;
        } else {
            zTEXT text;
            ASSERT_NE(b, nullptr) << c.what;
            EXPECT_EQ(b->GetString(text, ""), 1) << c.what;
            EXPECT_EQ(text, c.b) << c.what;
        }
    }
}

// Every miss searches the rest of the file, so a file missing entries by the
// hundred stops being read after 64 misses and keeps what it read by then.
TEST_F(zOptionFileTest, AFileMissingEntriesByTheHundredIsReadOnlyUpToALimit)
{
    std::string body = "Header=string:zOptions v0.1\nNumOptions=int:300\n";
    for (int i = 0; i < 300; ++i)
        body += "Opt" + std::to_string(i) + "=string:o" + std::to_string(1000 + i) + "\n";   // no type lines
    Put("scripts/OPTIONS.TVX", Archive(body));
    zCOption store;
    zCLogRecorder log;
    store.Load(zOPTIONS_FILE_NAME);
    EXPECT_TRUE(log.Contains("more than 64 entries missing, the rest of the option file is not read"));
    // Each option lacks its type line and costs one miss. The 65th miss passes the limit of 64 and
    // ends the reading, but its option was already added by name, hence 65.
    EXPECT_EQ(store.GetNumOptions(), 65);
    EXPECT_EQ(store.GetOption(0)->GetType(), zOPT_TYPE_UNSET);
    EXPECT_FALSE(OnDisk("scripts/OPTIONS.BAK"));
}

// Every 64-byte step of a save cut short: reported, the previous file keeps
// its bytes, no temporary is left and the next load reads the previous values.
TEST_F(zOptionFileTest, AFailedSaveIsReportedAndKeepsThePreviousFile)
{
    zCOption store;
    store.SetString("ZOPT_VID_RES", "glide 640x480x16");
    store.SetInt("level", 3);
    store.Save(zOPTIONS_FILE_NAME);
    const std::string previous = Saved();
    const std::vector<std::string> files = Listing("scripts");

    store.SetInt("level", 4);
    // The new file must be longer than the largest limit tried, or that save would succeed. Each
    // added option takes at least 19 + 18 + 17 = 54 bytes in its three lines, so 20 of them add
    // 1080, well over the 600 allowed on top of the old size.
    for (int i = 0; i < 20; ++i)
        store.SetInt("added" + zTEXT(i), i);
    for (size_t cut = 0; cut < previous.size() + 600; cut += 64) {
        zCLogRecorder log;
        {
            // The limit lives in its own block so that it is lifted before the files are read back
            // and loaded.
            zCFileSizeLimit limit(cut);
            store.Save(zOPTIONS_FILE_NAME);
        }
        EXPECT_TRUE(log.Contains("C: zOptions(zCOption::Save): saving the option file options.tvx failed, "
                                 "the previous file is kept")) << cut;
        EXPECT_EQ(Saved(), previous) << cut;
        EXPECT_EQ(Listing("scripts"), files) << cut;

        zCOption loaded;
        loaded.Load(zOPTIONS_FILE_NAME);
        int level = 0;
        // Two options and level 3 are the values of the first save; the 20 added ones and level 4
        // exist only in memory.
        EXPECT_EQ(loaded.GetNumOptions(), 2) << cut;
        EXPECT_EQ(loaded.Find("level")->GetInt(level, 0), 1) << cut;
        EXPECT_EQ(level, 3) << cut;
    }
    store.Save(zOPTIONS_FILE_NAME);
    EXPECT_NE(Saved().find("level_INT=int:4\n"), std::string::npos);
}

TEST_F(zOptionFileTest, TransientValuesAreUsedButNeverSaved)
{
    Put("scripts/OPTIONS.TVX", Archive("Header=string:zOptions v0.1\nNumOptions=int:2\n"
                                       "Opt0=string:gameTime\ngameTime_TYPE=int:1\ngameTime_STRING=string:10:00\n"
                                       "Opt1=string:level\nlevel_TYPE=int:4\nlevel_INT=int:2\n"));
    zCOption store;
    store.Load(zOPTIONS_FILE_NAME);

    EXPECT_EQ(store.SetTransientString("gameTestmode", "1"), 1);    // new: not in the file afterwards
    EXPECT_EQ(store.SetTransientString("gameTime", "12:30"), 1);    // from the file: the file's value is kept
    // The second transient value must not push 12:30 into the place of the value kept for saving,
    // which stays 10:00 through both calls.
    EXPECT_EQ(store.SetTransientString("gameTime", "13:00"), 1);
    EXPECT_EQ(store.SetTransientString("level", "9"), 0);           // another type: refused, nothing changes
    zTEXT time;
    store.GetString("gameTime", time, "");
    EXPECT_EQ(time, "13:00");
    EXPECT_TRUE(store.Find("gameTestmode")->IsTransient());

    store.Save(zOPTIONS_FILE_NAME);
    std::string text = Saved();
    // NumOptions counts what is written, not what the store holds: gameTestmode is the third
    // option in memory and is left out, so the number stays 2 and matches the Opt entries.
    EXPECT_NE(text.find("NumOptions=int:2\n"), std::string::npos);
    EXPECT_EQ(text.find("gameTestmode"), std::string::npos);
    // The value has a colon of its own, so only the first colon after the equals sign separates
    // type and text.
    EXPECT_NE(text.find("gameTime_STRING=string:10:00\n"), std::string::npos);
    EXPECT_NE(text.find("level_INT=int:2\n"), std::string::npos);

    // Set the ordinary way, the value is a setting again and is saved.
    store.SetString("gameTestmode", "0");
    // The ordinary setter also replaces the value kept from the file, so the next save writes
    // 08:15 and not 10:00.
    store.SetString("gameTime", "08:15");
    store.Save(zOPTIONS_FILE_NAME);
    text = Saved();
    EXPECT_NE(text.find("NumOptions=int:3\n"), std::string::npos);
    EXPECT_NE(text.find("gameTestmode_STRING=string:0\n"), std::string::npos);
    EXPECT_NE(text.find("gameTime_STRING=string:08:15\n"), std::string::npos);
}

} // namespace
