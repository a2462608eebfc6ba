#!/usr/bin/python3
"""Makes tests/process/har/: a HAR export written by a real browser's DevTools.

A WebSocket server on 127.0.0.1 (python3-websockets) serves a page and two
WebSocket connections on which it and the page exchange known binary
packets (built with python3-msgpack) and text messages, one at a time, so
that both sides see them in one order. Debian's `chromium` runs headless
with --remote-debugging-port on 127.0.0.1. This script opens the DevTools
front end that chromium itself serves (/devtools/inspector.html) on the
page's target, so that the front end records the page's network traffic
as the Network panel does; then loads the page, and when it is done, calls
the front end's own HAR export, the code behind the Network panel's
"Export HAR" and "Save all as HAR with content"
(HAR.Writer.Writer.harStringForRequests over NetworkLog's requests, not
sanitized), and saves the text it returns as browser.har, unchanged.

The server writes its own log of every message (server-log.jsonl): the
connection's URL, the message's place on the connection, its direction,
its opcode, its data and, for a binary one, the messages it packed. The
tests compare wirepeek's output on the HAR with that log only; they need
neither chromium nor Python.

Remake the files (as root or with sudo; installs what is missing):

    tools/install-deps.sh chromium python3-websockets python3-msgpack
    /usr/bin/python3 tools/make-har-fixtures.py

Chromium is kept off every network but the loopback one: its background
services are off, every host name resolves to nothing, and any proxy it
would use is a closed port on 127.0.0.1.
"""

import asyncio
import base64
import http
import json
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile
import time

import msgpack
import websockets
import websockets.server

OUT = pathlib.Path(__file__).resolve().parent.parent / "tests" / "process" / "har"


def packet(*messages):
    """A frame of [topic, timestamp, code, value] messages; a raw value (code 5) is packed first."""
    frame = b""
    for topic, timestamp, code, value in messages:
        packed = msgpack.packb(value) if code == 5 else value
        frame += msgpack.packb([topic, timestamp, code, packed], use_bin_type=True)
    return frame


# Each connection's script after the page's opening text: ("server", x) is
# sent by the server, ("page", x) by the page when the server asks; x is a
# list of messages (a binary packet), bytes (a binary message as it is) or a
# str (a text message).
SCRIPTS = {
    "/feed": [
        ("server", [(5, 0, 0, True)]),
        ("page", [(-1, 0, 2, 1700000000000000)]),
        ("server", [(-1, 42, 2, 1700000000123456)]),
        ("server", [(6, 10_000_000, 4, "hello"), (7, 20_000_000, 2, -42)]),
        ("page", "text from the page: gr\u00fc\u00dfe \u2713"),
        ("server", [(8, 30_000_000, 1, 1.5)]),
        ("page", [(11, 5, 4, "gr\u00fc\u00dfe")]),
        ("server", [(9, 0, 5, {"speed": 1.5, "tags": ["a", "b"], "ok": None})]),
        ("server", b""),
        ("page", [(12, 0, 16, [True, False])]),
        ("server", msgpack.packb([1, 2, 3])),
        ("server", [(10, 0, 18, [1, 2, 3])]),
        ("server", [(100 + k, k * 10_000, 2, k * k) for k in range(300)]),
        ("server", "text from the server"),
    ],
    "/second": [
        ("server", [(13, 1, 2, 7)]),
        ("page", "bye"),
        ("page", [(14, 2, 0, False)]),
    ],
}

PAGE = """<!doctype html>
<title>wirepeek HAR fixture</title>
<script>
// Opens each connection in turn; the server says what to send.
function connect(path) {
  return new Promise(done => {
    const ws = new WebSocket(`ws://${location.host}${path}`);
    ws.binaryType = "arraybuffer";
    ws.onopen = () => ws.send(`hello from ${path}`);
    ws.onmessage = event => {
      if (typeof event.data !== "string" || !event.data.startsWith("{")) return;
      const command = JSON.parse(event.data);
      if ("binary" in command) ws.send(Uint8Array.from(atob(command.binary), c => c.charCodeAt(0)));
      if ("text" in command) ws.send(command.text);
      if ("done" in command) ws.close();
    };
    ws.onclose = () => done();
  });
}
(async () => {
  await connect("/feed");
  await connect("/second");
  document.title = "done";
})();
</script>
"""


class Server:
    def __init__(self):
        self.log = []
        self.port = None

    def record(self, url, index, sender, data, messages=None):
        entry = {"url": url, "index": index, "from": sender, "time": time.time()}
        if isinstance(data, str):
            entry.update(opcode=1, data=data)
        else:
            entry.update(opcode=2, data=base64.b64encode(data).decode())
            if messages is not None:
                entry["messages"] = messages
        self.log.append(entry)

    async def page(self, path, headers):
        if path == "/":
            return http.HTTPStatus.OK, [("Content-Type", "text/html; charset=utf-8")], PAGE.encode()
        return None

    async def connection(self, ws, path):
        url = f"ws://127.0.0.1:{self.port}{path}"
        index = 0

        def next_index():
            nonlocal index
            index += 1
            return index - 1

        hello = await ws.recv()
        self.record(url, next_index(), "page", hello)
        for sender, item in SCRIPTS[path]:
            messages = item if isinstance(item, list) else None
            data = packet(*item) if messages is not None else item
            logged = [[t, ts, c, v] for t, ts, c, v in messages] if messages is not None else None
            if sender == "server":
                await ws.send(data)
                self.record(url, next_index(), "server", data, logged)
                continue
            command = {"text": data} if isinstance(data, str) else {"binary": base64.b64encode(data).decode()}
            command_text = json.dumps(command)
            await ws.send(command_text)
            self.record(url, next_index(), "server", command_text)
            received = await ws.recv()
            if received != data:
                raise RuntimeError(f"the page sent {received!r}, not {data!r}")
            self.record(url, next_index(), "page", received, logged)
        done = json.dumps({"done": True})
        await ws.send(done)
        self.record(url, next_index(), "server", done)
        await ws.wait_closed()


