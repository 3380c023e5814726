// The hand on the 3D view: dragging turns the view about the object, the
// wheel zooms; with the picture focused the arrow keys turn it and + and -
// zoom. Each gives the view it makes to `change`.
import { degrees, turned, zoomed } from './view_math.js';

// Listens on `canvas`; `view()` is the view shown now.
export function controlByHand(canvas, view, change) {
  let last = null;
  canvas.addEventListener('pointerdown', (event) => {
    last = [event.clientX, event.clientY];
    canvas.setPointerCapture(event.pointerId);
  });
  canvas.addEventListener('pointermove', (event) => {
    if (last) {
      const size = Math.max(canvas.clientHeight, 1);
      change(turned(view(), -3 * (event.clientX - last[0]) / size, -3 * (event.clientY - last[1]) / size));
      last = [event.clientX, event.clientY];
    }
  });
  const release = () => { last = null; };
  canvas.addEventListener('pointerup', release);
  canvas.addEventListener('pointercancel', release);
  canvas.addEventListener('wheel', (event) => {
    event.preventDefault();
    change(zoomed(view(), event.deltaY > 0 ? 1 / 0.9 : 0.9));
  }, { passive: false });
  const step = 10 * degrees;
  const keys = {
    ArrowLeft: [turned, -step, 0], ArrowRight: [turned, step, 0],
    ArrowUp: [turned, 0, -step], ArrowDown: [turned, 0, step],
    '+': [zoomed, 0.85], '=': [zoomed, 0.85], '-': [zoomed, 1 / 0.85],
  };
  canvas.addEventListener('keydown', (event) => {
    const key = keys[event.key];
    if (key) {
      event.preventDefault();
      const [how, ...by] = key;
      change(how(view(), ...by));
    }
  });
}
