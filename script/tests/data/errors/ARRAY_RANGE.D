// expect: ARRAY_RANGE.D: Array value out of range : T
var int t[3];
func int f () { return t[3]; };
