// expect: Undefined function : G ( line 2 )
func int f () { return g (1); };
