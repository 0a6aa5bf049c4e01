// The web page in the system Chromium, opened from a file: the same JSON,
// text and chart as the native program for the same arguments; the
// program's messages beside bad fields and no run; a page that answers and
// cancels during a long run; a chart and tables on a desktop and a phone;
// and not one request leaving the page.
//
//   node tests/web/page_test.mjs GROUP PAGE NATIVE_PROGRAM OUTPUT_DIR
//
// GROUP is one of: same-as-native, sets, bad-input, long-run, screens, served, phone, accessible. Without
// Chromium, playwright-core or the page it reports itself skipped, unless
// ENHSIM_REQUIRE_BROWSER_TESTS is set.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { createServer } from 'node:http';
import { dirname, join } from 'node:path';
import { argumentsFor, fillForm, launch, missingForBrowser, openPage, submitAndWait } from './browser.mjs';
import { decodePng, pixelsNear, pixelsNotWhite } from './png.mjs';

const [group, pagePath, nativeProgram, outputDir] = process.argv.slice(2);

function native(args) {
  const result = spawnSync(nativeProgram, args, { encoding: 'utf8' });
  return { status: result.status, stdout: result.stdout, stderr: result.stderr };
}

// The message the console program gives for args, without its name and usage.
function nativeMessage(args) {
  const { status, stderr } = native(args);
  assert.equal(status, 2, `the program takes ${args.join(' ')}`);
  return stderr.split('\n')[0].replace(/^enhsim: /, '');
}

// The same refusal as the page shows it beside its field: the program's
// plain words, without the option's name or the value.
function plainMessage(args) {
  const message = nativeMessage(args);
  const value = /^--\S+ 값이 올바르지 않습니다: '[^']*'\. (.*)$/.exec(message);
  if (value) return value[1];
  const number = /^--\S+ 값이 올바르지 않습니다: '[^']*' \((\d+)부터 (\d+)까지의 정수\)$/.exec(message);
  if (number) return `${number[1]}부터 ${number[2]}까지의 정수로 입력하세요.`;
  return message;
}

const FIVE = { level: '150', start: '12', target: '17', nojak: '2.5', event: '0' };

// Shallow and deep targets, every event, the discounts, the decision figures.
const SAME_AS_NATIVE = [
  { ...FIVE, seed: '7' },
  { level: '200', start: '0', target: '22', nojak: '30', event: '1', seed: '11', budget: '500', breakdown: true },
  { level: '416', start: '0', target: '25', nojak: '1000', event: '2', seed: '3', trials: '3000' },
  { level: '160', start: '15', target: '20', nojak: '10', event: '3', stc: '5', mvp: '10', pcbang: '4', seed: '99', compare: true },
  { level: '100', start: '10', target: '10', nojak: '0', event: '0', seed: '5', budget: '0', breakdown: true },
  // Event 1's discount with these is past 100%: its row of the comparison is empty.
  { level: '250', start: '12', target: '23', nojak: '1e3', event: '0', mvp: '0', pcbang: '14', seed: '18446744073709551615', trials: '20000', compare: true, budget: '2500.75', breakdown: true },
  { level: '0', start: '0', target: '12', nojak: '0.000001', event: '3', stc: '0', mvp: '100', seed: '0', trials: '1' },
  { level: '140', start: '5', target: '16', nojak: '+4', event: '2', pcbang: '20', mvp: '0', seed: '12345', trials: '50000', budget: '3', compare: true },
];

