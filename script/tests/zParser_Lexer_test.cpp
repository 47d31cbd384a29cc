// ============================================================================
//  zParser_Lexer_test.cpp - words, comments, numbers, strings, tokens and the
//  error reporter
// ============================================================================
#include "zParser.h"
#include "zScriptTestKit.h"
#include "zTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Feeds short source texts to the parser and checks the words, constants, tokens, line numbers and
// error reports that come back. Source loads a text, and each read then moves one shared position
// forward, from plain words up to typed constants and expression tokens built on them. An empty
// word marks the end of the text, which is how Words knows when to stop. Tests that provoke errors
// first switch off stopping on errors, so the message can be looked up in the log and the returned
// fallback value checked.
class ScriptLexer : public ::testing::Test {
protected:
    // Tests call this repeatedly on one parser, so loading a text must also restart the position
    // and the line count.
    void Source(const char* text)
    {
        parser.SetSourceText(text, "TEST.D");
    }

    std::vector<std::string> Words()
    {
        std::vector<std::string> words;
        for (;;) {
            // A fresh variable per round keeps an old word from being mistaken for a new one at
            // the end of the text.
            zTEXT word;
            parser.ReadWord(word);
            if (word.empty())
                return words;
            words.push_back(word);
        }
    }

    zCScriptParser parser;
    zCLogRecorder log;
};

// ----------------------------------------------------------------------------
//  Words and comments
// ----------------------------------------------------------------------------
TEST_F(ScriptLexer, SplitsWordsAtSeparatorsAndDelimiters)
{
    // Words come back in upper case. A dot stays inside a word but a minus does not, so 1.5e-3
    // falls into three words that the float reader has to join again. Likewise += arrives as two
    // words, and pairing them is left to ScanToken. A quote is a word of its own.
    struct Case { const char* text; std::vector<std::string> words; };
    const Case cases[] = {
        { "var int x;",             { "VAR", "INT", "X", ";" } },
        { "self.name=other.name",   { "SELF.NAME", "=", "OTHER.NAME" } },
        { "1.5e-3",                 { "1.5E", "-", "3" } },
        { "a[2]+=b",                { "A", "[", "2", "]", "+", "=", "B" } },
        { "f(x,\"y\")",             { "F", "(", "X", ",", "\"", "Y", "\"", ")" } },
        { "~foo #bar _baz",         { "~FOO", "#BAR", "_BAZ" } },
        { "a:b?c'd%e&f!g|h{i}j",    { "A", ":", "B", "?", "C", "'", "D", "%", "E", "&", "F", "!", "G", "|",
                                      "H", "{", "I", "}", "J" } },
        { "\t\r\n  \x01x",          { "X" } },
        { "gr\x81n",               { "GR\x9AN" } },       // accented letters belong to words, upper-cased
        { "",                       { } },
    };
    for (const Case& c : cases) {
        Source(c.text);
        EXPECT_EQ(Words(), c.words) << c.text;
    }
}

TEST_F(ScriptLexer, SkipsCommentsAndCountsTheirLines)
{
    struct Case { const char* text; std::vector<std::string> words; int lastLine; };
    const Case cases[] = {
        { "a // comment\nb",            { "A", "B" },       2 },
        { "x /* c */ y",                { "X", "Y" },       1 },
        { "x /* one\ntwo\n*/ y",        { "X", "Y" },       3 },
        { "a // /* not a block\nb",     { "A", "B" },       2 },
        { "a /* // not a line */ b",    { "A", "B" },       1 },
        { "a /* /* */ b */",            { "A", "B", "*", "/" }, 1 },  // comments do not nest
        { "a // at the end",            { "A" },            1 },
        { "a / b",                      { "A", "/", "B" },  1 },
    };
    for (const Case& c : cases) {
        Source(c.text);
        EXPECT_EQ(Words(), c.words) << c.text;
        EXPECT_EQ(parser.GetLine(), c.lastLine) << c.text;
    }
}

TEST_F(ScriptLexer, UnterminatedBlockCommentIsAnError)
{
    parser.SetStopOnError(0);
    Source("x /* never closed\n");
    // The open comment swallows the rest of the text, so reading ends normally after X and the
    // error shows up only in the log.
    EXPECT_EQ(Words(), (std::vector<std::string>{ "X" }));
    EXPECT_TRUE(log.Contains("U:PAR: Unexpected End of File."));
    EXPECT_TRUE(parser.HasError());
}

