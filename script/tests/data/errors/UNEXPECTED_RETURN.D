// expect: Unexpected 'return' ( line 2 )
class C { return; };
