// expect: Redefined identifier : A ( line 3 )
var int a;
var int a;
