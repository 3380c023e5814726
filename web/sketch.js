// The first picture, drawn as SVG while the 3D view starts: a fresh
// browser's first WebGL context, or even its first canvas, can take a second
// and more to come up on a machine without a graphics driver, and the object
// should not wait for it.
//
// Each piece is drawn as the outline its ellipsoid has in the 3D view's
// first picture (the same pieces, the same camera): the outline of an
// ellipsoid seen in perspective is an ellipse, found exactly from the
// projection. The pieces are painted from the farthest to the nearest, each
// shaded as lit from the upper left; where two pieces cut into each other
// the nearer one's outline covers the other, which the 3D view then draws
// exactly.
import { camera, drawingOrder, firstView, fitPieces, gathered, pieceFloats, pieceStep, unionRed } from './view_math.js';

const rgb = (colour, factor, add = 0) =>
  `rgb(${colour.map((c) => Math.min(255, Math.round(255 * (c * factor + add)))).join(',')})`;

// The shades across a piece, from its edge towards the light to the far
// edge, in eight directions: each piece takes the one nearest its own.
const directions = 8;
const shades = Array.from({ length: directions }, (_, k) => {
  const angle = (2 * Math.PI * k) / directions;
  const [x, y] = [0.5 * Math.cos(angle), 0.5 * Math.sin(angle)];
  return `<linearGradient id="sketch-shade-${k}" x1="${(0.5 + x).toFixed(3)}" y1="${(0.5 + y).toFixed(3)}" ` +
    `x2="${(0.5 - x).toFixed(3)}" y2="${(0.5 - y).toFixed(3)}">` +
    `<stop offset="0" stop-color="${rgb(unionRed, 1.1, 0.15)}"/>` +
    `<stop offset="0.45" stop-color="${rgb(unionRed, 1)}"/>` +
    `<stop offset="1" stop-color="${rgb(unionRed, 0.45)}"/></linearGradient>`;
}).join('');

// Draws the pieces of `poses` (rx ry rz tx ty tz each) with the piece
// shape's X scale `scale` into `svg`, at the size it has on the page. Every
// piece when the checks ask the 3D view for every piece (preview.js).
export function drawSketch(svg, poses, scale) {
  const box = svg.getBoundingClientRect();
  const everyPiece = globalThis.korvelanViewChecks?.everyPiece === true;
  const { viewBox, content } = sketchMarkup(poses, scale, Math.round(box.width), Math.round(box.height), { everyPiece });
  svg.setAttribute('viewBox', viewBox);
  svg.innerHTML = content;
}

// The SVG of the pieces of `poses` with the X scale `scale` on a picture of
// `width` x `height` pixels: the value of its viewBox and its content. The
// pieces are those the 3D view's first view draws, or every one.
export function sketchMarkup(poses, scale, width, height, { everyPiece = false } = {}) {
  width = Math.max(1, width);
  height = Math.max(1, height);
  const fitted = fitPieces(poses, scale);
  const step = everyPiece ? 1 : pieceStep(fitted, firstView.radius, width, height);
  const instances = gathered(fitted, drawingOrder(fitted.count, step).sort());
  const { viewProjection } = camera(firstView, width, height);
  const outlines = [];
  for (let at = 0; at < instances.length; at += pieceFloats) {
    const outline = outlineOf(instances.subarray(at, at + pieceFloats), fitted.stretch, viewProjection, width, height);
    if (outline) {
      outlines.push(outline);
    }
  }
  outlines.sort((a, b) => b.depth - a.depth);
  const fixed = (x) => x.toFixed(2);
  const circles = outlines.map(({ centre, axes, toward }) => {
    const k = (Math.round((Math.atan2(toward[1], toward[0]) * directions) / (2 * Math.PI)) + directions) % directions;
    return `<circle r="1" fill="url(#sketch-shade-${k})" ` +
      `transform="matrix(${axes.map(fixed).join(' ')} ${fixed(centre[0])} ${fixed(centre[1])})"/>`;
  });
  return { viewBox: `0 0 ${width} ${height}`, content: `<defs>${shades}</defs>${circles.join('')}` };
}

// The outline in pixels of one piece (its rotation's columns and centre,
// `piece`, of the shape `stretch`): its centre, the 2x2 matrix that takes
// the unit circle onto it (column-major), the direction of the upper left
// in the circle's frame, and the depth of the piece's centre. Null when the
// piece is not wholly in front of the eye.
function outlineOf(piece, stretch, viewProjection, width, height) {
  // The piece's points are T u for the unit sphere's u (homogeneous):
  // columns of T are the three stretched axes and the centre. Taken to the
  // picture's homogeneous coordinates (x, y, w) by the projection's rows
  // 0, 1 and 3, these columns are a, b, c and d.
  const columns = [0, 1, 2, 3].map((k) => {
    const v = k < 3 ? piece.subarray(3 * k, 3 * k + 3).map((x) => x * stretch[k]) : piece.subarray(9, 12);
    const w = k < 3 ? 0 : 1;
    return [0, 1, 3].map((row) =>
      viewProjection[row] * v[0] + viewProjection[4 + row] * v[1] + viewProjection[8 + row] * v[2] +
      viewProjection[12 + row] * w);
  });
  // The outline's dual conic: the sum of a a^T over the axes less d d^T.
  const dual = [0, 1, 2].map((i) => [0, 1, 2].map((j) =>
    columns[0][i] * columns[0][j] + columns[1][i] * columns[1][j] + columns[2][i] * columns[2][j] -
    columns[3][i] * columns[3][j]));
  // An ellipse x = c + L u has the dual conic [[L L^T - c c^T, -c], [-c^T, -1]].
  const norm = -dual[2][2];
  if (!(norm > 0)) {
    return null;
  }
  const c = [-dual[0][2] / norm, -dual[1][2] / norm];
  // L L^T, in the picture's units (x and y from -1 to 1), then in pixels.
  const sx = width / 2;
  const sy = -height / 2;
  const e00 = (dual[0][0] / norm + c[0] * c[0]) * sx * sx;
  const e01 = (dual[0][1] / norm + c[0] * c[1]) * sx * sy;
  const e11 = (dual[1][1] / norm + c[1] * c[1]) * sy * sy;
  // Its axes: eigenvalues and eigenvectors of the symmetric 2x2 matrix.
  const mean = (e00 + e11) / 2;
  const spread = Math.hypot((e00 - e11) / 2, e01);
  const [major, minor] = [mean + spread, mean - spread];
  if (!(minor > 0)) {
    return null;
  }
  const angle = Math.atan2(2 * e01, e00 - e11) / 2;
  const [cos, sin] = [Math.cos(angle), Math.sin(angle)];
  const [r1, r2] = [Math.sqrt(major), Math.sqrt(minor)];
  const axes = [cos * r1, sin * r1, -sin * r2, cos * r2];
  // The upper left of the picture, (-1, -1) in pixels, in the circle's frame: L^T of it, made unit.
  const up = [-axes[0] - axes[1], -axes[2] - axes[3]];
  const size = Math.hypot(up[0], up[1]) || 1;
  return {
    centre: [(c[0] + 1) * sx, (c[1] - 1) * sy],
    axes,
    toward: [up[0] / size, up[1] / size],
    depth: columns[3][2],
  };
}
