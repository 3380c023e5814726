// The 3D view's arithmetic (view_math.js) and the first picture's markup
// (sketch.js) under node, without a browser: the camera, the fit of the
// pieces, which pieces are drawn and in what order, the pieces left out of
// the picture, the matrices.
//
//   node web/test/view_unit_test.mjs
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { sketchMarkup } from '../sketch.js';
import {
  camera, drawingOrder, drawnSize, fieldOfView, firstView, fitPieces, focal, gathered, multiply, perspective,
  pieceArea, pieceFloats, piecesInView, pieceStep, polyhedron, turned, zoomed,
} from '../view_math.js';

// A point of the scene in the picture's normalized coordinates (x right,
// y up, z from -1 at the near plane to 1 at the far one).
function project(viewProjection, [x, y, z]) {
  const clip = [0, 1, 2, 3].map((row) =>
    viewProjection[row] * x + viewProjection[4 + row] * y + viewProjection[8 + row] * z + viewProjection[12 + row]);
  return clip.slice(0, 3).map((value) => value / clip[3]);
}

const close = (actual, expected, tolerance, message) =>
  assert.ok(Math.abs(actual - expected) <= tolerance, `${message}: ${actual}, not ${expected}`);

// The poses of `count` pieces stacked along Y over `length`, turned `turns`
// times about Y over the stack, as the program gives them.
function twist(count, length, turns) {
  const poses = new Float64Array(6 * count);
  for (let i = 0; i < count; i++) {
    poses[6 * i + 1] = (360 * turns * i) / Math.max(1, count - 1);
    poses[6 * i + 4] = (length * i) / Math.max(1, count - 1);
  }
  return poses;
}

test('the camera: the object\'s middle in the picture\'s centre, POV-Ray\'s left-handed axes', () => {
  const front = { theta: 0, phi: Math.PI / 2, radius: 20 };
  const { viewProjection, eye } = camera(front, 800, 600);
  // Seen from the front, the eye is on -Z (POV-Ray's camera looks along +Z).
  assert.deepEqual(eye.map((v) => Math.round(v * 1e6) / 1e6), [0, 0, -20]);
  const [cx, cy] = project(viewProjection, [0, 0, 0]);
  close(cx, 0, 1e-6, 'the middle across');
  close(cy, 0, 1e-6, 'the middle up');
  // +X to the right, +Y up, +Z away from the eye.
  assert.ok(project(viewProjection, [1, 0, 0])[0] > 0, '+X is not to the right');
  assert.ok(project(viewProjection, [0, 1, 0])[1] > 0, '+Y is not up');
  assert.ok(project(viewProjection, [0, 0, 1])[2] > project(viewProjection, [0, 0, -1])[2], '+Z is not farther');
  // A point at the edge of the field of view lies at the top of the picture.
  const top = 20 * Math.tan(fieldOfView / 2);
  close(project(viewProjection, [0, top, 0])[1], 1, 1e-5, 'the top of the field of view');
  // The first view's eye is `radius` from the middle.
  close(Math.hypot(...camera(firstView, 812, 688).eye), firstView.radius, 1e-9, 'the first view\'s distance');
});

test('a narrow picture holds across what a wide one holds up', () => {
  // Wide: the height sets the scale; narrow: the width does.
  close(focal(fieldOfView, 2), 1 / Math.tan(fieldOfView / 2), 1e-12, 'wide');
  close(focal(fieldOfView, 0.5), 0.5 / Math.tan(fieldOfView / 2), 1e-12, 'narrow');
  const { viewProjection } = camera({ theta: 0, phi: Math.PI / 2, radius: 20 }, 300, 600);
  close(project(viewProjection, [-20 * Math.tan(fieldOfView / 2), 0, 0])[0], -1, 1e-5, 'the left edge, narrow');
});

test('perspective and multiply: the near and far planes, the identity', () => {
  const p = perspective(fieldOfView, 1, 2, 50);
  close(project(p, [0, 0, -2])[2], -1, 1e-9, 'near plane');
  close(project(p, [0, 0, -50])[2], 1, 1e-9, 'far plane');
  const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
  assert.deepEqual([...multiply(identity, p)], [...new Float32Array(p)]);
  assert.deepEqual([...multiply(p, identity)], [...new Float32Array(p)]);
  // Column-major: a translation's column times a point.
  const shift = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 4, 5, 1];
  assert.deepEqual([...multiply(shift, shift)].slice(12), [6, 8, 10, 1]);
});

test('turning stops short of the poles, zooming between the nearest and farthest', () => {
  const cases = [
    { view: turned(firstView, 0.5, 0), expected: { theta: firstView.theta + 0.5, phi: firstView.phi } },
    { view: turned(firstView, 0, -10), expected: { phi: 0.05 } },
    { view: turned(firstView, 0, 10), expected: { phi: Math.PI - 0.05 } },
    { view: zoomed(firstView, 0.5), expected: { radius: firstView.radius / 2 } },
    { view: zoomed(firstView, 0.01), expected: { radius: 0.6 * drawnSize } },
    { view: zoomed(firstView, 100), expected: { radius: 8 * drawnSize } },
  ];
  for (const { view, expected } of cases) {
    for (const [key, value] of Object.entries(expected)) {
      close(view[key], value, 1e-12, key);
    }
  }
  assert.equal(firstView.radius, 2.3 * drawnSize, 'the first view changed');
});

