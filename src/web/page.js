// The page: a form whose fields are the program's long options, two workers
// running the program's engine (one checks the fields while the other runs),
// and what the engine returns shown as a web page: cards, tables, the chart
// and the console's own text. No figure is computed here: the page builds an
// argument list and shows the texts and numbers the engine returns.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);

  // Always passed, so that an empty one gets the program's own message.
  const VALUES = ['level', 'start', 'target', 'nojak', 'event'];
  // Passed when filled in; empty leaves the program's default.
  const OPTIONS = ['stc', 'mvp', 'pcbang', 'trials', 'seed', 'budget', 'spares'];
  const SWITCHES = ['breakdown', 'compare', 'ladder', 'exact', 'histogram'];
  const FIELDS = [...VALUES, ...OPTIONS];
  const DEFAULTS = { level: '150', start: '12', target: '17', nojak: '2.5', event: '0' };
  // The two discounts are checked together as well: checked alone, each goes
  // with the other at zero, so that its message is about its own value.
  const ALONE = { mvp: ['--pcbang', '0'], pcbang: ['--mvp', '0'] };
  const STORE = 'enhsim-form';
  // A pause after the last change before a live run starts.
  const LIVE_DELAY_MS = 500;

  const workerUrl = URL.createObjectURL(
    new Blob([$('worker-source').textContent], { type: 'text/javascript' }));

  // A worker with the engine loaded: ready resolves with its first message.
  function startWorker(onMessage) {
    const worker = new Worker(workerUrl);
    const ready = new Promise((resolve, reject) => {
      worker.addEventListener('message', function first(event) {
        worker.removeEventListener('message', first);
        if (event.data.type === 'ready') resolve(event.data);
        else reject(new Error(event.data.message));
      });
      worker.addEventListener('error', (event) => reject(new Error(event.message)));
    });
    worker.addEventListener('message', (event) => onMessage(event.data));
    return { worker, ready };
  }

  const setState = (state) => { document.body.dataset.state = state; };
  const status = (text, isError = false) => {
    $('status').textContent = text;
    $('status').classList.toggle('error', isError);
  };

  // ---- The form's values: read, written, remembered and in the address. ----

  const valueOf = (name) => $(name).value.trim();
  function formValues() {
    const values = {};
    for (const name of FIELDS) if (valueOf(name) !== '') values[name] = valueOf(name);
    for (const name of SWITCHES) if ($(name).checked) values[name] = true;
    return values;
  }
  function setForm(values) {
    for (const name of FIELDS) $(name).value = values[name] ?? (VALUES.includes(name) ? DEFAULTS[name] : '');
    for (const name of SWITCHES) $(name).checked = Boolean(values[name]);
    // A folded field with a value shows it.
    if (['stc', 'mvp', 'pcbang', 'trials', 'seed'].some((name) => values[name])) $('advanced').open = true;
    if (values.budget || values.spares || SWITCHES.some((name) => values[name])) $('figures-fold').open = true;
  }
  const remember = () => {
    try {
      localStorage.setItem(STORE, JSON.stringify(formValues()));
    } catch {
      // Storage may be refused (a private window, a file page in some browsers).
    }
  };
  function remembered() {
    try {
      return JSON.parse(localStorage.getItem(STORE) ?? 'null');
    } catch {
      return null;
    }
  }
  function addressOf(values) {
    const params = new URLSearchParams();
    for (const name of FIELDS) if (values[name] !== undefined) params.set(name, values[name]);
    for (const name of SWITCHES) if (values[name]) params.set(name, '1');
    return params.toString();
  }
  function valuesOfAddress(hash) {
    const params = new URLSearchParams(hash.replace(/^#/, ''));
    if (!VALUES.some((name) => params.has(name))) return null;
    const values = {};
    for (const name of FIELDS) if (params.has(name)) values[name] = params.get(name);
    for (const name of SWITCHES) if (params.get(name) === '1') values[name] = true;
    return values;
  }

  // ---- Checks: every field alone, then all of them together. ----

  const pendingChecks = new Map();
  let checkId = 0;
  const checker = startWorker((message) => {
    if (message.type !== 'checked') return;
    const resolve = pendingChecks.get(message.id);
    pendingChecks.delete(message.id);
    if (resolve) resolve(message.messages);
  });

  // A control character would end or split the argument on its way to the
  // engine, so a field holding one is refused here, before any check.
  const CONTROL = /[\u0000-\u001f\u007f-\u009f]/;
  const CONTROL_MESSAGE = '눈에 보이지 않는 제어 문자가 들어 있습니다. 지우고 다시 입력하세요.';

  function argsOf(name) {
    const value = valueOf(name);
    return VALUES.includes(name) || value !== '' ? [`--${name}`, value] : [];
  }
  function allArgs() {
    const args = FIELDS.flatMap(argsOf);
    for (const name of SWITCHES) if ($(name).checked) args.push(`--${name}`);
    return args;
  }

  function showMessage(name, text) {
    $(`${name}-message`).textContent = text;
    if (name !== 'form') $(name).setAttribute('aria-invalid', text ? 'true' : 'false');
  }

  // A notice, not an error: a target not above the start costs nothing.
  function showNotice() {
    const start = Number(valueOf('start'));
    const target = Number(valueOf('target'));
    const same = /^\d+$/.test(valueOf('start')) && /^\d+$/.test(valueOf('target')) && target <= start;
    $('form-notice').hidden = !same;
    $('form-notice').textContent = same ? '목표 별이 시작 별보다 높지 않아서 강화할 것이 없습니다. 모든 비용이 0입니다.' : '';
  }

  // Shows the program's message beside each field; a message about the
  // fields together goes beside the first field it names. Resolves to
  // whether everything is valid.
  async function check(fields = FIELDS) {
    await checker.ready;
    const id = ++checkId;
    showNotice();
    if (FIELDS.some((name) => CONTROL.test($(name).value))) {
      for (const name of fields) showMessage(name, CONTROL.test($(name).value) ? CONTROL_MESSAGE : '');
      showMessage('form', '');
      return false;
    }
    const lists = fields.map((name) => ({ args: [...argsOf(name), ...ALONE[name] ?? []], complete: false }));
    lists.push({ args: allArgs(), complete: true });
    const messages = await new Promise((resolve) => {
      pendingChecks.set(id, resolve);
      checker.worker.postMessage({ type: 'check', id, lists });
    });
    if (id !== checkId) return false;  // a later check is on its way
    fields.forEach((name, k) => showMessage(name, messages[k]));
    const whole = messages[messages.length - 1];
    const fieldsValid = messages.slice(0, -1).every((m) => m === '');
    let formMessage = '';
    if (fieldsValid && whole) {
      const named = FIELDS.map((name) => ({ name, at: whole.indexOf(`--${name}`) }))
        .filter((f) => f.at >= 0).sort((a, b) => a.at - b.at)[0];
      if (named && fields.includes(named.name)) showMessage(named.name, whole);
      else formMessage = whole;
    }
    showMessage('form', formMessage);
    return fieldsValid && whole === '';
  }

  // ---- Live runs: a valid change starts a new run after a short pause. ----

  let typingTimer = 0;
  let liveTimer = 0;
  function changed(name, now) {
    remember();
    clearTimeout(typingTimer);
    clearTimeout(liveTimer);
    const go = async () => {
      const valid = await check(name ? [name] : FIELDS);
      if (!valid || !$('live').checked || !lastResult) return;
      // Every field, and all of them together, before a run on its own.
      if (!(await check())) return;
      markStale();
      liveTimer = setTimeout(() => startRun(allArgs(), '', true), LIVE_DELAY_MS);
    };
    if (now) go();
    else typingTimer = setTimeout(go, 250);
  }
  for (const name of FIELDS) {
    $(name).addEventListener('input', () => changed(name, false));
    $(name).addEventListener('change', () => changed(name, true));
  }
  for (const name of SWITCHES) $(name).addEventListener('change', () => changed(null, true));
  $('live').addEventListener('change', remember);

  for (const button of document.querySelectorAll('button.step')) {
    button.addEventListener('click', () => {
      const field = $(button.dataset.step);
      const now = /^\d+$/.test(field.value.trim()) ? Number(field.value.trim()) : 0;
      field.value = String(Math.max(0, now + Number(button.dataset.by)));
      changed(button.dataset.step, true);
    });
  }

  $('reset').addEventListener('click', () => {
    setForm({});
    $('advanced').open = false;
    $('figures-fold').open = false;
    for (const name of FIELDS) showMessage(name, '');
    showMessage('form', '');
    remember();
    showNotice();
  });

  // ---- Runs: one at a time, in a worker that a cancel ends. ----

  let runner = null;
  let run = null;  // { id, started, expected, notice, timer }
  let runId = 0;
  let lastResult = null;

  function newRunner() {
    runner = startWorker(onRunnerMessage);
    runner.ready.catch((error) => {
      if (run) finishRun('error', `엔진을 불러오지 못했습니다: ${error.message}`);
    });
  }

  function seconds(ms) {
    return (ms / 1000).toLocaleString('ko-KR', { maximumFractionDigits: 1, minimumFractionDigits: 1 });
  }

  // One bar over the whole run: the engine's estimate of all its batches
  // comes before the first of them.
  function showProgress() {
    if (!run) return;
    const elapsed = performance.now() - run.started;
    const bar = $('progress');
    if (run.expected > 0.2) {
      const share = Math.min(0.99, elapsed / 1000 / run.expected);
      bar.value = share;
      const left = Math.max(0, run.expected * 1000 - elapsed);
      status(`${run.notice}계산 중… ${Math.floor(share * 100)}%, 남은 시간 약 ${seconds(left)}초. Esc나 취소로 멈출 수 있습니다.`);
    } else {
      bar.removeAttribute('value');
      status(`${run.notice}계산 중… ${seconds(elapsed)}초 지남.`);
    }
  }

  function onRunnerMessage(message) {
    if (message.type === 'probed') return showProbe(message);
    if (message.type === 'charted') return showChart(message);
    if (!run || (message.id !== undefined && message.id !== run.id)) return;
    if (message.type === 'run-started') {
      run.expected = message.seconds;
      showProgress();
    } else if (message.type === 'done') {
      if (message.status === 0) {
        showResults(message, run.live);
        const seed = /"seed":(\d+)/.exec(message.json)[1];
        finishRun('done', `완료: ${seconds(message.seconds * 1000)}초, 시드 ${seed}. 같은 시드를 넣으면 같은 결과가 나옵니다.`);
        askProbe();
      } else {
        finishRun('error', message.error);
        showMessage('form', message.error);
      }
    } else if (message.type === 'failed') {
      finishRun('error', `계산하지 못했습니다: ${message.message}`);
      runner.worker.terminate();
      newRunner();
    }
  }

  function finishRun(state, text) {
    clearInterval(run.timer);
    run = null;
    $('progress').hidden = true;
    $('cancel').hidden = true;
    status(text, state === 'error');
    setState(state);
  }

  function cancelRun(text) {
    if (!run) return;
    runner.worker.terminate();
    finishRun('cancelled', text);
    newRunner();
  }

  function startRun(args, notice = '', live = false) {
    if (run) cancelRun('');
    run = { id: ++runId, started: performance.now(), expected: 0, notice: notice ? `${notice} ` : '', live };
    run.timer = setInterval(showProgress, 200);
    setState('running');
    $('progress').hidden = false;
    $('progress').value = 0;
    $('cancel').hidden = false;
    showProgress();
    runner.worker.postMessage({ type: 'run', id: run.id, args });
  }

  function markStale() {
    if (!lastResult) return;
    $('results').classList.add('stale-results');
    $('stale').hidden = false;
  }

  // ---- What the engine returned, as a web page. ----

  const element = (tag, props = {}, children = []) => {
    const node = document.createElement(tag);
    Object.assign(node, props);
    for (const child of children) node.append(child);
    return node;
  };

  function showCards(figures) {
    const cards = $('cards');
    cards.replaceChildren(...figures.cards.map((card) => {
      const value = element('p', { className: 'value', textContent: card.value });
      value.dataset.figure = card.figure;
      return element('div', { className: 'card' }, [
        element('p', { className: 'label', textContent: card.label }),
        value,
        element('p', { className: 'detail', textContent: card.detail }),
      ]);
    }));
    $('sentence').textContent = figures.sentence;
    $('inputs-line').textContent = figures.inputs;
  }

  function showTables(figures) {
    $('tables').replaceChildren(...figures.tables.map((table) => {
      const head = element('tr', {}, table.head.map((cell) => element('th', { scope: 'col', textContent: cell })));
      const rows = table.rows.map((row) => element('tr', {}, row.map((cell, k) => {
        const td = element(k === 0 ? 'th' : 'td', { textContent: cell });
        if (k === 0) td.scope = 'row';
        td.dataset.label = table.head[k];
        return td;
      })));
      const node = element('table', { className: table.head.length > 3 ? 'stacked' : '' }, [
        element('caption', { textContent: table.caption }),
        element('thead', {}, [head]),
        element('tbody', {}, rows),
      ]);
      node.dataset.figure = table.id;
      const section = element('section', { className: 'figure-table' }, [node]);
      if (table.notes.length > 0) {
        section.append(element('ul', { className: 'table-notes' },
          table.notes.map((note) => element('li', { textContent: note }))));
      }
      return section;
    }));
  }

  function showResults(message, live) {
    const figures = JSON.parse(message.figures);
    showCards(figures);
    showTables(figures);
    $('report').textContent = message.text;
    $('report').dataset.seconds = String(message.seconds);
    $('result-json').textContent = message.json;
    $('command').value = message.command;
    lastResult = message;
    $('chart').innerHTML = message.svg;
    delete $('chart').dataset.width;  // the console's drawing until the engine's for this width
    labelChart();
    $('budget-probe').value = '';
    $('budget-slider').value = '0';
    $('results').classList.remove('stale-results');
    $('stale').hidden = true;
    const wasHidden = $('results').hidden;
    $('results').hidden = false;
    // The address repeats this run: every field and the seed it used.
    const seed = /"seed":(\d+)/.exec(message.json)[1];
    history.replaceState(null, '', `#${addressOf({ ...formValues(), seed })}`);
    // The answer first: in view, and where a screen reader goes next. A
    // live run does not pull the page away from the field being changed.
    if (wasHidden || !live) {
      $('results-title').focus({ preventScroll: true });
      $('results').scrollIntoView({ block: 'start' });
    }
  }

  // ---- The same trials asked again: another budget, the chart's width. ----

  // The engine lays the chart out for the width it is shown at, with its
  // dark colours; until it answers the console's own drawing stands.
  let probeId = 0;
  let chartId = 0;
  const chartWidth = () => Math.round($('chart').clientWidth || window.innerWidth);
  function askChart() {
    if (!lastResult || run) return;
    runner.worker.postMessage({ type: 'chart', id: ++chartId, width: chartWidth(), budget: valueOf('budget-probe') });
  }
  function showChart(message) {
    if (message.id !== chartId || !message.svg) return;
    $('chart').innerHTML = message.svg;
    $('chart').dataset.width = String(chartWidth());
    labelChart();
  }
  function labelChart() {
    const svg = $('chart').querySelector('svg');
    if (!svg || !lastResult) return;
    svg.setAttribute('role', 'img');
    svg.setAttribute('aria-label', `비용 분포 그림. ${JSON.parse(lastResult.figures).sentence}`);
  }
  function askProbe() {
    if (!lastResult || run) return;
    const amount = valueOf('budget-probe');
    if (amount === '') {
      $('budget-probe-answer').textContent = '';
      $('budget-probe-label').textContent = '';
      $('budget-probe-detail').textContent = '';
      $('budget-probe-message').textContent = '';
      askChart();
      return;
    }
    if (CONTROL.test(amount)) {
      $('budget-probe-message').textContent = CONTROL_MESSAGE;
      return;
    }
    runner.worker.postMessage({ type: 'probe', id: ++probeId, amount });
    askChart();
  }
  function showProbe(message) {
    if (message.id !== probeId) return;
    const result = message.result;
    $('budget-probe-message').textContent = result.error ?? '';
    $('budget-probe').setAttribute('aria-invalid', result.error ? 'true' : 'false');
    $('budget-probe-label').textContent = result.error ? '' : `예산 ${result.amount_text} 이내로 도달할 확률`;
    $('budget-probe-answer').textContent = result.error ? '' : result.text;
    $('budget-probe-detail').textContent = result.error ? '' : `(95% 구간 ${result.interval})`;
  }
  let probeTimer = 0;
  $('budget-probe').addEventListener('input', () => {
    clearTimeout(probeTimer);
    probeTimer = setTimeout(askProbe, 60);
  });
  // The slider runs over twice the mean cost; it writes an amount into the
  // field, which the engine reads as any typed amount.
  $('budget-slider').addEventListener('input', () => {
    if (!lastResult) return;
    const top = 2 * JSON.parse(lastResult.json).mean;
    const amount = (top * Number($('budget-slider').value)) / 1000;
    $('budget-probe').value = String(Number(amount.toPrecision(4)));
    clearTimeout(probeTimer);
    probeTimer = setTimeout(askProbe, 30);
  });
  let resizeTimer = 0;
  window.addEventListener('resize', () => {
    clearTimeout(resizeTimer);
    resizeTimer = setTimeout(askChart, 200);
  });

  $('form').addEventListener('submit', async (event) => {
    event.preventDefault();
    clearTimeout(typingTimer);  // this check covers every field
    clearTimeout(liveTimer);
    const wasRunning = run !== null;
    if (!(await check())) {
      // A run already going goes on; the messages stand beside the fields.
      if (!run) {
        setState('invalid');
        status('입력값을 확인해 주세요. 잘못된 칸 옆에 이유가 있습니다.', true);
      }
      const invalid = FIELDS.find((name) => $(name).getAttribute('aria-invalid') === 'true');
      if (invalid) {
        if ($('advanced').contains($(invalid))) $('advanced').open = true;
        if ($('figures-fold').contains($(invalid))) $('figures-fold').open = true;
        $(invalid).focus();
      }
      return;
    }
    remember();
    startRun(allArgs(), wasRunning ? '진행 중이던 계산을 멈추고 새 값으로 다시 시작했습니다.' : '');
  });

  $('cancel').addEventListener('click', () => cancelRun('계산을 취소했습니다.'));
  document.addEventListener('keydown', (event) => {
    if (event.key === 'Escape' && run) cancelRun('계산을 취소했습니다.');
  });

  // ---- Saving, copying and sharing what the program returned. ----

  function save(blob, extension) {
    const seed = /"seed":(\d+)/.exec(lastResult.json)[1];
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = `enhsim-${seed}.${extension}`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }
  $('save-json').addEventListener('click', () => save(new Blob([lastResult.json], { type: 'application/json' }), 'json'));
  $('save-svg').addEventListener('click', () => save(new Blob([lastResult.svg], { type: 'image/svg+xml' }), 'svg'));

  // The chart and the cards as one picture, for a chat.
  $('save-png').addEventListener('click', async () => {
    const image = new Image();
    image.src = `data:image/svg+xml;charset=utf-8,${encodeURIComponent(lastResult.svg)}`;
    await image.decode();
    const cards = JSON.parse(lastResult.figures).cards;
    const scale = 2;
    const width = image.naturalWidth || 900;
    const cardRows = Math.ceil(cards.length / 3);
    const top = 40 + cardRows * 70;
    const canvas = document.createElement('canvas');
    canvas.width = width * scale;
    canvas.height = (top + (image.naturalHeight || 560)) * scale;
    const context = canvas.getContext('2d');
    context.scale(scale, scale);
    context.fillStyle = '#ffffff';
    context.fillRect(0, 0, width, top + (image.naturalHeight || 560));
    context.fillStyle = '#1d2430';
    context.font = '600 16px sans-serif';
    context.fillText(JSON.parse(lastResult.figures).inputs, 16, 26);
    cards.forEach((card, k) => {
      const x = 16 + (k % 3) * ((width - 32) / 3);
      const y = 40 + Math.floor(k / 3) * 70;
      context.fillStyle = '#4f5866';
      context.font = '14px sans-serif';
      context.fillText(card.label, x, y + 18);
      context.fillStyle = '#1d2430';
      context.font = '700 22px sans-serif';
      context.fillText(card.value, x, y + 46);
    });
    context.drawImage(image, 0, top);
    canvas.toBlob((blob) => save(blob, 'png'), 'image/png');
  });

  async function copyText(text, field) {
    try {
      await navigator.clipboard.writeText(text);
      return true;
    } catch {
      if (!field) return false;
      field.select();
      return document.execCommand('copy');  // where the clipboard API is refused, as from a file
    }
  }
  $('copy').addEventListener('click', async () => {
    await copyText($('command').value, $('command'));
    $('copy').textContent = '복사함';
    setTimeout(() => { $('copy').textContent = '복사'; }, 1500);
  });
  $('share').addEventListener('click', async () => {
    const url = location.href;
    if (navigator.share) {
      try {
        await navigator.share({ title: document.title, url });
        return;
      } catch {
        // Dismissed, or not allowed here: the address is copied instead.
      }
    }
    const copied = await copyText(url);
    status(copied ? '이 계산의 주소를 복사했습니다. 열면 같은 결과가 나옵니다.' : `이 계산의 주소: ${url}`);
  });

  // ---- Start-up. ----

  setState('loading');
  newRunner();
  const fromAddress = valuesOfAddress(location.hash);
  const initial = fromAddress ?? remembered() ?? {};
  setForm(initial);
  showNotice();
  Promise.all([checker.ready, runner.ready]).then(([ready]) => {
    const labels = JSON.parse(ready.eventLabels);
    const event = initial.event ?? DEFAULTS.event;
    $('event').replaceChildren(...labels.map((label, k) => element('option', { value: String(k), textContent: `${k}: ${label}` })));
    $('event').value = /^\d+$/.test(event) && Number(event) < labels.length ? event : DEFAULTS.event;
    $('compare-label').textContent = `이벤트 0–${labels.length - 1} 비교`;
    $('submit').disabled = false;
    status('값을 넣고 계산하기를 누르세요.');
    setState('idle');
    // An address with values repeats its run at once.
    if (fromAddress) $('form').requestSubmit();
  }, (error) => {
    status(`엔진을 불러오지 못했습니다: ${error.message}`, true);
    setState('error');
  });
})();
