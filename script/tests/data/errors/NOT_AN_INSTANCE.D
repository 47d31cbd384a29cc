// expect: Func does not return an instance ( line 4 )
class C { var int x; };
var C other;
func int g () { return 1; }; func void f () { other = g (); };
