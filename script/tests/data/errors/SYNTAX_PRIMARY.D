// expect: Syntax Error : * ( line 2 )
func int f () { return * 2; };
