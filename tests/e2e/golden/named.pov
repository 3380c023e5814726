/* File : my scene.pov  Union Name : my union */
/* This data file created by KORVELAN for the POVRAY ray tracer. */
/* NOTE: Change quadric 'my part' to change the look of 'my union' */
/* See VRILLET docs for more details.*/

#declare my part = quadric { Sphere scale < 0.63 1.0 1.0 > }

/* Vrillet my union Length=2.500 Number pieces=17 Number twists=0.500 */
#declare my union = object { 
 union {
   quadric { my part
   rotate <0.000 0.000 0.000> translate <0.000 0.000 0.000>
   }
   quadric { my part
   rotate <0.000 11.250 0.000> translate <0.000 0.156 0.000>
   }
   quadric { my part
   rotate <0.000 22.500 0.000> translate <0.000 0.313 0.000>
   }
   quadric { my part
   rotate <0.000 33.750 0.000> translate <0.000 0.469 0.000>
   }
   quadric { my part
   rotate <0.000 45.000 0.000> translate <0.000 0.625 0.000>
   }
   quadric { my part
   rotate <0.000 56.250 0.000> translate <0.000 0.781 0.000>
   }
   quadric { my part
   rotate <0.000 67.500 0.000> translate <0.000 0.938 0.000>
   }
   quadric { my part
   rotate <0.000 78.750 0.000> translate <0.000 1.094 0.000>
   }
   quadric { my part
   rotate <0.000 90.000 0.000> translate <0.000 1.250 0.000>
   }
   quadric { my part
   rotate <0.000 101.250 0.000> translate <0.000 1.406 0.000>
   }
   quadric { my part
   rotate <0.000 112.500 0.000> translate <0.000 1.563 0.000>
   }
   quadric { my part
   rotate <0.000 123.750 0.000> translate <0.000 1.719 0.000>
   }
   quadric { my part
   rotate <0.000 135.000 0.000> translate <0.000 1.875 0.000>
   }
   quadric { my part
   rotate <0.000 146.250 0.000> translate <0.000 2.031 0.000>
   }
   quadric { my part
   rotate <0.000 157.500 0.000> translate <0.000 2.188 0.000>
   }
   quadric { my part
   rotate <0.000 168.750 0.000> translate <0.000 2.344 0.000>
   }
   quadric { my part
   rotate <0.000 180.000 0.000> translate <0.000 2.500 0.000>
   }
 }
 texture { color red 0.9 green 0.1 blue 0.1}
}
/* End_File : my scene.pov  End_Union Name : my union */
