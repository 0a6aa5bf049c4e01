// The page's speed against the native program, in one run on this machine:
// the worst inputs (level 416, star 0 to 25) for every event, run by the
// page in headless Chromium and by the native program on one thread, with
// the same seed and trials. Also the page's size and its load time (until
// both workers have the engine ready). Not a test: figures to quote.
//
//   node bench/web_speed.mjs [PAGE] [NATIVE_PROGRAM] [REPEATS]
import { spawnSync } from 'node:child_process';
import { statSync } from 'node:fs';
import { argumentsFor, fillForm, launch, missingForBrowser, openPage, submitAndWait } from '../tests/web/browser.mjs';

const [pagePath = 'build-web/enhsim.html', nativeProgram = 'build/enhsim', repeatsText = '3'] = process.argv.slice(2);
const repeats = Number(repeatsText);
const missing = await missingForBrowser(pagePath);
if (missing) {
  console.error(missing);
  process.exit(1);
}

const best = (times) => Math.min(...times);
const browser = await launch();
try {
  const loads = [];
  let opened;
  for (let k = 0; k < repeats; ++k) {
    if (opened) await opened.page.close();
    opened = await openPage(browser.context, pagePath);
    loads.push(opened.loadMs);
  }
  const { page } = opened;
  console.log(`page: ${statSync(pagePath).size} bytes; load until ready, best of ${repeats}: ${best(loads)} ms (all: ${loads.join(', ')})`);
  console.log('event  page s   native s (1 thread)  ratio');
  for (let event = 0; event <= 3; ++event) {
    const values = { level: '416', start: '0', target: '25', nojak: '1', event: String(event), seed: '1' };
    const pageTimes = [];
    const nativeTimes = [];
    for (let k = 0; k < repeats; ++k) {
      await fillForm(page, values);
      if (await submitAndWait(page) !== 'done') throw new Error(await page.textContent('#status'));
      pageTimes.push(Number(await page.getAttribute('#report', 'data-seconds')));
      const started = process.hrtime.bigint();
      const run = spawnSync(nativeProgram, [...argumentsFor(values), '--threads', '1', '--json'], { encoding: 'utf8' });
      nativeTimes.push(Number(process.hrtime.bigint() - started) / 1e9);
      if (run.stdout !== await page.textContent('#result-json')) throw new Error(`event ${event}: not the native JSON`);
    }
    const p = best(pageTimes), n = best(nativeTimes);
    console.log(`${event}      ${p.toFixed(3)}    ${n.toFixed(3)}                ${(p / n).toFixed(2)}`);
  }
} finally {
  await browser.close();
}
