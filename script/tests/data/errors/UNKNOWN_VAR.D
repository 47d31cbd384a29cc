// expect: Unknown Var 'B'. ( line 2 )
const int a = b + 1;
