// expect: Unknown identifier : NOBODY ( line 2 )
func void f () { nobody = 1; };
