"""Drives the page in a browser as a user does, for its tests and its benchmark; and runs the Linux program on the same answers.

Why it is shaped so: the page is opened from file:// in a fresh profile,
its controls are found by their visible labels, the file is chosen with the
file input, and results are downloaded by clicking the links, so that what
is checked or timed is what a user meets. Every engine is driven through
the calls of Selenium's driver, so that one set of cases runs in each:
- Chromium runs headless, as root needs no sandbox, and with its background
  networking off; it logs every request that reaches its network stack to a
  net log, which the tests read.
- Firefox ESR runs headless through firefox_driver.py (WebDriver BiDi);
  puppeteer reports the requests that pages make.
- WebKitGTK runs in MiniBrowser under automation, on the X display that
  xvfb-run gives. It saves no downloads under automation, so a download is
  read from the Blob that the link points at: the page's URL.createObjectURL
  is watched from the moment the page has loaded. Its driver keeps no log of
  the console, so the page's errors and refused requests are gathered in the
  page itself; nothing watches its network.
Each engine waits by polling with timers: a headless page may never be given
an animation frame. The longest task on the page's thread is taken from the
browser's long-task entries where it has them (Chromium), and elsewhere
from a timer that re-arms itself at once, as the longest gap between its
turns: the longest that the thread could not answer.
The Linux program runs in a session of its own with the answers on a pipe:
without a controlling terminal its final key wait ends at once.
"""
import base64
import json
import os
import shutil
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import Select, WebDriverWait

from firefox_driver import FirefoxDriver

WAIT_S = 60


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Case:
    """One conversion: the file (its name and bytes) and the five answers as the form gets them.

    `plainly`: whether "Read as plain numbers" stays ticked where the page offers it."""

    def __init__(self, name, file_name, data, header, amplitude, resolution, output, line_ends="lf",
                 proposed=None, plainly=True):
        self.name = name
        self.file_name = file_name
        self.data = data
        self.header = header
        self.amplitude = amplitude  # "Peak" or "RMS"
        self.resolution = resolution
        self.output = output  # None: keep the name the page proposes
        self.line_ends = line_ends
        self.proposed = proposed
        self.plainly = plainly

    def answers(self, output, file_name=None):
        format_answer = "1" if self.amplitude == "Peak" else "2"
        return "\n".join([file_name or self.file_name, self.header, format_answer, self.resolution,
                          output]).encode() + b"\n"


def one_word(name):
    """A name that the console can be given: a name is one word there, while the page takes any."""
    return "_".join(name.split())


def run_program(program, case, output):
    """(status, console bytes, output bytes or None) of the Linux program on the case.

    Names with white space, which the console cannot be given, are given
    as one word, and put back in its console text, where the page shows
    them as they are."""
    file_name, output_name = one_word(case.file_name), one_word(output)
    with tempfile.TemporaryDirectory(prefix="corvalen-web-") as folder:
        with open(os.path.join(folder, file_name), "wb") as f:
            f.write(case.data)
        finished = subprocess.run([program], cwd=folder, input=case.answers(output_name, file_name),
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True,
                                  timeout=120, check=False)
        output_path = os.path.join(folder, output_name)
        produced = read(output_path) if finished.returncode == 0 and os.path.isfile(output_path) else None
        console = finished.stdout
        for given, shown in ((file_name, case.file_name), (output_name, output)):
            console = console.replace((" " + given + " ").encode(), (" " + shown + " ").encode())
        return finished.returncode, console, produced


# Set after each page load: the longest task so far in window.longestTask.
WATCH_TASKS = """
    window.longestTask = 0;
    if ((PerformanceObserver.supportedEntryTypes || []).includes('longtask')) {
      new PerformanceObserver((list) => {
        for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
      }).observe({type: 'longtask', buffered: true});
    } else {
      let last = performance.now();
      // A turn after the tests' own work in the page (WebKit's downloads
      // are read out of the page) is not the page's.
      const turn = () => {
        const now = performance.now();
        if (!window.corvalenTestWork) window.longestTask = Math.max(window.longestTask, now - last);
        window.corvalenTestWork = false;
        last = now;
        setTimeout(turn, 0);
      };
      setTimeout(turn, 0);
    }"""

WIDTH = 1100
HEIGHT = 900