TEST_F(ScriptLexer, PrevWordReturnsToTheStartOfTheWord)
{
    Source("a\n\n   b c");
    zTEXT word;
    parser.ReadWord(word);
    parser.ReadWord(word);
    EXPECT_EQ(parser.GetLine(), 3);
    parser.PrevWord();
    EXPECT_EQ(parser.GetLine(), 3);                     // not back before the line feeds
    parser.ReadWord(word);
    EXPECT_EQ(word, "B");
    // Two steps back undo B and then A, so the line count has to return to 1 along with the
    // position.
    parser.PrevWord();
    parser.PrevWord();
    parser.ReadWord(word);
    EXPECT_EQ(word, "A");
    EXPECT_EQ(parser.GetLine(), 1);
}

TEST_F(ScriptLexer, UndoRingRemembersSixteenWords)
{
    Source("w0 w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14 w15 w16 w17");
    zTEXT word;
    for (int i = 0; i < 18; ++i)
        parser.ReadWord(word);
    // 18 words are read and the last 16 taken back, which leaves w0 and w1 consumed and W2 next.
    for (int i = 0; i < 16; ++i)
        parser.PrevWord();
    parser.ReadWord(word);
    EXPECT_EQ(word, "W2");
}

TEST_F(ScriptLexer, SkipToCountsLinesAndStopsAtTheText)
{
    Source("a\nb\nc }rest");
    // Stops in front of the text, not behind it, so the brace is still there for the next read.
    parser.SkipTo("}");
    EXPECT_EQ(parser.GetLine(), 3);
    zTEXT word;
    parser.ReadWord(word);
    EXPECT_EQ(word, "}");
    parser.SetStopOnError(0);
    // The remaining text holds no such character, so the search runs to the end and reports it.
    parser.SkipTo("#");
    EXPECT_TRUE(log.Contains("U:PAR: Unexpected End of File."));
}

TEST_F(ScriptLexer, OverlongWordIsAnError)
{
    parser.SetStopOnError(0);
    std::string text(300, 'A');
    Source(text.c_str());
    zTEXT word;
    parser.ReadWord(word);
    // Of the 300 letters 203 are returned. The other 97 must be discarded, or the second read
    // would deliver them as a word of their own.
    EXPECT_EQ(word.size(), 203u);
    EXPECT_TRUE(log.Contains("U:PAR: Word too long : "));
    parser.ReadWord(word);
    EXPECT_EQ(word, "");                                // the rest of the word was consumed
}

// ----------------------------------------------------------------------------
//  Types and constants
// ----------------------------------------------------------------------------
TEST_F(ScriptLexer, ReadsVariableAndResultTypes)
{
    // Added under its upper-case name, since the lower-case c_npc in the source is converted
    // before the lookup. A class name used as a type yields the instance type, and the class
    // itself comes back through the pointer argument.
    int cls = zAddSymbol(parser, "C_NPC", zPAR_TYPE_CLASS, 0);
    Source("int float string func c_npc");
    const int varTypes[] = { zPAR_TYPE_INT, zPAR_TYPE_FLOAT, zPAR_TYPE_STRING, zPAR_TYPE_FUNC, zPAR_TYPE_INSTANCE };
    zCScriptSymbol* classSymbol = nullptr;
    for (int type : varTypes)
        EXPECT_EQ(parser.ParseVarType(&classSymbol), type);
    EXPECT_EQ(classSymbol, parser.GetSymbol(cls));

    Source("void int float string c_npc");
    const int funcTypes[] = { zPAR_TYPE_VOID, zPAR_TYPE_INT, zPAR_TYPE_FLOAT, zPAR_TYPE_STRING, zPAR_TYPE_INSTANCE };
    for (int type : funcTypes)
        EXPECT_EQ(parser.ParseFuncType(), type);

    parser.SetStopOnError(0);
    // Each call consumes the word it rejects, so the second one sees func, which is valid for a
    // variable but not as a result type.
    Source("stringp func");                             // STRINGP only inside a class body
    EXPECT_EQ(parser.ParseVarType(), -1);
    EXPECT_EQ(parser.ParseFuncType(), -1);
    EXPECT_EQ(log.Count("U:PAR: Syntax Error : "), 2);
}

