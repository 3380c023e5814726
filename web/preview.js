// The 3D view: each piece block of the file drawn as the ellipsoid it is
// (the piece shape, a sphere scaled along X, then the block's rotate and
// translate), in the union's red, in plain WebGL 2, the pieces in instanced
// draws. Its arithmetic is in view_math.js, the hand on it in view_input.js.
//
// Each piece is drawn as a polyhedron that holds its ellipsoid; the fragment
// shader casts the view ray onto the ellipsoid and writes the depth of the
// true surface, so the surface, its outline and the lines where pieces meet
// are exact at any count.
//
// A picture is drawn in parts, each a first part of the pieces' drawing
// order (view_math.js's drawingOrder) and so spread along the whole object:
// the first part of a new view is small enough to be drawn at once, the
// others follow frame by frame, each sized to the time the graphics took for
// the last ones, with at most two parts sent ahead of the graphics. A key, a
// drag or a new run is thus answered by a picture within a frame or two of
// the graphics' time, however many pieces are drawn, and the picture then
// fills in to the whole, which is the same as drawn at once (the depth test
// keeps the nearest surface whatever the order). Pieces wholly outside the
// picture are left out.
import {
  background, camera, drawingOrder, firstView, fitPieces, gathered, light, pieceArea, pieceFloats, pieceStep,
  piecesInView, polyhedron, unionRed,
} from './view_math.js';
import { controlByHand } from './view_input.js';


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

// What the checks may ask of the view, set before the page's scripts run
// (no address can set it), so that they can compare pictures:
// { everyPiece: true } draws every piece whatever the view; { reference:
// true } every piece of every picture in one draw, none left out.
const checksAsk = () => globalThis.korvelanViewChecks ?? {};

// The time the graphics may take for the first part of a new picture, and
// for each part after it (ms), and how many pixels a ms shades before the
// first part tells (few: a first part too small is soon followed by more).
const firstPartMs = 30;
const laterPartMs = 70;
const firstRate = 20000;
// The parts sent ahead of the graphics: the next is drawn while one is on
// its way, so that they never wait, and a new view waits for two at most.
const partsAhead = 2;

