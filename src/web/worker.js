// The worker: the engine above this script, and the messages the page sends
// it. One argument list goes to the program's own parsing and run; what the
// program returns goes back unchanged.
'use strict';

const engine = createEnhsim({
  onBatchStarted: (trials, seconds) => postMessage({ type: 'batch-started', trials, seconds }),
  onBatchEnded: () => postMessage({ type: 'batch-ended' }),
});

const lines = (args) => args.join('\n');

engine.then(
  (e) => postMessage({ type: 'ready', eventPrompt: e.ccall('enhsim_event_prompt', 'string', [], []) }),
  (error) => postMessage({ type: 'failed', message: String(error) }),
);

onmessage = async (message) => {
  const e = await engine;
  const request = message.data;
  if (request.type === 'check') {
    const messages = request.lists.map((list) =>
      e.ccall('enhsim_check', 'string', ['string', 'number'], [lines(list.args), list.complete ? 1 : 0]));
    postMessage({ type: 'checked', id: request.id, messages });
  } else if (request.type === 'run') {
    const started = performance.now();
    let status;
    try {
      status = e.ccall('enhsim_run', 'number', ['string'], [lines(request.args)]);
    } catch (error) {
      postMessage({ type: 'failed', id: request.id, message: String(error) });
      return;
    }
    const seconds = (performance.now() - started) / 1000;
    const part = (k) => e.ccall('enhsim_result', 'string', ['number'], [k]);
    postMessage({
      type: 'done', id: request.id, status, seconds,
      json: part(0), text: part(1), svg: part(2), error: part(3), command: part(4),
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
