// The preview: each piece block of the file drawn as the ellipsoid it is (the
// piece shape, a sphere scaled along X, then the block's rotate and
// translate), in the union's red, in plain WebGL 2, all pieces in one
// instanced draw.
//
// Scene coordinates are POV-Ray's, left-handed (Z into the screen); the view
// matrix mirrors Z so that the picture is what POV-Ray shows.

// The union's texture in the file: color red 0.9 green 0.1 blue 0.1.
export const unionRed = [0.9, 0.1, 0.1];
const background = [0.949, 0.949, 0.933];
// The object is drawn scaled to this size, whatever its length, so that very
// large or small lengths stay within what the graphics card computes.
const drawnSize = 10;
const degrees = Math.PI / 180;
const fieldOfView = 35 * degrees;
// The light comes from the left, above and in front of the first view.
const light = normalize([-3, 5, -8]);

// Each piece is drawn as a polyhedron of `segments` x `rings` faces that
// holds its ellipsoid; the fragment shader casts the view ray onto the
// ellipsoid and writes the depth of the true surface, so the surface, its
// outline and the lines where pieces meet are exact at any count.
const segments = 12;
const rings = 6;

// The polyhedron's corners on the unit sphere and its triangles, wound
// counter-clockwise seen from outside; `outward`, the scale at which it
// holds the sphere.
function polyhedron() {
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
  let nearest = 1;
  for (let i = 0; i < triangles.length; i += 3) {
    const [a, b, c] = [0, 1, 2].map((k) => corners.slice(3 * triangles[i + k], 3 * triangles[i + k] + 3));
    const normal = normalize(cross(b.map((x, k) => x - a[k]), c.map((x, k) => x - a[k])));
    nearest = Math.min(nearest, Math.abs(normal[0] * a[0] + normal[1] * a[1] + normal[2] * a[2]));
  }
  return { corners: new Float32Array(corners), triangles: new Uint16Array(triangles), outward: 1.001 / nearest };
}

// The attributes' places.
const attributes = ['corner', 'axisX', 'axisY', 'axisZ', 'centre'];

const vertexShader = `#version 300 es
uniform mat4 viewProjection;
uniform vec3 eye;
uniform vec3 stretch;
uniform float reach;
in vec3 corner;
in vec3 axisX;
in vec3 axisY;
in vec3 axisZ;
in vec3 centre;
out vec3 local;
out vec3 world;
flat out vec3 origin;
flat out mat3 turn;
void main() {
  turn = mat3(axisX, axisY, axisZ);
  local = reach * corner;
  world = centre + turn * (stretch * local);
  origin = (transpose(turn) * (eye - centre)) / stretch;
  gl_Position = viewProjection * vec4(world, 1.0);
}`;

const fragmentShader = `#version 300 es
precision highp float;
uniform mat4 viewProjection;
uniform vec3 eye;
uniform vec3 stretch;
uniform vec3 light;
uniform vec3 colour;
in vec3 local;
in vec3 world;
flat in vec3 origin;
flat in mat3 turn;
out vec4 shade;
void main() {
  vec3 ray = local - origin;
  float a = dot(ray, ray);
  float b = dot(origin, ray);
  float c = dot(origin, origin) - 1.0;
  float d = b * b - a * c;
  if (d < 0.0) discard;
  float t = (-b - sqrt(d)) / a;
  vec4 clip = viewProjection * vec4(eye + t * (world - eye), 1.0);
  gl_FragDepth = 0.5 + 0.5 * clip.z / clip.w;
  vec3 normal = normalize(turn * ((origin + t * ray) / stretch));
  vec3 toEye = normalize(eye - world);
  float lit = max(dot(normal, light), 0.0);
  float sky = 0.5 + 0.5 * normal.y;
  float gloss = pow(max(dot(reflect(-light, normal), toEye), 0.0), 24.0);
  shade = vec4(colour * (0.2 + 0.3 * sky + 0.7 * lit) + 0.2 * gloss, 1.0);
}`;

// An address with `every-piece` in its query when the page opens draws
// every piece whatever the view, so that the checks can compare pictures
// (outside a page, as when the build draws the first picture, there is none).
export const everyPiece = new URLSearchParams(globalThis.location?.search).has('every-piece');

// The view the preview opens with: the eye's angle about Y from the front
// (theta), its angle down from straight above (phi), its distance from the
// object's middle (radius, in drawn units).
export const firstView = { theta: -0.337, phi: 1.295, radius: 2.3 * drawnSize };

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

