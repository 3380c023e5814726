// The 3D view's arithmetic, apart from any page or WebGL: the pieces fitted
// to the view, the camera, which pieces are drawn and in what order, and
// 4x4 matrices. The view (preview.js), the first picture (sketch.js), the
// build's prerender under node and the unit checks all use it.
//
// Scene coordinates are POV-Ray's, left-handed (Z into the screen); the view
// matrix mirrors Z so that the picture is what POV-Ray shows.

// The union's texture in the file: color red 0.9 green 0.1 blue 0.1.
export const unionRed = [0.9, 0.1, 0.1];
export const background = [0.949, 0.949, 0.933];
// The object is drawn scaled to this size, whatever its length, so that very
// large or small lengths stay within what the graphics card computes.
export const drawnSize = 10;
export const degrees = Math.PI / 180;
export const fieldOfView = 35 * degrees;
// The light comes from the left, above and in front of the first view.
export const light = normalize([-3, 5, -8]);
// Each piece is 12 numbers where drawn: its rotation's three columns, then its centre.
export const pieceFloats = 12;
// Each pose the program gives is 6 numbers: rx ry rz (degrees) then tx ty tz.
export const poseFloats = 6;

// The view the preview opens with: the eye's angle about Y from the front
// (theta), its angle down from straight above (phi), its distance from the
// object's middle (radius, in drawn units).
export const firstView = Object.freeze({ theta: -0.337, phi: 1.295, radius: 2.3 * drawnSize });

// How far the eye may come and go, and how close to the poles it may turn.
const nearest = 0.6 * drawnSize;
const farthest = 8 * drawnSize;
const pole = 0.05;

// `view` turned by `dTheta` about the object and `dPhi` down, short of the poles.
export function turned(view, dTheta, dPhi) {
  return { ...view, theta: view.theta + dTheta, phi: Math.min(Math.PI - pole, Math.max(pole, view.phi + dPhi)) };
}

// `view` with the eye's distance times `factor`, within the nearest and farthest.
export function zoomed(view, factor) {
  return { ...view, radius: Math.min(farthest, Math.max(nearest, view.radius * factor)) };
}

// The projection of the view from `view` onto a picture of `width` x
// `height` pixels (a column-major 4x4 matrix taking scene points to clip
// space), and the eye in scene coordinates.
export function camera(view, width, height) {
  const { theta, phi, radius } = view;
  // The eye in the picture's (mirrored) frame, then in the scene's.
  const shown = [radius * Math.sin(phi) * Math.sin(theta), radius * Math.cos(phi),
                 radius * Math.sin(phi) * Math.cos(theta)];
  return {
    viewProjection: multiply(perspective(fieldOfView, width / Math.max(height, 1), radius / 20, radius * 3),
                             multiply(lookAtOrigin(shown), mirrorZ)),
    eye: [shown[0], shown[1], -shown[2]],
  };
}

// The pieces centred and scaled to drawnSize: per piece its rotation's
// three columns and its centre, and the piece shape's scale on X, Y and Z;
// `reach`, the distance of a piece's farthest point from its centre;
// `move`, the farthest any point of a piece moves from one piece to the
// next, and `bound`, the radius of a ball about the origin that holds
// every piece (all in drawn units).
export function fitPieces(poses, scale) {
  const count = poses.length / poseFloats;
  let low = Infinity;
  let high = -Infinity;
  for (let i = 0; i < count; i++) {
    low = Math.min(low, poses[poseFloats * i + 4]);
    high = Math.max(high, poses[poseFloats * i + 4]);
  }
  // A piece reaches 1 above and below its centre along Y, |scale| across.
  const extent = Math.max(high - low + 2, 2 * Math.abs(scale), 2);
  const unit = drawnSize / extent;
  const middle = (low + high) / 2;
  // A piece thinner than a thousandth of the view is drawn that thin.
  const across = Math.sign(scale || 1) * Math.max(Math.abs(scale * unit), drawnSize / 1000);
  const reach = Math.max(Math.abs(across), unit);
  const instances = new Float32Array(pieceFloats * count);
  let move = 0;
  let bound = 0;
  let previous = null;
  for (let i = 0; i < count; i++) {
    const [rx, ry, rz, tx, ty, tz] = poses.subarray(poseFloats * i, poseFloats * i + poseFloats);
    // rotate <rx, ry, rz>: about X, then Y, then Z.
    const [cx, sx] = [Math.cos(rx * degrees), Math.sin(rx * degrees)];
    const [cy, sy] = [Math.cos(ry * degrees), Math.sin(ry * degrees)];
    const [cz, sz] = [Math.cos(rz * degrees), Math.sin(rz * degrees)];
    // Columns of Rz * Ry * Rx.
    const piece = [
      cz * cy, sz * cy, -sy,
      cz * sy * sx - sz * cx, sz * sy * sx + cz * cx, cy * sx,
      cz * sy * cx + sz * sx, sz * sy * cx - cz * sx, cy * cx,
      tx * unit, (ty - middle) * unit, tz * unit,
    ];
    instances.set(piece, pieceFloats * i);
    bound = Math.max(bound, Math.hypot(piece[9], piece[10], piece[11]) + reach);
    if (previous) {
      // Between two rotations by an angle a apart, a point at distance r
      // from the centre moves by at most 2 sin(a/2) r, which is the
      // difference of the two matrices' entries' root sum of squares over
      // the root of 2.
      const turn = Math.hypot(...piece.slice(0, 9).map((x, k) => x - previous[k])) / Math.SQRT2;
      const shift = Math.hypot(...piece.slice(9).map((x, k) => x - previous[9 + k]));
      move = Math.max(move, shift + turn * reach);
    }
    previous = piece;
  }
  return { instances, count, stretch: [across, unit, unit], reach, move, bound };
}

