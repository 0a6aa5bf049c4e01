// The system Chromium driven by playwright-core, for the page's tests, its
// speed script and its screenshot: headless, in a fresh profile, with
// nothing of its own reaching the network. Never downloads a browser.
import { mkdtempSync, rmSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

export const CHROMIUM = process.env.ENHSIM_CHROMIUM || '/usr/bin/chromium';

const ARGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];

// What is missing for the browser to run the page, or '' when nothing is.
export async function missingForBrowser(pagePath) {
  if (!existsSync(CHROMIUM)) return `Chromium is not installed (${CHROMIUM})`;
  if (!existsSync(pagePath)) return `the page is not built (${pagePath}): make web`;
  for (const name of ['playwright-core', 'axe-core']) {
    try {
      await import(name);
    } catch {
      return `${name} is not installed: npm ci`;
    }
  }
  return '';
}

export async function launch() {
  const { chromium } = await import('playwright-core');
  const profile = mkdtempSync(join(tmpdir(), 'enhsim-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: CHROMIUM, args: ARGS, headless: true, acceptDownloads: true,
    viewport: { width: 1280, height: 900 },
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page (a file, or an http URL) and waits until its engine is loaded. requests collects every
// URL the page or its workers ask for, problems every script error and
// policy violation.
export async function openPage(context, pagePathOrUrl, viewport) {
  const page = await context.newPage();
  if (viewport) await page.setViewportSize(viewport);
  const url = /^(https?|file):/.test(pagePathOrUrl) ? pagePathOrUrl : pathToFileURL(pagePathOrUrl).href;
  const requests = [];
  const problems = [];
  page.on('request', (request) => requests.push(request.url()));
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console error: ${message.text()}`);
  });
  page.on('worker', (worker) => worker.on('console', (message) => {
    if (message.type() === 'error') problems.push(`worker console error: ${message.text()}`);
  }));
  const started = Date.now();
  await page.goto(url);
  // Loaded: idle, or already running what an address asked for.
  await page.waitForFunction(() => !['loading', undefined].includes(document.body.dataset.state), null, { timeout: 60000 });
  return { page, url, requests, problems, loadMs: Date.now() - started };
}

// The form's fields and switches, named like the program's long options, in
// the order the page passes them.
export const FIELDS = ['level', 'start', 'target', 'nojak', 'event', 'stc', 'mvp', 'pcbang',
  'trials', 'seed', 'budget', 'spares'];
export const SWITCHES = ['breakdown', 'compare', 'ladder', 'exact', 'histogram'];

// The form's fields: every one set from values (empty when not there).
export async function fillForm(page, values) {
  await page.evaluate(([v, FIELDS, SWITCHES]) => {
    for (const name of FIELDS) document.querySelector(`[name=${name}]`).value = v[name] ?? '';
    for (const name of SWITCHES) document.querySelector(`[name=${name}]`).checked = Boolean(v[name]);
  }, [values, FIELDS, SWITCHES]);
}

// The console's arguments for the same values, in the form's order.
export function argumentsFor(values) {
  const args = [];
  for (const name of FIELDS) {
    if (values[name] !== undefined && values[name] !== '') args.push(`--${name}`, values[name]);
  }
  for (const name of SWITCHES) if (values[name]) args.push(`--${name}`);
  return args;
}

// Submits the form and waits for the run to end one way or the other.
export async function submitAndWait(page, timeout = 120000) {
  await page.evaluate(() => { document.body.dataset.state = 'submitted'; });
  await page.click('button[type=submit]');
  await page.waitForFunction(() => ['done', 'error', 'invalid'].includes(document.body.dataset.state),
    null, { timeout });
  return page.evaluate(() => document.body.dataset.state);
}
