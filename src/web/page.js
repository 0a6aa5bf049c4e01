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
  // A set's run takes these; the five values come from its items, and the
  // figures of one item's way there are not a set's.
  const SET_OPTIONS = ['stc', 'mvp', 'pcbang', 'trials', 'seed', 'budget'];
  const SET_SWITCHES = ['compare', 'histogram'];
  // An item's fields, in the order of its line in the set's file.
  const ITEM_FIELDS = ['level', 'start', 'target', 'nojak', 'event', 'name'];
  const ITEM_LABELS = { level: '렙제', start: '시작 별', target: '목표 별', nojak: '노작값', event: '이벤트', name: '이름' };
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
  const isSet = () => $('mode-set').checked;
  // The items of the set, as their fields hold them.
  let items = [];
  let eventLabels = null;
  let maxItems = 1;
  const itemOf = (values = {}) => Object.fromEntries(ITEM_FIELDS.map((f) => [f, String(values[f] ?? (f === 'name' ? '' : DEFAULTS[f]))]));
  function formValues() {
    const values = {};
    for (const name of FIELDS) if (valueOf(name) !== '') values[name] = valueOf(name);
    for (const name of SWITCHES) if ($(name).checked) values[name] = true;
    if (isSet()) values.mode = 'set';
    values.items = items.map((item) => ({ ...item }));
    return values;
  }
  function setForm(values) {
    for (const name of FIELDS) $(name).value = values[name] ?? (VALUES.includes(name) ? DEFAULTS[name] : '');
    for (const name of SWITCHES) $(name).checked = Boolean(values[name]);
    $(values.mode === 'set' ? 'mode-set' : 'mode-one').checked = true;
    items = Array.isArray(values.items) && values.items.length > 0 ? values.items.map(itemOf) : [itemOf(values)];
    showMode();
    $('items').replaceChildren();
    renderItems();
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
  // A set's address holds its items, one "item" each, its fields in the
  // order of the file's line and the name last (which may hold a comma),
  // and the options a set takes.
  function addressOf(values) {
    const params = new URLSearchParams();
    if (values.mode === 'set') {
      params.set('mode', 'set');
      for (const item of values.items) params.append('item', ITEM_FIELDS.map((f) => item[f]).join(','));
      for (const name of SET_OPTIONS) if (values[name] !== undefined) params.set(name, values[name]);
      for (const name of SET_SWITCHES) if (values[name]) params.set(name, '1');
      return params.toString();
    }
    for (const name of FIELDS) if (values[name] !== undefined) params.set(name, values[name]);
    for (const name of SWITCHES) if (values[name]) params.set(name, '1');
    return params.toString();
  }
  function valuesOfAddress(hash) {
    const params = new URLSearchParams(hash.replace(/^#/, ''));
    if (params.get('mode') === 'set' && params.has('item')) {
      const values = { mode: 'set' };
      values.items = params.getAll('item').map((text) => {
        const parts = text.split(',');
        return itemOf({ level: parts[0], start: parts[1], target: parts[2], nojak: parts[3], event: parts[4], name: parts.slice(5).join(',') });
      });
      for (const name of SET_OPTIONS) if (params.has(name)) values[name] = params.get(name);
      for (const name of SET_SWITCHES) if (params.get(name) === '1') values[name] = true;
      return values;
    }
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
  // The set's options, as --plan takes them.
  function planArgs() {
    const args = SET_OPTIONS.flatMap(argsOf);
    for (const name of SET_SWITCHES) if ($(name).checked) args.push(`--${name}`);
    return args;
  }
  const activeFields = () => (isSet() ? SET_OPTIONS : FIELDS);
  // The set's file: an item a line, its fields as typed (checked to hold
  // none of the file's separators), the name in quotes.
  const itemLine = (item) => [item.level, item.start, item.target, item.nojak, item.event].map((v) => v.trim()).join(' ') +
    (item.name.trim() ? ` "${item.name.trim()}"` : '');
  const planText = () => `${items.map(itemLine).join('\n')}\n`;
  const runRequest = () => (isSet()
    ? { type: 'run-plan', plan: planText(), args: planArgs() }
    : { type: 'run', args: allArgs() });

  function showMessage(name, text) {
    $(`${name}-message`).textContent = text;
    if (name !== 'form') $(name).setAttribute('aria-invalid', text ? 'true' : 'false');
  }

  // A notice, not an error: a target not above the start costs nothing.
  function showNotice() {
    const start = Number(valueOf('start'));
    const target = Number(valueOf('target'));
    const same = !isSet() && /^\d+$/.test(valueOf('start')) && /^\d+$/.test(valueOf('target')) && target <= start;
    $('form-notice').hidden = !same;
    $('form-notice').textContent = same ? '목표 별이 시작 별보다 높지 않아서 강화할 것이 없습니다. 모든 비용이 0입니다.' : '';
  }

  // Shows the program's message beside each field; a message about the
  // fields together goes beside the first field it names. Resolves to
  // whether everything is valid.
  async function check(fields = activeFields()) {
    await checker.ready;
    const id = ++checkId;
    showNotice();
    if (FIELDS.some((name) => CONTROL.test($(name).value))) {
      for (const name of fields) showMessage(name, CONTROL.test($(name).value) ? CONTROL_MESSAGE : '');
      showMessage('form', '');
      return false;
    }
    const lists = fields.map((name) => ({ args: [...argsOf(name), ...ALONE[name] ?? []], complete: false }));
    // A set's options together, as --plan takes them; the file is not read.
    lists.push(isSet() ? { args: [...planArgs(), '--plan', '-'], complete: false } : { args: allArgs(), complete: true });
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
      const named = activeFields().map((name) => ({ name, at: whole.indexOf(`--${name}`) }))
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
      const valid = await check(name ? [name] : activeFields());
      if (!valid || !$('live').checked || !lastResult) return;
      // Every field, and all of them together, before a run on its own.
      if (!(await checkAll())) return;
      markStale();
      liveTimer = setTimeout(() => startRun(runRequest(), '', true), LIVE_DELAY_MS);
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
    setForm(isSet() ? { mode: 'set' } : {});
    $('advanced').open = false;
    $('figures-fold').open = false;
    for (const name of FIELDS) showMessage(name, '');
    showMessage('form', '');
    remember();
    showNotice();
  });

  // ---- A set: its items, each with the fields of a line of its file. ----

  const itemId = (k, field) => `item-${k}-${field}`;
  const itemTitle = (k) => items[k].name.trim() || `${k + 1}번`;

  function itemField(k, field) {
    const id = itemId(k, field);
    const control = field === 'event'
      ? element('select', { id }, (eventLabels ?? ['0']).map((label, e) => element('option', { value: String(e), textContent: eventLabels ? `${e}: ${label}` : label })))
      : element('input', { id, value: items[k][field] });
    if (field === 'event') control.value = /^\d+$/.test(items[k].event) && Number(items[k].event) < (eventLabels ?? ['0']).length ? items[k].event : DEFAULTS.event;
    if (['level', 'start', 'target'].includes(field)) control.inputMode = 'numeric';
    if (field === 'nojak') control.placeholder = '예: 2.5, 1조2000억';
    if (field === 'name') control.placeholder = '비우면 번호';
    control.dataset.item = String(k);
    control.dataset.field = field;
    control.setAttribute('aria-describedby', `${id}-message`);
    const label = element('label', { htmlFor: id, textContent: ITEM_LABELS[field] });
    if (field === 'nojak') label.append(' ', element('span', { className: 'unit', textContent: '(억)' }));
    return element('div', { className: `field${['name', 'nojak'].includes(field) ? ' wide' : ''}` }, [
      label, control, element('p', { className: 'message', id: `${id}-message` }),
    ]);
  }

  function moveButton(k, action, text, label) {
    const button = element('button', { type: 'button', className: 'quiet', textContent: text });
    button.dataset.action = action;
    button.dataset.item = String(k);
    button.setAttribute('aria-label', label);
    return button;
  }

  // The list from items, every field's message kept by its place; focus
  // goes back to the control named by focus ({ item, action } or { item, field }).
  function renderItems(focus) {
    const messages = new Map([...$('items').querySelectorAll('.message')].map((m) => [m.id, m.textContent]));
    $('items').replaceChildren(...items.map((item, k) => {
      const title = itemTitle(k);
      const moves = element('div', { className: 'item-moves' }, [
        moveButton(k, 'up', '위로', `${title} 위로 옮기기`),
        moveButton(k, 'down', '아래로', `${title} 아래로 옮기기`),
        moveButton(k, 'remove', '빼기', `${title} 빼기`),
      ]);
      moves.children[0].disabled = k === 0;
      moves.children[1].disabled = k === items.length - 1;
      moves.children[2].disabled = items.length === 1;
      const fields = element('div', { className: 'item-fields' }, ['name', 'level', 'event', 'start', 'target', 'nojak'].map((f) => itemField(k, f)));
      return element('li', { className: 'item' }, [
        element('fieldset', {}, [
          element('legend', { id: `item-${k}-title`, textContent: `${k + 1}. ${item.name.trim() || '이름 없는 장비'}` }),
          fields,
          element('p', { className: 'message', id: `item-${k}-message` }),
          moves,
        ]),
      ]);
    }));
    if (!focus) {
      for (const [id, text] of messages) if ($(id)) $(id).textContent = text;
    }
    for (const control of $('items').querySelectorAll('[data-field]')) {
      const message = $(`${control.id}-message`);
      control.setAttribute('aria-invalid', message.textContent ? 'true' : 'false');
    }
    $('add-item').disabled = items.length >= maxItems;
    if (focus) {
      const target = focus.field ? $(itemId(focus.item, focus.field))
        : $('items').querySelector(`[data-item="${focus.item}"][data-action="${focus.action}"]:not(:disabled)`) ??
          $('items').querySelector(`[data-item="${focus.item}"][data-action]:not(:disabled)`) ?? $('add-item');
      target.focus();
    }
  }

  function showMode() {
    const set = isSet();
    document.body.dataset.mode = set ? 'set' : 'one';
    $('set').hidden = !set;
    $('values').hidden = set;
    $('form-notice').hidden = set || $('form-notice').textContent === '';
  }

  // Every item's fields by the engine's checks, its messages beside them;
  // resolves to whether all are valid.
  let itemCheckId = 0;
  async function checkItems() {
    await checker.ready;
    const id = ++itemCheckId;
    const fields = items.map((item) => ITEM_FIELDS.map((f) => item[f].trim()));
    const messages = await new Promise((resolve) => {
      pendingChecks.set(`items-${id}`, resolve);
      checker.worker.postMessage({ type: 'check-items', id: `items-${id}`, items: fields, args: planArgs() });
    });
    if (id !== itemCheckId) return false;
    let valid = true;
    messages.forEach((list, k) => {
      ITEM_FIELDS.forEach((f, j) => {
        if (!$(itemId(k, f))) return;
        $(`${itemId(k, f)}-message`).textContent = list[j];
        $(itemId(k, f)).setAttribute('aria-invalid', list[j] ? 'true' : 'false');
      });
      $(`item-${k}-message`).textContent = list[6];
      valid = valid && list.every((m) => m === '');
    });
    return valid;
  }
  // The run's options and, for a set, its items.
  async function checkAll() {
    const [options, set] = await Promise.all([check(), isSet() ? checkItems() : true]);
    return options && set;
  }

  function itemChanged(now) {
    remember();
    clearTimeout(typingTimer);
    clearTimeout(liveTimer);
    const go = async () => {
      if (!(await checkAll()) || !$('live').checked || !lastResult) return;
      markStale();
      liveTimer = setTimeout(() => startRun(runRequest(), '', true), LIVE_DELAY_MS);
    };
    if (now) go();
    else typingTimer = setTimeout(go, 250);
  }

  $('items').addEventListener('input', (event) => {
    const { item, field } = event.target.dataset;
    if (field === undefined) return;
    items[Number(item)][field] = event.target.value;
    if (field === 'name') {
      $(`item-${item}-title`).textContent = `${Number(item) + 1}. ${event.target.value.trim() || '이름 없는 장비'}`;
    }
    itemChanged(field === 'event');
  });
  $('items').addEventListener('change', (event) => {
    if (event.target.dataset.field !== undefined) itemChanged(true);
  });
  $('items').addEventListener('click', (event) => {
    const button = event.target.closest('button[data-action]');
    if (!button) return;
    const k = Number(button.dataset.item);
    const { action } = button.dataset;
    if (action === 'remove') {
      items.splice(k, 1);
      renderItems({ item: Math.min(k, items.length - 1), action: 'remove' });
    } else {
      const to = action === 'up' ? k - 1 : k + 1;
      [items[k], items[to]] = [items[to], items[k]];
      renderItems({ item: to, action });
    }
    itemChanged(true);
  });
  $('add-item').addEventListener('click', () => {
    // A set is mostly pieces alike: the new one starts as the last, unnamed.
    items.push({ ...items[items.length - 1], name: '' });
    renderItems({ item: items.length - 1, field: 'name' });
    itemChanged(true);
  });
  for (const radio of [$('mode-one'), $('mode-set')]) {
    radio.addEventListener('change', () => {
      // The single form's values start the set as its first item.
      if (isSet() && items.length === 1 && !items[0].name) items[0] = itemOf(Object.fromEntries(VALUES.map((v) => [v, valueOf(v)])));
      showMode();
      renderItems();
      for (const name of FIELDS) showMessage(name, '');
      showMessage('form', '');
      remember();
    });
  }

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
        showResults(message, run.live, run.plan);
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

  function startRun(request, notice = '', live = false) {
    if (run) cancelRun('');
    run = { id: ++runId, started: performance.now(), expected: 0, notice: notice ? `${notice} ` : '', live, plan: request.plan };
    run.timer = setInterval(showProgress, 200);
    setState('running');
    $('progress').hidden = false;
    $('progress').value = 0;
    $('cancel').hidden = false;
    showProgress();
    runner.worker.postMessage({ ...request, id: run.id });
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

  function showResults(message, live, plan) {
    const figures = JSON.parse(message.figures);
    showCards(figures);
    showTables(figures);
    $('report').textContent = message.text;
    $('report').dataset.seconds = String(message.seconds);
    $('result-json').textContent = message.json;
    $('command').value = message.command;
    // A set's command reads its file, shown to be saved beside it.
    $('plan-file-box').hidden = plan === undefined;
    $('plan-file').textContent = plan ?? '';
    $('json-note').firstElementChild.textContent = plan === undefined ? 'enhsim --json' : 'enhsim --plan 세트.txt --json';
    lastResult = { ...message, plan };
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
    const json = JSON.parse(lastResult.json);
    const top = 2 * (json.plan ? json.plan.total.mean : json.mean);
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
    if (!(await checkAll())) {
      // A run already going goes on; the messages stand beside the fields.
      if (!run) {
        setState('invalid');
        status('입력값을 확인해 주세요. 잘못된 칸 옆에 이유가 있습니다.', true);
      }
      const invalid = activeFields().find((name) => $(name).getAttribute('aria-invalid') === 'true');
      const invalidItem = isSet() ? $('items').querySelector('[aria-invalid="true"]') : null;
      if (invalidItem && !invalid) invalidItem.focus();
      if (invalid) {
        if ($('advanced').contains($(invalid))) $('advanced').open = true;
        if ($('figures-fold').contains($(invalid))) $('figures-fold').open = true;
        $(invalid).focus();
      }
      return;
    }
    remember();
    startRun(runRequest(), wasRunning ? '진행 중이던 계산을 멈추고 새 값으로 다시 시작했습니다.' : '');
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
  $('save-plan').addEventListener('click', () => save(new Blob([lastResult.plan], { type: 'text/plain' }), 'txt'));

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
    eventLabels = labels;
    maxItems = ready.maxItems;
    renderItems();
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
