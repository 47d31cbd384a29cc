// expect: Unexpected End of File. ( line 4 )
var int a;
/* never closed
