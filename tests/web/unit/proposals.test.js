// The rule of the page's proposals: made once the file is recognised, only into a field not typed in since the file was chosen, and whole.
'use strict';

const test = require('node:test');
const assert = require('node:assert/strict');
const proposals = require('../../../web/proposals.js');

test('a proposal goes only into a field not typed in since the file was chosen, once the file is recognised', () => {
  const fresh = proposals.chosen();
  const cases = [
    // typed since, field, proposed, recognised, value put in
    [fresh, 'headerLines', 2, true, '2'],
    [fresh, 'headerLines', 0, true, '0'],
    [fresh, 'outputName', 'a_10hz.txt', true, 'a_10hz.txt'],
    [fresh, 'headerLines', 2, false, null],
    [fresh, 'outputName', null, true, null],
    [proposals.typed(fresh, 'headerLines'), 'headerLines', 2, true, null],
    [proposals.typed(fresh, 'headerLines'), 'outputName', 'a_10hz.txt', true, 'a_10hz.txt'],
    [proposals.typed(fresh, 'outputName'), 'outputName', 'a_10hz.txt', true, null],
    // Typing in a field that nothing is proposed for changes nothing.
    [proposals.typed(fresh, 'resolution'), 'headerLines', 3, true, '3'],
  ];
  for (const [typedSince, field, proposed, recognised, value] of cases) {
    assert.equal(proposals.proposal(typedSince, field, proposed, recognised), value, JSON.stringify([typedSince, field, proposed]));
  }
});

test('what was typed for one file stays until another is chosen, and a new file is proposed for again', () => {
  // The user types 3 while the engine recognises the file; its proposal of 2 lands after.
  let typedSince = proposals.chosen();
  typedSince = proposals.typed(typedSince, 'headerLines');
  assert.equal(proposals.proposal(typedSince, 'headerLines', 2, true), null);
  // The resolution changes: the output name is proposed again, the header count is still the user's.
  assert.equal(proposals.proposal(typedSince, 'outputName', 'a_20hz.txt', true), 'a_20hz.txt');
  assert.equal(proposals.proposal(typedSince, 'headerLines', 2, true), null);
  // Another file: both are proposed for it.
  typedSince = proposals.chosen();
  assert.equal(proposals.proposal(typedSince, 'headerLines', 5, true), '5');
  // Marking a field typed makes a new record; the old one stays as it was.
  const before = proposals.chosen();
  proposals.typed(before, 'outputName');
  assert.deepEqual(before, {headerLines: false, outputName: false});
});
