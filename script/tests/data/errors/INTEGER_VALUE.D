// expect: Expected an Integer-Value :5X ( line 2 )
var int a[5x];
