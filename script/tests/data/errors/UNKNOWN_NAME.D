// expect: UNKNOWN_NAME.D: Unknown identifier : NOBODY
func int f () { return nobody; };