test('the pieces fitted: centred, scaled to the drawn size, their move and bound', () => {
  // Two pieces 1 apart along Y, the second turned 90 degrees about Y; X scale 2.
  const fitted = fitPieces(new Float64Array([0, 0, 0, 0, 0, 0, 0, 90, 0, 0, 1, 0]), 2);
  // Extent: from 1 below the first to 1 above the second, 3; 4 across.
  const unit = drawnSize / 4;
  assert.equal(fitted.count, 2);
  assert.deepEqual(fitted.stretch, [2 * unit, unit, unit]);
  assert.equal(fitted.reach, 2 * unit);
  const centres = [0, 1].map((i) => [...fitted.instances.subarray(pieceFloats * i + 9, pieceFloats * i + 12)]);
  assert.deepEqual(centres, [[0, -0.5 * unit, 0], [0, 0.5 * unit, 0]]);
  // The second piece's X axis turned onto -Z.
  const axisX = [...fitted.instances.subarray(pieceFloats, pieceFloats + 3)].map((v) => Math.round(v * 1e6) / 1e6);
  assert.deepEqual(axisX, [0, 0, -1]);
  // The farthest point moves by the centre's shift plus 2 sin(45 degrees) times the reach.
  close(fitted.move, unit + Math.SQRT2 * 2 * unit, 1e-6, 'move');
  close(fitted.bound, 0.5 * unit + 2 * unit, 1e-6, 'bound');
  // A piece thinner than a thousandth of the view is drawn that thin; none is empty.
  assert.equal(fitPieces(new Float64Array(6), 0).stretch[0], drawnSize / 1000);
  assert.equal(fitPieces(new Float64Array(0), 0).count, 0);
});

test('the step k: drawn neighbours half a pixel apart at most, every piece when close', () => {
  const fitted = fitPieces(twist(32767, 20, 1), 5);
  const [width, height] = [812, 688];
  const pixelsPerStep = (radius) => {
    const depth = radius - fitted.bound;
    const off = fitted.bound / Math.sqrt(radius * radius - fitted.bound * fitted.bound);
    return fitted.move * focal(fieldOfView, width / height) * (height / 2) * Math.hypot(1, off) / depth;
  };
  for (const radius of [23, 44, 80]) {
    const k = pieceStep(fitted, radius, width, height);
    assert.ok(k > 1, `every piece drawn from ${radius}`);
    assert.ok(k * pixelsPerStep(radius) <= 0.5, `k = ${k} from ${radius} leaves more than half a pixel`);
    assert.ok((k + 1) * pixelsPerStep(radius) > 0.5, `k = ${k} from ${radius} could be larger`);
  }
  assert.ok(pieceStep(fitted, 80, width, height) > pieceStep(fitted, 23, width, height), 'no more left out farther away');
  assert.equal(pieceStep(fitted, 8.7, width, height), 1, 'pieces left out close up');
  assert.equal(pieceStep(fitPieces(twist(50, 20, 1), 5), 23, width, height), 1, 'the default answers\' pieces left out');
  assert.equal(pieceStep(fitPieces(twist(2, 20, 1), 5), 80, width, height), 1);
});

test('the drawing order: the pieces of the step, first and last first, any first part spread out', () => {
  const cases = [
    { count: 0, step: 1, order: [] },
    { count: 1, step: 1, order: [0] },
    { count: 2, step: 1, order: [0, 1] },
    { count: 10, step: 3, order: [0, 9, 6, 3] },
    { count: 11, step: 3, order: [0, 10, 6, 3, 9] },
    { count: 9, step: 1, order: [0, 8, 4, 2, 6, 1, 3, 5, 7] },
    { count: 12, step: 1, order: [0, 11, 8, 4, 2, 6, 10, 1, 3, 5, 7, 9] },
  ];
  for (const { count, step, order } of cases) {
    assert.deepEqual([...drawingOrder(count, step)], order, `${count} pieces, step ${step}`);
  }
  // Every piece of the step once, and each first part of 1 + 2^n pieces
  // (the first, the last, and every 2^(15 - n)-th piece) evenly spaced but
  // for the last.
  const order = [...drawingOrder(32767, 1)];
  assert.deepEqual([...order].sort((a, b) => a - b), Array.from({ length: 32767 }, (_, i) => i));
  for (let n = 1; n <= 13; n++) {
    const first = order.slice(0, 1 + 2 ** n).sort((a, b) => a - b);
    const gaps = new Set(first.slice(1, -1).map((piece, i) => piece - first[i]));
    assert.equal(gaps.size, 1, `the first ${first.length} pieces unevenly spaced`);
  }
});

