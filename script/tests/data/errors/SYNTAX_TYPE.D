// expect: Syntax Error : LONG ( line 2 )
var long x;
