// expect: ARRAY_BYTE.D: Array value out of range : T
var int t[300];
func int f () { return t[256]; };
