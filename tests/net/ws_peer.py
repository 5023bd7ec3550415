# An independent WebSocket peer for the interoperability tests (Debian's python3-websockets).
# Prints its port on the first line, then serves until stdin closes. Echoes every message; after
# a binary message it also sends the text "hex:" + the frame's bytes in hex; the text "close"
# makes it close with 4001 "bye from peer".
import asyncio
import sys

import websockets


async def handler(ws, path=None):
    try:
        async for msg in ws:
            if isinstance(msg, bytes):
                await ws.send(msg)
                await ws.send("hex:" + msg.hex())
            elif msg == "close":
                await ws.close(4001, "bye from peer")
            else:
                await ws.send(msg)
    except websockets.ConnectionClosed:
        pass


async def main():
    async with websockets.serve(handler, "127.0.0.1", 0) as server:
        port = server.sockets[0].getsockname()[1]
        print(port, flush=True)
        loop = asyncio.get_running_loop()
        await loop.run_in_executor(None, sys.stdin.read)


asyncio.run(main())
