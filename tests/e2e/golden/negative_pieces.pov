/* File : twist.pov  Union Name : Macaroni */
/* This data file created by KORVELAN for the POVRAY ray tracer. */
/* NOTE: Change quadric 'Part' to change the look of 'Macaroni' */
/* See VRILLET docs for more details.*/

#declare Part = quadric { Sphere scale < -1.00 1.0 1.0 > }

/* Vrillet Macaroni Length=-4.000 Number pieces=-5 Number twists=1.000 */
#declare Macaroni = object { 
 union {
 }
 texture { color red 0.9 green 0.1 blue 0.1}
}
/* End_File : twist.pov  End_Union Name : Macaroni */