TEST_F(ScriptLexer, ReadsIntegerConstants)
{
    // N is flagged as a constant and V is not. Both are known ints, but only N may stand where a
    // constant is required.
    zCScriptSymbol* n = parser.GetSymbol(zAddSymbol(parser, "N", zPAR_TYPE_INT, 1, zPAR_FLAG_CONST));
    n->SetValue(7, 0);
    zAddSymbol(parser, "V", zPAR_TYPE_INT, 1);
    parser.SetStopOnError(0);

    struct Case { const char* text; int value; const char* error; };
    // The value -1 is also what a failed read returns, so the value alone cannot tell success from
    // failure; the log decides. A sign is a separate word, which is why "- 5" with a blank is
    // accepted.
    const Case cases[] = {
        { "42",     42,  nullptr },
        { "- 5",    -5,  nullptr },
        { "+5",     5,   nullptr },
        { "n",      7,   nullptr },
        { "-n",     -7,  nullptr },
        { "5a",     -1,  "U:PAR: Expected an Integer-Value :5A" },
        { "v",      -1,  "U:PAR: Expected integer constant : V" },
        { "nobody", -1,  "U:PAR: Unknown identifier : NOBODY" },
    };
    for (const Case& c : cases) {
        // Without this, the message of an earlier case would spoil the check that a good constant
        // logs nothing.
        log.Clear();
        Source(c.text);
        EXPECT_EQ(parser.ParseIntConst(), c.value) << c.text;
        if (c.error) {
            EXPECT_TRUE(log.Contains(c.error)) << c.text;
        } else {
            EXPECT_TRUE(log.Lines().empty()) << c.text;
        }
    }
}

TEST_F(ScriptLexer, ReadsFloatConstants)
{
    parser.SetStopOnError(0);
    struct Case { const char* text; float value; bool error; };
    // An exponent works only with a sign: 1.5E-3 is split at the minus and joined again, while 1E5
    // stays one word with the E in its middle and is rejected. A failed read returns -1.
    const Case cases[] = {
        { "1.5",        1.5f,    false },
        { "-2.25",      -2.25f,  false },
        { "3",          3.0f,    false },
        { "1.",         1.0f,    false },
        { "1.5E-3",     0.0015f, false },
        { "2E+2",       200.0f,  false },
        { "1.2.3",      -1.0f,   true },
        { "1E5",        -1.0f,   true },            // E not last
        { "x1",         -1.0f,   true },
    };
    for (const Case& c : cases) {
        log.Clear();
        Source(c.text);
        EXPECT_FLOAT_EQ(parser.ParseFloatConst(), c.value) << c.text;
        EXPECT_EQ(log.Contains("U:PAR: Syntax error : "), c.error) << c.text;
    }
}

TEST_F(ScriptLexer, StringLiteralsKeepTheirBytes)
{
    Source("say \"Hello, World // not a comment\nsecond\" next");
    zTEXT word, text;
    parser.ReadWord(word);
    // Takes the opening quote itself and then copies raw characters, so case, blanks, comment
    // signs and line feeds are kept. Reading resumes behind the closing quote.
    parser.ReadStringLiteral(text);
    EXPECT_EQ(text, "Hello, World // not a comment\nsecond");
    EXPECT_EQ(parser.GetLine(), 1);                     // line feeds inside are not counted
    parser.ReadWord(word);
    EXPECT_EQ(word, "NEXT");

    parser.SetStopOnError(0);
    Source("\"open to the end");
    parser.ReadStringLiteral(text);
    // The text up to the end is still returned, together with the error.
    EXPECT_EQ(text, "open to the end");
    EXPECT_TRUE(log.Contains("U:PAR: Unexpected End of File."));
}

TEST_F(ScriptLexer, ArrayIndexIsOptional)
{
    Source("[3] x");
    EXPECT_EQ(parser.ParseArrayIndex(), 3);
    // The word X is not a bracket, so 0 is returned and the word is put back for the next read.
    EXPECT_EQ(parser.ParseArrayIndex(), 0);
    zTEXT word;
    parser.ReadWord(word);
    EXPECT_EQ(word, "X");
}

TEST_F(ScriptLexer, ExpectReportsTheMissingWord)
{
    parser.SetStopOnError(0);
    Source("a");
    parser.Expect(";");
    EXPECT_TRUE(log.Contains("U:PAR: Expected ';' ( line 1 )"));
}

