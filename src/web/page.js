// The page: a form whose fields are the program's long options, two workers
// running the program's engine (one checks the fields while the other runs),
// and the program's texts shown as they come back. No figure is computed
// here: the page builds an argument list and shows what the engine returns.
'use strict';
(() => {
  const $ = (id) => document.getElementById(id);

  // Always passed, so that an empty one gets the program's own message.
  const VALUES = ['level', 'start', 'target', 'nojak', 'event'];
  // Passed when filled in; empty leaves the program's default.
  const OPTIONS = ['stc', 'mvp', 'pcbang', 'trials', 'seed', 'budget'];
  const SWITCHES = ['breakdown', 'compare'];
  const FIELDS = [...VALUES, ...OPTIONS];
  // The two discounts are checked together as well: checked alone, each goes
  // with the other at zero, so that its message is about its own value.
  const ALONE = { mvp: ['--pcbang', '0'], pcbang: ['--mvp', '0'] };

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

  // ---- Checks: every field alone, then all of them together. ----

  const pendingChecks = new Map();
  let checkId = 0;
  const checker = startWorker((message) => {
    if (message.type !== 'checked') return;
    const resolve = pendingChecks.get(message.id);
    pendingChecks.delete(message.id);
    if (resolve) resolve(message.messages);
  });

  const valueOf = (name) => $(name).value.trim();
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

  // Shows the program's message beside each field; a message about the
  // fields together goes beside the first field it names. Resolves to
  // whether everything is valid.
  async function check(fields = FIELDS) {
    await checker.ready;
    const id = ++checkId;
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

  let typingTimer = 0;
  for (const name of FIELDS) {
    $(name).addEventListener('input', () => {
      clearTimeout(typingTimer);
      typingTimer = setTimeout(() => check([name]), 250);
    });
    $(name).addEventListener('change', () => check([name]));
  }

  // ---- Runs: one at a time, in a worker that a cancel ends. ----

  let runner = null;
  let run = null;  // { id, started, batch, expected, batchStarted, notice, timer }
  let runId = 0;

  function newRunner() {
    runner = startWorker(onRunnerMessage);
    runner.ready.catch((error) => {
      if (run) finishRun('error', `엔진을 불러오지 못했습니다: ${error.message}`);
    });
  }

  function seconds(ms) {
    return (ms / 1000).toLocaleString('ko-KR', { maximumFractionDigits: 1, minimumFractionDigits: 1 });
  }

  function showProgress() {
    if (!run) return;
    const now = performance.now();
    const bar = $('progress');
    if (run.batch > 0 && run.expected > 0.2) {
      bar.max = 1;
      bar.value = Math.min(0.99, (now - run.batchStarted) / 1000 / run.expected);
    } else {
      bar.removeAttribute('value');
    }
    const batch = run.batch > 1 ? `, ${run.batch}번째 이벤트` : '';
    status(`${run.notice}계산 중${batch}… ${seconds(now - run.started)}초 지남. 취소할 수 있습니다.`);
  }

  function onRunnerMessage(message) {
    if (!run || (message.id !== undefined && message.id !== run.id)) return;
    if (message.type === 'batch-started') {
      run.batch += 1;
      run.expected = message.seconds;
      run.batchStarted = performance.now();
      showProgress();
    } else if (message.type === 'done') {
      if (message.status === 0) {
        showResults(message);
        const seed = /"seed":(\d+)/.exec(message.json)[1];
        finishRun('done', `완료: ${seconds(message.seconds * 1000)}초, 시드 ${seed}. 같은 시드를 넣으면 같은 결과가 나옵니다.`);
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

  function startRun(args, notice = '') {
    if (run) cancelRun('');
    run = {
      id: ++runId, started: performance.now(), batch: 0, expected: 0, batchStarted: 0,
      notice: notice ? `${notice} ` : '',
    };
    run.timer = setInterval(showProgress, 200);
    setState('running');
    $('progress').hidden = false;
    $('cancel').hidden = false;
    showProgress();
    runner.worker.postMessage({ type: 'run', id: run.id, args });
  }

  function showResults(message) {
    $('report').textContent = message.text;
    $('report').dataset.seconds = String(message.seconds);
    $('result-json').textContent = message.json;
    $('chart').innerHTML = message.svg;
    $('command').value = message.command;
    lastResult = message;
    $('results').hidden = false;
  }

  $('form').addEventListener('submit', async (event) => {
    event.preventDefault();
    clearTimeout(typingTimer);  // this check covers every field
    const wasRunning = run !== null;
    if (!(await check())) {
      // A run already going goes on; the messages stand beside the fields.
      if (!run) {
        setState('invalid');
        status('입력값을 확인해 주세요. 잘못된 칸 옆에 이유가 있습니다.', true);
      }
      const invalid = FIELDS.find((name) => $(name).getAttribute('aria-invalid') === 'true');
      if (invalid) $(invalid).focus();
      return;
    }
    startRun(allArgs(), wasRunning ? '진행 중이던 계산을 멈추고 새 값으로 다시 시작했습니다.' : '');
  });

  $('cancel').addEventListener('click', () => cancelRun('계산을 취소했습니다.'));

  // ---- Saving and copying what the program returned. ----

  let lastResult = null;
  function save(text, type, extension) {
    const seed = /"seed":(\d+)/.exec(lastResult.json)[1];
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], { type }));
    link.download = `enhsim-${seed}.${extension}`;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 1000);
  }
  $('save-json').addEventListener('click', () => save(lastResult.json, 'application/json', 'json'));
  $('save-svg').addEventListener('click', () => save(lastResult.svg, 'image/svg+xml', 'svg'));

  $('copy').addEventListener('click', async () => {
    const field = $('command');
    try {
      await navigator.clipboard.writeText(field.value);
    } catch {
      field.select();
      document.execCommand('copy');  // where the clipboard API is refused, as from a file
    }
    $('copy').textContent = '복사함';
    setTimeout(() => { $('copy').textContent = '복사'; }, 1500);
  });

  // ---- Start-up. ----

  setState('loading');
  newRunner();
  Promise.all([checker.ready, runner.ready]).then(([ready]) => {
    const prompt = ready.eventPrompt;
    $('event-hint').textContent = prompt.slice(prompt.indexOf('(') + 1, prompt.lastIndexOf(')'));
    $('submit').disabled = false;
    status('값을 넣고 계산하기를 누르세요.');
    setState('idle');
  }, (error) => {
    status(`엔진을 불러오지 못했습니다: ${error.message}`, true);
    setState('error');
  });
})();
