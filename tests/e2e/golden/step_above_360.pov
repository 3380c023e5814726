/* File : twist.pov  Union Name : Macaroni */
/* This data file created by KORVELAN for the POVRAY ray tracer. */
/* NOTE: Change quadric 'Part' to change the look of 'Macaroni' */
/* See VRILLET docs for more details.*/

#declare Part = quadric { Sphere scale < 2.50 1.0 1.0 > }

/* Vrillet Macaroni Length=10.000 Number pieces=2 Number twists=3.000 */
#declare Macaroni = object { 
 union {
   quadric { Part
   rotate <0.000 0.000 0.000> translate <0.000 0.000 0.000>
   }
   quadric { Part
   rotate <0.000 720.000 0.000> translate <0.000 10.000 0.000>
   }
 }
 texture { color red 0.9 green 0.1 blue 0.1}
}
/* End_File : twist.pov  End_Union Name : Macaroni */