// Makes the preview on `canvas`. Throws an Error whose message says why
// there can be no preview (no WebGL 2). `onDrawn` is called after each
// drawing of pieces.
export function makePreview(canvas, onDrawn = () => {}) {
  const options = { antialias: false, depth: true, alpha: false, preserveDrawingBuffer: true };
  let gl = canvas.getContext('webgl2', options);
  if (!gl) {
    throw new Error('this browser offers no WebGL 2, which the 3D view needs.');
  }
  let program = null;
  let pieces = null;
  let fitted = fitPieces(new Float64Array(0), 0);
  // The pieces in the buffer: every `uploaded`-th one and the last (0: none).
  let uploaded = 0;
  let drawnCount = 0;
  const view = { ...firstView };
  let frame = 0;
  const shape = polyhedron();

  const setUp = () => {
    program = link(gl);
    gl.useProgram(program);
    gl.bindVertexArray(gl.createVertexArray());
    gl.bindBuffer(gl.ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ARRAY_BUFFER, shape.corners, gl.STATIC_DRAW);
    gl.enableVertexAttribArray(0);
    gl.vertexAttribPointer(0, 3, gl.FLOAT, false, 0, 0);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, shape.triangles, gl.STATIC_DRAW);
    pieces = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, pieces);
    for (let i = 1; i < attributes.length; i++) {
      gl.enableVertexAttribArray(i);
      gl.vertexAttribPointer(i, 3, gl.FLOAT, false, 48, 12 * (i - 1));
      gl.vertexAttribDivisor(i, 1);
    }
    uploaded = 0;
    gl.enable(gl.DEPTH_TEST);
    gl.enable(gl.CULL_FACE);
    // The view's mirror turns the winding round: these are the faces towards the eye.
    gl.frontFace(gl.CW);
    gl.clearColor(...background, 1);
    const place = (name) => gl.getUniformLocation(program, name);
    gl.uniform1f(place('reach'), shape.outward);
    gl.uniform3fv(place('light'), light);
    gl.uniform3fv(place('colour'), unionRed);
  };

  const draw = () => {
    cancelAnimationFrame(frame);
    frame = 0;
    if (gl.isContextLost()) {
      return;
    }
    const { width, height } = canvas;
    const every = everyPiece ? 1 : pieceStep(fitted, view.radius, width, height);
    if (every !== uploaded) {
      const chosen = everyNth(fitted.instances, every);
      gl.bindBuffer(gl.ARRAY_BUFFER, pieces);
      gl.bufferData(gl.ARRAY_BUFFER, chosen, gl.STATIC_DRAW);
      drawnCount = chosen.length / 12;
      uploaded = every;
    }
    const { viewProjection, eye } = camera(view, width, height);
    const place = (name) => gl.getUniformLocation(program, name);
    gl.uniformMatrix4fv(place('viewProjection'), false, viewProjection);
    gl.uniform3fv(place('eye'), eye);
    gl.uniform3fv(place('stretch'), fitted.stretch);
    gl.viewport(0, 0, width, height);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    if (drawnCount > 0) {
      gl.drawElementsInstanced(gl.TRIANGLES, shape.triangles.length, gl.UNSIGNED_SHORT, 0, drawnCount);
      onDrawn();
    }
  };
  const redraw = () => {
    if (!frame) {
      frame = requestAnimationFrame(draw);
    }
  };
  const fit = () => {
    const ratio = Math.min(window.devicePixelRatio || 1, 2);
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      redraw();
    }
  };

  setUp();
  fit();
  new ResizeObserver(fit).observe(canvas);
  canvas.addEventListener('webglcontextlost', (event) => {
    // Asks the browser for the context back.
    event.preventDefault();
  });
  canvas.addEventListener('webglcontextrestored', () => {
    gl = canvas.getContext('webgl2', options);
    setUp();
    draw();
  });
  turnByHand(canvas, view, redraw);

  return {
    // Draws the pieces of `poses` (rx ry rz tx ty tz each, in degrees and
    // scene units) with the piece shape's X scale `scale`, at the next frame.
    show(poses, scale) {
      fitted = fitPieces(poses, scale);
      uploaded = 0;
      redraw();
    },
    // Draws now rather than at the next frame.
    drawNow: draw,
  };
}

function link(gl) {
  const program = gl.createProgram();
  attributes.forEach((name, i) => gl.bindAttribLocation(program, i, name));
  for (const [kind, source] of [[gl.VERTEX_SHADER, vertexShader], [gl.FRAGMENT_SHADER, fragmentShader]]) {
    const shader = gl.createShader(kind);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    gl.attachShader(program, shader);
  }
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS) && !gl.isContextLost()) {
    throw new Error(`the 3D view's shader did not build: ${gl.getProgramInfoLog(program)}`);
  }
  return program;
}