// --- Fewer pieces where they lie closer together than a pixel ----------------
//
// Software GL shades every fragment of every piece, and with tens of
// thousands of pieces each pixel of the object lies under thousands of
// them. Where consecutive pieces lie a small fraction of a pixel apart on
// the screen, the preview draws every k-th piece, the first and the last
// always, and the picture stays the same to within a pixel's fraction:
//
// - From one piece to the next, a point of the piece moves by at most
//   `move` (fitPieces): the move of the centre plus the turn of the
//   farthest point. Between pieces n apart it moves by at most n times that.
// - A move of d units at depth z shifts its picture by at most
//   d f (h/2) sqrt(1 + t^2) / z pixels, with f the projection's focal factor,
//   h the picture's height in pixels and t the tangent of the point's angle
//   off the view's axis. The eye looks at the origin from `radius` away and
//   every piece lies within `bound` of the origin, so z >= radius - bound
//   and t <= bound / sqrt(radius^2 - bound^2).
// - k is the largest whole number for which k steps shift the picture by
//   at most half a pixel: drawn neighbours lie within half a pixel of each
//   other, and every piece left out lies within a quarter pixel of a drawn
//   one.
//
// The drawn pieces' union is thus a part of the whole union that comes
// within a quarter pixel of every point of it. Its outlines (the object's,
// and those of parts in front of others) move by less than a quarter
// pixel: only a pixel whose centre lies that close to an outline can turn
// from object to background or from one part to another. Every other pixel
// shows, in both pictures, the surface of one of pieces less than a pixel
// apart, whose shade differs only by the turn of the surface across that
// distance: a few of 256 levels. Wherever consecutive pieces lie a quarter
// pixel apart or more, and whenever the eye comes close to the object,
// every piece is drawn (k = 1).

// The k for the pieces `fitted` seen from `radius` away on a picture of
// `width` x `height` pixels.
export function pieceStep(fitted, radius, width, height) {
  const { count } = fitted;
  const depth = radius - fitted.bound;
  if (count < 3 || depth <= radius / 20) {
    return 1;
  }
  const off = fitted.bound / Math.sqrt(radius * radius - fitted.bound * fitted.bound);
  const pixelsPerUnit = focal(fieldOfView, width / Math.max(height, 1)) * (height / 2) * Math.hypot(1, off) / depth;
  const every = Math.floor(0.5 / (fitted.move * pixelsPerUnit));
  return Math.max(1, Math.min(count - 1, every));
}

// The pieces drawn for the step `step` (the first, every step-th after it,
// and the last), in the order they are drawn: the first and the last, then
// the others so that any first part of the order is spread evenly along the
// object (every 2^n-th of them for the largest n, then those halfway
// between, and so on). A picture drawn in parts shows the whole object
// from its first part on, and fills in.
export function drawingOrder(count, step) {
  const chosen = [];
  for (let i = 0; i < count; i += step) {
    chosen.push(i);
  }
  if (count > 0 && chosen.at(-1) !== count - 1) {
    chosen.push(count - 1);
  }
  const n = chosen.length;
  const order = new Uint32Array(n);
  if (n === 0) {
    return order;
  }
  let at = 0;
  order[at++] = chosen[0];
  if (n > 1) {
    order[at++] = chosen[n - 1];
  }
  let stride = 1;
  while (2 * stride <= n - 2) {
    stride *= 2;
  }
  for (; stride >= 1; stride /= 2) {
    for (let j = stride; j < n - 1; j += 2 * stride) {
      order[at++] = chosen[j];
    }
  }
  return order;
}

// The pieces of `order` (indices into `fitted`) any part of which can lie
// in the picture of `viewProjection`: a piece whose ball (its centre,
// fitted.reach) lies wholly outside one of the picture's four sides or in
// front of its near plane is left out. The order is kept.
export function piecesInView(fitted, order, viewProjection) {
  const m = viewProjection;
  // The planes of the sides and the near plane: row 3 plus or minus row 0
  // or 1, and row 3 plus row 2 (a point is inside where all are >= 0).
  const row = (r) => [m[r], m[4 + r], m[8 + r], m[12 + r]];
  const [x, y, z, w] = [row(0), row(1), row(2), row(3)];
  const planes = [[1, x], [-1, x], [1, y], [-1, y], [1, z]].map(([sign, r]) => {
    const plane = w.map((value, k) => value + sign * r[k]);
    const length = Math.hypot(plane[0], plane[1], plane[2]);
    return plane.map((value) => value / length);
  });
  const kept = new Uint32Array(order.length);
  let n = 0;
  const { instances, reach } = fitted;
  for (const piece of order) {
    const at = pieceFloats * piece + 9;
    const [cx, cy, cz] = [instances[at], instances[at + 1], instances[at + 2]];
    if (planes.every((p) => p[0] * cx + p[1] * cy + p[2] * cz + p[3] >= -reach)) {
      kept[n++] = piece;
    }
  }
  return kept.subarray(0, n);
}