class DevTools:
    """A client of the browser's DevTools protocol endpoint."""

    def __init__(self, ws):
        self.ws = ws
        self.next_id = 0
        self.replies = {}
        self.reader = asyncio.create_task(self.read())

    async def read(self):
        async for text in self.ws:
            message = json.loads(text)
            if "id" in message:
                self.replies[message["id"]].set_result(message)

    async def call(self, method, session=None, **params):
        self.next_id += 1
        reply = asyncio.get_running_loop().create_future()
        self.replies[self.next_id] = reply
        command = {"id": self.next_id, "method": method, "params": params}
        if session:
            command["sessionId"] = session
        await self.ws.send(json.dumps(command))
        result = await asyncio.wait_for(reply, 30)
        if "error" in result:
            raise RuntimeError(f"{method}: {result['error']}")
        return result["result"]


# In the front end's own page: whether it has attached to the page's target,
# and its HAR export of every request it recorded, as its Network panel
# saves it.
EXPRESSION_ATTACHED = """import('./core/sdk/sdk.js').then(SDK => SDK.TargetManager.TargetManager.instance().targets().length > 0)"""
EXPRESSION_EXPORT = """(async () => {
  const Logs = await import('./models/logs/logs.js');
  const HAR = await import('./models/har/har.js');
  const requests = Logs.NetworkLog.NetworkLog.instance().requests();
  const progress = {createSubProgress: () => ({title: '', totalWork: 0, worked: 0, done: false, canceled: false})};
  return await HAR.Writer.Writer.harStringForRequests(requests, {sanitize: false}, progress);
})()"""


async def until(devtools, session, expression, value, failure):
    for _ in range(300):
        result = await devtools.call("Runtime.evaluate", session, expression=expression, awaitPromise=True)
        if result["result"].get("value") == value:
            return
        await asyncio.sleep(0.1)
    raise RuntimeError(failure)


async def drive_chromium(url, profile):
    chromium = shutil.which("chromium")
    if chromium is None:
        sys.exit("make-har-fixtures: chromium is not installed (tools/install-deps.sh chromium)")
    sandbox = ["--no-sandbox"] if os.geteuid() == 0 else []
    process = subprocess.Popen([
        chromium, "--headless=new", "--disable-gpu", "--no-first-run", "--no-default-browser-check",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-domain-reliability", "--disable-breakpad", "--no-pings", "--disable-features=MediaRouter",
        "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1", "--proxy-server=127.0.0.1:9",
        "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0", f"--user-data-dir={profile}",
        *sandbox, "about:blank",
    ], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        active = pathlib.Path(profile) / "DevToolsActivePort"
        for _ in range(300):
            if active.exists() and len(active.read_text().splitlines()) == 2:
                break
            await asyncio.sleep(0.1)
        port, path = active.read_text().splitlines()
        async with websockets.connect(f"ws://127.0.0.1:{port}{path}", max_size=None) as ws:
            devtools = DevTools(ws)
            page = (await devtools.call("Target.createTarget", url="about:blank"))["targetId"]
            front_end_url = f"http://127.0.0.1:{port}/devtools/inspector.html?ws=127.0.0.1:{port}/devtools/page/{page}"
            front_end = (await devtools.call("Target.createTarget", url=front_end_url))["targetId"]
            front_session = (await devtools.call("Target.attachToTarget", targetId=front_end, flatten=True))["sessionId"]
            page_session = (await devtools.call("Target.attachToTarget", targetId=page, flatten=True))["sessionId"]
            # The front end records only what happens once it is attached.
            await until(devtools, front_session, EXPRESSION_ATTACHED, True, "the DevTools front end did not attach")
            await devtools.call("Page.enable", page_session)
            await devtools.call("Page.navigate", page_session, url=url)
            await until(devtools, page_session, "document.title", "done", "the page did not finish")
            await asyncio.sleep(0.5)
            result = await devtools.call("Runtime.evaluate", front_session, expression=EXPRESSION_EXPORT,
                                         awaitPromise=True, returnByValue=True)
            if "exceptionDetails" in result:
                raise RuntimeError(f"the HAR export failed: {result['exceptionDetails']}")
            return result["result"]["value"]
    finally:
        process.terminate()
        process.wait(10)


async def main():
    server = Server()
    async with websockets.serve(server.connection, "127.0.0.1", 0, process_request=server.page, max_size=None) as ws_server:
        server.port = ws_server.sockets[0].getsockname()[1]
        with tempfile.TemporaryDirectory() as profile:
            har = await drive_chromium(f"http://127.0.0.1:{server.port}/", profile)
    OUT.mkdir(parents=True, exist_ok=True)
    (OUT / "browser.har").write_text(har)
    with open(OUT / "server-log.jsonl", "w") as log:
        for entry in server.log:
            log.write(json.dumps(entry, ensure_ascii=False) + "\n")
    frames = sum(len(e.get("_webSocketMessages", [])) for e in json.loads(har)["log"]["entries"])
    if frames != len(server.log):
        sys.exit(f"make-har-fixtures: the browser recorded {frames} messages, the server {len(server.log)}")
    print(f"make-har-fixtures: wrote {OUT}/browser.har ({frames} messages) and server-log.jsonl")


asyncio.run(main())