// The pieces centred and scaled to drawnSize: per piece its rotation's
// three columns and its centre, and the piece shape's scale on X, Y and Z;
// `move`, the farthest any point of a piece moves from one piece to the
// next, and `bound`, the radius of a ball about the origin that holds
// every piece (both in drawn units).
export function fitPieces(poses, scale) {
  const count = poses.length / 6;
  let low = Infinity;
  let high = -Infinity;
  for (let i = 0; i < count; i++) {
    low = Math.min(low, poses[6 * i + 4]);
    high = Math.max(high, poses[6 * i + 4]);
  }
  // A piece reaches 1 above and below its centre along Y, |scale| across.
  const extent = Math.max(high - low + 2, 2 * Math.abs(scale), 2);
  const unit = drawnSize / extent;
  const middle = (low + high) / 2;
  // A piece thinner than a thousandth of the view is drawn that thin.
  const across = Math.sign(scale || 1) * Math.max(Math.abs(scale * unit), drawnSize / 1000);
  // The distance of a piece's farthest point from its centre.
  const reach = Math.max(Math.abs(across), unit);
  const instances = new Float32Array(12 * count);
  let move = 0;
  let bound = 0;
  let previous = null;
  for (let i = 0; i < count; i++) {
    const [rx, ry, rz, tx, ty, tz] = poses.subarray(6 * i, 6 * i + 6);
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
    instances.set(piece, 12 * i);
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
  return { instances, stretch: [across, unit, unit], move, bound };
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
  const count = fitted.instances.length / 12;
  const depth = radius - fitted.bound;
  if (count < 3 || depth <= radius / 20) {
    return 1;
  }
  const off = fitted.bound / Math.sqrt(radius * radius - fitted.bound * fitted.bound);
  const pixelsPerUnit = focal(fieldOfView, width / Math.max(height, 1)) * (height / 2) * Math.hypot(1, off) / depth;
  const every = Math.floor(0.5 / (fitted.move * pixelsPerUnit));
  return Math.max(1, Math.min(count - 1, every));
}

// The first piece of `instances` and every `step`-th after it, and the last.
export function everyNth(instances, step) {
  const count = instances.length / 12;
  if (step === 1) {
    return instances;
  }
  const chosen = [];
  for (let i = 0; i < count; i += step) {
    chosen.push(i);
  }
  if (chosen.at(-1) !== count - 1) {
    chosen.push(count - 1);
  }
  const drawn = new Float32Array(12 * chosen.length);
  chosen.forEach((piece, j) => drawn.set(instances.subarray(12 * piece, 12 * piece + 12), 12 * j));
  return drawn;
}

// Dragging turns the view about the object, the wheel zooms; with the
// picture focused the arrow keys turn it and + and - zoom.
function turnByHand(canvas, view, redraw) {
  const turn = (dTheta, dPhi) => {
    view.theta += dTheta;
    view.phi = Math.min(Math.PI - 0.05, Math.max(0.05, view.phi + dPhi));
    redraw();
  };
  const zoom = (factor) => {
    view.radius = Math.min(8 * drawnSize, Math.max(0.6 * drawnSize, view.radius * factor));
    redraw();
  };
  let last = null;
  canvas.addEventListener('pointerdown', (event) => {
    last = [event.clientX, event.clientY];
    canvas.setPointerCapture(event.pointerId);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (last) {
      const size = Math.max(canvas.clientHeight, 1);
      turn(-3 * (event.clientX - last[0]) / size, -3 * (event.clientY - last[1]) / size);
      last = [event.clientX, event.clientY];
    }
  });
  const release = () => { last = null; };
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    zoom(event.deltaY > 0 ? 1 / 0.9 : 0.9);
  }, { passive: false });
  canvas.addEventListener('keydown', (event) => {
    const step = 10 * degrees;
    const keys = {
      ArrowLeft: () => turn(-step, 0), ArrowRight: () => turn(step, 0),
      ArrowUp: () => turn(0, -step), ArrowDown: () => turn(0, step),
      '+': () => zoom(0.85), '=': () => zoom(0.85), '-': () => zoom(1 / 0.85),
    };
    if (keys[event.key]) {
      event.preventDefault();
      keys[event.key]();
    }
  });
}

// --- 4x4 matrices, column-major as WebGL takes them ---------------------------

const mirrorZ = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1];

function multiply(a, b) {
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
function focal(fovY, aspect) {
  // The object fits across a narrow picture as well as up a wide one.
  return 1 / Math.tan(fovY / 2) / Math.max(1, 1 / aspect);
}

function perspective(fovY, aspect, near, far) {
  const f = focal(fovY, aspect);
  return [f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
          0, 0, (2 * far * near) / (near - far), 0];
}

function normalize(v) {
  const length = Math.hypot(...v);
  return v.map((x) => x / length);
}

const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];

// The view from `eye` towards the origin, Y up.
function lookAtOrigin(eye) {
  const back = normalize(eye);
  const side = normalize([back[2], 0, -back[0]]);
  const up = cross(back, side);
  const dot = (v) => -(v[0] * eye[0] + v[1] * eye[1] + v[2] * eye[2]);
  return [side[0], up[0], back[0], 0, side[1], up[1], back[1], 0, side[2], up[2], back[2], 0,
          dot(side), dot(up), dot(back), 1];
}