async function sameAsNative(context) {
  const opened = await openPage(context, pagePath);
  const { page } = opened;
  for (const values of SAME_AS_NATIVE) {
    const args = argumentsFor(values);
    await fillForm(page, values);
    assert.equal(await submitAndWait(page), 'done', `${args.join(' ')}: ${await page.textContent('#status')}`);
    const svgFile = join(outputDir, 'native.svg');
    const json = native([...args, '--json']);
    const text = native([...args, '--plot', svgFile]);
    assert.equal(json.status, 0);
    assert.equal(await page.textContent('#result-json'), json.stdout, `JSON of ${args.join(' ')}`);
    assert.equal(await page.textContent('#report'), text.stdout, `text of ${args.join(' ')}`);
    // The engine's drawing for the chart's width: the console's, with the
    // page's dark colours and line styles beside it.
    await page.waitForSelector('#chart[data-width]');
    assert.equal(await page.$eval('#chart', (chart) => chart.querySelectorAll('svg path').length > 0), true);
    const pageSvg = await page.evaluate(() => new XMLSerializer().serializeToString(document.querySelector('#chart svg'))
      .replace(/<style[^>]*>[\s\S]*?<\/style>/, ''));
    const nativeSvg = readFileSync(svgFile, 'utf8');
    // The same drawing: the browser writes the parsed element back, so compare its paths and texts.
    const paths = (svg) => [...svg.matchAll(/ d="([^"]*)"/g)].map((m) => m[1]);
    const texts = (svg) => [...svg.matchAll(/>([^<>]+)</g)].map((m) => m[1].trim()).filter(Boolean);
    assert.deepEqual(paths(pageSvg), paths(nativeSvg), `chart of ${args.join(' ')}`);
    assert.deepEqual(texts(pageSvg), texts(nativeSvg), `chart texts of ${args.join(' ')}`);
    assert.equal(await page.inputValue('#command'), ['enhsim', ...args].join(' '));
  }

  // Without a seed the page picks one from the clock; its command repeats the run.
  await fillForm(page, { ...FIVE, trials: '2000', breakdown: true });
  assert.equal(await submitAndWait(page), 'done');
  const command = await page.inputValue('#command');
  assert.match(command, /^enhsim --level 150 .* --breakdown --seed \d+$/);
  const seed = command.match(/--seed (\d+)$/)[1];
  assert.match(await page.textContent('#status'), new RegExp(`시드 ${seed}`));
  assert.equal(await page.textContent('#result-json'), native([...command.split(' ').slice(1), '--json']).stdout);

  // The saved files are the program's texts.
  const [jsonDownload] = await Promise.all([page.waitForEvent('download'), page.click('#save-json')]);
  assert.equal(readFileSync(await jsonDownload.path(), 'utf8'), await page.textContent('#result-json'));
  assert.equal(jsonDownload.suggestedFilename(), `enhsim-${seed}.json`);
  const [svgDownload] = await Promise.all([page.waitForEvent('download'), page.click('#save-svg')]);
  const svgFile = join(outputDir, 'native.svg');
  assert.equal(native([...command.split(' ').slice(1), '--plot', svgFile]).status, 0);
  assert.equal(readFileSync(await svgDownload.path(), 'utf8'), readFileSync(svgFile, 'utf8'));
  return [opened];
}

// Every field with a bad value gets the program's message beside it, and
// nothing runs; one good field's message goes once it is fixed.
const BAD_FIELDS = [
  ['level', '500'], ['level', ''], ['start', '-1'], ['target', '26'], ['target', '1.5'],
  ['nojak', 'abc'], ['nojak', '1e13'], ['event', '4'], ['stc', '100'], ['mvp', '101'],
  ['pcbang', '21'], ['trials', '0'], ['seed', '-1'], ['seed', '18446744073709551616'],
  ['budget', 'nan'], ['budget', '-3'], ['budget', '1,00'], ['spares', '1000001'],
];

