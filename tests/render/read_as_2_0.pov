// Reads korvelan's file under #version 2.0, which parses it without an
// error but reads <0.000 -7.347 0.000> as the subtraction 0.000 - 7.347:
// each piece turns about X instead of Y. The render check shows that the
// box of the object then gives the fault away, so the same box check on the
// example scene would catch a misread file.
#version 3.7;
global_settings { assumed_gamma 1.0 }
#include "shapes.inc"
#declare Scene_Version = version;
#version 2.0;
#include "twist.pov"
#version Scene_Version;
#debug concat("Twisted object min ", vstr(3, min_extent(Macaroni), " ", 0, 3), "\n")
#debug concat("Twisted object max ", vstr(3, max_extent(Macaroni), " ", 0, 3), "\n")
