// A scene that includes korvelan's file without switching the language
// version, as a user might first try. POV-Ray 3.7 must refuse the file's
// texture line: this is why the example scene reads it under #version 1.0.
#version 3.7;
global_settings { assumed_gamma 1.0 }
#include "shapes.inc"
#include "twist.pov"
object { Macaroni }
