// expect: WRONG_CLASS.D: Wrong type IA - Expected B
class A { var int x; };
class B { var int y; };
instance IA (A);
func void use (var B b) { };
func void f () { use (IA); };