// The pieces of `fitted` at the indices `chosen`, in that order, as drawn.
export function gathered(fitted, chosen) {
  const drawn = new Float32Array(pieceFloats * chosen.length);
  chosen.forEach((piece, j) => {
    drawn.set(fitted.instances.subarray(pieceFloats * piece, pieceFloats * piece + pieceFloats), pieceFloats * j);
  });
  return drawn;
}

// About how many pixels a piece of `fitted` covers seen from `radius` away on
// a picture of `width` x `height` pixels (its largest cross-section, at the
// object's middle; at most the picture): what drawing it costs.
export function pieceArea(fitted, radius, width, height) {
  const pixelsPerUnit = focal(fieldOfView, width / Math.max(height, 1)) * (height / 2) / radius;
  const [across, unit] = fitted.stretch;
  return Math.min(width * height, Math.max(1, Math.PI * Math.abs(across) * unit * pixelsPerUnit * pixelsPerUnit));
}

// --- 4x4 matrices, column-major as WebGL takes them ---------------------------

const mirrorZ = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1];

export function multiply(a, b) {
  const product = new Float32Array(16);
  for (let column = 0; column < 4; column++) {
    for (let row = 0; row < 4; row++) {
      let sum = 0;
      for (let k = 0; k < 4; k++) {
        sum += a[4 * k + row] * b[4 * column + k];
      }
      product[4 * column + row] = sum;
    }
  }
  return product;
}

// The projection's scale of a picture's half height over a depth.
export function focal(fovY, aspect) {
  // The object fits across a narrow picture as well as up a wide one.
  return 1 / Math.tan(fovY / 2) / Math.max(1, 1 / aspect);
}

export function perspective(fovY, aspect, near, far) {
  const f = focal(fovY, aspect);
  return [f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
          0, 0, (2 * far * near) / (near - far), 0];
}

export function normalize(v) {
  const length = Math.hypot(...v);
  return v.map((x) => x / length);
}

export const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];

// The view from `eye` towards the origin, Y up.
export function lookAtOrigin(eye) {
  const back = normalize(eye);
  const side = normalize([back[2], 0, -back[0]]);
  const up = cross(back, side);
  const dot = (v) => -(v[0] * eye[0] + v[1] * eye[1] + v[2] * eye[2]);
  return [side[0], up[0], back[0], 0, side[1], up[1], back[1], 0, side[2], up[2], back[2], 0,
          dot(side), dot(up), dot(back), 1];
}

// Each piece is drawn as a polyhedron of `segments` x `rings` faces that
// holds its ellipsoid; the fragment shader casts the view ray onto the
// ellipsoid and writes the depth of the true surface, so the surface, its
// outline and the lines where pieces meet are exact at any count.
// The polyhedron's corners on the unit sphere and its triangles, wound
// counter-clockwise seen from outside; `outward`, the scale at which it
// holds the sphere.
export function polyhedron(segments = 12, rings = 6) {
  const corners = [0, -1, 0];
  for (let ring = 1; ring < rings; ring++) {
    const polar = Math.PI * ring / rings;
    for (let i = 0; i < segments; i++) {
      const around = 2 * Math.PI * i / segments;
      corners.push(Math.sin(polar) * Math.cos(around), -Math.cos(polar), Math.sin(polar) * Math.sin(around));
    }
  }
  corners.push(0, 1, 0);
  const top = corners.length / 3 - 1;
  const at = (ring, i) => 1 + (ring - 1) * segments + (i % segments);
  const triangles = [];
  for (let i = 0; i < segments; i++) {
    triangles.push(0, at(1, i), at(1, i + 1));
    for (let ring = 1; ring < rings - 1; ring++) {
      triangles.push(at(ring, i), at(ring + 1, i), at(ring + 1, i + 1));
      triangles.push(at(ring, i), at(ring + 1, i + 1), at(ring, i + 1));
    }
    triangles.push(at(rings - 1, i), top, at(rings - 1, i + 1));
  }
  // The scale at which the nearest face plane lies beyond the sphere.
  let nearestPlane = 1;
  for (let i = 0; i < triangles.length; i += 3) {
    const [a, b, c] = [0, 1, 2].map((k) => corners.slice(3 * triangles[i + k], 3 * triangles[i + k] + 3));
    const normal = normalize(cross(b.map((x, k) => x - a[k]), c.map((x, k) => x - a[k])));
    nearestPlane = Math.min(nearestPlane, Math.abs(normal[0] * a[0] + normal[1] * a[1] + normal[2] * a[2]));
  }
  return { corners: new Float32Array(corners), triangles: new Uint16Array(triangles), outward: 1.001 / nearestPlane };
}
