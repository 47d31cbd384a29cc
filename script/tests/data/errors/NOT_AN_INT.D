// expect: Func does not return an int ( line 3 )
func void g () { };
func int f () { return g (); };
