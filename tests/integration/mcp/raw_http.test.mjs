// The endpoint of the real editor, byte for byte over raw sockets: each refusal
// it can give while the editor runs, and a few whole exchanges.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { startVexa } from './support.mjs';

let vexa;
before(async () => { vexa = await startVexa(); });
after(async () => { assert.equal(await vexa.stop(), 0); });

// Sends raw bytes (then ends the stream when asked) and gives the whole reply.
function exchange(bytes, { end = false } = {}) {
  return new Promise((resolve, reject) => {
    const socket = connect(vexa.port, '127.0.0.1');
    const chunks = [];
    socket.on('data', (d) => chunks.push(d));
    socket.on('end', () => { resolve(Buffer.concat(chunks).toString('utf8')); socket.destroy(); });
    socket.on('error', reject);
    socket.write(bytes, () => { if (end) socket.end(); });
  });
}

const post = (body, headers = '', path = '/mcp') =>
  `POST ${path} HTTP/1.1\r\nHost: 127.0.0.1\r\n${headers}Content-Length: ${Buffer.byteLength(body)}\r\n\r\n${body}`;
const auth = () => `Authorization: Bearer ${vexa.token}\r\n`;

function reply(status, reason, body = '', extra = '') {
  let out = `HTTP/1.1 ${status} ${reason}\r\nContent-Length: ${Buffer.byteLength(body)}\r\nCache-Control: no-store\r\nConnection: close\r\n`;
  if (body) out += 'Content-Type: application/json\r\n';
  return out + extra + '\r\n' + body;
}
const rpcError = (code, message) => JSON.stringify({ jsonrpc: '2.0', error: { code, message } });

test('start-up: console line, port and token files, readable only by the user', () => {
  assert.match(vexa.output().stdout, new RegExp(`^\\[vexa\\] MCP endpoint at http://127\\.0\\.0\\.1:${vexa.port}/mcp$`, 'm'));
  assert.ok(vexa.port >= 47821 && vexa.port <= 47830);
  assert.match(vexa.token, /^[0-9a-f]{64}$/);
  assert.equal(statSync(join(vexa.home, '.vexa', 'mcp-token')).mode & 0o777, 0o600);
  assert.equal(readFileSync(join(vexa.home, '.vexa', 'mcp-port'), 'utf8'), String(vexa.port));
});

test('every refusal of the failure table, as the editor sends it', async () => {
  const cases = [
    ['incomplete request', ['POST /mcp HTTP/1.1\r\nHost: x\r\n', { end: true }], reply(400, 'Bad Request', rpcError(-32600, 'Incomplete request'))],
    ['head too large', ['POST /mcp HTTP/1.1\r\nX: ' + 'a'.repeat(70000)], reply(431, 'Request Header Fields Too Large', rpcError(-32600, 'Request headers too large'))],
    ['chunked', ['POST /mcp HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n'], reply(411, 'Length Required', rpcError(-32600, 'Send a Content-Length body'))],
    ['no length', ['POST /mcp HTTP/1.1\r\n\r\n'], reply(411, 'Length Required', rpcError(-32600, 'Content-Length required'))],
    ['too large', ['POST /mcp HTTP/1.1\r\nContent-Length: 33554433\r\n\r\n'], reply(413, 'Payload Too Large', rpcError(-32600, 'Request body too large'))],
    ['incomplete body', ['POST /mcp HTTP/1.1\r\nContent-Length: 50\r\n\r\n{}', { end: true }], reply(400, 'Bad Request', rpcError(-32600, 'Incomplete body'))],
    ['other path', [post('{}', auth(), '/')], reply(404, 'Not Found', rpcError(-32601, 'Not found: the MCP endpoint is /mcp'))],
    ['GET /mcp', ['GET /mcp HTTP/1.1\r\n\r\n'], reply(405, 'Method Not Allowed', '', 'Allow: POST\r\n')],
    ['DELETE /mcp', ['DELETE /mcp HTTP/1.1\r\n' + auth() + '\r\n'], reply(405, 'Method Not Allowed', '', 'Allow: POST\r\n')],
    ['origin', [post('{}', 'Origin: https://example.com\r\n' + auth())], reply(403, 'Forbidden', rpcError(-32600, 'Origin not allowed'))],
    ['no token', [post('{}')], reply(401, 'Unauthorized', rpcError(-32600, 'Missing or wrong bearer token (see Vexa → MCP)'), 'WWW-Authenticate: Bearer realm="Vexa"\r\n')],
    ['not JSON', [post('{"jsonrpc":', auth())], reply(400, 'Bad Request', rpcError(-32700, 'Parse error'))],
  ];
  for (const [name, args, expected] of cases) {
    assert.equal(await exchange(...args), expected, name);
  }
});

test('whole exchanges with the front end', async () => {
  // A notification: 202 with nothing.
  assert.equal(await exchange(post('{"jsonrpc":"2.0","method":"notifications/initialized"}', auth())), reply(202, 'Accepted'));
  // A batch is refused by the front end with 400.
  assert.equal(await exchange(post('[{"jsonrpc":"2.0","id":1,"method":"ping"}]', auth())),
    reply(400, 'Bad Request', rpcError(-32600, 'Invalid request: expected one JSON-RPC message')));
  // A query string and a local Origin change nothing.
  assert.equal(await exchange(post('{"jsonrpc":"2.0","id":1,"method":"ping"}', 'Origin: http://localhost:5173\r\n' + auth(), '/mcp?x=1')),
    reply(200, 'OK', '{"jsonrpc":"2.0","id":1,"result":{}}'));
  // New mode, with its headers compared against the body.
  const newMode = 'MCP-Protocol-Version: 2026-07-28\r\nMcp-Method: tools/list\r\n';
  const listed = await exchange(post('{"jsonrpc":"2.0","id":2,"method":"tools/list"}', newMode + auth()));
  assert.match(listed, /^HTTP\/1\.1 200 OK\r\n/);
  const result = JSON.parse(listed.slice(listed.indexOf('\r\n\r\n') + 4)).result;
  assert.deepEqual(Object.keys(result), ['resultType', 'tools', 'ttlMs', 'cacheScope', '_meta']);
  const mismatch = await exchange(post('{"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"get_code"}}',
    'MCP-Protocol-Version: 2026-07-28\r\nMcp-Name: read_guide\r\n' + auth()));
  assert.equal(mismatch, reply(400, 'Bad Request',
    '{"jsonrpc":"2.0","id":3,"error":{"code":-32020,"message":"Header mismatch: Mcp-Name header does not match the request body"}}'));
  const unknown = await exchange(post('{"jsonrpc":"2.0","id":4,"method":"resources/list"}', 'MCP-Protocol-Version: 2026-07-28\r\n' + auth()));
  assert.match(unknown, /^HTTP\/1\.1 404 Not Found\r\n/);
});

test('200 concurrent connections are all answered', async () => {
  const replies = await Promise.all(Array.from({ length: 200 }, (_, i) =>
    exchange(post(`{"jsonrpc":"2.0","id":${i},"method":"ping"}`, auth()))));
  replies.forEach((r, i) => assert.equal(r, reply(200, 'OK', `{"jsonrpc":"2.0","id":${i},"result":{}}`), `client ${i}`));
});
