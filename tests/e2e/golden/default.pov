/* File : twist.pov  Union Name : Macaroni */
/* This data file created by KORVELAN for the POVRAY ray tracer. */
/* NOTE: Change quadric 'Part' to change the look of 'Macaroni' */
/* See VRILLET docs for more details.*/

#declare Part = quadric { Sphere scale < 5.00 1.0 1.0 > }

/* Vrillet Macaroni Length=20.000 Number pieces=50 Number twists=1.000 */
#declare Macaroni = object { 
 union {
   quadric { Part
   rotate <0.000 0.000 0.000> translate <0.000 0.000 0.000>
   }
   quadric { Part
   rotate <0.000 7.347 0.000> translate <0.000 0.408 0.000>
   }
   quadric { Part
   rotate <0.000 14.694 0.000> translate <0.000 0.816 0.000>
   }
   quadric { Part
   rotate <0.000 22.041 0.000> translate <0.000 1.224 0.000>
   }
   quadric { Part
   rotate <0.000 29.388 0.000> translate <0.000 1.633 0.000>
   }
   quadric { Part
   rotate <0.000 36.735 0.000> translate <0.000 2.041 0.000>
   }
   quadric { Part
   rotate <0.000 44.082 0.000> translate <0.000 2.449 0.000>
   }
   quadric { Part
   rotate <0.000 51.429 0.000> translate <0.000 2.857 0.000>
   }
   quadric { Part
   rotate <0.000 58.776 0.000> translate <0.000 3.265 0.000>
   }
   quadric { Part
   rotate <0.000 66.122 0.000> translate <0.000 3.673 0.000>
   }
   quadric { Part
   rotate <0.000 73.469 0.000> translate <0.000 4.082 0.000>
   }
   quadric { Part
   rotate <0.000 80.816 0.000> translate <0.000 4.490 0.000>
   }
   quadric { Part
   rotate <0.000 88.163 0.000> translate <0.000 4.898 0.000>
   }
   quadric { Part
   rotate <0.000 95.510 0.000> translate <0.000 5.306 0.000>
   }
   quadric { Part
   rotate <0.000 102.857 0.000> translate <0.000 5.714 0.000>
   }
   quadric { Part
   rotate <0.000 110.204 0.000> translate <0.000 6.122 0.000>
   }
   quadric { Part
   rotate <0.000 117.551 0.000> translate <0.000 6.531 0.000>
   }
   quadric { Part
   rotate <0.000 124.898 0.000> translate <0.000 6.939 0.000>
   }
   quadric { Part
   rotate <0.000 132.245 0.000> translate <0.000 7.347 0.000>
   }
   quadric { Part
   rotate <0.000 139.592 0.000> translate <0.000 7.755 0.000>
   }
   quadric { Part
   rotate <0.000 146.939 0.000> translate <0.000 8.163 0.000>
   }
   quadric { Part
   rotate <0.000 154.286 0.000> translate <0.000 8.571 0.000>
   }
   quadric { Part
   rotate <0.000 161.633 0.000> translate <0.000 8.980 0.000>
   }
   quadric { Part
   rotate <0.000 168.980 0.000> translate <0.000 9.388 0.000>
   }
   quadric { Part
   rotate <0.000 176.327 0.000> translate <0.000 9.796 0.000>
   }
   quadric { Part
   rotate <0.000 183.673 0.000> translate <0.000 10.204 0.000>
   }
   quadric { Part
   rotate <0.000 191.020 0.000> translate <0.000 10.612 0.000>
   }
   quadric { Part
   rotate <0.000 198.367 0.000> translate <0.000 11.020 0.000>
   }
   quadric { Part
   rotate <0.000 205.714 0.000> translate <0.000 11.429 0.000>
   }
   quadric { Part
   rotate <0.000 213.061 0.000> translate <0.000 11.837 0.000>
   }
   quadric { Part
   rotate <0.000 220.408 0.000> translate <0.000 12.245 0.000>
   }
   quadric { Part
   rotate <0.000 227.755 0.000> translate <0.000 12.653 0.000>
   }
   quadric { Part
   rotate <0.000 235.102 0.000> translate <0.000 13.061 0.000>
   }
   quadric { Part
   rotate <0.000 242.449 0.000> translate <0.000 13.469 0.000>
   }
   quadric { Part
   rotate <0.000 249.796 0.000> translate <0.000 13.878 0.000>
   }
   quadric { Part
   rotate <0.000 257.143 0.000> translate <0.000 14.286 0.000>
   }
   quadric { Part
   rotate <0.000 264.490 0.000> translate <0.000 14.694 0.000>
   }
   quadric { Part
   rotate <0.000 271.837 0.000> translate <0.000 15.102 0.000>
   }
   quadric { Part
   rotate <0.000 279.184 0.000> translate <0.000 15.510 0.000>
   }
   quadric { Part
   rotate <0.000 286.531 0.000> translate <0.000 15.918 0.000>
   }
   quadric { Part
   rotate <0.000 293.878 0.000> translate <0.000 16.327 0.000>
   }
   quadric { Part
   rotate <0.000 301.224 0.000> translate <0.000 16.735 0.000>
   }
   quadric { Part
   rotate <0.000 308.571 0.000> translate <0.000 17.143 0.000>
   }
   quadric { Part
   rotate <0.000 315.918 0.000> translate <0.000 17.551 0.000>
   }
   quadric { Part
   rotate <0.000 323.265 0.000> translate <0.000 17.959 0.000>
   }
   quadric { Part
   rotate <0.000 330.612 0.000> translate <0.000 18.367 0.000>
   }
   quadric { Part
   rotate <0.000 337.959 0.000> translate <0.000 18.776 0.000>
   }
   quadric { Part
   rotate <0.000 345.306 0.000> translate <0.000 19.184 0.000>
   }
   quadric { Part
   rotate <0.000 352.653 0.000> translate <0.000 19.592 0.000>
   }
   quadric { Part
   rotate <0.000 360.000 0.000> translate <0.000 20.000 0.000>
   }
 }
 texture { color red 0.9 green 0.1 blue 0.1}
}
/* End_File : twist.pov  End_Union Name : Macaroni */
