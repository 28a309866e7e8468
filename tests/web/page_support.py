"""The player page in headless Chromium for the browser tests: a static server
for a copy of the web build with the test films beside it, the browser
(selenium), and PageTest, a TestCase base class that opens the page once per
class and reads what it shows.

A test file passes its arguments (SOURCE_DIR WEB_DIR ZTHDUMP ZANTHC) to
configure() before unittest runs.
"""

import base64
import functools
import http.server
import os
import shutil
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

import web_support

ARGS = {}


def configure(argv):
    """Takes SOURCE_DIR WEB_DIR ZTHDUMP ZANTHC from the command line."""
    ARGS['source'], ARGS['web'], ARGS['zthdump'], ARGS['zanthc'] = (os.path.abspath(a) for a in argv[1:5])
    return ARGS


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{'.wasm': 'application/wasm'})

    def log_message(self, *args):
        pass


def start_server(folder):
    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0),
                                             functools.partial(QuietHandler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server


def start_browser():
    options = webdriver.ChromeOptions()
    options.binary_location = '/usr/bin/chromium'
    for a in ('--headless=new', '--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage',
              '--autoplay-policy=no-user-gesture-required', '--window-size=800,700'):
        options.add_argument(a)
    # The console, so that a test sees errors nobody caught.
    options.set_capability('goog:loggingPrefs', {'browser': 'ALL'})
    driver = webdriver.Chrome(service=Service('/usr/bin/chromedriver'), options=options)
    driver.set_script_timeout(120)
    return driver


def wait_for_page(driver, condition='!!window.zanthPlayer', seconds=20.0):
    end = time.time() + seconds
    while time.time() < end:
        if driver.execute_script('return ' + condition):
            return
        time.sleep(0.1)
    raise RuntimeError('the page did not get to: ' + condition)


class PageTest(unittest.TestCase):
    """One page in one browser for the test class; make_films(zanthc, folder)
    -> {name: path} gives the films, served under films/."""

    make_films = None

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory()
        cls.site = os.path.join(cls.scratch.name, 'site')
        shutil.copytree(ARGS['web'], cls.site)
        cls.films = cls.make_films(ARGS['zanthc'], os.path.join(cls.site, 'films'))
        cls.server = start_server(cls.site)
        cls.base = 'http://127.0.0.1:%d/' % cls.server.server_address[1]
        cls.driver = start_browser()
        cls.driver.get(cls.base + 'index.html')
        wait_for_page(cls.driver)
        cls.in_order = {}

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.server.shutdown()
        cls.scratch.cleanup()

    def run_async(self, script, *args):
        """Runs `script` (which awaits and returns a value) in the page; a
        thrown error comes back as {'error': message}."""
        return self.driver.execute_async_script(
            'const done = arguments[arguments.length - 1];'
            '(async (...a) => {' + script + '})(...Array.from(arguments).slice(0, -1))'
            '.then(done, (e) => done({error: String(e && e.message || e)}));', *args)

    def script(self, script, *args):
        return self.driver.execute_script(script, *args)

    def load(self, name):
        r = self.run_async('return await zanthPlayer.load(a[0]);', 'films/%s.zth' % name)
        self.assertNotIsInstance(r, dict, r)
        self.assertEqual(r, 0)

    def canvas_rgb(self):
        data = self.script(
            'const c = document.getElementById("screen");'
            'const d = c.getContext("2d").getImageData(0, 0, c.width, c.height).data;'
            'let s = ""; for (let i = 0; i < d.length; i += 4)'
            '  s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);'
            'return [c.width, c.height, btoa(s)];')
        return data[0], data[1], base64.b64decode(data[2])

    def frames_in_order(self, name):
        """[(width, height, RGB)] of every frame of the film decoded in order
        by the native zthdump."""
        if name not in self.in_order:
            with tempfile.TemporaryDirectory() as out:
                web_support.native_dump(ARGS['zthdump'], self.films[name], out)
                paths = sorted(p for p in os.listdir(out) if p.startswith('frame_') and p.endswith('.png'))
                self.in_order[name] = [web_support.read_palette_png(os.path.join(out, p)) for p in paths]
        return self.in_order[name]

    def press(self, key):
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys(key).perform()

    def wait_for(self, script, seconds=5.0):
        end = time.time() + seconds
        while time.time() < end:
            value = self.script('return ' + script)
            if value:
                return value
            time.sleep(0.05)
        self.fail('timed out waiting for ' + script)

    def uncaught_errors(self):
        """The console's lines since the last call that tell of an error
        nobody caught (an exception or a rejected promise)."""
        return [e['message'] for e in self.driver.get_log('browser') if 'Uncaught' in e['message']]
