// The official TypeScript SDK client through `vexa --mcp-stdio` to the real editor.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { Client } from '@modelcontextprotocol/sdk/client/index.js';
import { StdioClientTransport } from '@modelcontextprotocol/sdk/client/stdio.js';
import { mkdtempSync, mkdirSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startVexa, vexaBin } from './support.mjs';
import { exercise } from './exercise.mjs';

for (const how of ['token file', 'VEXA_TOKEN']) {
  test(`the SDK client works through the stdio relay (${how})`, async () => {
    const vexa = await startVexa();
    try {
      const env = { HOME: vexa.home };
      if (how === 'VEXA_TOKEN') {
        // A home with the port file only: the token can come from nowhere else.
        const other = mkdtempSync(join(tmpdir(), 'vexa-relay-'));
        mkdirSync(join(other, '.vexa'));
        writeFileSync(join(other, '.vexa', 'mcp-port'), String(vexa.port));
        env.HOME = other;
        env.VEXA_TOKEN = `  ${vexa.token}\n`;
      }
      const transport = new StdioClientTransport({ command: vexaBin, args: ['--mcp-stdio'], env, stderr: 'pipe' });
      const client = new Client({ name: 'vexa-test', version: '1.0.0' });
      await client.connect(transport);
      await exercise(client);
      await client.close();
    } finally {
      assert.equal(await vexa.stop(), 0);
    }
  });
}

test('the relay answers "not running" when the editor is not there', async () => {
  const vexa = await startVexa();
  const home = vexa.home;
  // The editor stops; the files stay behind, as after a quit.
  vexa.proc.kill('SIGTERM');
  await new Promise((r) => vexa.proc.once('exit', r));
  const transport = new StdioClientTransport({ command: vexaBin, args: ['--mcp-stdio'], env: { HOME: home }, stderr: 'pipe' });
  const client = new Client({ name: 'vexa-test', version: '1.0.0' });
  await assert.rejects(client.connect(transport), /Vexa is not running\. Open the Vexa app, then try again\./);
  await client.close();
  await vexa.stop();
});