async function badInput(context) {
  const opened = await openPage(context, pagePath);
  const { page } = opened;
  // Counts the runs the page asks its workers for.
  await page.evaluate(() => {
    window.runsAsked = 0;
    const post = Worker.prototype.postMessage;
    Worker.prototype.postMessage = function (message, ...rest) {
      if (message && message.type === 'run') window.runsAsked += 1;
      return post.call(this, message, ...rest);
    };
  });
  for (const [name, value] of BAD_FIELDS) {
    const values = { ...FIVE, [name]: value };
    await fillForm(page, values);
    assert.equal(await submitAndWait(page), 'invalid', `${name}=${value}`);
    const shown = await page.textContent(`#${name}-message`);
    assert.equal(shown, plainMessage([`--${name}`, value]), `${name}=${value}`);
    assert.doesNotMatch(shown, /--/, `${name}=${value}: the message speaks the command line`);
    assert.equal(await page.getAttribute(`#${name}`, 'aria-invalid'), 'true');
    const others = await page.$$eval('.message', (all, own) => all.filter((m) => m.id !== own && m.textContent).length, `${name}-message`);
    assert.equal(others, 0, `only ${name} has a message`);
  }

  // A control character would cut the argument list: it is refused beside
  // its field, whichever field holds it, and nothing runs.
  for (const [name, value] of [['nojak', '2.5\u0000'], ['seed', '7\u0007'], ['budget', '3\u001b']]) {
    await fillForm(page, { ...FIVE, [name]: value });
    assert.equal(await submitAndWait(page), 'invalid', `${name} with a control character`);
    assert.match(await page.textContent(`#${name}-message`), /제어 문자/, `${name} with a control character`);
  }

  // The page's own bound on the trial count, in the program's words.
  await fillForm(page, { ...FIVE, trials: '10000001' });
  assert.equal(await submitAndWait(page), 'invalid');
  assert.match(await page.textContent('#trials-message'), /^--trials 값이 너무 큽니다: '10000001' \(브라우저에서는 10,000,000회까지/);

  // Fields fine alone but not together: the discounts, beside the first field named.
  await fillForm(page, { ...FIVE, mvp: '100', pcbang: '1' });
  assert.equal(await submitAndWait(page), 'invalid');
  assert.equal(await page.textContent('#mvp-message'), nativeMessage(['--event', '0', '--mvp', '100', '--pcbang', '1']));

  // A message goes as soon as the field is fixed, while typing.
  await page.fill('[name=mvp]', '3');
  await page.waitForFunction(() => document.querySelector('#mvp-message').textContent === '');
  await page.fill('[name=level]', '999');
  await page.waitForFunction(() => document.querySelector('#level-message').textContent !== '');
  assert.equal(await page.evaluate(() => window.runsAsked), 0, 'no run while a field is bad');
  assert.equal(await page.isHidden('#results'), true);
  return [opened];
}

async function longRun(context) {
  const opened = await openPage(context, pagePath);
  const { page } = opened;
  const long = { level: '416', start: '0', target: '25', nojak: '1', event: '0', seed: '1', trials: '10000000' };
  await fillForm(page, long);
  await page.click('button[type=submit]');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  await page.waitForFunction(() => !document.querySelector('#progress').hidden &&
    /계산 중/.test(document.querySelector('#status').textContent));

  // The page answers meanwhile: a fold opens, a click toggles a box, a typed
  // value is checked.
  const before = Date.now();
  await page.click('#figures-fold > summary');
  await page.click('#advanced > summary');
  await page.click('[name=compare]');
  assert.equal(await page.isChecked('[name=compare]'), true);
  await page.click('[name=compare]');
  await page.fill('[name=stc]', '200');
  await page.waitForFunction(() => document.querySelector('#stc-message').textContent !== '');
  assert.ok(Date.now() - before < 5000, `the page took ${Date.now() - before} ms to answer during the run`);
  await page.fill('[name=stc]', '');
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'running');

  await page.click('#cancel');
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'cancelled');
  assert.equal(await page.textContent('#status'), '계산을 취소했습니다.');
  assert.equal(await page.isHidden('#cancel'), true);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => document.body.dataset.state), 'cancelled', 'nothing came of the cancelled run');

  // A new run during a run replaces it, and says so; its results are the new run's.
  await fillForm(page, long);
  await page.click('button[type=submit]');
  await page.waitForFunction(() => document.body.dataset.state === 'running');
  const short = { ...FIVE, seed: '42', trials: '5000' };
  await fillForm(page, short);
  await page.click('button[type=submit]');
  await page.waitForFunction(() => /진행 중이던 계산을 멈추고/.test(document.querySelector('#status').textContent) ||
    document.body.dataset.state === 'done');
  await page.waitForFunction(() => document.body.dataset.state === 'done', null, { timeout: 60000 });
  assert.equal(await page.textContent('#result-json'), native([...argumentsFor(short), '--json']).stdout);
  return [opened];
}

