/* File : twist.pov  Union Name : Macaroni */
/* This data file created by KORVELAN for the POVRAY ray tracer. */
/* NOTE: Change quadric 'Part' to change the look of 'Macaroni' */
/* See VRILLET docs for more details.*/

#declare Part = quadric { Sphere scale < 0.25 1.0 1.0 > }

/* Vrillet Macaroni Length=1.000 Number pieces=10 Number twists=1.000 */
#declare Macaroni = object { 
 union {
   quadric { Part
   rotate <0.000 0.000 0.000> translate <0.000 0.000 0.000>
   }
   quadric { Part
   rotate <0.000 40.000 0.000> translate <0.000 0.111 0.000>
   }
   quadric { Part
   rotate <0.000 80.000 0.000> translate <0.000 0.222 0.000>
   }
   quadric { Part
   rotate <0.000 120.000 0.000> translate <0.000 0.333 0.000>
   }
   quadric { Part
   rotate <0.000 160.000 0.000> translate <0.000 0.444 0.000>
   }
   quadric { Part
   rotate <0.000 200.000 0.000> translate <0.000 0.556 0.000>
   }
   quadric { Part
   rotate <0.000 240.000 0.000> translate <0.000 0.667 0.000>
   }
   quadric { Part
   rotate <0.000 280.000 0.000> translate <0.000 0.778 0.000>
   }
   quadric { Part
   rotate <0.000 320.000 0.000> translate <0.000 0.889 0.000>
   }
 }
 texture { color red 0.9 green 0.1 blue 0.1}
}
/* End_File : twist.pov  End_Union Name : Macaroni */
