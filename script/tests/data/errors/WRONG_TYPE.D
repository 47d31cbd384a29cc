// expect: WRONG_TYPE.D: Wrong type : SPEED
var float speed;
func int f () { return speed; };
