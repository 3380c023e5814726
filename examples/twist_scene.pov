// Renders the twisted object that korvelan declares in its scene file. In
// the folder that holds the file (twist.pov unless you answered another
// name), with EXAMPLES the folder of this scene and of twist_frame.inc:
//
//   povray '+I"EXAMPLES/twist_scene.pov"' '+L"EXAMPLES"' +Otwist.png +W480 +H640 +A -D -GW
//
// (POV-Ray ends an option at a blank unless its path is in double quotes.)
//
// For other names, change the file name (question 1) in the #include line
// and the union name (question 2) in the #declare of Twisted.
// README.md beside this scene says more.
#version 3.7;

// korvelan writes the scene language of the first POV-Ray versions: the file
// is read under #version 1.0 and nothing else (korvelan's reference,
// RENDERING IT, says what other versions do with it). shapes.inc declares
// Sphere, the shape the file's pieces are made of.
#include "shapes.inc"
#declare Scene_Version = version;
#version 1.0;
#include "twist.pov"
#version Scene_Version;

#declare Twisted = object { Macaroni }
#include "twist_frame.inc"
