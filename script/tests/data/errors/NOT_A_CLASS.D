// expect: Not a valid class or prototype name :X ( line 3 )
var int x;
instance I (X);