test('pieces left out of the picture: only those wholly outside it', () => {
  // Five pieces of reach 1 seen from the front, 10 away: in the middle, across
  // the right edge, beyond it, behind the eye, far to the left.
  const view = { theta: 0, phi: Math.PI / 2, radius: 10 };
  const { viewProjection } = camera(view, 600, 600);
  const edge = 10 * Math.tan(fieldOfView / 2);  // half the picture's width at the middle's depth
  const centres = [[0, 0], [edge + 0.9, 0], [edge + 1.2, 0], [0, -12], [-4 * edge, 0]];
  const fitted = { instances: new Float32Array(5 * pieceFloats), count: 5, reach: 1 };
  centres.forEach(([x, z], i) => fitted.instances.set([x, 0, z], pieceFloats * i + 9));
  const kept = piecesInView(fitted, Uint32Array.from([4, 3, 2, 1, 0]), viewProjection);
  assert.deepEqual([...kept], [1, 0], 'not the pieces in view, in their order');
  // Gathered in that order.
  assert.deepEqual([...gathered(fitted, kept)].filter((_, k) => k % pieceFloats === 9), [edge + 0.9, 0].map(Math.fround));
});

test('the cost of a piece: its area, four times as large from half as far, at most the picture', () => {
  const fitted = fitPieces(twist(100, 20, 1), 5);
  const far = pieceArea(fitted, 40, 812, 688);
  close(pieceArea(fitted, 20, 812, 688), 4 * far, 1e-6 * far, 'from half as far');
  assert.equal(pieceArea(fitted, 0.01, 812, 688), 812 * 688);
});

test('the polyhedron holds the unit sphere', () => {
  const { corners, triangles, outward } = polyhedron();
  assert.equal(triangles.length % 3, 0);
  assert.ok(Math.max(...triangles) < corners.length / 3);
  // Every face plane, scaled by `outward`, lies outside the sphere.
  for (let i = 0; i < triangles.length; i += 3) {
    const [a, b, c] = [0, 1, 2].map((k) => [...corners.subarray(3 * triangles[i + k], 3 * triangles[i + k] + 3)]);
    const u = b.map((x, k) => x - a[k]);
    const v = c.map((x, k) => x - a[k]);
    const normal = [u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]];
    const length = Math.hypot(...normal);
    const distance = outward * (normal[0] * a[0] + normal[1] * a[1] + normal[2] * a[2]) / length;
    assert.ok(distance > 1, `face ${i / 3} cuts the sphere (${distance})`);
  }
});

// The circles of a sketch's markup: each one's 2x2 matrix and centre.
const circlesOf = (content) => [...content.matchAll(/<circle r="1" fill="url\(#sketch-shade-(\d)\)" transform="matrix\(([^)]*)\)"\/>/g)]
  .map(([, shade, numbers]) => ({ shade: Number(shade), matrix: numbers.split(' ').map(Number) }));

test('the first picture\'s markup: each piece\'s outline where the 3D view draws it', () => {
  const [width, height] = [812, 688];
  // One piece with the X scale 1: a sphere of radius drawnSize / 2 at the middle.
  const one = sketchMarkup(new Float64Array(6), 1, width, height);
  assert.equal(one.viewBox, `0 0 ${width} ${height}`);
  const [circle] = circlesOf(one.content);
  assert.equal(circlesOf(one.content).length, 1);
  const [a, b, c, d, x, y] = circle.matrix;
  close(x, width / 2, 0.01, 'centre across');
  close(y, height / 2, 0.01, 'centre up');
  // A sphere's outline seen from R away: a circle of tan(asin(r / R)) times the focal length.
  const r = drawnSize / 2;
  const expected = focal(fieldOfView, width / height) * (height / 2) * Math.tan(Math.asin(r / firstView.radius));
  close(Math.hypot(a, b), expected, 0.01, 'radius');
  close(Math.hypot(c, d), expected, 0.01, 'radius');
  // Lit from the upper left: the shade's lit end, at the angle 2 pi k / 8
  // on the unit circle, lies up and to the left on the screen.
  const angle = (2 * Math.PI * circle.shade) / 8;
  const lit = [a * Math.cos(angle) + c * Math.sin(angle), b * Math.cos(angle) + d * Math.sin(angle)];
  const towards = Math.atan2(lit[1], lit[0]) * 180 / Math.PI;
  assert.ok(Math.abs(towards + 135) <= 22.5 + 1e-6, `lit from ${towards} degrees`);

  // Many pieces: those of the 3D view's first view, or every one; painted from far to near.
  const poses = twist(32767, 20, 1);
  const fewer = circlesOf(sketchMarkup(poses, 5, width, height).content);
  const fitted = fitPieces(poses, 5);
  assert.equal(fewer.length, drawingOrder(32767, pieceStep(fitted, firstView.radius, width, height)).length);
  assert.equal(circlesOf(sketchMarkup(poses, 5, width, height, { everyPiece: true }).content).length, 32767);
  // No piece: no circle, the shades only.
  assert.equal(circlesOf(sketchMarkup(new Float64Array(0), 0, width, height).content).length, 0);
});
