// ============================================================================
//  LANGUAGE.D - every declaration, statement and expression form of the
//  script language, each in a function whose result the tests check
// ============================================================================

// ---- constants: computed at compile time, arrays, strings across lines ----
const int    ANSWER     = 6 * 7;
const int    LIST[3]    = { 1, 2 + 3, ANSWER - 40 };
const int    MASK       = 1 << 4 | 3;
const float  HALF       = 0.5;
const float  SCALES[2]  = { 1.5, -2.5E-1 };
const string GREETING   = "Hello";
const string LINES[2]   = { "first", "two
lines" };

// ---- variables ----
var int      counter, table[4];
var float    speed;
var string   name, names[2];
var func     handler;

// ---- a class, a prototype and instances ----
class C_ITEM
{
    var int      id;
    var string   label[2];
    var float    weight;
    var func     onUse;
    var stringp  alias;
};

prototype P_ITEM (C_ITEM)
{
    id       = 10;
    weight   = 1.5;
    label[0] = "item";
};

instance ITEM_SWORD (P_ITEM)
{
    id      += 5;                                   // the prototype ran first
    label[1] = GREETING;
    onUse    = Item_Use;
    alias    = "blade";
};

instance ITEM_A, ITEM_B (C_ITEM)                    // both run the same body
{
    id = 7;
    weight = -0.25;
};

instance ITEM_EMPTY (C_ITEM);                       // declared without a body

var C_ITEM   found;

// ---- functions ----
func void Item_Use () { counter += 1; };

func int Precedence ()          { return 1 + 2 * 3; };
func int Parentheses ()         { return (1 + 2) * 3; };
func int LeftToRight ()         { return 8 - 2 - 1; };
func int UnaryMinus ()          { return -2 * 3; };
func int Division ()            { return 10 / 3 + 7 % 3 * 100; };
func int Shifts ()              { return (1 << 33) + (256 >> 4); };
func int Comparisons ()         { return (1 < 2) + (2 > 1) * 2 + (2 <= 2) * 4 + (3 >= 4) * 8 + (5 == 5) * 16 + (5 != 5) * 32; };
func int Logic ()               { return 0 && 1 || 1; };
func int BitsAndLogic ()        { return 4 | 2 & 3; };
func int NotAndComplement ()    { return !0 + !7 * 10 + ~(0) * 100; };
func int ConstantArray ()       { return LIST[0] * 100 + LIST[1] * 10 + LIST[2] + MASK * 1000; };

func int Compound ()
{
    var int x;
    x = 7;
    x += 5;                                         // 12
    x -= 2;                                         // 10
    x *= 3;                                         // 30
    x /= 4;                                         // 7
    return x;
};

func int Classify (var int value)
{
    if (value < 0) { return -1; }
    else if (value == 0) { return 0; }
    else if (value < 10) { return 1; }
    else { return 2; };
};

func int SumTo (var int n, var int total)
{
    if (n == 0) { return total; };
    return SumTo (n - 1, total + n);                // locals are shared: pass everything along
};

func int Arrays ()
{
    table[0] = 1;
    table[3] = table[0] + 2;
    return table[3] * 10 + table[0];
};

func string Pick (var int which)
{
    if (which == 0) { return "zero"; };
    return names[1];
};

func int Strings ()
{
    names[1] = "one";
    name = Pick (0);
    names[0] = Pick (1);
    return 1;
};

func int Floats ()
{
    speed = 2.5;
    return 1;
};

func int Double (var int x) { return x * 2; };

func int FuncValues ()
{
    handler = Double;
    return 1;
};

// engine functions, declared by the test before parsing:
//   int  ItemValue (C_ITEM item, int factor)   the item's id times factor
//   C_ITEM FindItem (int id)                   the engine object with that id
func int Externals ()
{
    return ItemValue (ITEM_SWORD, 3);
};

func int InstanceAssignment ()
{
    found = FindItem (7);
    return found.id;
};

func int OtherInstanceMember ()
{
    return ITEM_SWORD.id + ITEM_A.id * 100;
};

// A float is assigned from a literal only; a float value travels as an
// argument and stays in the parameter.
func void KeepFloat (var float value) { };

func int TakeFloatAndString (var float f, var string s)
{
    KeepFloat (f);
    name = s;
    return 5;
};

func int LocalConstants ()
{
    const int local = ANSWER / 2;
    var int copy;
    copy = local + 1;
    return copy;
};

func void NoResult () { counter = 99; };

func int StatementCall ()
{
    NoResult ();
    Double (4);                                     // the result stays on the stack
    return counter;
};
