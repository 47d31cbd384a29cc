// expect: Expected integer constant : N ( line 3 )
var int n;
var int a[n];
