// expect: Expected ';' ( line 3 )
var int a
var int b;
