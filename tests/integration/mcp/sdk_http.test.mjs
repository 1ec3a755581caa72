// The official TypeScript SDK client against the real editor over HTTP.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StreamableHTTPClientTransport } from '@modelcontextprotocol/sdk/client/streamableHttp.js';
import { startVexa } from './support.mjs';
import { exercise } from './exercise.mjs';

test('the SDK client works over streamable HTTP', async () => {
  const vexa = await startVexa();
  try {
    const client = new Client({ name: 'vexa-test', version: '1.0.0' });
    const transport = new StreamableHTTPClientTransport(new URL(vexa.url), {
      requestInit: { headers: { Authorization: `Bearer ${vexa.token}` } },
    });
    await client.connect(transport);
    await exercise(client);
    await client.close();
  } finally {
    assert.equal(await vexa.stop(), 0);
  }
});

test('the SDK client is refused without the token', async () => {
  const vexa = await startVexa();
  try {
    const client = new Client({ name: 'vexa-test', version: '1.0.0' });
    const transport = new StreamableHTTPClientTransport(new URL(vexa.url), {
      requestInit: { headers: { Authorization: 'Bearer nope' } },
    });
    await assert.rejects(client.connect(transport), /401|Unauthorized|bearer/i);
  } finally {
    await vexa.stop();
  }
});
