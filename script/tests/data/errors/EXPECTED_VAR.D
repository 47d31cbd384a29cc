// expect: Expected 'VAR' ( line 2 )
func void f (var int a, int b) { };