async function screens(context) {
  const shots = [];
  const pages = [];
  for (const [name, viewport] of [['desktop', { width: 1280, height: 900 }], ['phone', { width: 390, height: 844 }]]) {
    const opened = await openPage(context, pagePath, viewport);
    const { page } = opened;
    await fillForm(page, { ...FIVE, target: '22', seed: '2026', budget: '100', breakdown: true, compare: true });
    assert.equal(await submitAndWait(page), 'done');
    const widths = await page.evaluate(() => ({
      page: document.documentElement.scrollWidth, view: document.documentElement.clientWidth,
      chart: document.querySelector('#chart').getBoundingClientRect().width,
      tables: [...document.querySelectorAll('#tables table')].map((t) => t.getBoundingClientRect().right),
    }));
    assert.ok(widths.page <= widths.view, `${name}: the page scrolls sideways (${widths.page} > ${widths.view})`);
    assert.ok(widths.chart > 0 && widths.chart <= widths.view, `${name}: the chart's box is ${widths.chart} px wide`);
    assert.ok(widths.tables.length >= 3, `${name}: ${widths.tables.length} tables`);
    for (const right of widths.tables) assert.ok(right <= widths.view, `${name}: a table reaches ${right} px`);
    const file = join(outputDir, `page-${name}.png`);
    const picture = decodePng(await page.screenshot({ path: file, fullPage: true }));
    assert.ok(pixelsNotWhite(picture) > picture.width * picture.height / 50, `${name}: the screenshot is nearly blank`);
    // The chart shows: its main curve in the picture, and in the page every
    // event's curve of the comparison and the budget's line.
    assert.ok(pixelsNear(picture, '#1f5fbf') > 1000, `${name}: no main curve in the screenshot`);
    for (const selector of ['path[stroke="#1f5fbf"]', 'path[stroke="#c0392b"]', 'path[stroke="#1e8449"]',
      'path[stroke="#7d3c98"]', 'line[stroke="#a35200"]']) {
      // The asked event has its attempt-cost curve beside its total-cost one.
      assert.ok(await page.locator(`#chart svg ${selector}`).count() >= 1, `${name}: no ${selector} in the chart`);
    }
    shots.push(file);
    await page.close();
    pages.push(opened);
  }
  console.log(`screenshots: ${shots.join(', ')}`);
  return pages;
}

