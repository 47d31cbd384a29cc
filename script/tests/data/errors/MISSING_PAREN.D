// expect: Missing ')' ( line 2 )
func int f () { return (1 + 2; };
