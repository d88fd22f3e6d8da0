"""Drives the page in headless Chromium as a user does, for its tests and its benchmark; and runs the Linux program on the same answers.

Why it is shaped so: the page is opened from file:// in a fresh profile,
its controls are found by their visible labels, the file is chosen with the
file input, and results are downloaded by clicking the links, so that what
is checked or timed is what a user meets. Chromium runs headless, as root
needs no sandbox, and with its background networking off; it logs every
request that reaches its network stack to a net log, which the tests read.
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

WAIT_S = 60


def read(path):
    with open(path, "rb") as f:
        return f.read()


class Case:
    """One conversion: the file (its name and bytes) and the five answers as the form gets them."""

    def __init__(self, name, file_name, data, header, amplitude, resolution, output, line_ends="lf",
                 engine_name=None, proposed=None):
        self.name = name
        self.file_name = file_name
        self.data = data
        self.header = header
        self.amplitude = amplitude  # "Peak" or "RMS"
        self.resolution = resolution
        self.output = output  # None: keep the name the page proposes
        self.line_ends = line_ends
        # The one-word name under which the program reads the file.
        self.engine_name = engine_name or file_name
        self.proposed = proposed

    def answers(self, output):
        format_answer = "1" if self.amplitude == "Peak" else "2"
        return "\n".join([self.engine_name, self.header, format_answer, self.resolution, output]).encode() + b"\n"


def run_program(program, case, output):
    """(status, console bytes, output bytes or None) of the Linux program on the case."""
    with tempfile.TemporaryDirectory(prefix="corvalen-web-") as folder:
        with open(os.path.join(folder, case.engine_name), "wb") as f:
            f.write(case.data)
        finished = subprocess.run([program], cwd=folder, input=case.answers(output), stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, start_new_session=True, timeout=120, check=False)
        output_path = os.path.join(folder, output)
        produced = read(output_path) if finished.returncode == 0 and os.path.isfile(output_path) else None
        return finished.returncode, finished.stdout, produced


class Page:
    """The page open in a headless Chromium of its own; downloads go to `downloads`, the net log to `net_log`."""

    def __init__(self, page, downloads, net_log):
        self.url = "file://" + os.path.abspath(page)
        self.downloads = downloads
        self.profile = tempfile.mkdtemp(prefix="corvalen-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                         "--disable-background-networking", "--disable-component-update", "--disable-sync",
                         "--window-size=1100,900", "--user-data-dir=" + self.profile,
                         "--log-net-log=" + net_log]:
            options.add_argument(argument)
        options.add_experimental_option("prefs", {"download.default_directory": downloads,
                                                  "download.prompt_for_download": False})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        self.driver = webdriver.Chrome(options=options, service=Service(executable_path="/usr/bin/chromedriver"))
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior", {"behavior": "allow", "downloadPath": downloads})
        self.driver.get(self.url)
        self.script("""
            window.longestTask = 0;
            new PerformanceObserver((list) => {
              for (const entry of list.getEntries()) window.longestTask = Math.max(window.longestTask, entry.duration);
            }).observe({type: 'longtask', buffered: true});""")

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
        field.send_keys(text)

    def choose_file(self, path):
        self.control("Spectrum file").send_keys(path)
        # The page reads the file before it shows the preview.
        WebDriverWait(self.driver, WAIT_S).until(
            lambda d: d.find_element(By.ID, "preview-name").text == os.path.basename(path))

    def fill(self, case, path):
        self.choose_file(path)
        self.type_into("Header lines to skip", case.header)
        Select(self.control("Amplitude format")).select_by_visible_text(case.amplitude)
        self.type_into("Resolution (Hz)", case.resolution)
        if case.output is not None:
            self.type_into("Output file name", case.output)
        Select(self.control("Line ends")).select_by_value(case.line_ends)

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
        while time.time() < deadline:
            if os.path.exists(target) and not os.path.exists(target + ".crdownload"):
                data = read(target)
                os.remove(target)
                return name, data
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

    def screenshot(self, path, down_to):
        """The page from its top to the end of the element `down_to`, as a PNG file."""
        self.driver.find_element(By.ID, down_to).screenshot(path)
        bottom = self.script("const r = document.getElementById(arguments[0]).getBoundingClientRect();"
                             "return Math.ceil(r.bottom + window.scrollY + 16);", down_to)
        width = self.script("return document.documentElement.clientWidth")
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