// The same page from a static web server on the loopback address: no
// request beyond the page itself there either.
async function served(context) {
  const server = createServer((request, response) => {
    if (request.url !== '/enhsim.html') {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' }).end(readFileSync(pagePath));
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const opened = await openPage(context, `http://127.0.0.1:${server.address().port}/enhsim.html`);
    const values = SAME_AS_NATIVE[3];
    await fillForm(opened.page, values);
    assert.equal(await submitAndWait(opened.page), 'done');
    assert.equal(await opened.page.textContent('#result-json'), native([...argumentsFor(values), '--json']).stdout);
    return [opened, ...await site(context)];
  } finally {
    server.close();
  }
}

// The site folder that `make web` writes, from a static server: its service
// worker keeps the page, so that with the network off it reloads and runs.
async function site(context) {
  const folder = join(dirname(pagePath), 'site');
  const types = { html: 'text/html; charset=utf-8', js: 'text/javascript', webmanifest: 'application/manifest+json', svg: 'image/svg+xml', png: 'image/png' };
  const server = createServer((request, response) => {
    const name = request.url.split('?')[0].replace(/^\/$/, '/index.html').slice(1);
    if (!/^[\w.-]+$/.test(name)) {
      response.writeHead(404).end();
      return;
    }
    try {
      const body = readFileSync(join(folder, name));
      response.writeHead(200, { 'content-type': types[name.split('.').pop()] ?? 'application/octet-stream' }).end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  try {
    const origin = `http://127.0.0.1:${server.address().port}/`;
    const opened = await openPage(context, `${origin}index.html`);
    const { page } = opened;
    opened.url = origin;
    assert.equal(await page.evaluate(async () => (await navigator.serviceWorker.ready).active.state), 'activated');
    const manifestName = await page.$eval('link[rel=manifest]', (link) => link.getAttribute('href'));
    const manifest = await (await fetch(`${origin}${manifestName}`)).json();
    assert.equal(manifest.display, 'standalone');
    assert.ok(manifest.icons.some((icon) => icon.sizes === '512x512'));
    await context.setOffline(true);
    try {
      await page.reload();
      await page.waitForFunction(() => document.body.dataset.state === 'idle', null, { timeout: 60000 });
      assert.ok(await page.evaluate(() => navigator.serviceWorker.controller !== null), 'the page comes from its service worker');
      await fillForm(page, { ...FIVE, seed: '5', trials: '5000' });
      assert.equal(await submitAndWait(page), 'done');
      assert.equal(await page.textContent('#result-json'), native([...argumentsFor({ ...FIVE, seed: '5', trials: '5000' }), '--json']).stdout);
    } finally {
      await context.setOffline(false);
    }
    return [opened];
  } finally {
    server.close();
  }
}


// The amount rule the page shows amounts in, restated as the test's oracle:
// below 1조 grouped with two decimals, from 1조 the two largest units.
function amountWords(eok) {
  const grouped = (x, decimals) => x.toLocaleString('en-US', { minimumFractionDigits: decimals, maximumFractionDigits: decimals });
  if (Number(eok.toFixed(2)) < 1e4) return `${grouped(eok, 2)}억`;
  const units = [[1e12, '해'], [1e8, '경'], [1e4, '조'], [1, '억']];
  let u = units.findIndex(([size]) => eok >= size);
  if (u === units.length - 1) u -= 1;
  let count = Math.round(eok / units[u + 1][0]);
  if (u > 0 && Math.floor(count / 1e4) >= 1e4) {
    u -= 1;
    count = Math.round(eok / units[u + 1][0]);
  }
  const upper = Math.floor(count / 1e4);
  const lower = count - upper * 1e4;
  return `${grouped(upper, 0)}${units[u][1]}${lower > 0 ? ` ${grouped(lower, 0)}${units[u + 1][1]}` : ''}`;
}
const percentText = (share) => `${(100 * share).toFixed(2)}%`;

// A phone, held as one: the answer first, in view; every figure's card as
// the JSON has it; nothing wider than the screen; the values remembered and
// in an address that repeats the run.
async function phone(context) {
  const opened = await openPage(context, pagePath, { width: 390, height: 844 });
  const { page } = opened;
  const widthFits = async (state) => {
    const w = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(w[0] <= w[1], `${state}: the page is ${w[0]} px wide on a ${w[1]} px screen`);
  };
  await widthFits('first load');
  const button = await page.locator('button[type=submit]').boundingBox();
  assert.ok(button.y + button.height <= 844, `계산하기 ends at ${button.y + button.height} px, below the first screen`);

  await fillForm(page, { ...FIVE, target: '25', start: '12', seed: '7', trials: '20000', budget: '1조', spares: '3', compare: true });
  await widthFits('filled');
  await fillForm(page, { ...FIVE, level: '999' });
  assert.equal(await submitAndWait(page), 'invalid');
  await widthFits('invalid');

  const values = { ...FIVE, target: '22', seed: '7', trials: '20000', budget: '500', spares: '3', compare: true, breakdown: true, ladder: true, exact: true, histogram: true };
  await fillForm(page, values);
  assert.equal(await submitAndWait(page), 'done');
  await widthFits('results with every figure');
  const json = JSON.parse(await page.textContent('#result-json'));
  const asked = json.compare.find((row) => row.event === Number(values.event));
  const expected = {
    mean: amountWords(json.mean),
    median: amountWords(asked.total_percentiles['50']),
    p90: amountWords(asked.total_percentiles['90']),
    destructions: json.destructions.toFixed(2),
    'no-destruction': percentText(asked.no_destruction),
    budget: percentText(json.budget.share),
    spares: percentText(json.spares.simulated),
  };
  for (const [figure, text] of Object.entries(expected)) {
    assert.equal(await page.textContent(`[data-figure="${figure}"]`), text, `card ${figure}`);
  }
  const cards = await page.locator('#cards').boundingBox();
  assert.ok(cards.y >= 0 && cards.y < 844, `the cards start at ${cards.y} px, out of view`);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'results-title', 'focus moves to the results');
  for (const id of ['breakdown', 'destruction-counts', 'compare', 'ladder', 'exact', 'positions', 'histogram']) {
    assert.equal(await page.locator(`table[data-figure="${id}"] caption`).count(), 1, `table ${id}`);
  }
  // The same trials asked again, from the field and from the slider: the
  // share --budget prints for the same arguments and seed, without a run.
  const runsBefore = await page.evaluate(() => document.body.dataset.state);
  for (const move of [async () => page.fill('#budget-probe', '1,000억'), async () => page.locator('#budget-slider').fill('300')]) {
    await move();
    const amount = await page.inputValue('#budget-probe');
    const asked = { ...values, budget: amount.replace(/[억,]/g, '') };
    const share = JSON.parse(native([...argumentsFor(asked), '--json']).stdout).budget.share;
    await page.waitForFunction((text) => document.querySelector('[data-figure="budget-probe"]').textContent === text,
      percentText(share), { timeout: 10000 });
    assert.equal(await page.evaluate(() => document.body.dataset.state), runsBefore, 'the probe made no run');
    assert.match(await page.$eval('#chart svg', (svg) => svg.textContent), /예산 /, 'the chart shows the probe\'s budget');
  }
  await page.fill('#budget-probe', '');
  await page.screenshot({ path: join(outputDir, 'page-phone-results.png'), fullPage: true });
  await page.emulateMedia({ colorScheme: 'dark' });
  await page.screenshot({ path: join(outputDir, 'page-phone-dark.png'), fullPage: true });
  await page.emulateMedia({ colorScheme: 'light' });

  // The address holds every field and the seed: opened anew it runs and
  // gives the same JSON, byte for byte.
  const address = page.url();
  assert.match(address, /#level=150&start=12&target=22&.*seed=7/);
  const again = await openPage(context, address, { width: 390, height: 844 });
  await again.page.waitForFunction(() => document.body.dataset.state === 'done', null, { timeout: 120000 });
  assert.equal(await again.page.textContent('#result-json'), await page.textContent('#result-json'));
  await again.page.close();

  // Live: a change of a valid field runs again after a short pause; until
  // the new results come the old ones are marked as the old values'.
  await page.click('button.step[data-step="target"][data-by="-1"]');
  await page.waitForFunction(() => !document.querySelector('#stale').hidden, null, { timeout: 10000 });
  assert.equal(await page.evaluate(() => document.querySelector('#results').classList.contains('stale-results')), true);
  await page.waitForFunction(() => document.body.dataset.state === 'done' && document.querySelector('#stale').hidden,
    null, { timeout: 120000 });
  assert.equal(JSON.parse(await page.textContent('#result-json')).target, 21, 'the live run is the new value\'s');

  // One progress bar over the whole run: with the comparison's four batches
  // it only ever grows.
  await fillForm(page, { ...FIVE, target: '22', seed: '3', trials: '200000', compare: true });
  await page.evaluate(() => {
    window.progressSeen = [];
    window.progressWatch = setInterval(() => {
      const bar = document.querySelector('#progress');
      if (!bar.hidden && bar.hasAttribute('value')) window.progressSeen.push(bar.value);
    }, 20);
  });
  assert.equal(await submitAndWait(page), 'done');
  const seen = await page.evaluate(() => { clearInterval(window.progressWatch); return window.progressSeen; });
  for (let k = 1; k < seen.length; ++k) assert.ok(seen[k] >= seen[k - 1], `the bar fell from ${seen[k - 1]} to ${seen[k]}`);

  // A reload without the address restores the values last typed.
  await page.evaluate(() => history.replaceState(null, '', location.pathname));
  await page.fill('[name=level]', '200');
  await page.selectOption('[name=event]', '3');
  await page.waitForTimeout(100);
  await page.reload();
  await page.waitForFunction(() => document.body.dataset.state === 'idle', null, { timeout: 60000 });
  assert.equal(await page.inputValue('[name=level]'), '200');
  assert.equal(await page.inputValue('[name=event]'), '3');
  assert.equal(await page.isChecked('[name=compare]'), true);
  return [opened, again];
}

// A set of three pieces built on a phone: listed, reordered, one removed;
// its cards and tables; its JSON and text those of the console's --plan
// for the same file and seed; the address restores the list and repeats
// the run; a bad field refused beside itself; nothing wider than the screen.
const SET_ITEMS = [
  { name: '무기', level: '200', start: '17', target: '22', nojak: '1조2000억', event: '0' },
  { name: '', level: '160', start: '15', target: '21', nojak: '30', event: '1' },
  { name: '보조', level: '150', start: '12', target: '18', nojak: '2.5', event: '0' },
];
const SET_OPTIONS = { seed: '7', trials: '5000', budget: '5000', histogram: true };
const setFile = (list) => list.map((i) => `${i.level} ${i.start} ${i.target} ${i.nojak} ${i.event}${i.name ? ` "${i.name}"` : ''}\n`).join('');

async function fillItem(page, k, item) {
  for (const [field, value] of Object.entries(item)) {
    if (field === 'event') await page.selectOption(`#item-${k}-event`, value);
    else await page.fill(`#item-${k}-${field}`, value);
  }
}
const itemTitles = (page) => page.$$eval('#items legend', (all) => all.map((l) => l.textContent));

async function sets(context) {
  const opened = await openPage(context, pagePath, { width: 390, height: 844 });
  const { page } = opened;
  const widthFits = async (state) => {
    const w = await page.evaluate(() => [document.documentElement.scrollWidth, window.innerWidth]);
    assert.ok(w[0] <= w[1], `${state}: the page is ${w[0]} px wide on a ${w[1]} px screen`);
  };
  await page.evaluate(() => { localStorage.clear(); });
  await page.click('label:has(#mode-set)');
  assert.equal(await page.isHidden('#values'), true, 'the single form gives way to the list');
  assert.equal(await page.isHidden('#spares'), true, 'a set has no spares');
  await page.click('#add-item');
  await page.click('#add-item');
  for (const [k, item] of SET_ITEMS.entries()) await fillItem(page, k, item);
  assert.deepEqual(await itemTitles(page), ['1. 무기', '2. 이름 없는 장비', '3. 보조']);
  // Reordered and back; a fourth added and removed.
  await page.click('#items [data-item="2"][data-action="up"]');
  assert.deepEqual(await itemTitles(page), ['1. 무기', '2. 보조', '3. 이름 없는 장비']);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.action), 'up', 'focus stays on the moved item\'s button');
  await page.click('#items [data-item="1"][data-action="down"]');
  await page.click('#add-item');
  assert.equal(await page.locator('#items > li').count(), 4);
  await page.click('#items [data-item="3"][data-action="remove"]');
  assert.deepEqual(await itemTitles(page), ['1. 무기', '2. 이름 없는 장비', '3. 보조']);
  for (const box of await page.locator('#items button, #add-item, .mode-choices label').all()) {
    const b = await box.boundingBox();
    assert.ok(b.height >= 44 && b.width >= 44, `a touch target of ${b.width}×${b.height} px`);
  }
  await widthFits('the list');

  await fillForm(page, SET_OPTIONS);
  assert.equal(await submitAndWait(page), 'done', await page.textContent('#status'));
  await widthFits('the set\'s results');
  const file = join(outputDir, 'set.txt');
  writeFileSync(file, setFile(SET_ITEMS));
  assert.equal(await page.textContent('#plan-file'), setFile(SET_ITEMS), 'the file the command reads');
  const args = ['--plan', file, ...argumentsFor(SET_OPTIONS)];
  const json = native([...args, '--json']);
  assert.equal(json.status, 0, json.stderr);
  assert.equal(await page.textContent('#result-json'), json.stdout, 'the set\'s JSON');
  assert.equal(await page.textContent('#report'), native(args).stdout, 'the set\'s text');
  const total = JSON.parse(json.stdout).plan.total;
  assert.equal(await page.textContent('[data-figure="mean"]'), amountWords(total.mean));
  assert.equal(await page.textContent('[data-figure="median"]'), amountWords(total.percentiles['50']));
  assert.equal(await page.textContent('[data-figure="budget"]'), percentText(total.budget.share));
  assert.equal(await page.locator('table[data-figure="plan-items"] tbody tr').count(), 3);
  for (const id of ['positions', 'histogram']) {
    assert.equal(await page.locator(`table[data-figure="${id}"] caption`).count(), 1, `table ${id}`);
  }
  assert.match(await page.inputValue('#command'), /^enhsim .*--plan 세트\.txt/);
  await page.waitForSelector('#chart[data-width]');
  assert.match(await page.$eval('#chart svg', (svg) => svg.textContent), /무기 평균/);
  for (const box of await page.locator('#tables table').all()) {
    assert.ok((await box.boundingBox()).x + (await box.boundingBox()).width <= 390, 'a table wider than the screen');
  }

  // The address holds the list: opened anew it runs the same set.
  const address = page.url();
  assert.match(address, /#mode=set&item=/);
  const again = await openPage(context, address, { width: 390, height: 844 });
  await again.page.waitForFunction(() => document.body.dataset.state === 'done', null, { timeout: 120000 });
  assert.equal(await again.page.textContent('#result-json'), json.stdout);
  for (const [k, item] of SET_ITEMS.entries()) {
    for (const [field, value] of Object.entries(item)) {
      assert.equal(await again.page.inputValue(`#item-${k}-${field}`), value, `item ${k} ${field} from the address`);
    }
  }
  await again.page.close();

  // Light and dark, on the phone and a desktop.
  mkdirSync(outputDir, { recursive: true });
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.screenshot({ path: join(outputDir, `sets-phone-${scheme}.png`), fullPage: true });
  }
  await page.setViewportSize({ width: 1280, height: 800 });
  for (const scheme of ['light', 'dark']) {
    await page.emulateMedia({ colorScheme: scheme });
    await page.screenshot({ path: join(outputDir, `sets-desktop-${scheme}.png`), fullPage: true });
  }
  await page.emulateMedia({ colorScheme: 'light' });
  await page.setViewportSize({ width: 390, height: 844 });

  // A bad field is refused beside itself in the single form's words, and
  // nothing runs (live runs off: the good fields typed on the way would run).
  await page.uncheck('#live');
  const runsBefore = await page.evaluate(() => document.querySelector('#result-json').textContent);
  for (const [field, value, message] of [
    ['target', '26', plainMessage(['--target', '26'])],
    ['level', '999', plainMessage(['--level', '999'])],
    ['nojak', '1조 2000억', /붙여 쓰세요/],
    ['name', '"칼"', /따옴표/],
  ]) {
    await fillItem(page, 1, { ...SET_ITEMS[1], [field]: value });
    assert.equal(await submitAndWait(page), 'invalid', `${field}=${value}`);
    const shown = await page.textContent(`#item-1-${field}-message`);
    if (typeof message === 'string') assert.equal(shown, message, `${field}=${value}`);
    else assert.match(shown, message, `${field}=${value}`);
    assert.equal(await page.getAttribute(`#item-1-${field}`, 'aria-invalid'), 'true');
    const others = await page.$$eval('.message', (all, own) => all.filter((m) => m.id !== own && m.textContent).length, `item-1-${field}-message`);
    assert.equal(others, 0, `only ${field} has a message`);
    await widthFits(`refused ${field}`);
  }
  assert.equal(await page.textContent('#result-json'), runsBefore, 'no run with a bad field');
  await assertAccessible(page, 'a set, refused field');
  return [opened, again];
}

// axe-core, as package-lock.json pins it, run inside the page.
let axeSource = null;
async function assertAccessible(page, state) {
  axeSource ??= readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.addScriptTag({ content: axeSource });
  const violations = await page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] }))
    .violations.map((v) => `${v.id} (${v.impact}): ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`));
  assert.deepEqual(violations, [], `axe-core in state ${state}`);
}