// Makes the preview on `canvas`. Throws an Error whose message says why
// there can be no preview (no WebGL 2, or its shader does not build).
// `onDrawn` is called after each part of a picture drawn. The canvas's
// data-picture is "partial" from a change of the view, the size or the
// pieces until the picture of them is drawn whole, then "whole".
export function makePreview(canvas, onDrawn = () => {}) {
  const options = { antialias: false, depth: true, alpha: false, preserveDrawingBuffer: true };
  let gl = canvas.getContext('webgl2', options);
  if (!gl) {
    throw new Error('this browser offers no WebGL 2, which the 3D view needs.');
  }
  const { everyPiece = false, reference = false } = checksAsk();
  const shape = polyhedron();
  let places = null;  // the uniforms' locations
  let pieces = null;  // the buffer of the pieces drawn, in drawing order
  let fitted = fitPieces(new Float64Array(0), 0);
  let view = { ...firstView };
  let step = 0;  // the k of the drawing order `order`
  let order = null;
  // The picture in hand: its pieces and those drawn, and the pixels a piece covers.
  let picture = { count: 0, done: 0, area: 1 };
  let stale = true;  // the view, the size or the pieces changed since the picture began
  let frame = 0;
  // The parts the graphics have not done yet, oldest first: each one's
  // fence, when it was sent, the pixels it shades; when the last one done
  // was seen done.
  let sent = [];
  let lastDone = 0;
  let rate = firstRate;  // pixels shaded per ms, as last measured

  const setUp = () => {
    const program = link(gl);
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
      gl.vertexAttribDivisor(i, 1);
    }
    gl.enable(gl.DEPTH_TEST);
    gl.enable(gl.CULL_FACE);
    // The view's mirror turns the winding round: these are the faces towards the eye.
    gl.frontFace(gl.CW);
    gl.clearColor(...background, 1);
    places = Object.fromEntries(['reach', 'light', 'colour', 'viewProjection', 'eye', 'stretch']
      .map((name) => [name, gl.getUniformLocation(program, name)]));
    gl.uniform1f(places.reach, shape.outward);
    gl.uniform3fv(places.light, light);
    gl.uniform3fv(places.colour, unionRed);
    sent = [];
    stale = true;
    canvas.dataset.picture = 'partial';
  };

  // The number of parts sent that the graphics have not done; learns their
  // pace from those seen done now (from when the first of them was sent, or
  // the part before it was seen done, to now), at most twice as fast as
  // they seemed before: a pace too high would send a part that keeps the
  // graphics from the next view for long.
  const pending = () => {
    let pixels = 0;
    let since = Infinity;
    while (sent.length > 0 && gl.getSyncParameter(sent[0].fence, gl.SYNC_STATUS) === gl.SIGNALED) {
      const part = sent.shift();
      pixels += part.pixels;
      since = Math.min(since, Math.max(part.at, lastDone));
      gl.deleteSync(part.fence);
    }
    if (pixels > 0) {
      const now = performance.now();
      rate = Math.min(2 * rate, pixels / Math.max(1, now - since));
      lastDone = now;
    }
    return sent.length;
  };

  // Begins the picture of the view as it stands: the pieces chosen, those
  // in the picture sent, the picture cleared.
  const begin = () => {
    const { width, height } = canvas;
    const k = everyPiece || reference ? 1 : pieceStep(fitted, view.radius, width, height);
    if (k !== step || order === null) {
      order = drawingOrder(fitted.count, k);
      step = k;
    }
    const { viewProjection, eye } = camera(view, width, height);
    const chosen = reference ? order : piecesInView(fitted, order, viewProjection);
    gl.bindBuffer(gl.ARRAY_BUFFER, pieces);
    gl.bufferData(gl.ARRAY_BUFFER, gathered(fitted, chosen), gl.DYNAMIC_DRAW);
    gl.uniformMatrix4fv(places.viewProjection, false, viewProjection);
    gl.uniform3fv(places.eye, eye);
    gl.uniform3fv(places.stretch, fitted.stretch);
    gl.viewport(0, 0, width, height);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    picture = { count: chosen.length, done: 0, area: pieceArea(fitted, view.radius, width, height) };
    stale = false;
  };

  // Draws the next `count` pieces of the picture.
  const drawPart = (count) => {
    gl.bindBuffer(gl.ARRAY_BUFFER, pieces);
    for (let i = 1; i < attributes.length; i++) {
      gl.vertexAttribPointer(i, 3, gl.FLOAT, false, 4 * pieceFloats, 4 * (pieceFloats * picture.done + 3 * (i - 1)));
    }
    const at = performance.now();
    gl.drawElementsInstanced(gl.TRIANGLES, shape.triangles.length, gl.UNSIGNED_SHORT, 0, count);
    picture.done += count;
    sent.push({ fence: gl.fenceSync(gl.SYNC_GPU_COMMANDS_COMPLETE, 0), at, pixels: count * picture.area });
    onDrawn();
  };

  const draw = () => {
    cancelAnimationFrame(frame);
    frame = 0;
    if (gl.isContextLost()) {
      return;
    }
    if (pending() >= partsAhead && !stale) {
      // The graphics have enough to do: the next part waits.
      redraw();
      return;
    }
    const first = stale;
    if (stale) {
      begin();
    }
    const left = picture.count - picture.done;
    if (left > 0) {
      const budget = first ? firstPartMs : laterPartMs;
      drawPart(reference ? left : Math.min(left, Math.max(first ? 2 : 1, Math.floor((budget * rate) / picture.area))));
    }
    if (picture.done < picture.count) {
      redraw();
    } else {
      canvas.dataset.picture = 'whole';
      if (sent.length > 0) {
        // Watches the last parts until done, to learn the graphics' pace.
        redraw();
      }
    }
  };
  const redraw = () => {
    if (!frame) {
      frame = requestAnimationFrame(draw);
    }
  };
  const restart = () => {
    stale = true;
    canvas.dataset.picture = 'partial';
    redraw();
  };
  const fit = () => {
    const ratio = Math.min(window.devicePixelRatio || 1, 2);
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      restart();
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
  controlByHand(canvas, () => view, (changed) => {
    view = changed;
    restart();
  });

  return {
    // Draws the pieces of `poses` (rx ry rz tx ty tz each, in degrees and
    // scene units) with the piece shape's X scale `scale`, from the next frame.
    show(poses, scale) {
      fitted = fitPieces(poses, scale);
      order = null;
      restart();
    },
    // Draws the first part now rather than at the next frame.
    drawNow: draw,
  };
}

// The program of the two shaders, its attributes at their places. Throws
// with the compiler's and linker's words when it does not build (unless
// the context is lost, when nothing builds and the view waits for it).
function link(gl) {
  const program = gl.createProgram();
  attributes.forEach((name, i) => gl.bindAttribLocation(program, i, name));
  const logs = [];
  for (const [kind, source, name] of [[gl.VERTEX_SHADER, vertexShader, 'vertex'],
                                      [gl.FRAGMENT_SHADER, fragmentShader, 'fragment']]) {
    const shader = gl.createShader(kind);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
      logs.push(`${name} shader: ${gl.getShaderInfoLog(shader)?.trim()}`);
    }
    gl.attachShader(program, shader);
  }
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS) && !gl.isContextLost()) {
    logs.push(`link: ${gl.getProgramInfoLog(program)?.trim()}`);
    throw new Error(`the 3D view's shader did not build: ${logs.join('; ')}`);
  }
  return program;
}
