// Drives Firefox for the page's tests over WebDriver BiDi: one JSON command a line on standard input, one JSON answer a line on standard output.
//
// Why it is shaped so: Debian packages Firefox but no geckodriver, so the
// tests cannot reach Firefox through Selenium; puppeteer-core speaks WebDriver
// BiDi to Firefox itself. The tests keep one set of cases for every engine,
// written against Selenium's few calls (find an element, run a script, click,
// type, choose a file, take a screenshot), and page_driver.py gives them
// those calls over this bridge. Elements stay here as handles, which the
// commands name by number. The requests that pages ask the network for, and
// what they print on the console or throw, are collected from puppeteer's
// events until the tests ask for them.
//
//   NODE_PATH=NPM_FOLDER/node_modules node firefox_bridge.js
//
// A command is {id, command, ...its fields}; its answer {id, value} or
// {id, error}.
'use strict';

const readline = require('readline');
const puppeteer = require('puppeteer-core');

let browser = null;
let page = null;
const handles = new Map();
let lastHandle = 0;
const requests = [];
const messages = [];

function remember(handle) {
  handles.set(++lastHandle, handle);
  return lastHandle;
}

function element(number) {
  const handle = handles.get(number);
  if (!handle) throw new Error(`no element ${number}: the page was left since it was found`);
  return handle;
}

// In a script's arguments, {element: number} stands for that element.
function argument(value) {
  return value !== null && typeof value === 'object' && !Array.isArray(value) && 'element' in value ?
    element(value.element) : value;
}

const commands = {
  async launch({downloads, width, height}) {
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath: '/usr/bin/firefox-esr',
      headless: true,
      defaultViewport: {width, height},
    });
    // Over BiDi, a browser context of its own is where downloads go to a folder.
    const context = await browser.createBrowserContext({downloadBehavior: {policy: 'allow', downloadPath: downloads}});
    page = await context.newPage();
    page.on('request', (request) => requests.push(request.url()));
    page.on('console', (message) => messages.push(`${message.type()}: ${message.text()}`));
    page.on('pageerror', (error) => messages.push(`uncaught: ${error.message}`));
    return browser.version();
  },

  // The page's viewport, as a narrow screen or a large one shows the page.
  async viewport({width, height}) {
    await page.setViewport({width, height});
  },

  async get({url}) {
    handles.clear();
    await page.goto(url);
  },

  // The elements that a CSS selector or an XPath expression finds, in
  // document order, within the document or within an element.
  async find({css, xpath, within}) {
    const list = await page.evaluateHandle((root, css, xpath) => {
      if (xpath === null) return [...(root || document).querySelectorAll(css)];
      const found = document.evaluate(xpath, root || document, null, XPathResult.ORDERED_NODE_SNAPSHOT_TYPE, null);
      return Array.from({length: found.snapshotLength}, (_, i) => found.snapshotItem(i));
    }, within ? element(within) : null, css || null, xpath || null);
    const properties = await list.getProperties();
    await list.dispose();
    return [...properties.entries()].sort(([a], [b]) => a - b).map(([, handle]) => remember(handle.asElement()));
  },

  // A script as Selenium runs one: a function body that reads `arguments`.
  async script({body, args}) {
    return page.evaluate(new Function(body), ...args.map(argument));
  },

  async click({element: number}) {
    await element(number).click();
  },

  async type({element: number, text}) {
    await element(number).type(text);
  },

  // Empties a text field as a user does: select all that it holds, delete it.
  async clear({element: number}) {
    const field = element(number);
    await field.focus();
    await field.evaluate((e) => e.select());
    await page.keyboard.press('Backspace');
  },

  // Whether the accessibility tree finds the element by this name.
  async named({element: number, name}) {
    const target = element(number);
    for (const found of await page.$$(`::-p-aria([name=${JSON.stringify(name)}])`)) {
      if (await found.evaluate((a, b) => a === b, target)) return true;
    }
    return false;
  },

  async upload({element: number, path}) {
    await element(number).uploadFile(path);
  },

  async screenshot({path, element: number, clip}) {
    if (number) await element(number).screenshot({path});
    else await page.screenshot({path, clip, captureBeyondViewport: true});
  },

  async requests() {
    return requests.splice(0);
  },

  async messages() {
    return messages.splice(0);
  },

  async quit() {
    if (browser) await browser.close();
    browser = null;
  },
};

// Commands run one at a time, in the order they come.
let queue = Promise.resolve();
readline.createInterface({input: process.stdin}).on('line', (line) => {
  const request = JSON.parse(line);
  queue = queue.then(async () => {
    let answer;
    try {
      const value = await commands[request.command](request);
      answer = {id: request.id, value: value === undefined ? null : value};
    } catch (error) {
      answer = {id: request.id, error: String(error && error.stack ? error.stack : error)};
    }
    process.stdout.write(JSON.stringify(answer) + '\n');
  });
}).on('close', () => {
  queue.then(() => commands.quit()).then(() => process.exit(0));
});
