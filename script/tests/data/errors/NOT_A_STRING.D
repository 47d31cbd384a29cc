// expect: Func does not return a string ( line 4 )
var string s;
func int g () { return 1; };
func void f () { s = g (); };
