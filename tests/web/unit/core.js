// What the page's unit tests take from the core itself: the names of its kinds (rebin/kind_names.h) and the reports of real runs, as the engine writes them (fixtures/reports.json, which a ctest holds to the core).
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const ROOT = path.join(__dirname, '..', '..', '..');

// {Kind: [names in their numbers' order]}, read from the core's one table.
function kindNames() {
  const text = fs.readFileSync(path.join(ROOT, 'rebin', 'kind_names.h'), 'utf8');
  const kinds = {};
  for (const [, kind, list] of text.matchAll(/CORVALEN_KIND_NAMES\((\w+),([^)]*)\)/g)) {
    kinds[kind] = [...list.matchAll(/\{\w+::\w+, "(\w+)"\}/g)].map((match) => match[1]);
  }
  return kinds;
}

// {name: {problems, report, recordsAt, limits}}: what the engine hands the page after each fixture's run.
function reports() {
  return JSON.parse(fs.readFileSync(path.join(__dirname, 'fixtures', 'reports.json'), 'utf8'));
}

module.exports = {kindNames, reports};
