// expect: Expected 'IF' ( line 4 )
func void f ()
{
    if (1) { } else when (2) { };
};
