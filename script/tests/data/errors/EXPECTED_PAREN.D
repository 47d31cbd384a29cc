// expect: Expected ')' ( line 2 )
func void f (int x) { };
