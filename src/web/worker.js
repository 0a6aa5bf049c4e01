// The worker: the engine above this script, and the messages the page sends
// it. One argument list, or a set's file and its options, goes to the
// program's own parsing and run; what the program returns goes back
// unchanged.
'use strict';

const engine = createEnhsim({
  onRunStarted: (seconds) => postMessage({ type: 'run-started', seconds }),
});

// Arguments travel one a line, as one C string: a line break would split an
// argument and a NUL would end the list, so no argument may hold a control
// character.
const CONTROL = /[\u0000-\u001f\u007f-\u009f]/;
const CONTROL_MESSAGE = '인자에 제어 문자가 들어 있어 계산하지 않았습니다.';
const lines = (args) => args.join('\n');

engine.then(
  (e) => postMessage({
    type: 'ready',
    eventLabels: e.ccall('enhsim_event_labels', 'string', [], []),
    maxItems: e.ccall('enhsim_max_items', 'number', [], []),
  }),
  (error) => postMessage({ type: 'failed', message: String(error) }),
);

onmessage = async (message) => {
  const e = await engine;
  const request = message.data;
  if (request.type === 'check') {
    const messages = request.lists.map((list) => (list.args.some((a) => CONTROL.test(a))
      ? CONTROL_MESSAGE
      : e.ccall('enhsim_check', 'string', ['string', 'number'], [lines(list.args), list.complete ? 1 : 0])));
    postMessage({ type: 'checked', id: request.id, messages });
  } else if (request.type === 'check-items') {
    // A set's items, each as its six fields; a field with a control
    // character goes no further, as an argument would not.
    const messages = request.items.map((fields) => (fields.some((f) => CONTROL.test(f))
      ? fields.map((f) => (CONTROL.test(f) ? CONTROL_MESSAGE : '')).concat([''])
      : JSON.parse(e.ccall('enhsim_check_item', 'string', ['string', 'string'], [lines(fields), lines(request.args)]))));
    postMessage({ type: 'checked', id: request.id, messages });
  } else if (request.type === 'run' || request.type === 'run-plan') {
    // A set travels as its file's text, which holds line breaks but no other
    // control character.
    if (request.args.some((a) => CONTROL.test(a)) ||
        (request.type === 'run-plan' && /[\u0000-\u0009\u000b-\u001f\u007f-\u009f]/.test(request.plan))) {
      postMessage({ type: 'done', id: request.id, status: 2, seconds: 0, error: CONTROL_MESSAGE });
      return;
    }
    const started = performance.now();
    let status;
    try {
      status = request.type === 'run'
        ? e.ccall('enhsim_run', 'number', ['string'], [lines(request.args)])
        : e.ccall('enhsim_run_plan', 'number', ['string', 'string'], [request.plan, lines(request.args)]);
    } catch (error) {
      postMessage({ type: 'failed', id: request.id, message: String(error) });
      return;
    }
    const seconds = (performance.now() - started) / 1000;
    const part = (k) => e.ccall('enhsim_result', 'string', ['number'], [k]);
    postMessage({
      type: 'done', id: request.id, status, seconds,
      json: part(0), text: part(1), svg: part(2), error: part(3), command: part(4), figures: part(5),
    });
  } else if (request.type === 'probe') {
    // The last run's trials asked again for another budget: no new run.
    const answer = e.ccall('enhsim_probe', 'string', ['string'], [String(request.amount)]);
    postMessage({ type: 'probed', id: request.id, result: JSON.parse(answer) });
  } else if (request.type === 'chart') {
    // The last run's chart for the width it is shown at; "" when it has none.
    const svg = e.ccall('enhsim_chart', 'string', ['number', 'string'],
      [Number(request.width), String(request.budget ?? '')]);
    postMessage({ type: 'charted', id: request.id, svg });
  }
};
