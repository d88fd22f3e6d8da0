"""Firefox for the page's tests, behind the few calls of Selenium's driver and elements that the tests make, through firefox_bridge.js.

Why it is shaped so: the tests are written once, against Selenium's
WebDriver and WebElement, and Debian's Firefox comes without the driver
that Selenium needs; firefox_bridge.js reaches Firefox over WebDriver BiDi
with puppeteer-core, and this file gives the tests' calls on top of it.
What an element reports (its text, whether it is shown, an attribute) is
read by a script in the page, as Selenium's own scripts read it; clicks,
typing and the chosen file are real input. An option is chosen as WebDriver
chooses one: selected, then the input and change events of its list. An
accessible name is one that Firefox's accessibility tree finds the element
by.
"""
import json
import os
import subprocess

from selenium.common.exceptions import NoSuchElementException, WebDriverException
from selenium.webdriver.common.by import By

BRIDGE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "firefox_bridge.js")


class FirefoxDriver:
    """Firefox ESR, headless, with a viewport of width x height; downloads go to the folder `downloads`."""

    def __init__(self, node_modules, downloads, width, height):
        environment = dict(os.environ, NODE_PATH=os.path.abspath(node_modules))
        self.bridge = subprocess.Popen(["node", BRIDGE], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                       env=environment, text=True, encoding="utf-8")
        self.last = 0
        self.version = self.command("launch", downloads=downloads, width=width, height=height)

    def command(self, command, **fields):
        self.last += 1
        self.bridge.stdin.write(json.dumps(dict(fields, id=self.last, command=command)) + "\n")
        self.bridge.stdin.flush()
        line = self.bridge.stdout.readline()
        if not line:
            raise WebDriverException("the Firefox bridge ended")
        answer = json.loads(line)
        if "error" in answer:
            raise WebDriverException(answer["error"])
        return answer["value"]

    def quit(self):
        try:
            self.command("quit")
        finally:
            self.bridge.stdin.close()
            self.bridge.wait(60)

    def get(self, url):
        self.command("get", url=url)

    def set_window_size(self, width, height):
        self.command("viewport", width=width, height=height)

    def execute_script(self, script, *arguments):
        return self.command("script", body=script, args=[
            {"element": value.number} if isinstance(value, FirefoxElement) else value for value in arguments])

    def find_elements(self, by=By.ID, value=None, within=None):
        if by == By.XPATH:
            query = {"xpath": value}
        elif by == By.ID:
            query = {"css": "[id=%s]" % json.dumps(value)}
        elif by in (By.CSS_SELECTOR, By.TAG_NAME):
            query = {"css": value}
        else:
            raise WebDriverException("the Firefox driver finds no elements by " + by)
        return [FirefoxElement(self, number) for number in self.command("find", within=within, **query)]

    def find_element(self, by=By.ID, value=None, within=None):
        found = self.find_elements(by, value, within)
        if not found:
            raise NoSuchElementException("no element by %s %r" % (by, value))
        return found[0]

    def messages(self):
        """What pages printed on the console or threw since the last call."""
        return self.command("messages")

    def requests(self):
        """The URLs that pages asked for since the last call."""
        return self.command("requests")


class FirefoxElement:
    def __init__(self, driver, number):
        self.driver = driver
        self.number = number

    def _read(self, body, *arguments):
        return self.driver.execute_script("const element = arguments[0];\n" + body, self, *arguments)

    def find_elements(self, by=By.ID, value=None):
        return self.driver.find_elements(by, value, within=self.number)

    def find_element(self, by=By.ID, value=None):
        return self.driver.find_element(by, value, within=self.number)

    @property
    def tag_name(self):
        return self._read("return element.localName;")

    @property
    def text(self):
        return self._read("""
            const shown = element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';
            return shown ? element.innerText.replace(/[ \\t]+\\n/g, '\\n').trim() : '';""")

    def is_displayed(self):
        return self._read("return element.getClientRects().length > 0 && getComputedStyle(element).visibility !== 'hidden';")

    def is_enabled(self):
        return self._read("return !element.disabled;")

    def is_selected(self):
        return self._read("return Boolean(element.selected || element.checked);")

    def get_dom_attribute(self, name):
        return self._read("return element.getAttribute(arguments[1]);", name)

    def get_property(self, name):
        return self._read("return element[arguments[1]];", name)

    def get_attribute(self, name):
        """The property of that name where it is a plain value (as the value of a field), else the attribute."""
        return self._read("""
            const value = element[arguments[1]];
            if (typeof value === 'boolean') return value ? 'true' : null;
            if (['string', 'number'].includes(typeof value)) return String(value);
            return element.getAttribute(arguments[1]);""", name)

    @property
    def accessible_name(self):
        """The name that the element's labels give, if Firefox's accessibility tree finds the element by it.

        None for a file input, which the tree's locator does not reach: its
        name cannot be told here."""
        if self._read("return element.type;") == "file":
            return None
        name = self._read("""
            const byLabels = element.labels && element.labels.length ? [...element.labels].map((l) => l.textContent) : null;
            return (element.getAttribute('aria-label') || (byLabels ? byLabels.join(' ') : element.textContent)).trim();""")
        return name if name and self.driver.command("named", element=self.number, name=name) else ""

    def click(self):
        if self.tag_name == "option":
            self._read("""
                element.selected = true;
                const list = element.closest('select');
                list.dispatchEvent(new Event('input', {bubbles: true}));
                list.dispatchEvent(new Event('change', {bubbles: true}));""")
        else:
            self.driver.command("click", element=self.number)

    def clear(self):
        self.driver.command("clear", element=self.number)

    def send_keys(self, text):
        if self._read("return element.type;") == "file":
            self.driver.command("upload", element=self.number, path=text)
        else:
            self.driver.command("type", element=self.number, text=text)

    def screenshot(self, path):
        self.driver.command("screenshot", element=self.number, path=path)
        return True
