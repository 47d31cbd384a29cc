// expect: Parameters of this type not currently supported. ( line 3 )
// TakesPointer is an engine function with a STRINGP parameter
func void f () { TakesPointer (x); };
