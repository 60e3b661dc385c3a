"""The demo activity server on loopback for the whole-process benches, and a signed-in user."""
import contextlib
import os
import subprocess
import time
import urllib.parse
import urllib.request


@contextlib.contextmanager
def running(build, work):
    """Starts kest-devserver with a fresh database in `work`; yields its base address."""
    port_file = os.path.join(work, "port")
    server = subprocess.Popen([os.path.join(build, "tools/devserver/kest-devserver"), "--listen", "127.0.0.1:0",
                               "--port-file", port_file, "--db", os.path.join(work, "server.db")],
                              stderr=subprocess.DEVNULL)
    try:
        while not os.path.exists(port_file) or not open(port_file).read().strip():
            time.sleep(0.05)
        yield f"http://127.0.0.1:{open(port_file).read().strip()}/"
    finally:
        server.terminate()
        server.wait()


def sign_in(kest, base, env):
    """Signs a bench user in at the server and stores its session cookie in the client's prefs."""
    form = urllib.parse.urlencode({"fb_id": "1000123", "os_id": "test", "name": "bench", "email": "", "photo": ""})
    answer = urllib.request.urlopen(base + "api/app/v1/fbLogin", data=form.encode())
    cookie = answer.headers["Set-Cookie"].split(";")[0]
    subprocess.run([kest, "prefs", "set", "COOKIE", cookie], env=env, check=True, stdout=subprocess.DEVNULL)
