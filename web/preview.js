// The preview: one ellipsoid per piece block of the file, as POV-Ray places
// it (the piece shape, a sphere scaled along X, then the block's rotate and
// translate), in the union's red. All pieces are one instanced mesh, so the
// largest file is one draw call.
//
// POV-Ray's axes are left-handed (Z into the screen); three.js's are
// right-handed. Mirroring Z maps one onto the other: a POV-Ray rotation by
// angle a about X or Y becomes one by -a, one about Z stays, and tz becomes -tz.
import {
  Color, DirectionalLight, Euler, HemisphereLight, InstancedMesh, Matrix4, MeshStandardMaterial,
  PerspectiveCamera, SRGBColorSpace, Scene, SphereGeometry, Spherical, WebGLRenderer,
} from 'three';
import { OrbitControls } from 'three/addons/controls/OrbitControls.js';

// The union's texture in the file: color red 0.9 green 0.1 blue 0.1.
const union_red = new Color().setRGB(0.9, 0.1, 0.1, SRGBColorSpace);
// The object is drawn scaled to this size, whatever its length, so that very
// large or small lengths stay within what the graphics card computes.
const drawn_size = 10;
const degrees = Math.PI / 180;

// Makes the preview on `canvas`. Throws an Error whose message says why
// there can be no preview (no WebGL).
export function make_preview(canvas) {
  // Asked of a canvas of its own: the view's context must be made with the
  // renderer's settings.
  if (!document.createElement('canvas').getContext('webgl2')) {
    throw new Error('this browser offers no WebGL 2, which the 3D view needs.');
  }
  const renderer = new WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
  renderer.setPixelRatio(Math.min(window.devicePixelRatio, 2));
  const scene = new Scene();
  scene.background = new Color(0xf2f2ee);
  scene.add(new HemisphereLight(0xffffff, 0x404040, 1.2));
  const sun = new DirectionalLight(0xffffff, 2.2);
  sun.position.set(-3, 5, 8);
  scene.add(sun);

  const camera = new PerspectiveCamera(35, 1, 0.1, 200);
  const controls = new OrbitControls(camera, canvas);
  const material = new MeshStandardMaterial({ color: union_red, roughness: 0.45 });
  let mesh = null;

  const draw = () => renderer.render(scene, camera);
  const fit = () => {
    const { clientWidth: width, clientHeight: height } = canvas;
    renderer.setSize(width, height, false);
    camera.aspect = width / Math.max(height, 1);
    camera.updateProjectionMatrix();
    draw();
  };
  controls.addEventListener('change', draw);
  new ResizeObserver(fit).observe(canvas);
  canvas.addEventListener('keydown', (event) => {
    if (turn_by_key(event.key, camera, controls)) {
      event.preventDefault();
      controls.update();
    }
  });
  // From the left and above, as the README's rendered picture is seen
  // (examples/twist_frame.inc), with Z mirrored.
  camera.position.set(-0.35, 0.3, 1).setLength(2.3 * drawn_size);
  controls.update();
  fit();

  return {
    // Draws the pieces of `poses` (rx ry rz tx ty tz each, in degrees and
    // scene units) with the piece shape's X scale `scale`; returns their number.
    show(poses, scale) {
      if (mesh) {
        scene.remove(mesh);
        mesh.geometry.dispose();
        mesh.dispose();
      }
      const count = poses.length / 6;
      mesh = pieces_mesh(poses, scale, material);
      scene.add(mesh);
      draw();
      return count;
    },
  };
}

// The instanced mesh of all pieces, centred and scaled to drawn_size.
function pieces_mesh(poses, scale, material) {
  const count = poses.length / 6;
  // Fewer facets when there are many pieces: they are small on the screen.
  const geometry = count > 4000 ? new SphereGeometry(1, 8, 4) : new SphereGeometry(1, 32, 16);
  const mesh = new InstancedMesh(geometry, material, Math.max(count, 1));
  mesh.count = count;
  let low = Infinity;
  let high = -Infinity;
  for (let i = 0; i < count; i++) {
    low = Math.min(low, poses[6 * i + 4]);
    high = Math.max(high, poses[6 * i + 4]);
  }
  // A piece reaches 1 above and below its centre along Y, |scale| across.
  const extent = Math.max(high - low + 2, 2 * Math.abs(scale), 2);
  const unit = drawn_size / extent;
  const middle = (low + high) / 2;
  const shape = new Matrix4().makeScale(scale * unit, unit, unit);
  const turn = new Matrix4();
  const place = new Matrix4();
  for (let i = 0; i < count; i++) {
    const [rx, ry, rz, tx, ty, tz] = poses.subarray(6 * i, 6 * i + 6);
    turn.makeRotationFromEuler(new Euler(-rx * degrees, -ry * degrees, rz * degrees, 'ZYX'));
    place.makeTranslation(tx * unit, (ty - middle) * unit, -tz * unit);
    mesh.setMatrixAt(i, place.multiply(turn).multiply(shape));
  }
  mesh.instanceMatrix.needsUpdate = true;
  mesh.computeBoundingSphere();
  return mesh;
}

// The arrow keys turn the view about the object, + and - zoom.
function turn_by_key(key, camera, controls) {
  const offset = camera.position.clone().sub(controls.target);
  const around = new Spherical().setFromVector3(offset);
  const step = 10 * degrees;
  switch (key) {
    case 'ArrowLeft': around.theta -= step; break;
    case 'ArrowRight': around.theta += step; break;
    case 'ArrowUp': around.phi = Math.max(0.05, around.phi - step); break;
    case 'ArrowDown': around.phi = Math.min(Math.PI - 0.05, around.phi + step); break;
    case '+': case '=': around.radius *= 0.85; break;
    case '-': around.radius /= 0.85; break;
    default: return false;
  }
  camera.position.copy(controls.target).add(offset.setFromSpherical(around));
  return true;
}
