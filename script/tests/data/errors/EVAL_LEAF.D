// expect: Error in EvalLeaf. ( line 3 )
func int g () { return 1; };
const int a = g ();