// ----------------------------------------------------------------------------
//  Expression tokens
// ----------------------------------------------------------------------------
TEST_F(ScriptLexer, ScansExpressionTokens)
{
    struct Case { const char* text; std::vector<int> tokens; };
    // A name gives 52 and a number 51, but a name followed by an opening parenthesis gives 92.
    // Two-character operators must touch: "<=" is one token, 15, while "< =" gives 7 and 9. Both
    // braces share 44.
    const Case cases[] = {
        { "x<=y",       { 52, 15, 52 } },
        { "x< =y",      { 52, 7, 9, 52 } },
        { "foo(",       { 92, 40 } },
        { "foo[",       { 52 } },
        { "12+3",       { 51, 0, 51 } },
        { "a||b&&c",    { 52, 11, 52, 12, 52 } },
        { "a<<b>>c",    { 52, 13, 52, 14, 52 } },
        { "a>=b==c!=d", { 52, 18, 52, 16, 52, 17, 52 } },
        { "a+=1",       { 52, 19, 51 } },
        { "a-=1",       { 52, 20, 51 } },
        { "a*=1",       { 52, 21, 51 } },
        { "a/=1",       { 52, 22, 51 } },
        { "-a*b/c%d|e&f>g", { 1, 52, 2, 52, 3, 52, 4, 52, 5, 52, 6, 52, 8, 52 } },
        { "!a",         { 32, 52 } },
        { "(a);,{}",    { 40, 52, 41, 42, 43, 44, 44 } },
        { "#x _y",      { 52, 52 } },
    };
    for (const Case& c : cases) {
        Source(c.text);
        std::vector<int> tokens;
        // Scans exactly as many tokens as expected, so the end of the text is never scanned and
        // nothing behind the last token is checked.
        for (size_t i = 0; i < c.tokens.size(); ++i)
            tokens.push_back(parser.ScanToken());
        EXPECT_EQ(tokens, c.tokens) << c.text;
    }
}

TEST_F(ScriptLexer, ScanTokenKeepsTheWordAndLeavesTheNextOne)
{
    Source("foo ( bar");
    // Telling 92 from 52 requires looking past the blank at the next word. That look must leave no
    // trace: the last word is still FOO, and the parenthesis is read again below.
    EXPECT_EQ(parser.ScanToken(), 92);
    EXPECT_EQ(parser.GetLastWord(), "FOO");
    zTEXT word;
    parser.ReadWord(word);
    EXPECT_EQ(word, "(");
}

TEST_F(ScriptLexer, ScanTokenRejectsOtherCharacters)
{
    parser.SetStopOnError(0);
    // ReadWord accepts this character as a word, but no expression token matches it. The scan
    // reports an error and still returns a code, 45, rather than leaving the caller without one.
    Source("?");
    EXPECT_EQ(parser.ScanToken(), 45);
    EXPECT_TRUE(log.Contains("U:PAR: Syntax Error."));
}

// ----------------------------------------------------------------------------
//  The error reporter
// ----------------------------------------------------------------------------
TEST_F(ScriptLexer, ErrorWithStopOnErrorEndsTheProgramWithOneFatalLine)
{
    zCFatalCapture fatal;
    Source("\n\nbegin");
    zTEXT word;
    parser.ReadWord(word);
    EXPECT_THROW(parser.Error("Syntax error : " + word), zTFatalReport);
    EXPECT_EQ(fatal.Count(), 1);
    EXPECT_NE(fatal.LastFatal().find("Fatal: U:PAR: Syntax error : BEGIN ( line 3 )"), std::string::npos);
    EXPECT_EQ(zLOG::lastId, 3000);
}

TEST_F(ScriptLexer, ErrorWithoutLineAndWithoutStopIsInfo)
{
    parser.SetStopOnError(0);
    // Passing -1 as the line leaves out the "( line ... )" ending. With stopping switched off the
    // report is logged as Info, yet the error flag is still set, so callers can detect the failure
    // afterwards.
    parser.Error("just this", -1);
    ASSERT_FALSE(log.Lines().empty());
    EXPECT_NE(log.Lines().back().find("Info:  U:PAR: just this"), std::string::npos);
    EXPECT_TRUE(parser.HasError());
}

} // namespace
