// expect: Syntax error : BEGIN ( line 3 )
var int a;
begin;