// Every state of the page at both widths, light and dark, as axe-core sees it.
async function accessible(context) {
  const pages = [];
  for (const [name, viewport] of [['desktop', { width: 1280, height: 800 }], ['phone', { width: 390, height: 844 }]]) {
    const opened = await openPage(context, pagePath, viewport);
    const { page } = opened;
    await assertAccessible(page, `${name}, first load`);
    await fillForm(page, { ...FIVE, level: '999', stc: '100' });
    assert.equal(await submitAndWait(page), 'invalid');
    await page.click('#advanced > summary');
    await assertAccessible(page, `${name}, invalid values`);
    await fillForm(page, { level: '416', start: '0', target: '25', nojak: '1', event: '0', seed: '1', trials: '10000000' });
    await page.click('button[type=submit]');
    await page.waitForFunction(() => document.body.dataset.state === 'running');
    await assertAccessible(page, `${name}, running`);
    await page.keyboard.press('Escape');
    assert.equal(await page.evaluate(() => document.body.dataset.state), 'cancelled', 'Escape cancels the run');
    await fillForm(page, { ...FIVE, target: '22', seed: '7', trials: '20000', budget: '500', spares: '3', compare: true, breakdown: true, ladder: true, exact: true, histogram: true });
    assert.equal(await submitAndWait(page), 'done');
    await page.click('#console-fold > summary');
    await assertAccessible(page, `${name}, results with every figure`);
    await page.emulateMedia({ colorScheme: 'dark' });
    await assertAccessible(page, `${name}, dark`);
    await page.screenshot({ path: join(outputDir, `page-${name}-dark.png`), fullPage: true });
    await page.emulateMedia({ colorScheme: 'light' });
    pages.push(opened);
  }
  return pages;
}

const GROUPS = { 'same-as-native': sameAsNative, sets, 'bad-input': badInput, 'long-run': longRun, screens, served, phone, accessible };

const missing = GROUPS[group] ? await missingForBrowser(pagePath) : `no group ${group}`;
if (missing) {
  if (process.env.ENHSIM_REQUIRE_BROWSER_TESTS && GROUPS[group]) {
    console.error(`failed: ${missing}`);
    process.exit(1);
  }
  console.log(`skipped: ${missing}`);
  process.exit(0);
}
mkdirSync(outputDir, { recursive: true });
const browser = await launch();
try {
  for (const { requests, problems, url } of await GROUPS[group](browser.context)) {
    // A site's page may ask its own folder for its files; nothing else.
    const own = (r) => (url.endsWith('/') ? r.startsWith(url) : r === url.split('#')[0]);
    const leaving = requests.filter((r) => !own(r) && !r.startsWith('blob:'));
    assert.deepEqual(leaving, [], 'requests that left the page');
    assert.deepEqual(problems, [], 'errors on the page');
  }
  console.log(`passed: ${group}`);
} finally {
  await browser.close();
}
