// The page's figures, printed and never asserted (`make bench-web`): the
// time to the first picture, warm and fresh, and to the picture of 32,767
// pieces and to that picture close up, in the engine named.
//
//   node web/test/bench_page.mjs SITE_DIR [chromium|firefox]
import { resolve } from 'node:path';

import { startSite } from './browser.mjs';
import { launchOptions, printFigures } from './timing.mjs';

const [site, engine = 'chromium'] = process.argv.slice(2);
if (!site || !launchOptions[engine]) {
  console.error('usage: bench_page.mjs SITE_DIR [chromium|firefox]');
  process.exit(2);
}
const running = await startSite(resolve(site), engine);
try {
  await printFigures(engine, `${running.origin}/`, (line) => console.log(line));
} finally {
  await running.close();
}
