// Renders the twisted object that korvelan declares in its scene file.
//
//   povray +Itwist_scene.pov +Otwist.png +W480 +H640 +A -D
//
// Run it in the folder that holds the written file (twist.pov unless you
// answered another name), or add that folder with +L<folder>.
// README.md beside this scene says more.

#version 3.7;
global_settings { assumed_gamma 1.0 }

// The two names you gave korvelan. Change them here when you did not take
// the defaults: the file name (question 1) and the union name (question 2).
#declare Twist_File = "twist.pov";
#macro Twisted_Union() Macaroni #end

// The file gives its texture a colour only; this default finish adds a
// soft highlight to it.
#default { finish { ambient 0.12 diffuse 0.75 phong 0.4 phong_size 40 } }

// The written file uses the scene language of the first POV-Ray versions.
// Read it in that language and nothing else: under any later version a
// vector such as <0.000 -7.347 0.000> reads as a subtraction, and every
// negative angle or position silently turns into a wrong vector.
// shapes.inc declares Sphere, the shape the file's pieces are made of.
#include "shapes.inc"
#declare Scene_Version = version;
#version 1.0;
#include Twist_File
#version Scene_Version;

#declare Twisted = object { Twisted_Union() }

// The box around the object, as POV-Ray builds it from its pieces. An empty
// union (a negative length gives one) gets POV-Ray's box for unbounded
// objects, 1e10 in each direction, which cannot be framed; so does an
// object of a length in the millions, too large for POV-Ray to bound.
#declare Box_Min = min_extent(Twisted);
#declare Box_Max = max_extent(Twisted);
#declare Box_Size = Box_Max - Box_Min;
#declare Has_Box = (vlength(Box_Size) < 1e10);
#if (Has_Box)
  #debug concat("Twisted object min ", vstr(3, Box_Min, " ", 0, 3), "\n")
  #debug concat("Twisted object max ", vstr(3, Box_Max, " ", 0, 3), "\n")
#else
  #debug "Twisted object: no box (an empty union?), nothing to frame\n"
  #declare Box_Min = <-5, -1, -5>;
  #declare Box_Max = <5, 21, 5>;
  #declare Box_Size = Box_Max - Box_Min;
#end

// Camera: slightly from the left and from above, far enough back that the
// whole box fits the picture in both directions, whatever its proportions.
#declare Aspect = image_width / image_height;
#declare Half_Tan = 0.5;                       // half height of the view at distance 1
#declare Centre = (Box_Min + Box_Max) / 2;
#declare Half_Width = max(Box_Size.x, Box_Size.z) / 2;
#declare Half_Height = Box_Size.y / 2;
#declare Fit = max(Half_Height / Half_Tan, Half_Width / (Half_Tan * Aspect));
#declare Distance = 1.12 * Fit + Half_Width;
#declare View = vnormalize(<-0.35, 0.30, -1>);

camera {
  location Centre + Distance * View
  direction z
  up y * 2 * Half_Tan
  right x * 2 * Half_Tan * Aspect
  look_at Centre
}

// A warm key light from the upper left, a weaker fill light from the right.
light_source { Centre + Distance * <-1.0, 1.2, -1.0> color rgb <1.0, 0.97, 0.92> }
light_source { Centre + Distance * <1.2, 0.3, -0.6> color rgb 0.35 shadowless }

// A plain background: an empty union leaves exactly this colour everywhere.
background { color rgb <0.60, 0.70, 0.80> }

object { Twisted }
