// expect: Division by zero. ( line 2 )
const int a = 1 / 0;
