// What the page proposes for a chosen file (the header count, the output name), and the rule that a proposal never overwrites what the user typed.
//
// Why it is shaped so: a proposal comes when the engine has recognised the
// file, or later (the output name follows the resolution), and the user may
// be typing in that field at that very moment. A proposal therefore goes
// only into a field that the user has not typed in since choosing the file,
// and replaces its whole value, so it never mixes with what they typed; a
// field that has the focus when a proposal lands has it selected, so that
// the next key replaces it too. The rule is pure, and Node's test runner
// tests it; the form applies it to the page.
'use strict';

const corvalenProposals = (() => {
  const FIELDS = ['headerLines', 'outputName'];

  // A file just chosen: no field typed in since.
  function chosen() {
    return {headerLines: false, outputName: false};
  }

  // The user typed in `field` (any field the page proposes nothing for
  // changes nothing).
  function typed(typedSince, field) {
    return FIELDS.includes(field) ? {...typedSince, [field]: true} : typedSince;
  }

  // The value that `field` takes from `proposed`, or null to leave it as it
  // is: nothing before the file is recognised, nothing for a field typed in
  // since the file was chosen, nothing where there is no proposal.
  function proposal(typedSince, field, proposed, recognised) {
    if (!recognised || typedSince[field] || proposed === null || proposed === undefined) return null;
    return String(proposed);
  }

  return {chosen, typed, proposal, FIELDS};
})();

if (typeof module !== 'undefined') module.exports = corvalenProposals;