class Page:
    """The page open in a headless Chromium of its own; downloads go to `downloads`, the net log to `net_log`.

    FirefoxPage and WebKitPage below open it in the other engines, with the
    same methods; open_page picks one by its name."""

    engine = "chromium"

    def __init__(self, page, downloads, net_log):
        self.url = "file://" + os.path.abspath(page)
        self.downloads = downloads
        self.net_log = net_log
        self.profile = tempfile.mkdtemp(prefix="corvalen-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update", "--disable-sync",
                         "--window-size=%d,%d" % (WIDTH, HEIGHT), "--user-data-dir=" + self.profile,
                         "--log-net-log=" + net_log]:
            options.add_argument(argument)
        options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                                  "download.prompt_for_download": False})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(options=options, service=Service(executable_path="/usr/bin/chromedriver"))
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        self.open(self.url)

    def open(self, url):
        """Opens a page (this one, or another to compare) and watches its thread."""
        self.driver.get(url)
        self.script(WATCH_TASKS)

    def version(self):
        return self.driver.capabilities.get("browserVersion", "")

    def close(self):
        self.driver.quit()
        shutil.rmtree(self.profile, ignore_errors=True)

    def script(self, text, *arguments):
        return self.driver.execute_script(text, *arguments)

    def control(self, label):
        """The control that the one visible label with this text names."""
        found = self.driver.find_elements(By.XPATH, "//label[normalize-space()=%s]" % json.dumps(label))
        if len(found) != 1:
            raise LookupError("%d labels read %r" % (len(found), label))
        return self.driver.find_element(By.ID, found[0].get_attribute("for"))

    def button(self, name):
        return self.driver.find_element(By.XPATH, "//button[normalize-space()=%s]" % json.dumps(name))

    def type_into(self, label, text):
        field = self.control(label)
        field.clear()
        # WebKit's driver refuses to type nothing.
        if text:
            field.send_keys(text)

    def choose_file(self, path, wait=True):
        self.control("Spectrum file").send_keys(path)
        if wait:
            # The engine recognises the file before the page shows the preview.
            WebDriverWait(self.driver, WAIT_S).until(
                lambda d: d.find_element(By.ID, "preview-name").text == os.path.basename(path))
            self.settled()

    def settled(self):
        """Waits until the engine has answered what the form asked of it (checks, recognition): aria-busy."""
        WebDriverWait(self.driver, WAIT_S).until(
            lambda d: d.find_element(By.ID, "settings").get_attribute("aria-busy") == "false")

    def fill(self, case, path):
        self.choose_file(path)
        if not case.plainly and self.script("return !document.getElementById('plain-choice').hidden"):
            choice = self.control("Read as plain numbers")
            if choice.is_selected():
                choice.click()
        self.type_into("Header lines to skip", case.header)
        Select(self.control("Amplitude format")).select_by_visible_text(case.amplitude)
        self.type_into("Resolution (Hz)", case.resolution)
        if case.output is not None:
            self.type_into("Output file name", case.output)
        Select(self.control("Line ends")).select_by_value(case.line_ends)
        # The engine's check of the answers, and the name it proposes.
        self.settled()

    def convert(self):
        """Clicks Convert and waits until the page says how it went; the status text."""
        self.button("Convert").click()
        WebDriverWait(self.driver, WAIT_S).until(
            lambda d: d.find_element(By.ID, "convert").is_enabled() and
            d.find_element(By.ID, "status").text not in ("", "Converting…"))
        # The log follows the status in a step of its own.
        if not self.driver.find_element(By.ID, "result").is_displayed():
            return self.driver.find_element(By.ID, "status").text
        WebDriverWait(self.driver, WAIT_S).until(lambda d: self.log_text() != "")
        return self.driver.find_element(By.ID, "status").text

    def conversion_ms(self):
        return self.script("""
            const marks = (name) => performance.getEntriesByName(name);
            const start = marks('corvalen-convert'), ready = marks('corvalen-download-ready');
            return ready.length && start.length ? ready[ready.length - 1].startTime - start[start.length - 1].startTime : null;""")

    def log_text(self):
        return self.script("return document.querySelector('[role=log]').textContent")

    def download(self, link_id):
        """Clicks the download link and returns the name it gives and the bytes that arrive."""
        link = self.driver.find_element(By.ID, link_id)
        name = link.get_attribute("download")
        target = os.path.join(self.downloads, name)
        link.click()
        deadline = time.time() + WAIT_S
        empty_since = None
        while time.time() < deadline:
            # Chromium and Firefox write a download under a name of their own
            # until it is whole; Firefox puts an empty file under the name
            # first, so an empty file counts once it has stayed so a while.
            if os.path.exists(target) and not any(os.path.exists(target + end) for end in (".crdownload", ".part")):
                if os.path.getsize(target) == 0 and (empty_since is None or time.time() - empty_since < 1):
                    empty_since = empty_since or time.time()
                else:
                    data = read(target)
                    os.remove(target)
                    return name, data
            else:
                empty_since = None
            time.sleep(0.05)
        return name, None

    def wait_for_plot(self):
        WebDriverWait(self.driver, WAIT_S).until(
            lambda d: d.find_element(By.ID, "plot-section").is_displayed() and
            d.find_elements(By.CSS_SELECTOR, "#plot canvas"))

    def plot_rows(self):
        """In how many pixel rows of the plot the input points' colour shows, and in how many the bands'.

        A series drawn flat along one value fills a row or two; a spectrum
        fills hundreds."""
        return self.script("""
            const canvas = document.querySelector('#plot canvas');
            const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
            const near = (i, r, g, b) => Math.abs(pixels[i] - r) + Math.abs(pixels[i + 1] - g) + Math.abs(pixels[i + 2] - b) < 60;
            const input = new Set(), bands = new Set();
            for (let i = 0; i < pixels.length; i += 4) {
              const row = Math.floor(i / 4 / canvas.width);
              if (near(i, 0x7f, 0x9c, 0xbf)) input.add(row);
              else if (near(i, 0xd1, 0x49, 0x5b)) bands.add(row);
            }
            return [input.size, bands.size];""")

    def page_bottom(self, down_to):
        """The width of the page, and where the element `down_to` ends on it, with a margin."""
        bottom = self.script("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                             "return Math.ceil(r.bottom + window.scrollY + 16);", down_to)
        return self.script("return document.documentElement.clientWidth"), bottom

    def screenshot(self, path, down_to):
        """The page from its top to the end of the element `down_to`, as a PNG file."""
        width, bottom = self.page_bottom(down_to)
        shot = self.driver.execute_cdp_cmd("Page.captureScreenshot", {
            "format": "png", "captureBeyondViewport": True,
            "clip": {"x": 0, "y": 0, "width": width, "height": bottom, "scale": 1}})
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def resize(self, width, height):
        """The browser's window at this size, as a narrow screen or a large one shows the page."""
        self.driver.set_window_size(width, height)

    def console_messages(self):
        return [entry["message"] for entry in self.driver.get_log("browser")]

    def requests(self):
        """After close: the URLs that pages asked the network for (None where the engine cannot tell)."""
        return requests_in_net_log(self.net_log)


def requests_in_net_log(net_log):
    """The URLs that pages opened from file:// (and their workers) asked the network for, from Chromium's net log.

    Chromium's own traffic (updates, accounts, the start page's search
    engine) is in the log too; what a page or its worker asks for is told
    apart by its initiator, the page's opaque origin, and by the network
    partition of file:// pages.
    """
    with open(net_log, encoding="utf-8", errors="replace") as f:
        text = f.read()
    try:
        log = json.loads(text)
    except ValueError:
        # A log that Chromium did not close: the part that is whole.
        log = json.JSONDecoder().raw_decode(text.rstrip().rstrip(",") + "]}")[0]
    start_job = log["constants"]["logEventTypes"]["URL_REQUEST_START_JOB"]
    urls = []
    for event in log["events"]:
        params = event.get("params", {})
        if event["type"] == start_job and "url" in params:
            if params.get("initiator") == "null" or str(params.get("network_isolation_key", "")).startswith("file://"):
                urls.append(params["url"])
    return urls


class FirefoxPage(Page):
    """The page open in a headless Firefox ESR of its own, through firefox_driver.py."""

    engine = "firefox"

    def __init__(self, page, downloads, node_modules):
        self.url = "file://" + os.path.abspath(page)
        self.downloads = downloads
        self.driver = FirefoxDriver(node_modules, downloads, WIDTH, HEIGHT)
        self.seen = []
        self.open(self.url)

    def version(self):
        return self.driver.version

    def close(self):
        self.seen += self.driver.requests()
        self.driver.quit()

    def screenshot(self, path, down_to):
        width, bottom = self.page_bottom(down_to)
        self.driver.command("screenshot", path=path, clip={"x": 0, "y": 0, "width": width, "height": bottom})

    def console_messages(self):
        return self.driver.messages()

    def requests(self):
        # Files and data: and blob: URLs are read where they are: no request leaves the machine.
        return [url for url in self.seen if not url.startswith(("file:", "data:", "blob:"))]


# Set after each page load in WebKit: the Blob behind each URL that the page
# makes, and what the page throws, prints as an error or has refused.
WATCH_WEBKIT = """
    window.corvalenBlobs = new Map();
    const create = URL.createObjectURL;
    URL.createObjectURL = (object) => {
      const url = create.call(URL, object);
      if (object instanceof Blob) window.corvalenBlobs.set(url, object);
      return url;
    };
    // A click on a download link, once the page's own handlers have made
    // its file: what it would save is kept, and MiniBrowser, which saves
    // nothing under automation, is kept from opening it instead.
    window.corvalenDownloads = [];
    addEventListener('click', (event) => {
      const link = event.target.closest && event.target.closest('a[download]');
      if (!link) return;
      if (link.href.startsWith('blob:')) window.corvalenDownloads.push({name: link.download, url: link.href});
      event.preventDefault();
    });
    const problems = window.corvalenProblems = [];
    addEventListener('error', (event) => problems.push('uncaught: ' + event.message + ' (' + event.filename + ':' +
                                                       event.lineno + ')' + (event.error ? ' ' + event.error.stack : '')));
    addEventListener('unhandledrejection', (event) => problems.push('unhandled rejection: ' + event.reason));
    document.addEventListener('securitypolicyviolation',
      (event) => problems.push('refused: ' + event.blockedURI + ' (' + event.violatedDirective + ')'));
    for (const level of ['error', 'warn']) {
      const print = console[level];
      console[level] = (...words) => {
        problems.push(level + ': ' + words.join(' '));
        print.apply(console, words);
      };
    }"""


class WebKitPage(Page):
    """The page open in WebKitGTK's MiniBrowser under automation, on the display that xvfb-run gives."""

    engine = "webkit"

    def __init__(self, page, downloads, node_modules=None):
        if not os.environ.get("DISPLAY"):
            raise RuntimeError("WebKitGTK needs an X display: run the tests under xvfb-run")
        self.url = "file://" + os.path.abspath(page)
        self.downloads = downloads
        options = webdriver.WebKitGTKOptions()
        options.binary_location = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
        options.add_argument("--automation")
        self.driver = webdriver.WebKitGTK(executable_path="/usr/bin/WebKitWebDriver", options=options)
        self.driver.set_window_size(WIDTH, HEIGHT)
        self.open(self.url)

    def open(self, url):
        super().open(url)
        self.script(WATCH_WEBKIT)

    def close(self):
        self.driver.quit()

    def download(self, link_id):
        """Clicks the download link and returns the name it gives and the bytes of the Blob that the click saves."""
        link = self.driver.find_element(By.ID, link_id)
        name = link.get_attribute("download")
        self.script("window.corvalenDownloads.length = 0;")
        link.click()
        deadline = time.time() + WAIT_S
        while time.time() < deadline and not self.script(
                "return window.corvalenDownloads.some((d) => d.name === arguments[0]);", name):
            time.sleep(0.05)
        data = self.driver.execute_async_script("""
            const done = arguments[arguments.length - 1];
            const saved = window.corvalenDownloads.find((d) => d.name === arguments[0]);
            const blob = saved && window.corvalenBlobs.get(saved.url);
            if (!blob) done(null);
            else blob.arrayBuffer().then((buffer) => {
              window.corvalenTestWork = true;
              const bytes = new Uint8Array(buffer);
              let text = '';
              for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
              done(btoa(text));
            });""", name)
        return name, None if data is None else base64.b64decode(data)

    def screenshot(self, path, down_to):
        """The view, scrolled to the element `down_to`: WebKit's driver shoots no more than the view, and of an
        element only a part."""
        self.script("document.getElementById(arguments[0]).scrollIntoView({block: 'start'});", down_to)
        time.sleep(0.2)
        self.driver.save_screenshot(path)

    def console_messages(self):
        return self.script("return window.corvalenProblems.splice(0);")

    def requests(self):
        return None


ENGINES = ("chromium", "firefox", "webkit")


def open_page(engine, page, downloads, net_log, node_modules):
    """The page open in the engine of that name; `net_log` serves Chromium, `node_modules` (puppeteer-core) Firefox."""
    if engine == "chromium":
        return Page(page, downloads, net_log)
    return {"firefox": FirefoxPage, "webkit": WebKitPage}[engine](page, downloads, node_modules)
