// The README's picture of the page: a run from a fixed seed with the budget,
// the breakdown and the comparison, at a desktop width.
//   node tests/web/screenshot.mjs PAGE PNG
import { fillForm, launch, missingForBrowser, openPage, submitAndWait } from './browser.mjs';

const [pagePath, output] = process.argv.slice(2);
const missing = await missingForBrowser(pagePath);
if (missing) {
  console.error(`cannot take the screenshot: ${missing}`);
  process.exit(1);
}
const browser = await launch();
try {
  const { page } = await openPage(browser.context, pagePath, { width: 1000, height: 800 });
  await fillForm(page, { level: '150', start: '12', target: '22', nojak: '2.5', event: '0', seed: '2026',
    budget: '100', breakdown: true, compare: true });
  if (await submitAndWait(page) !== 'done') throw new Error(await page.textContent('#status'));
  await page.screenshot({ path: output, fullPage: true });
  console.log(`wrote ${output}`);
} finally {
  await browser.close();
}
