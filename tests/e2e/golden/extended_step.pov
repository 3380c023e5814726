/* File : twist.pov  Union Name : Macaroni */
/* This data file created by KORVELAN for the POVRAY ray tracer. */
/* NOTE: Change quadric 'Part' to change the look of 'Macaroni' */
/* See VRILLET docs for more details.*/

#declare Part = quadric { Sphere scale < 0.25 1.0 1.0 > }

/* Vrillet Macaroni Length=1.000 Number pieces=8 Number twists=2.000 */
#declare Macaroni = object { 
 union {
   quadric { Part
   rotate <0.000 0.000 0.000> translate <0.000 0.000 0.000>
   }
   quadric { Part
   rotate <0.000 102.857 0.000> translate <0.000 0.143 0.000>
   }
   quadric { Part
   rotate <0.000 205.714 0.000> translate <0.000 0.286 0.000>
   }
   quadric { Part
   rotate <0.000 308.571 0.000> translate <0.000 0.429 0.000>
   }
   quadric { Part
   rotate <0.000 51.429 0.000> translate <0.000 0.571 0.000>
   }
   quadric { Part
   rotate <0.000 154.286 0.000> translate <0.000 0.714 0.000>
   }
   quadric { Part
   rotate <0.000 257.143 0.000> translate <0.000 0.857 0.000>
   }
   quadric { Part
   rotate <0.000 360.000 0.000> translate <0.000 1.000 0.000>
   }
 }
 texture { color red 0.9 green 0.1 blue 0.1}
}
/* End_File : twist.pov  End_Union Name : Macaroni */
